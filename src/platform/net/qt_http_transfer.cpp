#include "net/qt_http_transfer.h"

#include "net/network_access.h"

#include "net/body_text.h"
#include "net/wire_url.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {
constexpr qint64 ReadAheadBytes = 256 * 1024;

// A reply delivered a page when it arrived whole with a success status. An error page (an
// HTTP status of 400 or more) is a failed fetch: its HTML is no catalogue, list or result
// page, and taking it as one showed "404 Not Found" as a channel and replaced good files.
bool deliveredPage(QNetworkReply *reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() < 400 && reply->error() == QNetworkReply::NoError;
}

QString bodyText(QNetworkReply *reply, const QByteArray &bytes) {
    return BodyText::decode(
        bytes, reply->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1());
}

} // namespace

QtHttpTransfer::QtHttpTransfer(QNetworkAccessManager &manager, QObject *parent)
    : HttpTransfer(parent), manager_(manager), deadline_(new QTimer(this)) {
    deadline_->setSingleShot(true);
    // Qt's own transfer time-out restarts with every byte that arrives; this one does not.
    connect(deadline_, &QTimer::timeout, this, [this] {
        if (reporting_)
            failAsync();
    });
}

QtHttpTransfer::QtHttpTransfer(QObject *parent)
    : QtHttpTransfer(*NetworkAccess::NewManager().release(), parent) {
    ownManager_.reset(&manager_);
}

QtHttpTransfer::~QtHttpTransfer() {
    drop();
}

void QtHttpTransfer::setTimeout(int ms) {
    timeoutMs_ = ms > 0 ? ms : DefaultTimeoutMs;
}

QNetworkReply *QtHttpTransfer::get(const QString &url) {
    const QNetworkRequest request = NetworkAccess::NewRequest(
        QUrl::fromEncoded(WireUrl::encode(url), QUrl::StrictMode), timeoutMs_);
    QNetworkReply *reply = manager_.get(request);
    // Qt's network thread reads only as far ahead as this of what the program has taken, so
    // a server that floods (an endless body of tiny chunks) cannot keep that thread reading
    // for ever: it comes back to its events, and to the abort and the session's next requests.
    reply->setReadBufferSize(ReadAheadBytes);
    return reply;
}

void QtHttpTransfer::drop() {
    deadline_->stop();
    reporting_ = false;
    if (!current_)
        return;
    QNetworkReply *reply = current_;
    current_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void QtHttpTransfer::cancel() {
    const bool wasReporting = reporting_ && current_;
    drop();
    received_.clear();
    if (wasReporting)
        emit stateChanged(Failed);
}

void QtHttpTransfer::setSizeCap(qint64 bytes) {
    sizeCap_ = std::clamp<qint64>(bytes, 1, MaxBodyBytes);
}

bool QtHttpTransfer::collect(QNetworkReply *reply, QByteArray &into) {
    if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > sizeCap_)
        return false;
    if (into.size() + reply->bytesAvailable() > sizeCap_)
        return false;
    into += reply->readAll();
    return true;
}

void QtHttpTransfer::startRequest(const QString &url) {
    cancel();
    body_.clear();
    readPos_ = 0;
    QNetworkReply *reply = get(url);
    current_ = reply;
    reporting_ = true;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (current_ == reply && !collect(reply, received_))
            failAsync();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishAsync(reply); });
    deadline_->start(timeoutMs_);
}

void QtHttpTransfer::failAsync() {
    drop();
    received_.clear();
    emit stateChanged(Failed);
}

void QtHttpTransfer::finishAsync(QNetworkReply *reply) {
    if (current_ != reply)
        return;
    if (!collect(reply, received_) || !deliveredPage(reply)) {
        failAsync();
        return;
    }
    body_ = bodyText(reply, received_);
    received_.clear();
    readPos_ = 0;
    current_ = nullptr;
    reporting_ = false;
    deadline_->stop();
    reply->disconnect(this);
    reply->deleteLater();
    emit stateChanged(Complete);
}

QString QtHttpTransfer::readPiece(int size) {
    if (size <= 0 || readPos_ >= body_.size())
        return {};
    const QString piece = body_.mid(readPos_, size);
    readPos_ += piece.size();
    return piece;
}

QtTransferFactory::QtTransferFactory(int timeoutMs) : timeoutMs_(timeoutMs) {}
QtTransferFactory::~QtTransferFactory() = default;

HttpTransfer *QtTransferFactory::newTransfer(QObject *parent) {
    if (!manager_)
        manager_ = NetworkAccess::NewManager();
    auto *transfer = new QtHttpTransfer(*manager_, parent);
    transfer->setTimeout(timeoutMs_);
    return transfer;
}
