/*
 * Turns the program's download requests into aria2 JSON-RPC calls sent through Aria2Rpc, each made
 * only once Aria2Process has reached a running aria2c, or started one. New songs go in paused; a
 * HEAD request to each server may then supply a better file name, and one batch of calls renames
 * and releases them. Every answer goes through toCaller, so it reaches the caller later on the
 * caller's own thread and is dropped once the caller is destroyed. The calls under way are tied to
 * home_ and end with the manager; the destructor releases downloads that are still waiting for a
 * name.
 */
#include "aria2/aria2_download_manager.h"

#include "aria2/aria2_process.h"
#include "aria2/aria2_rpc.h"
#include "lists/download_name.h"
#include "net/network_access.h"
#include "shell/outside_address.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTimer>

namespace {
// An empty runtime location falls back to the temp folder, so the state file always has a folder
// to live in.
QString defaultStateFile() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("tonaply-aria2.json"));
}

// The caller's answer: later, on its thread, and not at all once it is gone.
template <typename Answer> Answer toCaller(QObject *context, Answer answer) {
    // The QPointer becomes null when context is destroyed, and the answer is then skipped instead
    // of being queued to a dead object.
    const QPointer<QObject> guard(context);
    // The lambda is generic, so one wrapper serves both Done(bool) and Listed(optional list). The
    // value is captured by copy because the queued call runs after this call has returned.
    return [guard, answer = std::move(answer)](const auto &value) {
        if (guard)
            QMetaObject::invokeMethod(
                guard.data(), [answer, value] { answer(value); }, Qt::QueuedConnection);
    };
}

QString firstUri(const QJsonObject &file) {
    return file.value(QStringLiteral("uris"))
        .toArray()
        .first()
        .toObject()
        .value(QStringLiteral("uri"))
        .toString();
}

// aria2 reports its numbers as JSON strings, hence toString().toLongLong(); a missing key gives 0.
DownloadManager::Entry entryOf(const QJsonObject &d) {
    DownloadManager::Entry e;
    e.id = d.value(QStringLiteral("gid")).toString();
    e.state = d.value(QStringLiteral("status")).toString();
    e.total = d.value(QStringLiteral("totalLength")).toString().toLongLong();
    e.done = d.value(QStringLiteral("completedLength")).toString().toLongLong();
    e.speed = d.value(QStringLiteral("downloadSpeed")).toString().toLongLong();
    e.failureCode = d.value(QStringLiteral("errorCode")).toString().toInt();
    e.failure = d.value(QStringLiteral("errorMessage")).toString();
    // The file's name once aria2 knows it, else its address.
    const QJsonObject file = d.value(QStringLiteral("files")).toArray().first().toObject();
    e.path = file.value(QStringLiteral("path")).toString();
    // Name order: the file name of the local path, else the first address, else the gid, so no
    // entry is shown without a name.
    e.name = !e.path.isEmpty() ? QFileInfo(e.path).fileName() : firstUri(file);
    if (e.name.isEmpty())
        e.name = e.id;
    return e;
}
} // namespace

Aria2DownloadManager::Aria2DownloadManager() : Aria2DownloadManager(Options{}) {}

// home_ is made before rpc_ because rpc_ is parented to it; both follow the declaration order of
// the members.
Aria2DownloadManager::Aria2DownloadManager(Options options)
    : options_(std::move(options)), home_(std::make_unique<QObject>()),
      rpc_(new Aria2Rpc(home_.get())) {
    if (options_.stateFile.isEmpty())
        options_.stateFile = defaultStateFile();
    if (options_.downloadFolder.isEmpty()) {
        options_.downloadFolder =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (options_.downloadFolder.isEmpty())
            options_.downloadFolder = QDir::homePath();
    }
    rpc_->setTimeout(options_.rpcTimeoutMs);
    // The process shares the same Aria2Rpc, so the endpoint it sets (port and secret) is the one
    // every call below uses.
    process_ = new Aria2Process(
        {options_.program, options_.stateFile, options_.downloadFolder, options_.startTimeoutMs},
        *rpc_, home_.get());
}

