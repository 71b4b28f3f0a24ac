#include "own_music.h"

#include "audio_files.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

// The walk through the household's music folders: which files are songs, and their tags read
// beside the walk by the machine's cores.
namespace fs = std::filesystem;

namespace OwnMusic {

namespace {
// The tag readers' stack: TagLib's readers recurse as deep as the checks before them let
// them (AudioFiles), which this holds many times over, whatever stack the system gives threads.
constexpr size_t ReaderStack = 8u << 20;
constexpr unsigned MostReaders = 8;

// A thread of that stack, joined when it goes; without one the work is done at once.
class ReaderThread {
public:
    explicit ReaderThread(std::function<void()> work) : work_(std::move(work)) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, ReaderStack);
        started_ = pthread_create(
                       &id_, &attr,
                       [](void *self) -> void * {
                           static_cast<ReaderThread *>(self)->work_();
                           return nullptr;
                       },
                       this) == 0;
        pthread_attr_destroy(&attr);
        if (!started_)
            work_();
    }
    ~ReaderThread() {
        if (started_)
            pthread_join(id_, nullptr);
    }
    ReaderThread(const ReaderThread &) = delete;
    ReaderThread &operator=(const ReaderThread &) = delete;

private:
    std::function<void()> work_;
    pthread_t id_{};
    bool started_ = false;
};

// Whether a file of the server's user begins as audio does (what was opened is what was
// looked at: a regular file, the one found).
bool beginsAsAudio(const std::string &file, const struct stat &found) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    unsigned char head[AudioFiles::HeadSize];
    const bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == found.st_dev &&
                      st.st_ino == found.st_ino;
    const ssize_t n = same ? ::pread(fd, head, sizeof head, 0) : -1;
    ::close(fd);
    return n > 0 && AudioFiles::LooksLikeAudio(head, static_cast<size_t>(n));
}

// A link in a music folder is followed only to what the folder's owner could have put there:
// a place inside one of the folders (roots: their real paths), or a folder or an audio file
// of the server's own user. A link another user made to the user's private files names
// nothing.
bool linkAllowed(const std::string &link, const struct stat &target,
                 const std::vector<std::string> &roots) {
    char *real = ::realpath(link.c_str(), nullptr);
    if (!real)
        return false;
    const std::string path(real);
    std::free(real);
    for (const std::string &root : roots)
        if (path == root || FolderPart(path, root) > 0)
            return true;
    if (target.st_uid != ::geteuid())
        return false;
    if (S_ISDIR(target.st_mode))
        return true;
    return S_ISREG(target.st_mode) && beginsAsAudio(path, target);
}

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
    return AudioFiles::FormatOf(ext) && !name.stem().empty();
}

std::vector<Track> Scan(const std::vector<std::string> &folders,
                        std::vector<std::string> *unreadable, FolderTimes *times,
                        const std::vector<Track> *previous, const std::atomic<bool> *cancel,
                        const FailedFiles *failed, ReadingMarks::Marks *marks) {
    // Tags already read for a file that has not changed are taken again, not read again.
    std::unordered_map<std::string_view, const Track *> known;
    if (previous)
        for (const Track &t : *previous)
            known[t.file] = &t;
    // Where links may lead: inside the folders as they really are.
    std::vector<std::string> roots;
    for (const std::string &folder : folders)
        if (char *real = ::realpath(folder.c_str(), nullptr)) {
            roots.emplace_back(real);
            std::free(real);
        }
    // The tags are read beside the walk, on every core, as the files are found: reading them
    // is most of a first scan. A deque keeps its tracks where they are.
    std::deque<Track> tracks;
    std::mutex mutex;
    std::condition_variable more;
    std::vector<Track *> unread, alone;
    size_t taken = 0;
    bool walked = false;
    auto readOne = [&](unsigned slot, Track *t) {
        if (marks)
            marks->begin(slot, {t->file, t->size, t->modified});
        t->tags = SongText::Read(t->file);
        if (marks)
            marks->end(slot);
    };
    auto readTags = [&](unsigned slot) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            more.wait(lock, [&] { return taken < unread.size() || walked; });
            if (taken == unread.size())
                return;
            Track *t = unread[taken++];
            // A file the reader died on before, as it was then: read no more, or (one of
            // several being read then) read again after the others, alone.
            const auto f = failed ? failed->find(t->file) : FailedFiles::const_iterator();
            if (failed && f != failed->end() && f->second.size == t->size &&
                f->second.modified == t->modified) {
                if (!f->second.sure)
                    alone.push_back(t);
                continue;
            }
            lock.unlock();
            if (!(cancel && *cancel))
                readOne(slot, t);
            lock.lock();
        }
    };
    std::vector<std::unique_ptr<ReaderThread>> readers;
    const unsigned count =
        std::min(std::clamp(std::thread::hardware_concurrency(), 1u, MostReaders),
                 marks ? std::max(marks->slotCount(), 1u) : MostReaders);
    for (unsigned k = 0; k < count; ++k)
        readers.push_back(std::make_unique<ReaderThread>([&readTags, k] { readTags(k); }));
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
                if (it->is_symlink(typeError) && !linkAllowed(path.string(), entry, roots))
                    continue;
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
                t.device = static_cast<std::uint64_t>(entry.st_dev);
                t.inode = static_cast<std::uint64_t>(entry.st_ino);
                t.folderLength = static_cast<unsigned>(FolderPart(t.file, folder));
                const AudioFiles::Format *format = AudioFiles::FormatOf(ExtensionOf(t));
                t.realMedia = format && format->realMedia;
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
    readers.clear();
    if (!alone.empty())
        ReaderThread([&] {
            for (Track *t : alone)
                if (!(cancel && *cancel))
                    readOne(0, t);
        });
    return {std::make_move_iterator(tracks.begin()), std::make_move_iterator(tracks.end())};
}

long long ModificationTime(const struct stat &st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

} // namespace OwnMusic
