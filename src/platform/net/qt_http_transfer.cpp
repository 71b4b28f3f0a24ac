/*
 * Turns single QtHttpRequest objects into the stateful HttpTransfer interface: startRequest makes
 * one request, its result becomes either the body text or a failure reason, and stateChanged
 * reports Complete or Failed. readPiece then hands the body out in pieces from a read position.
 * Only one request is current at a time, and a new start cancels the old one first.
 * QtTransferFactory builds both transfers and one-shot requests on a single manager, made on first
 * use, and bounds each request by its own time-out.
 */
#include "net/qt_http_transfer.h"

#include "net/network_access.h"
#include "net/qt_http_request.h"

#include <QNetworkAccessManager>
#include <algorithm>

QtHttpTransfer::QtHttpTransfer(QNetworkAccessManager &manager, QObject *parent)
    : HttpTransfer(parent), manager_(manager) {}

// The delegating constructor binds manager_ to the released manager, and ownManager_ then takes
// ownership of it, so it is deleted with the transfer.
QtHttpTransfer::QtHttpTransfer(QObject *parent)
    : QtHttpTransfer(*NetworkAccess::NewManager().release(), parent) {
    ownManager_.reset(&manager_);
}

QtHttpTransfer::~QtHttpTransfer() {
    // Deletes the request in the destructor body, so its reply is aborted while the manager,
    // destroyed later with the members, still exists.
    drop();
}

void QtHttpTransfer::setTimeout(int ms) {
    timeoutMs_ = ms > 0 ? ms : DefaultTimeoutMs;
}

void QtHttpTransfer::setSizeCap(qint64 bytes) {
    sizeCap_ = std::clamp<qint64>(bytes, 1, MaxBodyBytes);
}

void QtHttpTransfer::drop() {
    if (QtHttpRequest *request = std::exchange(current_, nullptr))
        delete request;
}

void QtHttpTransfer::cancel() {
    // Only a request under way gets a Failed report; cancelling an idle transfer says nothing.
    const bool underWay = current_;
    drop();
    if (!underWay)
        return;
    failureReason_ = QStringLiteral("已取消");
    emit stateChanged(Failed);
}

void QtHttpTransfer::startRequest(const QString &url) {
    // A request still running is dropped and reported as Failed before the new one starts, and the
    // old body and reason are cleared after that report.
    cancel();
    body_.clear();
    readPos_ = 0;
    failureReason_.clear();
    auto *request = new QtHttpRequest(manager_, url, {timeoutMs_, sizeCap_}, this);
    current_ = request;
    connect(request, &HttpRequest::finished, this, [this, request](const HttpResult &result) {
        // A result from any request other than the current one is ignored.
        if (current_ != request)
            return;
        current_ = nullptr;
        // deleteLater, not delete: the request is still emitting this signal.
        request->deleteLater();
        if (result.ok())
            body_ = result.text;
        else
            failureReason_ = result.reason;
        emit stateChanged(result.ok() ? Complete : Failed);
    });
}

QString QtHttpTransfer::readPiece(int size) {
    // Example: with a 10-character body, readPiece(4) gives characters 0 to 3, then 4 to 7, then 8
    // to 9, then an empty string.
    if (size <= 0 || readPos_ >= body_.size())
        return {};
    const QString piece = body_.mid(readPos_, size);
    readPos_ += piece.size();
    return piece;
}

QtTransferFactory::QtTransferFactory(int timeoutMs) : timeoutMs_(timeoutMs) {}
QtTransferFactory::~QtTransferFactory() = default;

QNetworkAccessManager &QtTransferFactory::manager() {
    if (!manager_)
        manager_ = NetworkAccess::NewManager();
    return *manager_;
}

HttpTransfer *QtTransferFactory::newTransfer(QObject *parent) {
    auto *transfer = new QtHttpTransfer(manager(), parent);
    transfer->setTimeout(timeoutMs_);
    return transfer;
}

HttpRequest *QtTransferFactory::get(const QString &url, const HttpOptions &options,
                                    QObject *parent) {
    // The program's time-out bounds every request.
    HttpOptions bounded = options;
    // Example: options asking 60000 ms from a factory of 30000 ms get 30000; asking 5000 keeps
    // 5000.
    bounded.timeoutMs = std::min(options.timeoutMs, timeoutMs_);
    return new QtHttpRequest(manager(), url, bounded, parent);
}
