// The result page parser's growth on any page: what it makes (names and addresses) is never
// more than a few times the page, and each name and address keeps within its bound. A page
// made to overlap its links, repeat its marks or never close them must not turn into a huge
// list. The page arrives as GBK bytes, as from an engine.
#include "fuzz_check.h"
#include "search/result_parser.h"

#include <QStringDecoder>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QStringDecoder decode("GB18030");
    const QString page = decode(QByteArrayView(data, static_cast<qsizetype>(size)));
    for (const QString &mark : {QStringLiteral(".mp"), QStringLiteral(".rm")}) {
        const ResultParser::ParsedPage parsed = ResultParser::ParseResultPage(page, mark);
        qsizetype made = 0;
        for (const Song &song : parsed.songs) {
            FUZZ_CHECK(song.url.size() <= ResultParser::MaximumUrlLength);
            FUZZ_CHECK(song.name.size() <= 4 + ResultParser::MaximumNameLength);
            made += song.name.size() + song.url.size();
        }
        FUZZ_CHECK(made <= ResultParser::MaximumGrowth * page.size() +
                               ResultParser::MaximumUrlLength + ResultParser::MaximumNameLength);
    }
    return 0;
}
