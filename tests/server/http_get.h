/*
 * Gives tests one blocking HTTP GET. HttpGet sends it through a QNetworkAccessManager, adding a
 * Range header when one is given. It runs a local event loop until the reply finishes, then copies
 * the status, type, body and two headers into an HttpAnswer.
 */
#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>

// One GET on the real network, waited for, and what came back.
struct HttpAnswer {
    int status = 0;
    QByteArray type;
    QByteArray body;
    QByteArray encoding;
    QByteArray disposition;
};

inline HttpAnswer HttpGet(const QString &url, const QByteArray &range = {}) {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    HttpAnswer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 reply->rawHeader("Content-Type"), reply->readAll(),
                 reply->rawHeader("Content-Encoding"), reply->rawHeader("Content-Disposition")};
    reply->deleteLater();
    return a;
}
