/*
 * Drives a local aria2c over JSON-RPC, with each call waiting for its answer in a nested event
 * loop. open() looks for a working aria2c in three places in turn: the one already in use, then
 * the one named in the state file, which must be this user's aria2c listening on the recorded
 * port, and last a newly started one whose port, pid and secret are then recorded. The listening
 * check reads /proc before any secret is sent. New downloads are added paused under a provisional
 * name; nameFromServer() asks each server for the real name, then renames and unpauses them in one
 * multicall.
 */
#include "aria2_download_manager.h"

#include "app/outside_address.h"
#include "lists/download_name.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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

// Uses the runtime folder, or the temporary folder when the platform gives none.
QString defaultStateFile() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("tonaply-aria2.json"));
}

// 24 bytes from the system generator, hex-encoded into a 48-character secret.
QString randomSecret() {
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex());
}

// Port 0 lets the system choose a free loopback port. The server closes when probe goes out of
// scope, and a failed listen gives 0.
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
    // A row counts only when its local address matches, its state is 0A (listening) and its uid is
    // this user's. The first such row's inode is returned; no match gives an empty result.
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        if (f.size() > 9 && f[1] == local && f[3] == "0A" && f[7].toUInt() == getuid())
            return f[9];
    }
    return {};
}

// Looks for a descriptor linking to "socket:[inode]". A pid whose fd folder cannot be listed, such
// as one that has ended, gives false.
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
    // QSaveFile writes to a temporary file and replaces path only on commit(). Permissions are set
    // before any byte is written, and a short write skips the commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(bytes) == bytes.size() && file.commit();
}

// /proc/<pid>/comm must read aria2c and the /proc entry must belong to this user; a pid that no
// longer exists fails the first check.
bool isOurAria2(qint64 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "aria2c")
        return false;
    return QFileInfo(QStringLiteral("/proc/%1").arg(pid)).ownerId() == getuid();
}
} // namespace

Aria2DownloadManager::Aria2DownloadManager() : Aria2DownloadManager(Options{}) {}

Aria2DownloadManager::Aria2DownloadManager(Options options) : options_(std::move(options)) {
    if (options_.stateFile.isEmpty())
        options_.stateFile = defaultStateFile();
    if (options_.downloadFolder.isEmpty()) {
        options_.downloadFolder =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (options_.downloadFolder.isEmpty())
            options_.downloadFolder = QDir::homePath();
    }
}

Aria2DownloadManager::~Aria2DownloadManager() {
    // Downloads still waiting for their server's word go on under the names they were given.
    QJsonArray unpause;
    // std::exchange empties namings_ first. Each reply is disconnected before its abort, so its
    // finished handler cannot send a second unpause for the same gid. A reply already deleted is a
    // null QPointer and is skipped.
    for (const auto &[reply, gid] : std::exchange(namings_, {})) {
        if (reply) {
            reply->disconnect();
            reply->abort();
            delete reply;
        }
        unpause.append(QJsonObject{
            {QStringLiteral("methodName"), QStringLiteral("aria2.unpause")},
            {QStringLiteral("params"), QJsonArray{QStringLiteral("token:%1").arg(secret_), gid}}});
    }
    if (!unpause.isEmpty())
        multicall(unpause);
}

void Aria2DownloadManager::nameFromServer(const QList<Naming> &batch) {
    // The downloads wait, paused, while their server is asked for each file's real name and
    // format (a song of one's own music is often no MP3), a moment at most; then one call
    // renames those that have one and lets them all go.
    if (batch.isEmpty())
        return;
    if (!network_)
        network_ = std::make_unique<QNetworkAccessManager>();
    // Every reply's handler shares answers and left, and the last one to finish sends them all.
    // With three downloads, one of them named by its server, that makes one changeOption and three
    // unpause calls in a single multicall.
    auto answers = std::make_shared<QJsonArray>();
    auto left = std::make_shared<qsizetype>(batch.size());
    const QString token = QStringLiteral("token:%1").arg(secret_);
    for (const Naming &n : batch) {
        QNetworkRequest request{QUrl(n.url)};
        // Only a HEAD request goes out; redirects are followed unless they lead from https to
        // http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = network_->head(request);
        // On time-out the abort ends the reply with an error. That still counts as an answer, so
        // the download is only unpaused.
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
        deadline->start(NameWaitMs);
        // Recorded so that the destructor can abort the request and unpause the download if the
        // manager ends first.
        namings_.append({reply, n.gid});
        QObject::connect(reply, &QNetworkReply::finished, network_.get(), [=, this] {
            reply->deleteLater();
            // Leaves namings_ as soon as it answers, so the destructor never unpauses it a second
            // time.
            namings_.removeIf([reply](const auto &p) { return p.first == reply; });
            const QString named =
                reply->error() == QNetworkReply::NoError
                    ? DownloadName::FromContentDisposition(reply->rawHeader("Content-Disposition"))
                    : QString();
            auto rpc = [&token](const char *method, QJsonArray params) {
                params.prepend(token);
                return QJsonObject{{QStringLiteral("methodName"), QLatin1String(method)},
                                   {QStringLiteral("params"), params}};
            };
            if (!named.isEmpty())
                answers->append(
                    rpc("aria2.changeOption",
                        {n.gid, QJsonObject{{QStringLiteral("out"),
                                             DownloadName::FileNameFor(n.title, n.url, named)}}}));
            answers->append(rpc("aria2.unpause", {n.gid}));
            if (--*left == 0)
                multicall(*answers);
        });
    }
}

