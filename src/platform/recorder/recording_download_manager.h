#pragma once

#include "platform_layer.h"

#include "ports/download_manager.h"
#include "recorder/stream_recording.h"

#include <QList>
#include <QObject>
#include <QPointer>

// The download manager the program hands songs to: files (http, https, ftp) go to the file
// download manager (aria2), which cannot fetch streams; streams (rtsp, mms) are recorded here,
// and the downloads window lists both.
class RecordingDownloadManager : public QObject, public DownloadManager {
    Q_OBJECT
public:
    explicit RecordingDownloadManager(DownloadManager &files,
                                      StreamRecording::Options options = {});
    ~RecordingDownloadManager() override;

    void open(QObject *context, Done done) override;
    void AddUrl(const QString &url, const QString &referrer, const QString &name, QObject *context,
                Done done) override;
    void AddUrlList(const QStringList &list, QObject *context, Done done) override;
    void listDownloads(QObject *context, Listed listed) override;
    void pause(const QString &id, QObject *context, Done done) override;
    void resume(const QString &id, QObject *context, Done done) override;
    void remove(const QString &id, QObject *context, Done done) override;
    void retry(const QString &id, QObject *context, Done done) override;
    QString folder() const override;

    // The recordings under way and ended, in the order they began.
    QList<Entry> recordings() const;

    // The program's own downloads (the download dialog's) are listed too, after the rest;
    // forget takes one from that list.
    struct OwnDownloads {
        std::function<QList<Entry>()> list;
        std::function<bool(const QString &id)> forget;
    };
    void alsoList(OwnDownloads own) { own_ = std::move(own); }

private:
    void record(const QString &url, const QString &name);
    StreamRecording *recording(const QString &id) const;
    // Answers on the context's thread once the caller's call has returned, as every answer
    // of the manager comes.
    static void answer(QObject *context, Done done, bool ok);

    DownloadManager &files_;
    StreamRecording::Options options_;
    QList<QPointer<StreamRecording>> recordings_;
    OwnDownloads own_;
    int made_ = 0;
};
