#pragma once

#include "platform_layer.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class PlaybackController;
class StreamPlayer;
class QWidget;

// Tonaply on the desktop's media bus (MPRIS 2, "org.mpris.MediaPlayer2.tonaply"): media keys
// and the desktop's media widgets see what the main window's player plays and drive it. The
// program runs the same without a session bus. The bus adaptors are generated from the
// interfaces' XML; they read the properties and call the slots below by their bus names.
class MprisService : public QObject {
    Q_OBJECT
    // org.mpris.MediaPlayer2
    Q_PROPERTY(bool CanQuit READ yes)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)
    // org.mpris.MediaPlayer2.Player
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canControl)
    Q_PROPERTY(bool CanPause READ canControl)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    static const QString ServiceName;
    static const QString DesktopEntry;

    MprisService(StreamPlayer &player, PlaybackController &playback, QWidget &mainWindow,
                 QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~MprisService() override;

    // Whether the service is on the bus.
    bool registered() const { return registered_; }

    // What the interfaces report.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    bool canGoNext() const { return hasNext_; }
    bool canGoPrevious() const { return hasPrevious_; }
    QString identity() const { return QStringLiteral("Tonaply"); }
    QString desktopEntry() const { return DesktopEntry; }
    QStringList none() const { return {}; }
    bool yes() const { return true; }
    bool no() const { return false; }
    double rate() const { return 1.0; }
    // The player plays at its own speed only.
    void setRate(double) {}
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    // Loop play: "Playlist" when on, "None" when off; "Track" is not offered.
    QString loopStatus() const;
    void setLoopStatus(const QString &status);
    // False without a working player.
    bool canControl() const { return available_; }
    // A clip of a known length can be sought in; a live stream cannot.
    bool canSeek() const { return available_ && length_ > 0; }

    StreamPlayer &player() const { return player_; }

public slots:
    // The Player interface's methods.
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath &trackId, qlonglong position);
    void OpenUri(const QString &uri);
    // The root interface's.
    void Raise();
    void Quit();

signals:
    void Seeked(qlonglong position);

private:
    void changed(const QVariantMap &properties);
    // The clip's title as it settles (a clip announces its address, then its title): one
    // Metadata change per clip.
    void titleSettled();
    void seekTo(double seconds);

    StreamPlayer &player_;
    PlaybackController &playback_;
    QWidget &mainWindow_;
    QDBusConnection bus_;
    bool registered_ = false;
    QString title_, artist_;
    QString pendingTitle_;
    QString trackId_;
    double length_ = 0; // seconds; 0 while unknown or live
    bool available_ = true;
    bool hasPrevious_ = false, hasNext_ = false;
    class QTimer *settle_;
};
