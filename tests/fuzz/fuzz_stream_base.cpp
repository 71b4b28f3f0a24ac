// feifa_url.txt of any bytes (GBK, as the server sends it): the streaming base always holds
// "rtsp://", and is either the text without its end spaces and its line ends or the fallback.
#include "fuzz_check.h"
#include "shell/stream_base_url.h"

#include <QStringDecoder>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QStringDecoder decode("GB18030");
    const QString text = decode(QByteArrayView(data, static_cast<qsizetype>(size)));
    const QString base = StreamBase::FromText(text);
    FUZZ_CHECK(base.contains(QStringLiteral("rtsp://")));
    const bool trimmed = !base.startsWith(QLatin1Char(' ')) && !base.endsWith(QLatin1Char(' ')) &&
                         !base.endsWith(QLatin1Char('\r')) && !base.endsWith(QLatin1Char('\n'));
    FUZZ_CHECK((text.contains(base) && trimmed) || base == StreamBase::FallbackUrl());
    return 0;
}
