/*
 * Pulls entry URLs out of ASX text. Comments are stripped first so refs inside them are skipped.
 * Each ref's href is then taken from whichever capture matched: double-quoted, single-quoted or
 * bare.
 */
#include "player/asx.h"

#include <QRegularExpression>

namespace Asx {

QStringList entries(const QString &text) {
    // Every <ref href=...> is an entry; <entryref> and comments are not.
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression ref(
        QStringLiteral(R"re(<\s*ref\b[^>]*?\bhref\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>"']+)))re"),
        QRegularExpression::CaseInsensitiveOption);
    QString clean = text;
    clean.remove(comment);
    QStringList urls;
    for (auto it = ref.globalMatch(clean); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString url = m.captured(1);
        if (url.isEmpty())
            url = m.captured(2);
        if (url.isEmpty())
            url = m.captured(3);
        url = url.trimmed();
        // Entity-escaped ampersands are decoded: "a.asf?x=1&amp;y=2" gives "a.asf?x=1&y=2".
        url.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        // <ref href=http://h/a.rm/>: the slash closes the tag.
        const qsizetype after = m.capturedEnd(0);
        // Only a bare href can swallow the tag's closing slash; a quoted value keeps its trailing
        // slash.
        if (!m.captured(3).isEmpty() && url.endsWith(QLatin1Char('/')) && after < clean.size() &&
            clean[after] == QLatin1Char('>'))
            url.chop(1);
        if (!url.isEmpty())
            urls.append(url);
    }
    return urls;
}

} // namespace Asx
