#include "own_music.h"

#include "audio_files.h"
#include "music_index.h"

#include <fcntl.h>
#include <httplib.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unordered_map>

namespace fs = std::filesystem;

namespace OwnMusic {

namespace {
std::string mimeOf(const std::string &ext) {
    const AudioFiles::Format *format = AudioFiles::FormatOf(ext);
    return format ? format->mime : "application/octet-stream";
}

// An open file, closed with the last piece of the answer that reads it.
struct OpenFile {
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    int fd;
};

// The track's file opened, when what was opened is the file found (not another put in its
// place, nor a link since turned elsewhere) and begins as audio; null otherwise. Its size now
// in size.
std::shared_ptr<OpenFile> openSong(const Track &t, long long *size) {
    // A look before opening: a link turned to a device or a pipe is not opened at all.
    struct stat st {};
    if (::stat(t.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    auto file = std::make_shared<OpenFile>(
        ::open(t.file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file->fd < 0 || ::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    if (t.inode != 0 && (static_cast<std::uint64_t>(st.st_dev) != t.device ||
                         static_cast<std::uint64_t>(st.st_ino) != t.inode))
        return nullptr;
    if (t.inode == 0 && st.st_size != t.size)
        return nullptr;
    unsigned char head[AudioFiles::HeadSize];
    const ssize_t n = ::pread(file->fd, head, sizeof head, 0);
    if (n <= 0 || !AudioFiles::LooksLikeAudio(head, static_cast<size_t>(n)))
        return nullptr;
    *size = st.st_size;
    return file;
}

// RFC 5987: the name in UTF-8, every byte outside the plain set escaped.
std::string dispositionName(const std::string &utf8) {
    return EngineStandIn::PercentEncoded(utf8, "!#$&+-.^_`|~");
}
} // namespace

std::string ExpandHome(const std::string &path, const std::string &home) {
    if (path == "~")
        return home;
    if (path.rfind("~/", 0) == 0)
        return home + path.substr(1);
    return path;
}

std::string NameText(const std::string &bytes) {
    return SongText::IsUtf8(bytes) ? bytes : EngineStandIn::GbkToUtf8(bytes);
}

std::string DesktopMusicFolder(const std::string &home, const std::string &configHome) {
    std::ifstream dirs(fs::path(configHome) / "user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
        const std::string key = "XDG_MUSIC_DIR=\"";
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        value = value.substr(0, value.rfind('"'));
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        // The desktop writes $HOME itself when it has no music folder.
        if (value != home && !value.empty())
            return value;
    }
    for (const char *name : {"音乐", "Music"}) {
        std::error_code error;
        const fs::path folder = fs::path(home) / name;
        if (fs::is_directory(folder, error))
            return folder.string();
    }
    return {};
}

std::vector<std::string> FoldersFromSettings(const std::string &settingsFile,
                                             const std::string &home) {
    std::vector<std::string> folders;
    std::ifstream in(settingsFile);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        if (line.compare(start, 6, "music=") != 0)
            continue;
        std::string folder = line.substr(start + 6);
        folder.erase(folder.find_last_not_of(" \t") + 1);
        if (!folder.empty())
            folders.push_back(ExpandHome(folder, home));
    }
    return folders;
}

namespace {
// FNV-1a of the path, in 15 digits: the same file keeps its address across changes and
// restarts.
std::uint64_t idNumber(const std::string &file) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : file) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h % 1000000000000000ULL;
}
} // namespace

std::string Id(const std::string &file) {
    return std::to_string(idNumber(file));
}

std::string NameOf(const Track &track) {
    return NameText(fs::path(track.file).stem().string());
}

std::string ExtensionOf(const Track &track) {
    return EngineStandIn::Folded(fs::path(track.file).extension().string());
}

std::string PathShownOf(const Track &track) {
    const size_t slash = track.file.rfind('/');
    const size_t start = track.folderLength > 0       ? track.folderLength + 1
                         : slash == std::string::npos ? 0
                                                      : slash + 1;
    return NameText(track.file.substr(std::min(start, track.file.size())));
}

std::string ListedName(const Track &track) {
    if (track.tags.title.empty())
        return NameOf(track);
    if (track.tags.artist.empty())
        return track.tags.title;
    return track.tags.title + " - " + track.tags.artist;
}

std::vector<EngineStandIn::Song> Songs(const std::vector<Track> &tracks, const std::string &prefix,
                                       const std::vector<Track> *before,
                                       const std::vector<EngineStandIn::Song> *beforeSongs,
                                       std::vector<SearchText> *recorded) {
    // The songs of files that have not changed are taken as they were made: making the
    // search forms is most of the work.
    std::unordered_map<std::string_view, size_t> known;
    if (before && beforeSongs)
        for (size_t i = 0; i < before->size() && i < beforeSongs->size(); ++i)
            known.emplace((*before)[i].file, i);
    std::vector<EngineStandIn::Song> songs;
    songs.reserve(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
        const auto same = known.find(tracks[i].file);
        if (same != known.end()) {
            const Track &was = (*before)[same->second];
            if (was.size == tracks[i].size && was.modified == tracks[i].modified &&
                was.folderLength == tracks[i].folderLength) {
                songs.push_back((*beforeSongs)[same->second]);
                continue;
            }
        }
        const Track &t = tracks[i];
        const std::string path = prefix + "/" + Id(t.file) + (t.realMedia ? ".rm" : ".mp3");
        if (recorded && i < recorded->size() && !(*recorded)[i].searchable.empty()) {
            SearchText &text = (*recorded)[i];
            songs.push_back(EngineStandIn::MakeSong(ListedName(t), std::move(text.searchable), path,
                                                    !t.realMedia, text.primaryLength));
            continue;
        }
        const SongText::Tags &tags = t.tags;
        // Without tags the file name stands for title and singer.
        const std::string primary = tags.title.empty() && tags.artist.empty()
                                        ? NameOf(t)
                                        : tags.title + " / " + tags.artist;
        // Title and singer with their forms first: the search's primary part is where this
        // text begins.
        std::string searchable = EngineStandIn::Folded(primary) + SongText::SearchForms(primary);
        const auto primaryLength = static_cast<unsigned>(searchable.size());
        searchable += EngineStandIn::Folded(" / " + tags.album + " / " + PathShownOf(t)) +
                      SongText::SearchForms(tags.album);
        searchable.shrink_to_fit();
        songs.push_back(EngineStandIn::MakeSong(ListedName(t), std::move(searchable), path,
                                                !t.realMedia, primaryLength));
    }
    return songs;
}

Library::Library(std::vector<std::string> folders, std::vector<EngineStandIn::Song> demo,
                 std::string prefix, std::string indexPath)
    : folders_(std::move(folders)), demo_(std::move(demo)), prefix_(std::move(prefix)),
      indexPath_(std::move(indexPath)) {
    if (indexPath_.empty()) {
        FolderTimes times;
        auto tracks = std::make_shared<std::vector<Track>>(Scan(folders_, &unreadable_, &times));
        publish(std::move(tracks), std::move(times));
        return;
    }
    for (const std::string &folder : folders_) {
        std::error_code error;
        fs::directory_iterator probe(folder, error);
        if (error)
            unreadable_.push_back(folder);
    }
    // The songs as recorded are read beside the server's start, so that its port answers at
    // once; a search that comes meanwhile waits for them. The folders are read again by the
    // first watch, which reads the tags only of files that changed meanwhile.
    firstScanPending_ = true;
    loaded_ = false;
    watcher_ = std::thread([this] { run(); });
}

void Library::run() {
    if (!loaded_) {
        // The recorded songs need no pinyin made, but the first search does: both at once.
        std::thread prepare(SongText::Prepare);
        auto recorded = std::make_shared<std::vector<Track>>();
        std::vector<SearchText> texts, kept;
        std::vector<Track> all = MusicIndex::Load(indexPath_, &texts);
        for (size_t i = 0; i < all.size(); ++i) {
            Track &t = all[i];
            if (std::none_of(folders_.begin(), folders_.end(), [&t](const std::string &folder) {
                    return (t.folderLength = static_cast<unsigned>(FolderPart(t.file, folder))) > 0;
                }))
                continue;
            recorded->push_back(std::move(t));
            kept.push_back(i < texts.size() ? std::move(texts[i]) : SearchText{});
        }
        all = {};
        texts = {};
        publish(std::move(recorded), {}, nullptr, nullptr, &kept);
        prepare.join();
        takeFailed();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return stopping_ || intervalMs_ > 0; });
    if (stopping_)
        return;
    // Songs listed from the index: the folders are read at once.
    if (firstScanPending_) {
        lock.unlock();
        refresh();
        lock.lock();
    }
    while (!wake_.wait_for(lock, std::chrono::milliseconds(intervalMs_),
                           [this] { return stopping_; })) {
        lock.unlock();
        refresh();
        lock.lock();
    }
}

void Library::takeFailed() {
    const auto left = ReadingMarks::Left(indexPath_);
    if (!left.empty() && !MusicIndex::RecordFailed(indexPath_, left))
        std::fprintf(stderr, "tonaply-server: cannot write the music index %s\n",
                     indexPath_.c_str());
    for (const auto &marks : left)
        for (const ReadingMarks::Mark &m : marks) {
            std::fprintf(stderr, "tonaply-server: the tag reader ended the last run on %s%s\n",
                         m.file.c_str(),
                         marks.size() == 1 ? ", its tags are read no more"
                                           : " or a file beside it, each is read again alone");
            failed_[m.file] = {m.size, m.modified, marks.size() == 1};
        }
    for (auto &[file, f] : MusicIndex::LoadFailed(indexPath_))
        failed_.emplace(file, f);
    std::error_code error;
    fs::create_directories(fs::path(indexPath_).parent_path(), error);
    marks_ = std::make_unique<ReadingMarks::Marks>(indexPath_, 8);
}

Library::~Library() {
    cancel_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (watcher_.joinable())
        watcher_.join();
}

std::shared_ptr<const std::vector<EngineStandIn::Song>> Library::publish(
    std::shared_ptr<std::vector<Track>> tracks, FolderTimes times, const std::vector<Track> *before,
    const std::vector<EngineStandIn::Song> *beforeSongs, std::vector<SearchText> *recorded) {
    auto songs = std::make_shared<std::vector<EngineStandIn::Song>>(
        Songs(*tracks, prefix_, before, beforeSongs, recorded));
    std::shared_ptr<const std::vector<EngineStandIn::Song>> listed = songs;
    songs->insert(songs->end(), demo_.begin(), demo_.end());
    auto byId = std::make_shared<std::unordered_map<std::uint64_t, size_t>>();
    byId->reserve(tracks->size());
    for (size_t i = 0; i < tracks->size(); ++i)
        (*byId)[idNumber((*tracks)[i].file)] = i;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tracks_ = std::move(tracks);
        songs_ = std::move(songs);
        byId_ = std::move(byId);
        times_ = std::move(times);
        loaded_ = true;
    }
    wake_.notify_all();
    return listed;
}