bool Aria2DownloadManager::Listens(qint64 pid, int port) {
    const QByteArray inode = listeningInode(port);
    return pid > 0 && !inode.isEmpty() && inode != "0" && processHoldsSocket(pid, inode);
}

// The aria2c in use must still listen where it was and answer getVersion. Otherwise port_ is
// cleared, so no call goes out until another one is found or started.
bool Aria2DownloadManager::open() {
    if (port_ && Listens(pid_, port_) && call(QStringLiteral("aria2.getVersion"), {}).isObject())
        return true;
    port_ = 0;
    return recordedOneAnswers() || startOwn();
}

bool Aria2DownloadManager::recordedOneAnswers() {
    QFile state(options_.stateFile);
    if (!state.open(QIODevice::ReadOnly))
        return false;
    // At most 4096 bytes are read; a file that is not a JSON object gives zero values, which fail
    // the checks below.
    const QJsonObject saved = QJsonDocument::fromJson(state.read(4096)).object();
    const int port = saved.value(QStringLiteral("port")).toInt();
    const qint64 pid = saved.value(QStringLiteral("pid")).toInteger();
    const QString secret = saved.value(QStringLiteral("secret")).toString();
    // Only our own aria2c, listening where it was recorded, ever sees the secret.
    if (port <= 0 || pid <= 0 || secret.isEmpty() || !isOurAria2(pid) || !Listens(pid, port))
        return false;
    port_ = port;
    pid_ = pid;
    secret_ = secret;
    // The endpoint is kept only if aria2 answers; otherwise port_ returns to 0 and later calls
    // return at once.
    if (call(QStringLiteral("aria2.getVersion"), {}).isObject())
        return true;
    port_ = 0;
    return false;
}

