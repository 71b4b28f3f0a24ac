#include "desktop/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstance::SingleInstance(QString lockPath) : path_(std::move(lockPath)) {}

namespace {
// Beside the lock; only the copy holding the lock listens on it.
QString socketPath(const QString &lockPath) {
    return lockPath + QStringLiteral(".socket");
}
constexpr int AskMs = 1000;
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
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("tonaply-%1.lock").arg(::getuid()));
}

bool SingleInstance::otherCopyRunning() {
    if (fd_ >= 0)
        return false;
    const QByteArray path = QFile::encodeName(path_);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false; // no lock to be had: better a second copy than no program at all
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return true;
    }
    fd_ = fd;
    return false;
}
