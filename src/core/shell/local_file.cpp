#include "shell/local_file.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalFile {

std::optional<QByteArray> Read(const QString &path, qint64 maxBytes, bool *cut) {
    // Opened without waiting: a FIFO would otherwise hold the open until a writer comes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.resize(std::min<qint64>(maxBytes, st.st_size) + 1);
    qint64 got = 0;
    // One byte more than asked for tells whether the file goes on.
    while (got < maxBytes + 1) {
        if (got == bytes.size())
            bytes.resize(std::min<qint64>(maxBytes + 1, bytes.size() * 2));
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (cut)
        *cut = got > maxBytes;
    bytes.truncate(std::min(got, maxBytes));
    return bytes;
}

} // namespace LocalFile
