#pragma once

#include "platform_layer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QNetworkAccessManager;

// aria2's JSON-RPC interface on 127.0.0.1, one request per call: each ends exactly once, by
// its deadline at the latest, with aria2's result or the reason it failed. The secret goes
// with every call as its first parameter.
class Aria2Rpc : public QObject {
    Q_OBJECT
public:
    // An answer far larger than any list of songs is no answer of aria2's.
    static constexpr qint64 SizeCap = 32 * 1024 * 1024;

    struct Result {
        QJsonValue value;
        QString failure; // empty when the call succeeded
        bool ok() const { return failure.isEmpty(); }
    };
    using Answer = std::function<void(const Result &)>;

    explicit Aria2Rpc(QObject *parent = nullptr);
    ~Aria2Rpc() override;

    void setEndpoint(int port, const QString &secret);
    int port() const { return port_; }
    void setTimeout(int ms) { timeoutMs_ = ms; }
    int timeout() const { return timeoutMs_; }

    // One method; answer runs on context's thread, not at all once context is gone.
    void call(const QString &method, const QJsonArray &params, QObject *context, Answer answer);
    // Several methods in one request (each made with inner()); the result is aria2's array of
    // one-element arrays or faults.
    void multicall(const QJsonArray &calls, QObject *context, Answer answer);
    // One method of a multicall, with the secret.
    QJsonObject inner(const QString &method, QJsonArray params) const;
    // Sends a multicall and waits a second at most for it to go out, without running the event
    // loop: only for the program's end, when no loop is left to run.
    void multicallAtExit(const QJsonArray &calls);

private:
    QByteArray body(const QString &method, const QJsonArray &params) const;
    static QByteArray multicallBody(const QJsonArray &calls);
    void post(const QByteArray &body, QObject *context, Answer answer);

    std::unique_ptr<QNetworkAccessManager> network_;
    int port_ = 0;
    QString secret_;
    int timeoutMs_ = 5000;
};