Aria2DownloadManager::~Aria2DownloadManager() {
    // Downloads still waiting for their server's word go on under the names they were given.
    QJsonArray unpause;
    // std::exchange empties namings_ first, so nothing the loop does can change the list it walks.
    for (const auto &[reply, gid] : std::exchange(namings_, {})) {
        if (reply) {
            // Disconnecting before abort stops the finished handler from running; that handler
            // would touch namings_ and send its own unpause.
            reply->disconnect();
            reply->abort();
            delete reply;
        }
        // Every held-back download is released under the name it was given at add time, whether or
        // not its request had finished.
        unpause.append(rpc_->inner(QStringLiteral("aria2.unpause"), {gid}));
    }
    if (!unpause.isEmpty())
        rpc_->multicallAtExit(unpause);
}

int Aria2DownloadManager::port() const {
    return rpc_->port();
}

qint64 Aria2DownloadManager::pid() const {
    return process_->pid();
}

// done is wrapped once and the wrapped answer goes to then, so every later path answers through
// the same queued, guarded call.
void Aria2DownloadManager::whenReached(bool start, QObject *context, const Done &done,
                                       std::function<void(const Done &)> then) {
    const Done answer = toCaller(context, done);
    // The callback is tied to home_, so the captured this and then never run after the manager is
    // gone.
    process_->reach(start, home_.get(), [answer, then = std::move(then)](bool reached) {
        if (!reached)
            return answer(false);
        then(answer);
    });
}

void Aria2DownloadManager::open(QObject *context, Done done) {
    whenReached(true, context, done, [](const Done &answer) { answer(true); });
}

// Both options go in before aria2 is reached: the cleaned file name, and pause, which keeps the
// download still until nameFromServer releases it.
void Aria2DownloadManager::AddUrl(const QString &url, const QString &referrer, const QString &name,
                                  QObject *context, Done done) {
    // aria2 takes more than web addresses (torrents, magnet links, metalinks): only http,
    // https and ftp go to it.
    if (!OutsideAddress::IsDownloadable(url) ||
        (!referrer.isEmpty() && !OutsideAddress::IsWebPage(referrer)))
        return toCaller(context, done)(false);
    QJsonObject options{{QStringLiteral("out"), DownloadName::FileNameFor(name, url)},
                        {QStringLiteral("pause"), QStringLiteral("true")}};
    if (!referrer.isEmpty())
        options.insert(QStringLiteral("referer"), referrer);
    whenReached(true, context, done, [this, url, name, options](const Done &answer) {
        addPaused({rpc_->inner(QStringLiteral("aria2.addUri"), {QJsonArray{url}, options})},
                  {{url, name}}, answer);
    });
}

void Aria2DownloadManager::AddUrlList(const QStringList &list, QObject *context, Done done) {
    // Element 0 is the maker's address, kept in the list but not downloaded.
    QList<std::pair<QString, QString>> songs;
    // Pairs are read from element 1 on. For [maker, u1, n1, u2, n2], i takes 1 and 3, giving two
    // songs; for [maker, u1, n1, u2], the lone u2 is dropped because 3 + 1 < 4 fails.
    for (int i = 1; i + 1 < list.size(); i += 2) {
        // One address that cannot be downloaded fails the whole list before anything is added.
        if (!OutsideAddress::IsDownloadable(list[i]))
            return toCaller(context, done)(false);
        songs.append({list[i], list[i + 1]});
    }
    whenReached(true, context, done, [this, songs](const Done &answer) {
        // An empty list still starts aria2 and counts as success.
        if (songs.isEmpty())
            return answer(true);
        QJsonArray calls;
        for (const auto &[url, name] : songs)
            calls.append(rpc_->inner(
                QStringLiteral("aria2.addUri"),
                {QJsonArray{url},
                 QJsonObject{{QStringLiteral("out"), DownloadName::FileNameFor(name, url)},
                             {QStringLiteral("pause"), QStringLiteral("true")}}}));
        addPaused(calls, songs, answer);
    });
}

