#pragma once

#include "engine_standin.h"
#include "reading_marks.h"
#include "song_text.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct stat;

namespace httplib {
class Server;
}

// The household's own music folders: which folders, the audio files in them, and the files
// served by number, so that a URL can only ever name a file that was found there.
namespace OwnMusic {

// One file found.
// A collection holds a great many: what can be told from the path is not kept twice.
struct Track {
    std::string file;    // its path on disk, as the file system has it
    SongText::Tags tags; // what its tags say, in UTF-8
    long long size = 0;
    long long modified = 0; // nanoseconds
    // The file found (a link's target): what is served must be this very file.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    unsigned folderLength = 0; // the music folder's part of file, its slash excluded
    bool realMedia = false;
};
// Its file name without the extension, in UTF-8 (GBK names decoded).
std::string NameOf(const Track &track);
// Its extension in lower case, with the dot.
std::string ExtensionOf(const Track &track);
// Its path below its music folder, in UTF-8, for the search.
std::string PathShownOf(const Track &track);

// The folders a scan went through, by path, with their modification times (-1: not there).
using FolderTimes = std::map<std::string, long long>;
long long ModificationTime(const struct stat &st);
// A track's number in its URL, from its path: the same file keeps it across changes and
// restarts, so a playlist's address stays good.
std::string Id(const std::string &file);

// A path given by the user: "~" and "~/…" stand for the home folder.
std::string ExpandHome(const std::string &path, const std::string &home);
// Text from the file system in UTF-8: bytes that are valid UTF-8 as they are, anything else
// read as GB18030 (names made on a Chinese Windows).
std::string NameText(const std::string &bytes);
// The desktop's music folder: XDG_MUSIC_DIR of user-dirs.dirs under configHome, else
// ~/音乐 or ~/Music, whichever exists; "" for none.
std::string DesktopMusicFolder(const std::string &home, const std::string &configHome);
// The folders named by the server's settings file: one "music=FOLDER" a line ("#" starts a
// comment); spaces inside a name are part of it.
std::vector<std::string> FoldersFromSettings(const std::string &settingsFile,
                                             const std::string &home);

// Whether a file of this name is a song the player plays: by its extension (every format
// the player plays), never a macOS "._" shadow or a download still under way.
bool IsSongFile(const std::string &fileName);
// How much of file is folder when file is below it, 0 when not.
size_t FolderPart(const std::string &file, const std::string &folder);

// A file the tag reader died on in an earlier run, as it was then; sure when it was the only
// file being read at the time (else it was one of several, and is read again, alone).
struct Failed {
    long long size = 0;
    long long modified = 0;
    bool sure = false;
};
using FailedFiles = std::unordered_map<std::string, Failed>;

// Every song below the folders, following links to folders and files as file managers do
// (each folder once, so a loop of links ends), skipping what cannot be read. Files of no
// bytes are not songs. A folder that cannot be read is named in `unreadable`; times gets every
// folder gone through; the tags of a file found in `previous` with the same size and time are
// taken from there.
// A link is followed only where the folder's owner could have put what it names: to a place
// inside one of the folders, or to a folder or a file of the server's own user (a file only
// when it begins as audio does). Another user's link in a shared folder names nothing else.
// The tags of a file in `failed` as it was then are not read (sure) or read after all others,
// alone; marks, when given, holds each file being read.
std::vector<Track> Scan(const std::vector<std::string> &folders,
                        std::vector<std::string> *unreadable = nullptr,
                        FolderTimes *times = nullptr, const std::vector<Track> *previous = nullptr,
                        const std::atomic<bool> *cancel = nullptr,
                        const FailedFiles *failed = nullptr, ReadingMarks::Marks *marks = nullptr);

// The name a track is listed by: "歌名 - 歌手" from its tags, the title alone without a singer,
// the file name without a title.
std::string ListedName(const Track &track);

// The engines' songs for the tracks, their URLs "<prefix>/<number><mark>": ".mp3" for every
// format but RealMedia, ".rm" for RealMedia, so the result page parser takes each whole. Found
// by title, singer, album and path, in pinyin and either form of the characters too.
// What a track is found by, as its song was made: kept in the index so that a restart need
// not make the pinyin and the other forms again.
struct SearchText {
    std::string searchable;
    unsigned primaryLength = 0;
};

// The songs of unchanged tracks in before (same file, size and time) are taken from
// beforeSongs, made for before; the searchable text of the others from recorded (one a track,
// in order; taken from it) where it is there.
std::vector<EngineStandIn::Song>
Songs(const std::vector<Track> &tracks, const std::string &prefix,
      const std::vector<Track> *before = nullptr,
      const std::vector<EngineStandIn::Song> *beforeSongs = nullptr,
      std::vector<SearchText> *recorded = nullptr);

// The songs of the folders as they are now, the demo songs after them. Looked after while
// the server runs (watch): the folders' times are read every interval, and a change (a file
// added, removed or renamed, a folder come or gone) has the folders read again, the tags only
// of files that changed.
class Library {
public:
    // indexPath: where the songs are kept between runs ("" for nowhere: the folders are then
    // read before the constructor returns); with one, the recorded songs are read beside
    // (songs() and track() wait for them) and the folders read by the first watch.
    Library(std::vector<std::string> folders, std::vector<EngineStandIn::Song> demo,
            std::string prefix, std::string indexPath = {});
    ~Library();
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    // The folders that could not be read at the first scan.
    const std::vector<std::string> &unreadable() const { return unreadable_; }
    std::shared_ptr<const std::vector<EngineStandIn::Song>> songs() const;
    std::optional<Track> track(const std::string &id) const;
    // Reads the folders again when any changed; true when it did.
    bool refresh();
    void watch(int intervalMs = 1000);

private:
    // Lists the tracks' songs (made again only where needed) with the demo songs after them;
    // returns the list.
    std::shared_ptr<const std::vector<EngineStandIn::Song>>
    publish(std::shared_ptr<std::vector<Track>> tracks, FolderTimes times,
            const std::vector<Track> *before = nullptr,
            const std::vector<EngineStandIn::Song> *beforeSongs = nullptr,
            std::vector<SearchText> *recorded = nullptr);
    // The watching thread: the index read, then the folders every interval once watched.
    void run();
    // The files a server that died while reading tags had open, recorded in the index, and
    // every file recorded so: their tags are read no more.
    void takeFailed();

    std::vector<std::string> folders_;
    std::vector<EngineStandIn::Song> demo_;
    std::string prefix_;
    std::string indexPath_;
    std::vector<std::string> unreadable_;
    std::atomic<bool> firstScanPending_{false};
    std::atomic<bool> cancel_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    bool stopping_ = false;
    bool loaded_ = true; // false until the index has been read
    int intervalMs_ = 0; // 0: not watching yet
    std::thread watcher_;
    std::shared_ptr<const std::vector<Track>> tracks_;
    std::shared_ptr<const std::vector<EngineStandIn::Song>> songs_;
    std::shared_ptr<const std::unordered_map<std::uint64_t, size_t>> byId_;
    FolderTimes times_;
    FailedFiles failed_;                         // read by the watching thread only
    std::unique_ptr<ReadingMarks::Marks> marks_; // the same
};

// Serves the library's tracks under prefix by their numbers, from disk a piece at a time, with
// ranges (a seek in a long file reads only what it asks for), their own type, and their real
// file name for a download. Only a number of a song found can be asked for, and only the very
// file found is sent (a link changed since names another), and only when it begins as audio.
void Serve(httplib::Server &server, std::shared_ptr<const Library> library,
           const std::string &prefix);

} // namespace OwnMusic
