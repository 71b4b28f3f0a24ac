#pragma once

#include "platform_layer.h"

#include <QNetworkRequest>
#include <memory>

class QNetworkAccessManager;

// The one place where the program's network access is made and set up: the system's proxy
// settings, redirects followed up to MaxRedirects hops and never from https to http. The
// transfers, the download dialog, the installer and the download manager's calls all start
// here.
namespace NetworkAccess {

constexpr int MaxRedirects = 5;

std::unique_ptr<QNetworkAccessManager> NewManager();

// A request with the program's redirect limit and Qt's transfer time-out (which restarts
// with every byte: callers add an overall deadline of their own).
QNetworkRequest NewRequest(const QUrl &url, int transferTimeoutMs);

} // namespace NetworkAccess
