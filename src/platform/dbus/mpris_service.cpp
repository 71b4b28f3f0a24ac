/*
 * Publishes the player's state on the session D-Bus under the MPRIS 2 interfaces, and turns bus
 * calls into calls on the stream player, the playback controller and the main window. The
 * constructor connects each player and controller signal to a lambda. The lambda caches what the
 * bus reports (title, artist, length, next and previous, availability) and sends a
 * PropertiesChanged signal with only the keys that changed. Names go through a single-shot timer,
 * so a clip that reports its address and then its title gives one Metadata change. Signals go out
 * only once both the object and the service name are registered, and the destructor unregisters
 * them.
 */
#include "dbus/mpris_service.h"

#include "lists/playback_controller.h"
#include "ports/stream_player.h"

#include "mpris_player_adaptor.h"
#include "mpris_root_adaptor.h"

#include <QCryptographicHash>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

// The bus name, under the prefix by which desktops look for MPRIS players.
const QString MprisService::ServiceName = QStringLiteral("org.mpris.MediaPlayer2.tonaply");
// Reported through the root interface's DesktopEntry property.
const QString MprisService::DesktopEntry = QStringLiteral("org.tonaply.Tonaply");

namespace {
// The object path MPRIS expects; used to register, to send signals and to unregister.
const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
// A clip names itself by its address first, then by its title, within this time.
constexpr int TitleSettleMs = 300;
// Every PropertiesChanged signal names this interface, so Metadata, status and capability changes
// are all reported as Player properties.
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

} // namespace

MprisService::MprisService(StreamPlayer &player, PlaybackController &playback, QWidget &mainWindow,
                           QDBusConnection bus, QObject *parent)
    : QObject(parent), player_(player), playback_(playback), mainWindow_(mainWindow),
      bus_(std::move(bus)), settle_(new QTimer(this)) {
    // Both adaptors are children of this object and are deleted with it.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    // Each new name restarts the 300 ms wait, so only the last name given within that time reaches
    // titleSettled.
    settle_->setSingleShot(true);
    settle_->setInterval(TitleSettleMs);
    connect(settle_, &QTimer::timeout, this, &MprisService::titleSettled);
    connect(&player_, &StreamPlayer::playStateChanged, this, [this] {
        changed({{QStringLiteral("PlaybackStatus"), playbackStatus()}});
    });
    connect(&playback_, &PlaybackController::openedSongNameChanged, this,
            [this](const QString &text) {
                // A stopped player keeps the last clip's data.
                if (text.isEmpty())
                    return;
                // A leading "→" is dropped, so "→Song - Singer" is handled as "Song - Singer".
                pendingTitle_ = text.startsWith(QStringLiteral("→")) ? text.mid(1) : text;
                settle_->start();
            });
    connect(&playback_, &PlaybackController::prevNextChanged, this,
            [this](bool hasPrevious, bool hasNext) {
                // A repeat of the same pair sends nothing.
                if (hasPrevious == hasPrevious_ && hasNext == hasNext_)
                    return;
                hasPrevious_ = hasPrevious;
                hasNext_ = hasNext;
                changed({{QStringLiteral("CanGoPrevious"), hasPrevious},
                         {QStringLiteral("CanGoNext"), hasNext}});
            });
    connect(&playback_, &PlaybackController::loopPlayChanged, this, [this] {
        changed({{QStringLiteral("LoopStatus"), loopStatus()}});
    });
    connect(&player_, &StreamPlayer::volumeChanged, this, [this] {
        changed({{QStringLiteral("Volume"), volume()}});
    });
    // A negative duration is stored as 0, which counts as unknown or live.
    connect(&player_, &StreamPlayer::progressChanged, this, [this](double, double duration) {
        // The length is announced when it becomes known or changes, not with every tick.
        if (std::abs(duration - length_) < 0.5)
            return;
        // CanSeek is read before length_ changes, so it is sent only when the length crosses
        // between 0 and a known value. A move from 180.2 s to 180.6 s sends nothing, because it is
        // under the half-second tolerance.
        const bool couldSeek = canSeek();
        length_ = std::max(0.0, duration);
        QVariantMap properties{{QStringLiteral("Metadata"), metadata()}};
        if (canSeek() != couldSeek)
            properties.insert(QStringLiteral("CanSeek"), canSeek());
        changed(properties);
    });
    // A repeated unavailable signal sends nothing, because available_ is already false.
    connect(&player_, &StreamPlayer::unavailable, this, [this] {
        if (!available_)
            return;
        available_ = false;
        changed({{QStringLiteral("CanPlay"), false},
                 {QStringLiteral("CanPause"), false},
                 {QStringLiteral("CanSeek"), false},
                 {QStringLiteral("CanControl"), false}});
    });
    // Without a connected bus, registered_ stays false, changed() sends nothing, and the
    // connections above still keep the cached state.
    if (!bus_.isConnected())
        return;
    // The service name is requested only if the object registered.
    registered_ = bus_.registerObject(ObjectPath, this) && bus_.registerService(ServiceName);
}

