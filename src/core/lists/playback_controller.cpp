/*
 * Turns song lists into plays on the StreamPlayer. A play command collects URLs: the whole list
 * rotated to start at the current entry, or the selected entries. WriteRamFile passes each URL
 * through the own-server port and MetafileLine, deletes the earlier tnpl<digits>.ram files, writes
 * the survivors as one CR LF separated UTF-8 metafile and points the player at it. Player signals
 * come back as the title label's text and the previous/next availability, and loopPlay_ is pushed
 * to the player each time a clip opens. setOwnServerPort affects only the plays started after it.
 */
#include "lists/playback_controller.h"

#include "lists/list_commands.h"
#include "lists/song_list.h"
#include "ports/dialogs.h"
#include "ports/shell.h"
#include "ports/stream_player.h"
#include "shell/local_file.h"
#include "shell/outside_address.h"
#include "shell/server_port.h"
#include "shell/spaces.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTime>

namespace {
// Put before a local song's file name to form its name in the playlist; the URL keeps the full
// path.
const QString LocalPrefix = QStringLiteral("本地.→");
// Passed unchanged to the Open dialog: pairs of a label and its semicolon-separated patterns, all
// joined by "|".
const QString LocalSongsFilter = QStringLiteral("音乐文件(所有类型)|*.rm;*.mp3|所有文件(*.*)|*.*");

} // namespace

// The player, shell and dialogs are held by reference, not owned, so they must outlive the
// controller.
PlaybackController::PlaybackController(StreamPlayer &player, Shell &shell, Dialogs &dialogs,
                                       QString appFolder, QString metafileFolder, QObject *parent)
    : QObject(parent), player_(player), shell_(shell), dialogs_(dialogs),
      appFolder_(std::move(appFolder)), metafileFolder_(std::move(metafileFolder)) {
    // Each state change refreshes both the title label and the previous/next availability from the
    // player's state at that moment.
    connect(&player_, &StreamPlayer::playStateChanged, this,
            &PlaybackController::player_PlayStateChanged);
    // The loop setting can only be applied once a clip is open, so it is pushed again on every
    // opened clip.
    connect(&player_, &StreamPlayer::clipOpened, this, &PlaybackController::player_ClipOpened);
    // The tag's title comes a moment after the clip opens: show it when it does.
    connect(&player_, &StreamPlayer::titleChanged, this, [this] {
        // A title that arrives while stopped is ignored, so it cannot overwrite the empty text
        // that player_PlayStateChanged emitted on the stop.
        if (player_.playState() != StreamPlayer::Stopped)
            emit openedSongNameChanged(QStringLiteral("→") + Spaces::Trim(player_.clipTitle()));
    });
}

// Example: 13:05:09 is 47109 seconds, giving tnpl47109.ram; two plays in the same second use the
// same name.
QString PlaybackController::MetafileName(int secondsSinceMidnight) {
    return QStringLiteral("tnpl%1.ram").arg(secondsSinceMidnight);
}

