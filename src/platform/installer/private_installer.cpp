/*
 * Downloads an update installer into a newly made private folder, and later starts it detached
 * before this process ends itself. download() checks the address, makes the folder and an output
 * file, and streams the reply into that file under a size cap and an overall deadline. Only a
 * complete 200 reply whose length matches what the server announced is kept: it is made
 * owner-executable and its path is kept in path_. start() runs only that path, so download() must
 * have succeeded first. The caller's callback runs queued on its context object's thread, and not
 * at all once that object is gone.
 */
#include "installer/private_installer.h"

#include "net/network_access.h"
#include "net/wire_url.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {
const QString InstallerName = QStringLiteral("setup.exe");
}

PrivateInstaller::PrivateInstaller(QString folderBase, int silenceTimeoutMs, int totalTimeoutMs)
    : folderBase_(std::move(folderBase)), silenceTimeoutMs_(silenceTimeoutMs),
      totalTimeoutMs_(totalTimeoutMs) {}

PrivateInstaller::~PrivateInstaller() = default;

bool PrivateInstaller::TrustedSource(const QString &url) {
    const QUrl u = QUrl::fromEncoded(WireUrl::encode(url), QUrl::StrictMode);
    if (!u.isValid())
        return false;
    if (u.scheme() == QLatin1String("https"))
        return !u.host().isEmpty();
    if (u.scheme() != QLatin1String("http"))
        return false;
    const QHostAddress host(u.host());
    return u.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
}

void PrivateInstaller::download(const QString &url, QObject *context,
                                std::function<void(bool)> done) {
    // Cleared first, so a failed download leaves start() doing nothing rather than running an
    // installer fetched earlier.
    path_.clear();
    const QPointer<QObject> guard(context);
    // Answered later, and not at all once the caller is gone.
    auto answer = [guard, done = std::move(done)](bool ok) {
        if (guard)
            QMetaObject::invokeMethod(
                guard.data(), [done, ok] { done(ok); }, Qt::QueuedConnection);
    };
    if (!TrustedSource(url))
        return answer(false);
    // mkdtemp: a new folder, mode 0700, under the user's runtime folder where there is one.
    QString base = folderBase_;
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Falls back to the system temp folder when the runtime folder is unset or missing.
    if (base.isEmpty() || !QDir(base).exists())
        base = QDir::tempPath();
    // Shared by the reply's handlers, so the folder, file and byte count live until the reply and
    // its connections are gone. Dropping the last reference removes the folder unless auto-removal
    // was turned off.
    struct Fetch {
        std::unique_ptr<QTemporaryDir> folder;
        QFile file;
        qint64 got = 0;
        bool ok = true;
    };
    auto fetch = std::make_shared<Fetch>();
    fetch->folder = std::make_unique<QTemporaryDir>(
        QDir(base).filePath(QStringLiteral("tonaply-update-XXXXXX")));
    if (!fetch->folder->isValid())
        return answer(false);
    const QString target = fetch->folder->filePath(InstallerName);
    fetch->file.setFileName(target);
    // NewOnly makes the open fail if a file of that name already exists, rather than writing into
    // it.
    if (!fetch->file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return answer(false);

    if (!network_)
        network_ = NetworkAccess::NewManager();
    QNetworkRequest request = NetworkAccess::NewRequest(
        QUrl::fromEncoded(WireUrl::encode(url), QUrl::StrictMode), silenceTimeoutMs_);
    // A redirect could lead away from a trusted address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network_->get(request);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, fetch] {
        const QByteArray piece = reply->readAll();
        fetch->got += piece.size();
        // The byte count grows before the write, so a piece that crosses MaxBytes (1 GiB) is never
        // written and the download is aborted.
        if (fetch->got > MaxBytes || fetch->file.write(piece) != piece.size()) {
            fetch->ok = false;
            reply->abort();
        }
    });
    // Parented to the reply, so it is deleted with it. It limits the whole download, while
    // silenceTimeoutMs_ goes to the request.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, fetch] {
        fetch->ok = false;
        reply->abort();
    });
    deadline->start(totalTimeoutMs_);
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, fetch, target, answer] {
        reply->deleteLater();
        // An aborted reply is closed: nothing is left to read.
        const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
        fetch->got += rest.size();
        bool ok = fetch->ok && fetch->file.write(rest) == rest.size();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A 3xx answer fails here, because redirects are not followed. Example: Content-Length
        // 1000 with 900 bytes received fails, and so does a reply with no Content-Length or an
        // empty body.
        ok = ok && reply->error() == QNetworkReply::NoError && status == 200 && length.isValid() &&
             length.toLongLong() == fetch->got && fetch->got > 0;
        // flush() is evaluated before ok, so buffered data is written out even when the download
        // already failed.
        ok = fetch->file.flush() && ok;
        fetch->file.close();
        if (!ok || !fetch->file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner)) {
            // Nothing of a failed installer is left, by the time the caller hears of it.
            fetch->folder.reset();
            return answer(false);
        }
        // The folder stays: the installer runs from it after this process has ended.
        fetch->folder->setAutoRemove(false);
        path_ = target;
        answer(true);
    });
}

void PrivateInstaller::start() {
    if (path_.isEmpty())
        return;
    // No arguments, and the installer's own folder as its working directory.
    QProcess::startDetached(path_, {}, QFileInfo(path_).absolutePath());
}

// Flushes every C stdio stream, then leaves at once: _exit skips static destructors and atexit
// handlers.
void PrivateInstaller::endProcess() {
    std::fflush(nullptr);
    ::_exit(0);
}