bool Aria2DownloadManager::startOwn() {
    // A relative program name is looked up on PATH, and the result must be executable.
    const QString program = QFileInfo(options_.program).isAbsolute()
                                ? options_.program
                                : QStandardPaths::findExecutable(options_.program);
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return false;
    const int port = freeLoopbackPort();
    if (port == 0)
        return false;
    const QString secret = randomSecret();
    QDir().mkpath(options_.downloadFolder);
    // The secret reaches aria2c in a configuration file only this user can read: on the
    // command line every user of the machine could read it.
    const QString conf = options_.stateFile + QStringLiteral(".conf");
    if (!writePrivately(conf, QStringLiteral("rpc-secret=%1\n").arg(secret).toUtf8()))
        return false;
    qint64 pid = 0;
    // The detached aria2c keeps running after the program ends. pid receives its process id, which
    // is checked against /proc later.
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
        return false;
    // Records port, pid and secret so that recordedOneAnswers() can find this aria2c again in a
    // later run.
    writePrivately(options_.stateFile,
                   QJsonDocument(QJsonObject{{QStringLiteral("port"), port},
                                             {QStringLiteral("pid"), pid},
                                             {QStringLiteral("secret"), secret}})
                       .toJson(QJsonDocument::Compact));

    // Ask until it answers, a little at a time, bounded.
    QEventLoop wait;
    QElapsedTimer clock;
    clock.start();
    // Set before probing, because call() reads port_ and secret_.
    port_ = port;
    pid_ = pid;
    secret_ = secret;
    // Each round checks the socket, then getVersion, then waits 100 ms. With a 5000 ms limit and
    // probes that fail at once, that is about 50 rounds; a probe that waits out its own time-out
    // makes the total longer.
    while (clock.elapsed() < options_.startTimeoutMs) {
        if (Listens(pid, port) && call(QStringLiteral("aria2.getVersion"), {}).isObject())
            return true;
        QTimer::singleShot(ProbeIntervalMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    // One that never answers is not left behind holding the port.
    if (isOurAria2(pid))
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    port_ = 0;
    return false;
}

// With no port set it returns a null value and sends nothing.
QJsonValue Aria2DownloadManager::call(const QString &method, const QJsonArray &params) {
    if (port_ == 0)
        return {};
    QJsonArray withToken{QStringLiteral("token:%1").arg(secret_)};
    for (const QJsonValue &p : params)
        withToken.append(p);
    return post(method, withToken);
}

// Two limits apply here: Qt's transfer time-out, which restarts with each byte, and the
// single-shot deadline, which aborts the reply after timeoutMs in total.
QJsonValue Aria2DownloadManager::post(const QString &method, const QJsonArray &params) {
    const int timeoutMs = options_.rpcTimeoutMs;
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                  {QStringLiteral("id"), QStringLiteral("tonaply")},
                                  {QStringLiteral("method"), method},
                                  {QStringLiteral("params"), params}})
            .toJson(QJsonDocument::Compact);
    if (!network_)
        network_ = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/jsonrpc").arg(port_)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = network_->post(request, body);
    QEventLoop wait;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    deadline.start(timeoutMs);
    // Finished is only awaited while the reply still runs; a reply that has already finished would
    // never end the loop.
    if (reply->isRunning())
        wait.exec();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    const QJsonObject object = QJsonDocument::fromJson(answer).object();
    // An error object, a missing result or a body that is not JSON all give a null value, which
    // callers' isString, isObject and isArray checks reject.
    if (object.contains(QStringLiteral("error")) || !object.contains(QStringLiteral("result")))
        return {};
    return object.value(QStringLiteral("result"));
}

bool Aria2DownloadManager::AddUrl(const QString &url, const QString &referrer,
                                  const QString &name) {
    // aria2 takes more than web addresses (torrents, magnet links, metalinks): only http,
    // https and ftp go to it.
    if (!OutsideAddress::IsDownloadable(url) ||
        (!referrer.isEmpty() && !OutsideAddress::IsWebPage(referrer)))
        return false;
    // The download is added paused under a name made from the title and the address, so nothing is
    // fetched before nameFromServer() has asked the server.
    QJsonObject options{{QStringLiteral("out"), DownloadName::FileNameFor(name, url)},
                        {QStringLiteral("pause"), QStringLiteral("true")}};
    if (!referrer.isEmpty())
        options.insert(QStringLiteral("referer"), referrer);
    const QJsonValue gid = call(QStringLiteral("aria2.addUri"), {QJsonArray{url}, options});
    if (!gid.isString())
        return false;
    nameFromServer({{gid.toString(), url, name}});
    return true;
}

// The list holds address and title pairs after the maker: [maker, a, t1, b, t2] gives (a, t1) and
// (b, t2), and a last element without a partner is ignored. Every address is checked before any is
// added.
bool Aria2DownloadManager::AddUrlList(const QStringList &list) {
    // Element 0 is the maker's address, kept in the list but not downloaded.
    for (int i = 1; i + 1 < list.size(); i += 2)
        if (!OutsideAddress::IsDownloadable(list[i]))
            return false;
    const QString token = QStringLiteral("token:%1").arg(secret_);
    QJsonArray calls;
    for (int i = 1; i + 1 < list.size(); i += 2)
        calls.append(QJsonObject{
            {QStringLiteral("methodName"), QStringLiteral("aria2.addUri")},
            {QStringLiteral("params"),
             QJsonArray{token, QJsonArray{list[i]},
                        QJsonObject{{QStringLiteral("out"),
                                     DownloadName::FileNameFor(list[i + 1], list[i])},
                                    {QStringLiteral("pause"), QStringLiteral("true")}}}}});
    if (calls.isEmpty())
        return true;
    const QJsonValue result = multicall(calls);
    if (!result.isArray())
        return false;
    // Each call answers [gid] or a fault; after a fault, take back what was added.
    QStringList added;
    // A count of answers different from the count of calls also counts as a fault.
    bool faulted = result.toArray().size() != calls.size();
    for (const QJsonValue &one : result.toArray()) {
        if (one.isArray() && one.toArray().first().isString())
            added << one.toArray().first().toString();
        else
            faulted = true;
    }
    if (faulted) {
        for (const QString &gid : added)
            call(QStringLiteral("aria2.remove"), {gid});
        return false;
    }
    QList<Naming> batch;
    // Without a fault, added holds one gid per pair in list order, so gid k matches list[1 + 2k]
    // and list[2 + 2k].
    for (qsizetype k = 0; k < added.size(); ++k)
        batch.append({added[k], list[1 + 2 * k], list[2 + 2 * k]});
    nameFromServer(batch);
    return true;
}

