#include "own_music.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>

// The walk through the household's music folders: which files are songs, and their tags read
// beside the walk by the machine's other cores.
namespace fs = std::filesystem;

namespace OwnMusic {

namespace {
// Every format the player plays; RealMedia is the engines' other type.
const std::set<std::string> Formats{".mp3", ".mp2",  ".m4a", ".aac", ".flac", ".ogg",
                                    ".oga", ".opus", ".wma", ".ape", ".wav",  ".wv",
                                    ".mpc", ".rm",   ".ra",  ".rmvb"};
const std::set<std::string> RealMedia{".rm", ".ra", ".rmvb"};
// What browsers and download managers name a download under way.
const std::set<std::string> Partial{".part", ".crdownload", ".download", ".tmp",
                                    ".!ut",  ".!qb",        ".aria2"};
} // namespace

// How much of file is folder when file is below it, 0 when not; a folder named with a slash
// at its end is the same folder. Paths are made by joining names to the folder, so this is a
// matter of text (the standard's relative() would look at every part on disk).
size_t FolderPart(const std::string &file, const std::string &folder) {
    size_t n = folder.size();
    while (n > 1 && folder[n - 1] == '/')
        --n;
    if (file.size() <= n + 1 || file.compare(0, n, folder, 0, n) != 0 || file[n] != '/')
        return 0;
    return n;
}

bool IsSongFile(const std::string &fileName) {
    if (fileName.rfind("._", 0) == 0)
        return false;
    const fs::path name(fileName);
    const std::string ext = EngineStandIn::Folded(name.extension().string());
    if (Partial.count(ext))
        return false;
    return Formats.count(ext) > 0 && !name.stem().empty();
}

std::vector<Track> Scan(const std::vector<std::string> &folders,
                        std::vector<std::string> *unreadable, FolderTimes *times,
                        const std::vector<Track> *previous, const std::atomic<bool> *cancel) {
    // Tags already read for a file that has not changed are taken again, not read again.
    std::unordered_map<std::string_view, const Track *> known;
    if (previous)
        for (const Track &t : *previous)
            known[t.file] = &t;
    // The tags are read beside the walk, on every other core, as the files are found:
    // reading them is most of a first scan. A deque keeps its tracks where they are.
    std::deque<Track> tracks;
    std::mutex mutex;
    std::condition_variable more;
    std::vector<Track *> unread;
    size_t taken = 0;
    bool walked = false;
    auto readTags = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            more.wait(lock, [&] { return taken < unread.size() || walked; });
            if (taken == unread.size())
                return;
            Track *t = unread[taken++];
            lock.unlock();
            if (!(cancel && *cancel))
                t->tags = SongText::Read(t->file);
            lock.lock();
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned k = 1; k < std::clamp(std::thread::hardware_concurrency(), 1u, 8u); ++k)
        helpers.emplace_back(readTags);
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const std::string &folder : folders) {
        // By hand, not with the standard's recursive iterator: a link to a folder is followed
        // once, so a loop of links ends, and a folder that cannot be read is skipped alone.
        std::vector<fs::path> pending{folder};
        bool first = true;
        while (!pending.empty() && !(cancel && *cancel)) {
            const fs::path dir = pending.back();
            pending.pop_back();
            struct stat st {};
            const bool there = ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            // A folder that is not there yet is watched for its coming.
            if (times)
                (*times)[dir.string()] = there ? ModificationTime(st) : -1;
            if (!there || !seen.insert({st.st_dev, st.st_ino}).second) {
                if (first && !there && unreadable)
                    unreadable->push_back(folder);
                first = false;
                continue;
            }
            std::error_code error;
            fs::directory_iterator it(dir, error);
            if (error) {
                if (unreadable)
                    unreadable->push_back(first ? folder : dir.string());
                first = false;
                continue;
            }
            first = false;
            std::vector<std::pair<std::string, struct stat>> files;
            for (; !error && it != fs::directory_iterator(); it.increment(error)) {
                const fs::path &path = it->path();
                // Only what may be a song or a folder costs a look at the disk: the type a
                // folder's list gives is enough for the rest (covers, lyrics, notes).
                std::error_code typeError;
                const bool songName = IsSongFile(path.filename().string());
                if (!songName && !it->is_directory(typeError))
                    continue;
                struct stat entry {};
                if (::stat(path.c_str(), &entry) != 0)
                    continue; // a dangling link, a file gone since it was listed
                if (S_ISDIR(entry.st_mode))
                    pending.push_back(path);
                else if (S_ISREG(entry.st_mode) && entry.st_size > 0 && songName)
                    files.push_back({path.string(), entry});
            }
            std::sort(files.begin(), files.end(),
                      [](const auto &a, const auto &b) { return a.first < b.first; });
            for (auto &[path, entry] : files) {
                Track t;
                t.file = std::move(path);
                t.size = entry.st_size;
                t.modified = ModificationTime(entry);
                t.folderLength = static_cast<unsigned>(FolderPart(t.file, folder));
                t.realMedia = RealMedia.count(ExtensionOf(t)) > 0;
                // RealMedia has no tags TagLib reads: its name says it all.
                const auto same = known.find(t.file);
                const bool unchanged = same != known.end() && same->second->size == t.size &&
                                       same->second->modified == t.modified;
                if (unchanged)
                    t.tags = same->second->tags;
                const bool toRead = !unchanged && !t.realMedia;
                tracks.push_back(std::move(t));
                if (toRead) {
                    std::lock_guard<std::mutex> lock(mutex);
                    unread.push_back(&tracks.back());
                    more.notify_one();
                }
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        walked = true;
    }
    more.notify_all();
    readTags();
    for (std::thread &t : helpers)
        t.join();
    return {std::make_move_iterator(tracks.begin()), std::make_move_iterator(tracks.end())};
}

long long ModificationTime(const struct stat &st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

} // namespace OwnMusic