std::shared_ptr<const std::vector<EngineStandIn::Song>> Library::songs() const {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return loaded_; });
    return songs_;
}

std::optional<Track> Library::track(const std::string &id) const {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return loaded_; });
    // The route takes 1 to 15 digits only.
    const auto it = byId_->find(std::strtoull(id.c_str(), nullptr, 10));
    if (id.empty() || id.size() > 15 || it == byId_->end())
        return std::nullopt;
    return (*tracks_)[it->second];
}

bool Library::refresh() {
    FolderTimes recorded;
    std::shared_ptr<const std::vector<Track>> previous;
    std::shared_ptr<const std::vector<EngineStandIn::Song>> previousSongs;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        recorded = times_;
        previous = tracks_;
        previousSongs = songs_;
    }
    // Adding, removing or renaming a file changes its folder's time; a folder that comes or
    // goes changes its parent's.
    bool changed = firstScanPending_;
    for (const auto &[dir, time] : recorded) {
        if (changed)
            break;
        struct stat st {};
        const long long now =
            ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ModificationTime(st) : -1;
        if (now != time) {
            changed = true;
            break;
        }
    }
    if (!changed)
        return false;
    FolderTimes times;
    auto tracks = std::make_shared<std::vector<Track>>(
        Scan(folders_, nullptr, &times, previous.get(), &cancel_, &failed_,
             marks_ && marks_->ok() ? marks_.get() : nullptr));
    // A scan cut short by the end of the server is no list: the index keeps the last whole one,
    // and the next start goes on from it.
    if (cancel_)
        return false;
    firstScanPending_ = false;
    // The same files as before (a restart with nothing changed, a folder touched): the songs
    // listed stay, and no second list is made beside them.
    if (previous && std::equal(tracks->begin(), tracks->end(), previous->begin(), previous->end(),
                               [](const Track &a, const Track &b) {
                                   return a.file == b.file && a.size == b.size &&
                                          a.modified == b.modified && a.device == b.device &&
                                          a.inode == b.inode;
                               })) {
        tracks.reset();
        malloc_trim(0);
        std::lock_guard<std::mutex> lock(mutex_);
        times_ = std::move(times);
        return false;
    }
    // Searched first, recorded after.
    const auto songs = publish(tracks, std::move(times), previous.get(), previousSongs.get());
    previous.reset();
    previousSongs.reset();
    if (!indexPath_.empty() && !MusicIndex::Save(indexPath_, *tracks, *songs))
        std::fprintf(stderr, "tonaply-server: cannot write the music index %s\n",
                     indexPath_.c_str());
    // The list it replaced is gone: its memory goes back to the system, not kept for later.
    tracks.reset();
    malloc_trim(0);
    return true;
}

