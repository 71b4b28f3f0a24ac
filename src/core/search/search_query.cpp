/*
 * Maps the numeric searcher and music-type choices to engine ids and type marks, and from these
 * builds each engine's result-page URL and the text that marks the following page. The paging
 * offset links the two: it starts at PageStep and grows by it.
 */
#include "search/search_query.h"

#include "shell/spaces.h"

#include "endpoints.h"

namespace SearchQuery {

Hosts Hosts::BuiltIn() {
    return {QStringLiteral(TONAPLY_ENGINE1_HOST), QStringLiteral(TONAPLY_ENGINE2_HOST)};
}

QString EngineId(int searcher) {
    // Any number other than 0 or 1 gives an empty id, which BuildQueryUrl handles as EngineII
    // because it tests only for EngineI.
    return searcher == 0 ? EngineI : searcher == 1 ? EngineII : QString();
}

QString TypeMark(int musicType) {
    return musicType == 0 ? MarkMp3 : musicType == 1 ? MarkRm : QString();
}

int PageStep(const QString &engine) {
    // Offsets go 20, 40, 60 for EngineI and 1, 2, 3 for any other engine.
    return engine == EngineI ? 20 : 1;
}

QString BuildQueryUrl(const Hosts &hosts, const QString &engine, const QString &typeMark,
                      const QString &keyword, int offset) {
    // Any mark other than MarkMp3, an empty one included, selects the rm type.
    const bool mp3 = typeMark == MarkMp3;
    QString url = QStringLiteral("http://");
    if (engine == EngineI) {
        url += hosts.engineI + QStringLiteral("/search?p=");
        url += Spaces::Trim(keyword);
        url += mp3 ? QStringLiteral("&mimetype=mp3&b=") : QStringLiteral("&mimetype=rm&b=");
    } else {
        url += hosts.engineII + QStringLiteral("/zsmp3?ty=1&word=");
        url += Spaces::Trim(keyword);
        url += mp3 ? QStringLiteral("&class=mp3&bg=") : QStringLiteral("&class=rm&bg=");
    }
    url += QString::number(offset);
    return url;
}

QString NextPageMarker(const QString &engine, int offset) {
    // Equals the tail that BuildQueryUrl gives the URL for the same engine and offset.
    return (engine == EngineI ? QStringLiteral("&b=") : QStringLiteral("&bg=")) +
           QString::number(offset);
}

} // namespace SearchQuery
