#include "shell/stream_base_url.h"

#include "shell/spaces.h"

#include "endpoints.h"
#include "ports/http_transfer.h"

namespace StreamBase {

QString FallbackUrl() {
    return QStringLiteral("rtsp://" TONAPLY_STREAM_FALLBACK_HOST ":7811/realmusicll/");
}

QString FromText(const QString &text) {
    const QString url = Spaces::Trim(text);
    // It stands before every album song's name: one longer than any address is no base.
    if (url.size() > MaxLength)
        return FallbackUrl();
    return url.contains(QStringLiteral("rtsp://")) ? url : FallbackUrl();
}

void LoadStreamBaseUrl(HttpTransfer &netGetData, const QString &dataServerUrl,
                       const QString &current, const std::function<void(const QString &)> &done) {
    netGetData.setSizeCap(MaxFileBytes);
    // The answer is taken once; a transfer reused later reports to its new user only.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        &netGetData, &HttpTransfer::stateChanged, &netGetData,
        [&netGetData, current, done, connection](int state) {
            QObject::disconnect(*connection);
            done(FromText(state == HttpTransfer::Complete ? netGetData.readAll() : current));
        });
    netGetData.startRequest(dataServerUrl + QStringLiteral("feifa_url.txt"));
}

} // namespace StreamBase