QString PlaybackController::DefaultMetafileFolder() {
    // The runtime location can be empty on some platforms; the cache location is the fallback.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString folder = QDir(base).filePath(QStringLiteral("tonaply"));
    QDir().mkpath(folder);
    // Limits the folder to the owner's read, write and search rights, because the metafiles name
    // the user's songs.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

QString PlaybackController::startMusicPath() const {
    return QDir(appFolder_).filePath(QStringLiteral("start.ram"));
}

QString PlaybackController::startMusicToPlay() const {
    const QString path = startMusicPath();
    // Port 0 means there is no own server, so the shipped file plays as it is.
    if (ownServerPort_ == 0)
        return path;
    // The start music as shipped names the built-in server: a copy of it that names the user's
    // own server plays instead, and the user's file stays as the user wrote it.
    constexpr qint64 MaxStartMusicBytes = 1 << 20;
    const auto bytes = LocalFile::Read(path, MaxStartMusicBytes);
    // A missing or unreadable file plays from its own path.
    if (!bytes)
        return path;
    // The split on LF leaves any CR at a line's end; it is stripped for the check and put back, so
    // joining restores the original line ends. Example: "a\r\nb" gives "a\r" and "b".
    QByteArrayList lines = bytes->split('\n');
    bool moved = false;
    for (QByteArray &line : lines) {
        const bool cr = line.endsWith('\r');
        const QString address = QString::fromUtf8(cr ? line.chopped(1) : line);
        const QString there = ServerPort::MovedAddress(address, ownServerPort_);
        if (there != address) {
            line = there.toUtf8() + (cr ? "\r" : "");
            moved = true;
        }
    }
    // When no line was changed, no copy is written.
    if (!moved)
        return path;
    QDir(metafileFolder_).mkpath(QStringLiteral("."));
    // The fixed name is overwritten by each start. It does not match tnpl<digits>.ram, so
    // WriteRamFile's cleanup leaves it alone.
    QSaveFile copy(QDir(metafileFolder_).filePath(QStringLiteral("tnplstart.ram")));
    // A failed open, write or commit falls back to the shipped file; QSaveFile leaves no
    // half-written copy.
    if (!copy.open(QIODevice::WriteOnly) || copy.write(lines.join('\n')) < 0 || !copy.commit())
        return path;
    return copy.fileName();
}

QString PlaybackController::MetafileLine(const QString &url) {
    // An address is one line; a line break in one would split a song in two.
    QString address = Spaces::Trim(url);
    address.remove(QLatin1Char('\r'));
    address.remove(QLatin1Char('\n'));
    // Only streams and local files reach the player: a song's address from a page or a
    // playlist file never names a device or filter graph of the player's own.
    if (!OutsideAddress::IsPlayable(address))
        return {};
    // The player reads its list as UTF-8, and local songs by their paths.
    return StreamPlayer::OpenTarget(address);
}

// Example: at 00:00:30 the name is tnpl30.ram.
QString PlaybackController::WriteRamFile(const QStringList &urls) {
    return WriteRamFile(urls, QTime::currentTime().msecsSinceStartOfDay() / 1000);
}

QString PlaybackController::WriteRamFile(const QStringList &urls, int secondsSinceMidnight) {
    QDir folder(metafileFolder_);
    folder.mkpath(QStringLiteral("."));
    const QString path = folder.filePath(MetafileName(secondsSinceMidnight));
    // Only this program's own metafiles go: tnpl, digits, .ram.
    static const QRegularExpression own(QStringLiteral("^tnpl[0-9]+\\.ram$"));
    // The glob also matches names such as tnplstart.ram; the pattern keeps only digits between the
    // prefix and the suffix. An old file with this play's own name is removed as well.
    for (const QString &name : folder.entryList({QStringLiteral("tnpl*.ram")}, QDir::Files))
        if (own.match(name).hasMatch())
            folder.remove(name);
    QString text;
    for (const QString &url : urls) {
        // Each URL is first moved to the own server and then filtered. Rejected URLs are dropped
        // silently, so the metafile can hold fewer lines than urls, or none.
        const QString line = MetafileLine(ServerPort::MovedAddress(url, ownServerPort_));
        if (!line.isEmpty())
            text += line + QLatin1String("\r\n");
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.commit();
    }
    // Clearing the source first makes the new source a change even when the path equals the old
    // one, as it does for two plays in the same second.
    player_.setSource(QString());
    player_.stop();
    player_.setSource(path);
    player_.play();
    return path;
}

// Example: with 5 entries and current entry 3, the order is 3, 4, 0, 1, 2. A current entry outside
// 0..n-1, such as -1, starts at 0.
QStringList PlaybackController::RoundFromCurrent(const SongList &list) {
    QStringList urls;
    const int n = list.count();
    int c = list.currentEntry();
    if (c < 0 || c >= n)
        c = 0;
    for (int i = c; i < n; ++i)
        urls << list.url(i);
    for (int i = 0; i < c; ++i)
        urls << list.url(i);
    return urls;
}

void PlaybackController::PlayFromCurrentSong(const SongList &list) {
    if (list.count() == 0)
        return;
    WriteRamFile(RoundFromCurrent(list));
}

// The entries come in the order selectedEntries gives. With none selected, an empty metafile is
// still written and handed to the player.
void PlaybackController::PlaySelectedSongs(const SongList &list) {
    if (list.count() == 0)
        return;
    QStringList urls;
    for (int i : list.selectedEntries())
        urls << list.url(i);
    WriteRamFile(urls);
}

void PlaybackController::PlayStartMusic() {
    player_.setMouseEventReporting(true);
    player_.setFurtherOption(true);
    player_.setSource(QStringLiteral("file://") + startMusicToPlay());
    player_.play();
    player_.setVolume(100);
}

void PlaybackController::EditStartMusic() {
    const QString path = startMusicPath();
    // A missing start.ram opens no editor.
    if (QFileInfo(path).isFile())
        shell_.editText(path);
}

void PlaybackController::PlayByRealOne() {
    // The source is the file last handed to the player, usually the latest metafile.
    shell_.playExternally(player_.source());
}

// A cancelled dialog or only blank paths leave the list and its selection unchanged.
void PlaybackController::OpenLocalSongs(SongList &playList) {
    const QStringList files = dialogs_.openFileNames(LocalSongsFilter);
    QList<Song> songs;
    for (const QString &file : files) {
        if (Spaces::Trim(file).isEmpty())
            continue;
        songs.append({LocalPrefix + QFileInfo(file).fileName(), QStringLiteral("file://") + file});
    }
    if (songs.isEmpty())
        return;
    playList.append(songs);
    ListCommands::SelectLastSong(playList);
}

void PlaybackController::DoPrevItem() {
    player_.previousClip();
}

void PlaybackController::DoNextItem() {
    player_.nextClip();
}

// A state of 0 counts as stopped and clears the label.
void PlaybackController::player_PlayStateChanged(int state) {
    const QString text = QStringLiteral("→") + Spaces::Trim(player_.clipTitle());
    emit openedSongNameChanged(state != 0 ? text : QString());
    emit prevNextChanged(player_.hasPreviousClip(), player_.hasNextClip());
}

void PlaybackController::player_ClipOpened() {
    // The menu's check mark is the authority; the player follows it once a clip is open.
    if (loopPlay_ != player_.loop())
        player_.setLoop(loopPlay_);
}
