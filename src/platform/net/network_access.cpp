/*
 * Makes network managers and requests with one shared setup: system proxy settings, redirects that
 * never go from https to http, a capped number of redirects, and a transfer timeout.
 */
#include "net/network_access.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>

namespace NetworkAccess {

std::unique_ptr<QNetworkAccessManager> NewManager() {
    // A process-wide setting, so it holds for every manager, not only the one made here.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return manager;
}

QNetworkRequest NewRequest(const QUrl &url, int transferTimeoutMs) {
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    // Qt ends the transfer when no data moves for this long, not after a fixed total time.
    request.setTransferTimeout(transferTimeoutMs);
    return request;
}

} // namespace NetworkAccess
