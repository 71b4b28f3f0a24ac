#pragma once

// The whole body of one request as text, waited for here: the program never waits for the
// network, but a test or a benchmark of a transfer reads best in order.
#include "ports/http_transfer.h"

#include <QEventLoop>
#include <QTimer>

inline QString FetchedText(HttpTransfer &net, const QString &url, bool *ok = nullptr,
                           int waitMs = 60000) {
    QEventLoop loop;
    int state = HttpTransfer::Failed;
    bool ended = false;
    const QMetaObject::Connection c =
        QObject::connect(&net, &HttpTransfer::stateChanged, &loop, [&](int s) {
            state = s;
            ended = true;
            loop.quit();
        });
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    net.startRequest(url);
    if (!ended)
        loop.exec();
    QObject::disconnect(c);
    const bool complete = ended && state == HttpTransfer::Complete;
    if (ok)
        *ok = complete;
    return complete ? net.readAll() : QString();
}