QJsonValue Aria2DownloadManager::multicall(const QJsonArray &calls) {
    // Each inner call carries its own token.
    if (port_ == 0)
        return {};
    // system.multicall takes one parameter, the array of calls, so calls is wrapped in a further
    // array.
    QJsonArray params;
    params.append(calls);
    return post(QStringLiteral("system.multicall"), params);
}

// Unlike open(), this only checks that the pid still listens on the port. It makes no getVersion
// call and never starts aria2c.
bool Aria2DownloadManager::reachable() {
    if (port_ && Listens(pid_, port_))
        return true;
    port_ = 0;
    return recordedOneAnswers();
}

QList<DownloadManager::Entry> Aria2DownloadManager::downloads() {
    if (!reachable())
        return {};
    const QString token = QStringLiteral("token:%1").arg(secret_);
    const QJsonArray keys{QStringLiteral("gid"),           QStringLiteral("status"),
                          QStringLiteral("totalLength"),   QStringLiteral("completedLength"),
                          QStringLiteral("downloadSpeed"), QStringLiteral("files")};
    auto one = [](const QString &method, QJsonArray params) {
        return QJsonObject{{QStringLiteral("methodName"), method},
                           {QStringLiteral("params"), params}};
    };
    // Asks for active, waiting and stopped downloads in one request, the last two from offset 0
    // and at most 1000 each. Each answer is a one-element array that holds the list.
    const QJsonValue result =
        multicall({one(QStringLiteral("aria2.tellActive"), {token, keys}),
                   one(QStringLiteral("aria2.tellWaiting"), {token, 0, 1000, keys}),
                   one(QStringLiteral("aria2.tellStopped"), {token, 0, 1000, keys})});
    QList<Entry> out;
    for (const QJsonValue &group : result.toArray()) {
        for (const QJsonValue &item : group.toArray().first().toArray()) {
            const QJsonObject d = item.toObject();
            Entry e;
            e.id = d.value(QStringLiteral("gid")).toString();
            e.state = d.value(QStringLiteral("status")).toString();
            // aria2 sends its numbers as strings; a missing value becomes 0.
            e.total = d.value(QStringLiteral("totalLength")).toString().toLongLong();
            e.done = d.value(QStringLiteral("completedLength")).toString().toLongLong();
            e.speed = d.value(QStringLiteral("downloadSpeed")).toString().toLongLong();
            // The file's name once aria2 knows it, else its address.
            const QJsonObject file = d.value(QStringLiteral("files")).toArray().first().toObject();
            const QString path = file.value(QStringLiteral("path")).toString();
            e.name = !path.isEmpty() ? QFileInfo(path).fileName()
                                     : file.value(QStringLiteral("uris"))
                                           .toArray()
                                           .first()
                                           .toObject()
                                           .value(QStringLiteral("uri"))
                                           .toString();
            if (e.name.isEmpty())
                e.name = e.id;
            out.append(e);
        }
    }
    return out;
}

bool Aria2DownloadManager::pause(const QString &id) {
    // On success pause and unpause answer with the gid, so a string means the call worked.
    return reachable() && call(QStringLiteral("aria2.pause"), {id}).isString();
}

bool Aria2DownloadManager::resume(const QString &id) {
    return reachable() && call(QStringLiteral("aria2.unpause"), {id}).isString();
}

bool Aria2DownloadManager::remove(const QString &id) {
    if (!reachable())
        return false;
    // A download under way, waiting or paused is stopped first; aria2 lists it as removed
    // until its result is cleared, which the downloads window does not show.
    if (call(QStringLiteral("aria2.remove"), {id}).isString()) {
        call(QStringLiteral("aria2.removeDownloadResult"), {id});
        return true;
    }
    return call(QStringLiteral("aria2.removeDownloadResult"), {id}).isString();
}
