#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class SongList;

// Keeps the playlist file up to date while the program runs: a short while after the list
// last changed it is written again (whole or not at all, as at the end), so a crash, a kill
// or a power cut loses at most that while. The write when the program ends stays.
class PlaylistAutosave : public QObject {
    Q_OBJECT
public:
    static constexpr int DelayMs = 2000;

    PlaylistAutosave(const SongList &playList, QString path, QObject *parent = nullptr);

    // Writes now what is waiting to be written, if anything.
    void flush();
    bool pending() const { return timer_.isActive(); }

signals:
    // A write failed; the old file is still whole. Said once until a write succeeds again.
    void writeFailed(const QString &path);

private:
    void write();

    const SongList &playList_;
    QString path_;
    QTimer timer_;
    bool failing_ = false;
};
