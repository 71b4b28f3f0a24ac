/*
 * Records on disk, for each running server, which file each tag reader is in the middle of, and on
 * a later start collects what a dead server left behind. Marks creates a marker file of fixed-size
 * slots and holds an exclusive flock on it for its whole life: begin fills a slot, end blanks it,
 * and the destructor removes the file. Left spots a dead server's marker by being able to take
 * that lock, reads each slot that has a valid header, and deletes the marker.
 */
#include "reading_marks.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ReadingMarks {

namespace {
// A slot: a header, then the path. The header is written after the path, so a slot is whole
// or reads as empty.
constexpr size_t SlotSize = 16 * 1024;
constexpr std::uint32_t Magic = 0x4b52414d; // "MARK"
struct Header {
    std::uint32_t magic;
    std::uint32_t length;
    std::int64_t size;
    std::int64_t modified;
};
constexpr const char *Reading = ".reading-";
constexpr const char *Starting = ".starting-";

// pwrite may write less than asked. The loop carries on from where it stopped and returns false on
// an error or a zero-byte write, so the caller knows whether the bytes all went in.
bool writeAll(int fd, const void *data, size_t size, off_t at) {
    const auto *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, at);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}
} // namespace

Marks::Marks(const std::string &stem, unsigned readers) : slots_(readers) {
    // The process id plus a per-process count keeps two Marks made by one server from picking the
    // same name.
    static std::atomic<unsigned> made{0};
    const std::string id = std::to_string(::getpid()) + "-" + std::to_string(made++);
    // Made under another name and locked before it is named as a marker: a server starting
    // meanwhile never takes it for one left behind.
    const std::string starting = stem + Starting + id;
    path_ = stem + Reading + id;
    const int fd = ::open(starting.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::ftruncate(fd, static_cast<off_t>(SlotSize * readers)) != 0 ||
        ::rename(starting.c_str(), path_.c_str()) != 0) {
        ::unlink(starting.c_str());
        ::close(fd);
        return;
    }
    fd_ = fd;
}

Marks::~Marks() {
    if (fd_ < 0)
        return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

void Marks::begin(unsigned slot, const Mark &mark) {
    if (fd_ < 0 || slot >= slots_ || mark.file.size() > SlotSize - sizeof(Header))
        return;
    // Slot 2, for example, starts at byte 32768.
    const off_t at = static_cast<off_t>(slot * SlotSize);
    const Header header{Magic, static_cast<std::uint32_t>(mark.file.size()), mark.size,
                        mark.modified};
    // The header is written only after the whole path went in, and after it.
    if (writeAll(fd_, mark.file.data(), mark.file.size(), at + off_t(sizeof header)))
        writeAll(fd_, &header, sizeof header, at);
}

void Marks::end(unsigned slot) {
    if (fd_ < 0 || slot >= slots_)
        return;
    const std::uint32_t none = 0;
    // Zeroing the magic alone empties the slot: Left passes over any slot whose magic does not
    // match, whatever path bytes remain.
    writeAll(fd_, &none, sizeof none, static_cast<off_t>(slot * SlotSize));
}

std::vector<std::vector<Mark>> Left(const std::string &stem) {
    std::vector<std::vector<Mark>> left;
    // For a stem such as "music/index", markers are looked for in "music" under names starting
    // "index.reading-" or "index.starting-". A bare file name searches the current folder.
    const fs::path folder = fs::path(stem).parent_path();
    const std::string name = fs::path(stem).filename().string();
    DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return left;
    std::vector<std::string> found;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string n = entry->d_name;
        if (n.rfind(name + Reading, 0) == 0 || n.rfind(name + Starting, 0) == 0)
            found.push_back((folder / n).string());
    }
    ::closedir(dir);
    for (const std::string &path : found) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Held: a server that runs.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // Only a marker locked here gets this far, so it is read and then deleted. A running
        // server's marker is never touched, and the close below ends the lock.
        std::vector<Mark> marks;
        for (off_t at = 0;; at += off_t(SlotSize)) {
            Header header{};
            if (::pread(fd, &header, sizeof header, at) != ssize_t(sizeof header))
                break;
            // A zero magic (an ended or never-used slot), a zero length, or a length no slot can
            // hold is skipped as an empty slot, not taken as the end.
            if (header.magic != Magic || header.length == 0 ||
                header.length > SlotSize - sizeof header)
                continue;
            std::string file(header.length, '\0');
            if (::pread(fd, file.data(), file.size(), at + off_t(sizeof header)) !=
                ssize_t(file.size()))
                continue;
            marks.push_back({std::move(file), header.size, header.modified});
        }
        ::unlink(path.c_str());
        ::close(fd);
        if (!marks.empty())
            left.push_back(std::move(marks));
    }
    return left;
}

} // namespace ReadingMarks
