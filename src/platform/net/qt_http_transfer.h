#pragma once

#include "platform_layer.h"

#include "ports/http_transfer.h"

#include <QPointer>
#include <memory>

class QNetworkAccessManager;
class QtHttpRequest;

// The HTTP transfer component on Qt Network: each request is a QtHttpRequest of its own, and
// the transfer reports its end as the state the program acts on. Bodies over MaxBodyBytes fail
// the transfer; redirects are followed up to five hops and never from https to http; the
// system's proxy settings apply.
class QtHttpTransfer : public HttpTransfer {
    Q_OBJECT
public:
    static constexpr qint64 MaxBodyBytes = 16 * 1024 * 1024;

    // On the program's shared connections.
    QtHttpTransfer(QNetworkAccessManager &manager, QObject *parent);
    // On connections of its own.
    explicit QtHttpTransfer(QObject *parent = nullptr);
    ~QtHttpTransfer() override;

    void startRequest(const QString &url) override;
    QString readPiece(int size = PieceSize) override;
    void cancel() override;
    void setTimeout(int ms) override;
    // At most MaxBodyBytes.
    void setSizeCap(qint64 bytes) override;

private:
    // Drops the request under way without a report.
    void drop();

    std::unique_ptr<QNetworkAccessManager> ownManager_;
    QNetworkAccessManager &manager_;
    QPointer<QtHttpRequest> current_;
    QString body_;
    qsizetype readPos_ = 0;
    int timeoutMs_ = DefaultTimeoutMs;
    qint64 sizeCap_ = MaxBodyBytes;
};

// Makes the program's transfers and requests; they share one set of connections, made when
// the first is.
class QtTransferFactory : public TransferFactory {
public:
    // timeoutMs: each new transfer's time-out.
    explicit QtTransferFactory(int timeoutMs = HttpTransfer::DefaultTimeoutMs);
    ~QtTransferFactory() override;
    HttpTransfer *newTransfer(QObject *parent) override;
    HttpRequest *get(const QString &url, const HttpOptions &options, QObject *parent) override;

private:
    QNetworkAccessManager &manager();

    std::unique_ptr<QNetworkAccessManager> manager_;
    int timeoutMs_;
};
