#include "net/qt_http_request.h"

#include "net/body_text.h"
#include "net/network_access.h"
#include "net/wire_url.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <algorithm>

namespace {
// Qt's network thread reads only as far ahead as this of what the program has taken, so a
// server that floods (an endless body of tiny chunks) cannot keep that thread reading for
// ever: it comes back to its events, and to the abort and the session's next requests.
constexpr qint64 ReadAheadBytes = 256 * 1024;
} // namespace

QtHttpRequest::QtHttpRequest(QNetworkAccessManager &manager, const QString &url,
                             const HttpOptions &options, QObject *parent)
    : HttpRequest(parent), deadline_(new QTimer(this)),
      sizeCap_(std::clamp<qint64>(options.sizeCap, 1, MaxBodyBytes)) {
    const int timeoutMs = options.timeoutMs > 0 ? options.timeoutMs : HttpOptions{}.timeoutMs;
    reply_ = manager.get(NetworkAccess::NewRequest(
        QUrl::fromEncoded(WireUrl::encode(url), QUrl::StrictMode), timeoutMs));
    reply_->setReadBufferSize(ReadAheadBytes);
    connect(reply_, &QNetworkReply::readyRead, this, &QtHttpRequest::collect);
    connect(reply_, &QNetworkReply::finished, this, &QtHttpRequest::replied);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this,
            [this] { end(failure(HttpResult::Failure::TimedOut, QStringLiteral("等待超时"))); });
    deadline_->start(timeoutMs);
}

QtHttpRequest::~QtHttpRequest() {
    ended_ = true;
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

void QtHttpRequest::cancel() {
    end(failure(HttpResult::Failure::Cancelled, QStringLiteral("已取消")));
}

HttpResult QtHttpRequest::failure(HttpResult::Failure failure, const QString &reason, int status) {
    HttpResult result;
    result.failure = failure;
    result.reason = reason;
    result.status = status;
    return result;
}

void QtHttpRequest::collect() {
    if (ended_ || !reply_)
        return;
    if (reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong() > sizeCap_ ||
        received_.size() + reply_->bytesAvailable() > sizeCap_)
        return end(failure(HttpResult::Failure::TooLarge, QStringLiteral("回答过大")));
    received_ += reply_->readAll();
}

void QtHttpRequest::replied() {
    if (ended_ || !reply_)
        return;
    collect();
    if (ended_)
        return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An error page (an HTTP status of 400 or more) is a failed fetch: its HTML is no
    // catalogue, list or result page, and taking it as one showed "404 Not Found" as a
    // channel and replaced good files.
    if (status.isValid() && status.toInt() >= 400)
        return end(failure(HttpResult::Failure::HttpStatus,
                           QStringLiteral("HTTP 状态 %1").arg(status.toInt()), status.toInt()));
    switch (reply_->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::ConnectionRefusedError:
        return end(failure(HttpResult::Failure::Refused, QStringLiteral("连接被拒绝")));
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // Qt's transfer time-out
        return end(failure(HttpResult::Failure::TimedOut, QStringLiteral("等待超时")));
    default:
        return end(failure(HttpResult::Failure::Network, reply_->errorString()));
    }
    if (!status.isValid())
        return end(failure(HttpResult::Failure::Network, QStringLiteral("回答无法读取")));
    HttpResult result;
    result.status = status.toInt();
    result.text = BodyText::decode(
        received_, reply_->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1());
    result.bytes = std::exchange(received_, {});
    end(std::move(result));
}

void QtHttpRequest::end(HttpResult result) {
    if (ended_)
        return;
    ended_ = true;
    deadline_->stop();
    received_.clear();
    if (reply_) {
        QNetworkReply *reply = reply_;
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    emit finished(result);
}
