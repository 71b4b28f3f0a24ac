#pragma once

#include "platform_layer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>

// One stream (rtsp, mms) saved to a file as it plays, by FFmpeg copying its streams into a
// Matroska file without re-encoding them. A live stream records until it is stopped; one that
// ends, ends the recording. A stream that sends nothing for a while is given up with a reason.
class StreamRecording : public QObject {
    Q_OBJECT
public:
    enum class State { Recording, Complete, Error };
    struct Options {
        QString program = QStringLiteral("ffmpeg");
        // A stream silent this long is given up.
        int stallMs = 30000;
    };

    StreamRecording(QString url, QString path, Options options, QObject *parent = nullptr);
    ~StreamRecording() override;

    void start();
    // Ends the recording, keeping what it recorded (the file is closed properly).
    void stop();

    const QString &url() const { return url_; }
    const QString &path() const { return path_; }
    State state() const { return state_; }
    qint64 bytes() const { return bytes_; }
    // Bytes a second over the last progress report.
    qint64 speed() const { return speed_; }
    // Why it failed, in the user's words (Error only).
    const QString &failure() const { return failure_; }

signals:
    void changed();

private:
    void progressRead();
    void ended(int exitCode, QProcess::ExitStatus status);
    void fail(const QString &why);

    QString url_;
    QString path_;
    Options options_;
    QProcess process_;
    State state_ = State::Recording;
    qint64 bytes_ = 0;
    qint64 speed_ = 0;
    QElapsedTimer sinceProgress_;
    QElapsedTimer sinceBytes_;
    QString failure_;
    QString lastError_;
    bool stopping_ = false;
    class QTimer *stall_;
};