void Library::watch(int intervalMs) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        intervalMs_ = std::max(1, intervalMs);
    }
    wake_.notify_all();
    if (!watcher_.joinable())
        watcher_ = std::thread([this] { run(); });
}

void Serve(httplib::Server &server, std::shared_ptr<const Library> library,
           const std::string &prefix) {
    server.Get(prefix + R"(/(\d{1,15})\.(mp3|rm))", [library](const httplib::Request &req,
                                                              httplib::Response &res) {
        const std::optional<Track> found = library->track(req.matches[1]);
        long long size = 0;
        const std::shared_ptr<OpenFile> file = found ? openSong(*found, &size) : nullptr;
        if (!file) {
            res.status = 404;
            return;
        }
        const Track t = *found;
        const std::string ext = ExtensionOf(t);
        res.set_header("Content-Disposition",
                       "inline; filename*=UTF-8''" + dispositionName(NameOf(t) + ext));
        // Read as asked, a piece at a time: a seek costs what it reads.
        res.set_content_provider(static_cast<size_t>(size), mimeOf(ext),
                                 [file](size_t offset, size_t length, httplib::DataSink &sink) {
                                     char buffer[64 * 1024];
                                     const ssize_t got =
                                         ::pread(file->fd, buffer, std::min(length, sizeof buffer),
                                                 static_cast<off_t>(offset));
                                     // A file cut short since: the answer ends, as a broken one.
                                     if (got <= 0)
                                         return false;
                                     sink.write(buffer, static_cast<size_t>(got));
                                     return true;
                                 });
    });
}

} // namespace OwnMusic