void Aria2DownloadManager::addPaused(const QJsonArray &calls,
                                     const QList<std::pair<QString, QString>> &songs,
                                     const Done &done) {
    rpc_->multicall(calls, home_.get(), [this, calls, songs, done](const Aria2Rpc::Result &r) {
        // Each call answers [gid] or a fault; after a fault, what was added is taken back.
        QStringList added;
        // Fewer results than calls also counts as a fault, which keeps added and songs the same
        // length whenever the batch succeeds.
        bool faulted = !r.ok() || r.value.toArray().size() != calls.size();
        for (const QJsonValue &one : r.value.toArray()) {
            if (one.isArray() && one.toArray().first().isString())
                added << one.toArray().first().toString();
            else
                faulted = true;
        }
        if (faulted) {
            QJsonArray takeBack;
            for (const QString &gid : added)
                takeBack.append(rpc_->inner(QStringLiteral("aria2.remove"), {gid}));
            // The take-back is sent without waiting; its result is ignored.
            if (!takeBack.isEmpty())
                rpc_->multicall(takeBack, home_.get(), [](const Aria2Rpc::Result &) {});
            return done(false);
        }
        QList<Naming> batch;
        // Reached only without a fault, so added[k] is the gid of songs[k]: the results come back
        // in the order of the calls.
        for (qsizetype k = 0; k < added.size(); ++k)
            batch.append({added[k], songs[k].first, songs[k].second});
        nameFromServer(batch);
        // The caller hears of success at once; the naming finishes later on its own.
        done(true);
    });
}

void Aria2DownloadManager::nameFromServer(const QList<Naming> &batch) {
    // The downloads wait, paused, while their server is asked for each file's real name and
    // format (a song of one's own music is often no MP3), a moment at most; then one call
    // renames those that have one and lets them all go.
    if (batch.isEmpty())
        return;
    // The network manager is made on first use and kept for later batches.
    if (!network_)
        network_ = NetworkAccess::NewManager();
    // These are shared by every reply handler of the batch. For a batch of 3, left counts down 3,
    // 2, 1, 0, and only the last handler to finish sends the collected calls, which number 3 to 6.
    auto answers = std::make_shared<QJsonArray>();
    auto left = std::make_shared<qsizetype>(batch.size());
    for (const Naming &n : batch) {
        QNetworkReply *reply = network_->head(NetworkAccess::NewRequest(QUrl(n.url), NameWaitMs));
        // The timer is a child of the reply, so it is deleted with it. Its abort ends the reply
        // with an error, which gives no name, but the download is still released.
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
        deadline->start(NameWaitMs);
        // Recorded so the destructor can release this download if the reply is still pending.
        namings_.append({reply, n.gid});
        QObject::connect(reply, &QNetworkReply::finished, home_.get(), [=, this] {
            // deleteLater, because the reply is still emitting finished.
            reply->deleteLater();
            namings_.removeIf([reply](const auto &p) { return p.first == reply; });
            const QString named =
                reply->error() == QNetworkReply::NoError
                    ? DownloadName::FromContentDisposition(reply->rawHeader("Content-Disposition"))
                    : QString();
            if (!named.isEmpty())
                answers->append(rpc_->inner(
                    QStringLiteral("aria2.changeOption"),
                    {n.gid, QJsonObject{{QStringLiteral("out"),
                                         DownloadName::FileNameFor(n.title, n.url, named)}}}));
            // The unpause comes after any rename in the same list, so a download starts under its
            // final name.
            answers->append(rpc_->inner(QStringLiteral("aria2.unpause"), {n.gid}));
            if (--*left == 0)
                rpc_->multicall(*answers, home_.get(), [](const Aria2Rpc::Result &) {});
        });
    }
}