void MprisService::titleSettled() {
    // "歌名 - 歌手", as the lists name songs, gives the artist too.
    QString title = pendingTitle_.trimmed();
    QString artist;
    // Only the first " - " splits: "A - B - C" gives title "A" and artist "B - C". A name that
    // starts with " - " (dash 0) stays whole as the title.
    if (const qsizetype dash = title.indexOf(QStringLiteral(" - ")); dash > 0) {
        artist = title.mid(dash + 3).trimmed();
        title = title.left(dash).trimmed();
    }
    // The same song reported again keeps its metadata and id, and nothing is sent.
    if (title == title_ && artist == artist_)
        return;
    title_ = title;
    // The id comes from the MD5 of the untrimmed pending name, cut to 16 hex digits, so the same
    // name always maps to the same path.
    artist_ = artist;
    // The same song keeps its id, whenever it plays again.
    trackId_ = QStringLiteral("/org/tonaply/track/t%1")
                   .arg(QString::fromLatin1(
                       QCryptographicHash::hash(pendingTitle_.toUtf8(), QCryptographicHash::Md5)
                           .toHex()
                           .left(16)));
    changed({{QStringLiteral("Metadata"), metadata()}});
}

// Only what the constructor registered is removed.
MprisService::~MprisService() {
    if (registered_) {
        bus_.unregisterService(ServiceName);
        bus_.unregisterObject(ObjectPath);
    }
}

// Any state other than Paused or Stopped is reported as Playing.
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

// Until a title settles, the track id is MPRIS's NoTrack path. Empty title and artist are left
// out, and the length goes out in microseconds: 215.4 s becomes 215400000.
QVariantMap MprisService::metadata() const {
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(
                   trackId_.isEmpty() ? QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")
                                      : trackId_)));
    if (!title_.isEmpty())
        map.insert(QStringLiteral("xesam:title"), title_);
    if (!artist_.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{artist_});
    if (length_ > 0)
        map.insert(QStringLiteral("mpris:length"), static_cast<qlonglong>(length_ * 1e6));
    return map;
}

// The empty list is the invalidated properties: every change carries its value.
void MprisService::changed(const QVariantMap &properties) {
    if (!registered_)
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << PlayerInterface << properties << QStringList();
    bus_.send(signal);
}

// The player's 0–100 scale maps to MPRIS's 0–1: 75 becomes 0.75.
double MprisService::volume() const {
    return player_.volume() / 100.0;
}

void MprisService::setVolume(double volume) {
    // Out-of-range values clamp first and then round: 1.3 gives 100, 0.456 gives 46.
    player_.setVolume(static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
}

// Seconds to microseconds.
qlonglong MprisService::position() const {
    return static_cast<qlonglong>(player_.position() * 1e6);
}

QString MprisService::loopStatus() const {
    return playback_.loopPlay() ? QStringLiteral("Playlist") : QStringLiteral("None");
}

void MprisService::setLoopStatus(const QString &status) {
    // Any other value, "Track" included, is ignored.
    if (status == QLatin1String("Playlist") || status == QLatin1String("None"))
        playback_.setLoopPlay(status == QLatin1String("Playlist"));
}

// Nothing happens for a live stream or an unavailable player. A target at or past the length moves
// to the next song when there is one, and otherwise is ignored.
void MprisService::seekTo(double seconds) {
    if (!canSeek())
        return;
    // Past the end is the next song, as the media bus has it.
    if (seconds >= length_) {
        if (hasNext_)
            Next();
        return;
    }
    // A target before the start goes to 0: Seek(-10 s) at 4 s lands at 0.
    seconds = std::max(0.0, seconds);
    player_.seek(seconds);
    // Seeked reports the requested target, not a position read back from the player.
    emit Seeked(static_cast<qlonglong>(seconds * 1e6));
}

// The offset is in microseconds: at 30 s, an offset of 5000000 seeks to 35 s.
void MprisService::Seek(qlonglong offset) {
    seekTo(player_.position() + offset / 1e6);
}

// A position equal to the length passes this check, but seekTo then treats it as the end. With 200
// s known, 200000000 moves to the next song.
void MprisService::SetPosition(const QDBusObjectPath &trackId, qlonglong position) {
    // Only for the clip playing, and within it.
    if (trackId.path() != trackId_ || position < 0 || position > length_ * 1e6)
        return;
    seekTo(position / 1e6);
}

// The program plays its own lists: nothing is opened from outside.
void MprisService::OpenUri(const QString &) {}

// Does nothing while playing or after the player became unavailable.
void MprisService::Play() {
    if (!available_)
        return;
    if (player_.playState() == StreamPlayer::Paused)
        player_.setPaused(false);
    else if (player_.playState() == StreamPlayer::Stopped)
        player_.play();
}

// Already paused or stopped players are left alone.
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

// Passed straight to the controller; hasNext_ is not checked here.
void MprisService::Next() {
    playback_.DoNextItem();
}

void MprisService::Previous() {
    playback_.DoPrevItem();
}

void MprisService::Raise() {
    // Only the minimized bit is cleared, so a maximized window stays maximized. Showing comes
    // before raising and activating so that there is a visible window to bring forward.
    mainWindow_.setWindowState(mainWindow_.windowState() & ~Qt::WindowMinimized);
    mainWindow_.show();
    mainWindow_.raise();
    mainWindow_.activateWindow();
}

void MprisService::Quit() {
    // Closing the main window ends the program as its close button does.
    mainWindow_.close();
}
