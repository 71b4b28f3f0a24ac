#pragma once

#include "platform_layer.h"

#include "ports/http_transfer.h"

#include <QByteArray>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One GET on Qt Network: the request's overall deadline (Qt's own transfer time-out restarts
// with every byte that arrives; this one does not), its size cap, and one result at its end.
class QtHttpRequest : public HttpRequest {
    Q_OBJECT
public:
    // The largest cap a request takes.
    static constexpr qint64 MaxBodyBytes = 16 * 1024 * 1024;

    QtHttpRequest(QNetworkAccessManager &manager, const QString &url, const HttpOptions &options,
                  QObject *parent);
    // A request dropped before its end does not report.
    ~QtHttpRequest() override;
    void cancel() override;

private:
    void collect();
    void replied();
    void end(HttpResult result);
    static HttpResult failure(HttpResult::Failure failure, const QString &reason, int status = 0);

    QPointer<QNetworkReply> reply_;
    QTimer *deadline_;
    QByteArray received_;
    qint64 sizeCap_;
    bool ended_ = false;
};
