#include "desktop/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

SingleInstance::SingleInstance(QString lockPath) : path_(std::move(lockPath)) {}

namespace {
// Beside the lock; only the copy holding the lock listens on it.
QString socketPath(const QString &lockPath) {
    return lockPath + QStringLiteral(".socket");
}
constexpr int AskMs = 1000;

constexpr mode_t PrivateMode = 0700;

bool isPrivate(const struct stat &st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == PrivateMode;
}

// The runtime folder, when the session gave one that is this user's alone (not a link, this
// user's, mode 0700). Never the one Qt makes up without it: another user may have made that.
QString runtimeFolder() {
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st {};
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir) ||
        ::lstat(QFile::encodeName(dir).constData(), &st) != 0 || !isPrivate(st))
        return {};
    return dir;
}

// A folder of this user's alone in the user's cache, made if need be; one made earlier with a
// wider mode is narrowed, one that is a link or another user's is not used.
QString cacheFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        return {};
    QDir().mkpath(base);
    const QString dir = QDir(base).filePath(QStringLiteral("tonaply"));
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), PrivateMode) != 0 && errno != EEXIST)
        return {};
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    bool own = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (own && !isPrivate(st))
        own = ::fchmod(fd, PrivateMode) == 0;
    ::close(fd);
    return own ? dir : QString();
}

bool isOwnFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// The lock file, this user's own. Whatever else stands in its place (a file another user
// made, a link) is removed, never followed: only this user may write the lock's folder, and
// this user's copies make only files of their own.
int openLock(const QByteArray &path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd =
            ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0 && isOwnFile(fd))
            return fd;
        if (fd >= 0)
            ::close(fd);
        else if (errno != ELOOP && errno != EACCES && errno != EPERM)
            return -1;
        if (::unlink(path.constData()) != 0)
            return -1;
    }
    return -1;
}
} // namespace

void SingleInstance::listen(std::function<void()> show) {
    if (fd_ < 0 || server_)
        return;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a copy that crashed: the lock says no copy listens on it now.
    QLocalServer::removeServer(socketPath(path_));
    if (!server_->listen(socketPath(path_)))
        return;
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(),
                     [this, show = std::move(show)] {
                         while (QLocalSocket *asking = server_->nextPendingConnection()) {
                             // Whatever a later copy says, the answer is the window.
                             QObject::connect(asking, &QLocalSocket::disconnected, asking,
                                              &QObject::deleteLater);
                             asking->disconnectFromServer();
                             show();
                         }
                     });
}

bool SingleInstance::askToShow() const {
    // Only a start that found another copy asks; it has no window or event loop yet, and
    // waits a moment at most.
    QLocalSocket socket;
    socket.connectToServer(socketPath(path_));
    if (!socket.waitForConnected(AskMs))
        return false;
    socket.write("show\n");
    socket.waitForBytesWritten(AskMs);
    socket.disconnectFromServer();
    return true;
}

SingleInstance::~SingleInstance() {
    server_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

QString SingleInstance::DefaultLockPath() {
    QString dir = runtimeFolder();
    if (dir.isEmpty())
        dir = cacheFolder();
    if (dir.isEmpty())
        return {};
    return QDir(dir).filePath(QStringLiteral("tonaply-%1.lock").arg(::getuid()));
}

bool SingleInstance::otherCopyRunning() {
    if (fd_ >= 0)
        return false;
    // No lock to be had: better a second copy than no program at all.
    if (path_.isEmpty()) {
        std::fputs("tonaply: no folder of this user's alone for the lock file (neither "
                   "XDG_RUNTIME_DIR nor the cache's tonaply folder); another copy of the "
                   "program may start\n",
                   stderr);
        return false;
    }
    const QByteArray path = QFile::encodeName(path_);
    const int fd = openLock(path);
    if (fd < 0) {
        std::fprintf(stderr,
                     "tonaply: cannot use the lock file %s (%s); another copy of the program "
                     "may start\n",
                     path.constData(), std::strerror(errno));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return true;
    }
    fd_ = fd;
    return false;
}
