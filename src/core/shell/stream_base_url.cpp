#include "shell/stream_base_url.h"

#include "shell/spaces.h"

#include "endpoints.h"
#include "ports/http_transfer.h"

namespace StreamBase {

QString FallbackUrl() {
    return QStringLiteral("rtsp://" TONAPLY_STREAM_FALLBACK_HOST ":7811/realmusicll/");
}

QString FromText(const QString &text) {
    // A file written on Windows ends its line with CR LF: line ends at the ends are no part of
    // the base (made one line, they would put a space before every album song's name).
    QString url = text;
    while (url.endsWith(QLatin1Char('\n')) || url.endsWith(QLatin1Char('\r')) ||
           url.endsWith(QLatin1Char(' ')))
        url.chop(1);
    url = Spaces::Trim(url);
    // It stands before every album song's name: one longer than any address is no base.
    if (url.size() > MaxLength)
        return FallbackUrl();
    return url.contains(QStringLiteral("rtsp://")) ? url : FallbackUrl();
}

HttpRequest *LoadStreamBaseUrl(TransferFactory &network, const QString &dataServerUrl,
                               const QString &current, QObject *parent,
                               const std::function<void(const QString &)> &done) {
    HttpOptions options;
    options.sizeCap = MaxFileBytes;
    HttpRequest *request =
        network.get(dataServerUrl + QStringLiteral("feifa_url.txt"), options, parent);
    QObject::connect(request, &HttpRequest::finished, request,
                     [request, current, done](const HttpResult &result) {
                         request->deleteLater();
                         done(FromText(result.ok() ? result.text : current));
                     });
    return request;
}

} // namespace StreamBase
