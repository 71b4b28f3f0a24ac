/*
 * Links SongList with PlaylistFile for the default playlist and for user-chosen files. Loading
 * appends through appendFile. When only part of the default file could be read, keepCopy saves a
 * timestamped copy of it; when it cannot be read at all, newNameBeside supplies a fresh save path,
 * so the unreadable file is never written over. Every save goes through PlaylistFile::write.
 */
#include "lists/playlist_commands.h"

#include "lists/list_commands.h"
#include "lists/playlist_file.h"
#include "lists/song_list.h"
#include "ports/dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace PlaylistCommands {

namespace {
const QString PlayListFileName = QStringLiteral("播放列表.hdm");
const QString PlayListFilter = QStringLiteral("*.hdm|*.hdm");
} // namespace

QString DefaultPlayListPath(const QString &appFolder) {
    return QDir(appFolder).filePath(PlayListFileName);
}

QString WriteFailedText(const QString &path) {
    return QStringLiteral("歌曲列表无法写入文件：\n%1").arg(QDir::toNativeSeparators(path));
}

QString UnreadableText(const QString &path, const QString &savePath) {
    return QStringLiteral("播放列表文件无法读取：\n%1\n它将保持原样，这次的播放列表将保存为：\n%2")
        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(savePath));
}

QString KeptCopyText(const QString &copyPath) {
    return QStringLiteral("播放列表文件中有无法读取的内容，原文件已另存为：\n%1")
        .arg(QDir::toNativeSeparators(copyPath));
}

namespace {
bool appendFile(SongList &playList, const QString &path, bool *whole) {
    QList<Song> songs;
    // maxSongs is the room left in the list, so an append never goes past MaxEntries; a file read
    // with no songs in it still counts as success.
    if (!PlaylistFile::read(path, songs, SongList::MaxEntries - playList.count(), whole))
        return false;
    if (songs.isEmpty())
        return true;
    // One insertion, then the last song selected: the same lists and marks as appending
    // song by song with SelectLastSong after each, at a fraction of the cost.
    playList.append(songs);
    ListCommands::SelectLastSong(playList);
    return true;
}

// A copy beside the playlist, named by the time it was made, that import dialogs show.
QString keepCopy(const QString &path) {
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The names tried are: no suffix, then -1 to -99. When all of them exist, or the copy fails,
    // "" is returned.
    for (int n = 0; n < 100; ++n) {
        const QString copy =
            info.dir().filePath(QStringLiteral("%1-原文件-%2%3.hdm")
                                    .arg(info.completeBaseName(), stamp,
                                         n == 0 ? QString() : QStringLiteral("-%1").arg(n)));
        if (QFile::exists(copy))
            continue;
        return QFile::copy(path, copy) ? copy : QString();
    }
    return {};
}

// A name beside the playlist that no file has yet, for what cannot go into it.
QString newNameBeside(const QString &path) {
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The loop has no bound; it ends at the first name no file has.
    for (int n = 0;; ++n) {
        const QString name =
            info.dir().filePath(QStringLiteral("%1-%2%3.hdm")
                                    .arg(info.completeBaseName(), stamp,
                                         n == 0 ? QString() : QStringLiteral("-%1").arg(n)));
        if (!QFileInfo::exists(name))
            return name;
    }
}
} // namespace

bool AppendPlayListFile(SongList &playList, const QString &path) {
    return appendFile(playList, path, nullptr);
}

QString LoadPlayList(SongList &playList, const QString &appFolder, QString *savePath) {
    const QString path = DefaultPlayListPath(appFolder);
    // savePath is set before any check, so a missing file still saves to the default path at exit.
    if (savePath)
        *savePath = path;
    bool whole = true;
    if (!QFileInfo(path).isFile())
        return {};
    // When the file exists but cannot be read, nothing is loaded and the save goes to a new name
    // beside it.
    if (!appendFile(playList, path, &whole)) {
        if (savePath)
            *savePath = newNameBeside(path);
        return {};
    }
    // Returns the copy's path, which is "" when the copy could not be made.
    return whole ? QString() : keepCopy(path);
}

bool SavePlayList(const SongList &playList, const QString &appFolder) {
    return SavePlayListTo(playList, DefaultPlayListPath(appFolder));
}

bool SavePlayListTo(const SongList &playList, const QString &path) {
    return PlaylistFile::write(path, playList.songs());
}

bool SaveSongsAddedBeforeLoading(const SongList &added, const QString &appFolder) {
    if (added.count() == 0)
        return true;
    const QString path = DefaultPlayListPath(appFolder);
    QList<Song> songs;
    if (QFileInfo(path).isFile()) {
        bool whole = true;
        // When the file cannot be read, the added songs go to a new file and the old file is left
        // untouched.
        if (!PlaylistFile::read(path, songs, SongList::MaxEntries, &whole))
            return PlaylistFile::write(newNameBeside(path), added.songs());
        // What could not be read of it is kept, as at a start.
        if (!whole)
            keepCopy(path);
    }
    songs += added.songs();
    // The file's songs come first and the cut keeps MaxEntries. Example: 32,760 songs in the file
    // and 10 added keep only the first 7 added.
    return PlaylistFile::write(path, songs.mid(0, SongList::MaxEntries));
}

void ExportPlayList(const SongList &playList, Dialogs &dialogs) {
    const QString path = dialogs.saveFileName(PlayListFilter);
    if (path.isEmpty())
        return;
    QList<Song> picked;
    // Only the selected songs are written; with none selected, the file is written empty.
    for (int i : playList.selectedEntries())
        picked.append(playList.song(i));
    // A silent failure would look like a finished export: say so.
    if (!PlaylistFile::write(path, picked))
        dialogs.message(WriteFailedText(path), Dialogs::Icon::Warning);
}

void ImportPlayList(SongList &playList, Dialogs &dialogs) {
    const QString path = dialogs.openFileName(PlayListFilter);
    // A cancelled dialog, or a path that is not a regular file, does nothing; a file that cannot
    // be read adds nothing and nothing is shown.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    AppendPlayListFile(playList, path);
}

} // namespace PlaylistCommands
