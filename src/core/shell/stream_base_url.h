#pragma once

#include <QString>
#include <functional>

class HttpRequest;
class QObject;
class TransferFactory;

// The "rtsp://" base of the music library's album songs, read from the data server at start.
namespace StreamBase {

// The compiled-in base used when the server gives none.
QString FallbackUrl();

// The longest base taken, and the largest file read for it.
constexpr qsizetype MaxLength = 1024;
constexpr qint64 MaxFileBytes = 4096;

// The base a text of feifa_url.txt gives: the text without spaces at its ends when it holds
// "rtsp://" anywhere and is at most MaxLength long, otherwise the fallback.
QString FromText(const QString &text);

// Asks the data server for feifa_url.txt, a request of its own owned by parent, and returns
// it at once; done follows once with the base: spaces around the text removed (nothing
// else), a text without "rtsp://" gives the fallback. current is what the caller held
// before, kept when the fetch fails outright (and then replaced by the fallback, as it is
// empty at start).
HttpRequest *LoadStreamBaseUrl(TransferFactory &network, const QString &dataServerUrl,
                               const QString &current, QObject *parent,
                               const std::function<void(const QString &)> &done);

} // namespace StreamBase
