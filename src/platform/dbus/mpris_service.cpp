#include "dbus/mpris_service.h"

#include "lists/playback_controller.h"
#include "ports/stream_player.h"

#include "mpris_player_adaptor.h"
#include "mpris_root_adaptor.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cmath>

const QString MprisService::ServiceName = QStringLiteral("org.mpris.MediaPlayer2.tonaply");
const QString MprisService::DesktopEntry = QStringLiteral("org.tonaply.Tonaply");

namespace {
const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

} // namespace

MprisService::MprisService(StreamPlayer &player, PlaybackController &playback, QWidget &mainWindow,
                           QDBusConnection bus, QObject *parent)
    : QObject(parent), player_(player), playback_(playback), mainWindow_(mainWindow),
      bus_(std::move(bus)) {
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    connect(&player_, &StreamPlayer::playStateChanged, this, [this] {
        changed({{QStringLiteral("PlaybackStatus"), playbackStatus()}});
    });
    connect(&playback_, &PlaybackController::openedSongNameChanged, this,
            [this](const QString &text) {
                QString title = text;
                if (title.startsWith(QStringLiteral("→")))
                    title.remove(0, 1);
                if (title == title_)
                    return;
                title_ = title;
                ++track_;
                changed({{QStringLiteral("Metadata"), metadata()}});
            });
    connect(&playback_, &PlaybackController::prevNextChanged, this,
            [this](bool hasPrevious, bool hasNext) {
                if (hasPrevious == hasPrevious_ && hasNext == hasNext_)
                    return;
                hasPrevious_ = hasPrevious;
                hasNext_ = hasNext;
                changed({{QStringLiteral("CanGoPrevious"), hasPrevious},
                         {QStringLiteral("CanGoNext"), hasNext}});
            });
    if (!bus_.isConnected())
        return;
    registered_ = bus_.registerObject(ObjectPath, this) && bus_.registerService(ServiceName);
}

MprisService::~MprisService() {
    if (registered_) {
        bus_.unregisterService(ServiceName);
        bus_.unregisterObject(ObjectPath);
    }
}

QString MprisService::playbackStatus() const {
    switch (player_.playState()) {
    case StreamPlayer::Paused:
        return QStringLiteral("Paused");
    case StreamPlayer::Stopped:
        return QStringLiteral("Stopped");
    default:
        return QStringLiteral("Playing");
    }
}

QVariantMap MprisService::metadata() const {
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(
                   track_ > 0 ? QStringLiteral("/org/tonaply/track/%1").arg(track_)
                              : QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
    if (!title_.isEmpty())
        map.insert(QStringLiteral("xesam:title"), title_);
    return map;
}

void MprisService::changed(const QVariantMap &properties) {
    if (!registered_)
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << PlayerInterface << properties << QStringList();
    bus_.send(signal);
}

double MprisService::volume() const {
    return player_.volume() / 100.0;
}

void MprisService::setVolume(double volume) {
    player_.setVolume(static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
}

qlonglong MprisService::position() const {
    return static_cast<qlonglong>(player_.position() * 1e6);
}

// Seeking is not offered (CanSeek is false): the calls are taken and do nothing.
void MprisService::Seek(qlonglong) {}
void MprisService::SetPosition(const QDBusObjectPath &, qlonglong) {}
void MprisService::OpenUri(const QString &) {}

void MprisService::Play() {
    if (player_.playState() == StreamPlayer::Paused)
        player_.setPaused(false);
    else if (player_.playState() == StreamPlayer::Stopped)
        player_.play();
}

void MprisService::Pause() {
    if (player_.playState() != StreamPlayer::Stopped && player_.playState() != StreamPlayer::Paused)
        player_.setPaused(true);
}

void MprisService::PlayPause() {
    if (player_.playState() == StreamPlayer::Paused || player_.playState() == StreamPlayer::Stopped)
        Play();
    else
        Pause();
}

void MprisService::Stop() {
    player_.stop();
}

void MprisService::Next() {
    playback_.DoNextItem();
}

void MprisService::Previous() {
    playback_.DoPrevItem();
}

void MprisService::Raise() {
    mainWindow_.setWindowState(mainWindow_.windowState() & ~Qt::WindowMinimized);
    mainWindow_.show();
    mainWindow_.raise();
    mainWindow_.activateWindow();
}

void MprisService::Quit() {
    // Closing the main window ends the program as its close button does.
    mainWindow_.close();
}
