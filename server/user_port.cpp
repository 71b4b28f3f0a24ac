/*
 * Builds the paths of the small file that holds a user's server port, and reads, writes and
 * removes it. Write makes the parent folders, checks that the last one is the user's own and shut
 * to everyone else, then replaces the file by a rename. Remove deletes the file only while it
 * still names the caller's port.
 */
#include "user_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace UserPort {

namespace {
const char Name[] = "/tonaply/server-port";

std::string folderOf(const std::string &file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

// The folder, made private when missing (its parents too), and checked: a folder of ours
// that no other user may enter. A folder made by someone else first is never used.
bool privateFolder(const std::string &folder, std::string *error) {
    // Creates each prefix ending at a slash, then the whole path: "/r/u/t" tries "/r", "/r/u" and
    // "/r/u/t". Starting at 1 skips the empty prefix before a leading slash, and folders that
    // already exist are left alone.
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "cannot make " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat st {};
    // lstat does not follow links, so a symlink in the last place fails as not a folder.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = folder + " is not a folder";
        return false;
    }
    // Any group or other permission bit is refused, not only write.
    if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        *error = folder + " is not this user's private folder";
        return false;
    }
    return true;
}
} // namespace

std::string KeptFile(const std::string &home, const std::string &stateHome) {
    const std::string base =
        !stateHome.empty() && stateHome[0] == '/' ? stateHome : home + "/.local/state";
    return base + Name;
}

std::string RuntimeFile(const std::string &runtimeDir) {
    return !runtimeDir.empty() && runtimeDir[0] == '/' ? runtimeDir + Name : std::string();
}

int Read(const std::string &file) {
    if (file.empty())
        return 0;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    char text[16] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    long port = 0;
    ssize_t i = 0;
    // Digits are checked as they arrive, so a long run stops at the first value past 65535:
    // "70000" gives 0 at its fifth digit.
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        port = port * 10 + (text[i] - '0');
        if (port > 65535)
            return 0;
    }
    // At most one newline, with nothing after it, may follow the digits: "8080\n" gives 8080,
    // while "8080 " and "8080\n\n" give 0.
    const bool lineEnd = i == n || (text[i] == '\n' && i + 1 == n);
    return i > 0 && lineEnd ? static_cast<int>(port) : 0;
}

bool Write(const std::string &file, int port, std::string *error) {
    std::string ignored;
    if (!error)
        error = &ignored;
    if (file.empty()) {
        *error = "no folder for the port";
        return false;
    }
    if (!privateFolder(folderOf(file), error))
        return false;
    const std::string text = std::to_string(port) + "\n";
    const std::string temporary = file + ".new";
    ::unlink(temporary.c_str());
    // A .new file left by an earlier failed write would make this O_EXCL open fail, which is why
    // it is unlinked first.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    // rename swaps the file in one step, so Read sees either the old port or the new one, never
    // half a line.
    ok = ok && ::rename(temporary.c_str(), file.c_str()) == 0;
    if (!ok) {
        *error = "cannot write " + file + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
    }
    return ok;
}

void Remove(const std::string &file, int port) {
    if (!file.empty() && Read(file) == port)
        ::unlink(file.c_str());
}

} // namespace UserPort
