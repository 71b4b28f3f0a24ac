#include "aria2/aria2_rpc.h"

#include "net/network_access.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Turns a failed reply into a short reason. A refused or closed connection has its own words, an
// HTTP status of 400 or more is named by number (401 gives "HTTP 状态 401"), and anything else keeps
// Qt's error text.
QString failureOf(QNetworkReply *reply) {
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("连接被拒绝");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("连接被关闭");
    default:
        break;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return QStringLiteral("HTTP 状态 %1").arg(status);
    return reply->errorString();
}
} // namespace

Aria2Rpc::Aria2Rpc(QObject *parent) : QObject(parent) {}

Aria2Rpc::~Aria2Rpc() = default;

void Aria2Rpc::setEndpoint(int port, const QString &secret) {
    port_ = port;
    secret_ = secret;
}

// Puts "token:" and the secret in front of the caller's parameters, so params [gid] become
// ["token:<secret>", gid].
QByteArray Aria2Rpc::body(const QString &method, const QJsonArray &params) const {
    QJsonArray withToken{QStringLiteral("token:%1").arg(secret_)};
    for (const QJsonValue &p : params)
        withToken.append(p);
    return QJsonDocument(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                     {QStringLiteral("id"), QStringLiteral("tonaply")},
                                     {QStringLiteral("method"), method},
                                     {QStringLiteral("params"), withToken}})
        .toJson(QJsonDocument::Compact);
}

// Made for system.multicall, whose params hold one such object per method; the secret goes into
// each one, because the outer multicall body carries none.
QJsonObject Aria2Rpc::inner(const QString &method, QJsonArray params) const {
    params.prepend(QStringLiteral("token:%1").arg(secret_));
    return QJsonObject{{QStringLiteral("methodName"), method}, {QStringLiteral("params"), params}};
}

void Aria2Rpc::call(const QString &method, const QJsonArray &params, QObject *context,
                    Answer answer) {
    post(body(method, params), context, std::move(answer));
}

QByteArray Aria2Rpc::multicallBody(const QJsonArray &calls) {
    // Each inner call carries its own secret; the multicall itself takes none.
    return QJsonDocument(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                     {QStringLiteral("id"), QStringLiteral("tonaply")},
                                     {QStringLiteral("method"), QStringLiteral("system.multicall")},
                                     {QStringLiteral("params"), QJsonArray{calls}}})
        .toJson(QJsonDocument::Compact);
}

void Aria2Rpc::multicall(const QJsonArray &calls, QObject *context, Answer answer) {
    post(multicallBody(calls), context, std::move(answer));
}

// Every outcome goes through deliver, so the caller hears at most once. It hears at once when no
// port is set; otherwise it hears from the finished handler, after an answer, the deadline or the
// size cap.
void Aria2Rpc::post(const QByteArray &request, QObject *context, Answer answer) {
    const QPointer<QObject> guard(context);
    auto deliver = [guard, answer = std::move(answer)](const Result &result) {
        // Later, never inside the caller's own call; not at all once its window is gone.
        if (guard)
            QMetaObject::invokeMethod(
                guard.data(), [guard, answer, result] { answer(result); }, Qt::QueuedConnection);
    };
    // Port 0 means setEndpoint() has given no port yet; the failure is still queued, not run
    // inside this call.
    if (port_ == 0)
        return deliver({{}, QStringLiteral("下载管理程序没有运行")});
    if (!network_)
        network_ = NetworkAccess::NewManager();
    QNetworkRequest message = NetworkAccess::NewRequest(
        QUrl(QStringLiteral("http://127.0.0.1:%1/jsonrpc").arg(port_)), timeoutMs_);
    message.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = network_->post(message, request);
    struct Pending {
        QByteArray bytes;
        QString failure;
    };
    // Shared by the three handlers below. It holds the bytes read so far and a reason set by the
    // deadline or the size cap before they abort, so the finished handler reports that reason and
    // not Qt's abort error.
    auto pending = std::make_shared<Pending>();
    // Qt's own time-out restarts with every byte: an aria2 that drips its answer is cut off
    // here.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, pending] {
        pending->failure = QStringLiteral("等待超时");
        reply->abort();
    });
    deadline->start(timeoutMs_);
    connect(reply, &QNetworkReply::readyRead, reply, [reply, pending] {
        if (!pending->failure.isEmpty())
            return;
        // Checked before reading: with SizeCap at 32 MiB, 30 MiB already held and 3 MiB waiting,
        // the reply is aborted and nothing more is kept.
        if (pending->bytes.size() + reply->bytesAvailable() > SizeCap) {
            pending->failure = QStringLiteral("回答过大");
            reply->abort();
            return;
        }
        pending->bytes += reply->readAll();
    });
    connect(reply, &QNetworkReply::finished, reply, [reply, pending, deliver] {
        // deleteLater also takes the deadline timer with it, since the timer is a child of the
        // reply.
        reply->deleteLater();
        if (!pending->failure.isEmpty())
            return deliver({{}, pending->failure});
        if (reply->isOpen())
            pending->bytes += reply->readAll();
        const QJsonObject object = QJsonDocument::fromJson(pending->bytes).object();
        // aria2's own error message is checked before the network error, so an error body that
        // comes with an HTTP error status is reported in aria2's words.
        if (object.contains(QStringLiteral("error")))
            return deliver({{},
                            object.value(QStringLiteral("error"))
                                .toObject()
                                .value(QStringLiteral("message"))
                                .toString(QStringLiteral("aria2 拒绝了请求"))});
        if (reply->error() != QNetworkReply::NoError)
            return deliver({{}, failureOf(reply)});
        if (!object.contains(QStringLiteral("result")))
            return deliver({{}, QStringLiteral("回答无法读取")});
        deliver({object.value(QStringLiteral("result")), {}});
    });
}

// Uses a plain socket with waits of at most one second each, because no event loop is left to
// drive the network manager. The answer is waited for but never examined.
void Aria2Rpc::multicallAtExit(const QJsonArray &calls) {
    if (port_ == 0)
        return;
    const QByteArray json = multicallBody(calls);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
    if (!socket.waitForConnected(1000))
        return;
    socket.write("POST /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                 "Connection: close\r\nContent-Length: " +
                 QByteArray::number(json.size()) + "\r\n\r\n" + json);
    socket.waitForBytesWritten(1000);
    // aria2 acts on a request it has read whole; its answer is a moment later.
    socket.waitForReadyRead(1000);
}
