#include "aria2/aria2_process.h"

#include "aria2/aria2_rpc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <csignal>
#include <unistd.h>

namespace {
constexpr int ProbeIntervalMs = 100;

QString randomSecret() {
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex());
}

int freeLoopbackPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The socket inode of a listening TCP socket on 127.0.0.1:port, from the kernel's table.
QByteArray listeningInode(int port) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    const QByteArray local =
        "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        if (f.size() > 9 && f[1] == local && f[3] == "0A" && f[7].toUInt() == getuid())
            return f[9];
    }
    return {};
}

bool processHoldsSocket(qint64 pid, const QByteArray &inode) {
    const QString link = QStringLiteral("socket:[%1]").arg(QString::fromLatin1(inode));
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds.filePath(fd)).endsWith(link))
            return true;
    return false;
}

// Written whole or not at all, readable by this user alone from the first byte.
bool writePrivately(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(bytes) == bytes.size() && file.commit();
}

bool isOurAria2(qint64 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "aria2c")
        return false;
    return QFileInfo(QStringLiteral("/proc/%1").arg(pid)).ownerId() == getuid();
}
} // namespace

Aria2Process::Aria2Process(Options options, Aria2Rpc &rpc, QObject *parent)
    : QObject(parent), options_(std::move(options)), rpc_(rpc), probe_(new QTimer(this)) {
    probe_->setInterval(ProbeIntervalMs);
    connect(probe_, &QTimer::timeout, this, &Aria2Process::probe);
}

bool Aria2Process::Listens(qint64 pid, int port) {
    const QByteArray inode = listeningInode(port);
    return pid > 0 && !inode.isEmpty() && inode != "0" && processHoldsSocket(pid, inode);
}

void Aria2Process::reach(bool start, QObject *context, Ready ready) {
    const QPointer<QObject> guard(context);
    // Answered later, on the caller's thread, and not at all once the caller is gone.
    Ready answer = [guard, ready = std::move(ready)](bool reached) {
        if (guard)
            QMetaObject::invokeMethod(
                guard.data(), [ready, reached] { ready(reached); }, Qt::QueuedConnection);
    };
    if (!waiting_.isEmpty()) // a start is under way: its end answers this call too
        return waiting_.append(answer);
    if (rpc_.port() && Listens(pid_, rpc_.port())) {
        if (!start)
            return answer(true);
        // A hand-off makes sure the manager still answers before it gives songs away.
        return rpc_.call(QStringLiteral("aria2.getVersion"), {}, this,
                         [this, answer](const Aria2Rpc::Result &version) {
                             if (version.ok())
                                 return answer(true);
                             rpc_.setEndpoint(0, {});
                             recorded(true, answer);
                         });
    }
    rpc_.setEndpoint(0, {});
    recorded(start, answer);
}

void Aria2Process::recorded(bool start, const Ready &ready) {
    auto next = [this, start, ready] {
        rpc_.setEndpoint(0, {});
        if (start)
            return startOwn(ready);
        ready(false);
    };
    QFile state(options_.stateFile);
    if (!state.open(QIODevice::ReadOnly))
        return next();
    const QJsonObject saved = QJsonDocument::fromJson(state.read(4096)).object();
    const int port = saved.value(QStringLiteral("port")).toInt();
    const qint64 pid = saved.value(QStringLiteral("pid")).toInteger();
    const QString secret = saved.value(QStringLiteral("secret")).toString();
    // Only our own aria2c, listening where it was recorded, ever sees the secret.
    if (port <= 0 || pid <= 0 || secret.isEmpty() || !isOurAria2(pid) || !Listens(pid, port))
        return next();
    pid_ = pid;
    rpc_.setEndpoint(port, secret);
    rpc_.call(QStringLiteral("aria2.getVersion"), {}, this,
              [ready, next](const Aria2Rpc::Result &version) {
                  if (version.ok())
                      return ready(true);
                  next();
              });
}

void Aria2Process::startOwn(const Ready &ready) {
    if (!waiting_.isEmpty())
        return waiting_.append(ready);
    const QString program = QFileInfo(options_.program).isAbsolute()
                                ? options_.program
                                : QStandardPaths::findExecutable(options_.program);
    const int port = freeLoopbackPort();
    if (program.isEmpty() || !QFileInfo(program).isExecutable() || port == 0)
        return ready(false);
    const QString secret = randomSecret();
    QDir().mkpath(options_.downloadFolder);
    // The secret reaches aria2c in a configuration file only this user can read: on the
    // command line every user of the machine could read it.
    const QString conf = options_.stateFile + QStringLiteral(".conf");
    if (!writePrivately(conf, QStringLiteral("rpc-secret=%1\n").arg(secret).toUtf8()))
        return ready(false);
    qint64 pid = 0;
    if (!QProcess::startDetached(
            program,
            {QStringLiteral("--conf-path=%1").arg(conf), QStringLiteral("--enable-rpc=true"),
             QStringLiteral("--rpc-listen-all=false"),
             QStringLiteral("--rpc-listen-port=%1").arg(port), QStringLiteral("--quiet=true"),
             QStringLiteral("--continue=true"),
             // Songs only: a fetched .torrent or metalink is kept as a
             // file, and nothing listens for peers on the network.
             QStringLiteral("--follow-torrent=false"), QStringLiteral("--follow-metalink=false"),
             QStringLiteral("--enable-dht=false"), QStringLiteral("--enable-dht6=false"),
             QStringLiteral("--bt-enable-lpd=false"),
             QStringLiteral("--enable-peer-exchange=false"),
             QStringLiteral("--dir=%1").arg(options_.downloadFolder)},
            QString(), &pid))
        return ready(false);
    writePrivately(options_.stateFile,
                   QJsonDocument(QJsonObject{{QStringLiteral("port"), port},
                                             {QStringLiteral("pid"), pid},
                                             {QStringLiteral("secret"), secret}})
                       .toJson(QJsonDocument::Compact));
    pid_ = pid;
    rpc_.setEndpoint(port, secret);
    waiting_.append(ready);
    // Asked until it answers, a little at a time, bounded.
    startClock_.start();
    probe_->start();
}

void Aria2Process::probe() {
    if (startClock_.elapsed() >= options_.startTimeoutMs) {
        // One that never answers is not left behind holding the port.
        if (isOurAria2(pid_))
            ::kill(static_cast<pid_t>(pid_), SIGTERM);
        return started(false);
    }
    if (asking_ || !Listens(pid_, rpc_.port()))
        return;
    asking_ = true;
    rpc_.call(QStringLiteral("aria2.getVersion"), {}, this,
              [this](const Aria2Rpc::Result &version) {
                  asking_ = false;
                  if (version.ok() && probe_->isActive())
                      started(true);
              });
}

void Aria2Process::started(bool ok) {
    probe_->stop();
    if (!ok)
        rpc_.setEndpoint(0, {});
    for (const Ready &ready : std::exchange(waiting_, {}))
        ready(ok);
}