void Aria2DownloadManager::listDownloads(QObject *context, Listed listed) {
    const Listed answer = toCaller(context, listed);
    // Passing false means listing never starts aria2.
    process_->reach(false, home_.get(), [this, answer](bool reached) {
        // No aria2 running: nothing is being fetched.
        if (!reached)
            return answer(QList<Entry>{});
        const QJsonArray keys{QStringLiteral("gid"),           QStringLiteral("status"),
                              QStringLiteral("totalLength"),   QStringLiteral("completedLength"),
                              QStringLiteral("downloadSpeed"), QStringLiteral("files"),
                              QStringLiteral("errorCode"),     QStringLiteral("errorMessage")};
        // Waiting and stopped downloads are capped at 1000 each.
        rpc_->multicall({rpc_->inner(QStringLiteral("aria2.tellActive"), {keys}),
                         rpc_->inner(QStringLiteral("aria2.tellWaiting"), {0, 1000, keys}),
                         rpc_->inner(QStringLiteral("aria2.tellStopped"), {0, 1000, keys})},
                        home_.get(), [answer](const Aria2Rpc::Result &r) {
                            if (!r.ok() || !r.value.isArray())
                                return answer(std::nullopt);
                            QList<Entry> out;
                            for (const QJsonValue &group : r.value.toArray())
                                for (const QJsonValue &item : group.toArray().first().toArray())
                                    out.append(entryOf(item.toObject()));
                            answer(out);
                        });
    });
}

void Aria2DownloadManager::pause(const QString &id, QObject *context, Done done) {
    whenReached(false, context, done, [this, id](const Done &answer) {
        rpc_->call(QStringLiteral("aria2.pause"), {id}, home_.get(),
                   [answer](const Aria2Rpc::Result &r) { answer(r.value.isString()); });
    });
}

void Aria2DownloadManager::resume(const QString &id, QObject *context, Done done) {
    whenReached(false, context, done, [this, id](const Done &answer) {
        rpc_->call(QStringLiteral("aria2.unpause"), {id}, home_.get(),
                   [answer](const Aria2Rpc::Result &r) { answer(r.value.isString()); });
    });
}

void Aria2DownloadManager::remove(const QString &id, QObject *context, Done done) {
    // A download under way, waiting or paused is stopped first; aria2 lists it as removed
    // until its result is cleared, which the downloads window does not show.
    whenReached(false, context, done, [this, id](const Done &answer) {
        // The result is cleared even when remove fails. A download that has already ended cannot
        // be removed, but its result clears, and the whole still answers true.
        rpc_->call(QStringLiteral("aria2.remove"), {id}, home_.get(),
                   [this, id, answer](const Aria2Rpc::Result &removed) {
                       rpc_->call(QStringLiteral("aria2.removeDownloadResult"), {id}, home_.get(),
                                  [answer, removed](const Aria2Rpc::Result &cleared) {
                                      answer(removed.value.isString() || cleared.value.isString());
                                  });
                   });
    });
}

void Aria2DownloadManager::retry(const QString &id, QObject *context, Done done) {
    // aria2 does not start an ended download again: the same address goes in anew under the
    // same name and folder, and the failed entry leaves the list.
    whenReached(false, context, done, [this, id](const Done &answer) {
        rpc_->call(QStringLiteral("aria2.tellStatus"),
                   {id, QJsonArray{QStringLiteral("files"), QStringLiteral("dir")}}, home_.get(),
                   [this, id, answer](const Aria2Rpc::Result &status) {
                       const QJsonObject d = status.value.toObject();
                       const QJsonObject file =
                           d.value(QStringLiteral("files")).toArray().first().toObject();
                       const QString url = firstUri(file);
                       // Fails when aria2 could not report the status or the saved address is not
                       // an allowed one.
                       if (!status.ok() || !OutsideAddress::IsDownloadable(url))
                           return answer(false);
                       QJsonObject options{{QStringLiteral("dir"), d.value(QStringLiteral("dir"))}};
                       const QString path = file.value(QStringLiteral("path")).toString();
                       // With no known path, the name is left to aria2.
                       if (!path.isEmpty())
                           options.insert(QStringLiteral("out"), QFileInfo(path).fileName());
                       rpc_->call(QStringLiteral("aria2.addUri"), {QJsonArray{url}, options},
                                  home_.get(), [this, id, answer](const Aria2Rpc::Result &added) {
                                      // A success returns the new download's gid as a string. The
                                      // old result is then cleared without waiting, and true is
                                      // answered at once.
                                      if (!added.value.isString())
                                          return answer(false);
                                      rpc_->call(QStringLiteral("aria2.removeDownloadResult"), {id},
                                                 home_.get(), [](const Aria2Rpc::Result &) {});
                                      answer(true);
                                  });
                   });
    });
}
