#include "search/result_parser.h"

#include "lists/song_list.h"
#include "search/search_query.h"

#include <vector>

namespace ResultParser {

namespace {
// An address this long or shorter is searched where it stands.
constexpr qsizetype ShortAddress = 256;
} // namespace

namespace {
// Where needle next stands in text from `from` on, or -1. The first character is looked for
// with the vectorised single-character search; most of a page is skipped that way.
qsizetype findFrom(QStringView text, QStringView needle, qsizetype from) {
    const QChar first = needle.front();
    const QStringView tail = needle.sliced(1);
    while (true) {
        const qsizetype at = text.indexOf(first, from);
        if (at < 0 || at + needle.size() > text.size())
            return -1;
        if (text.sliced(at + 1, tail.size()) == tail)
            return at;
        from = at + 1;
    }
}

// The next closing anchor, "</a" or "</A", from `from` on, or -1.
qsizetype findClosingAnchor(QStringView text, qsizetype from) {
    while (true) {
        const qsizetype at = text.indexOf(QLatin1Char('<'), from);
        if (at < 0 || at + 3 > text.size())
            return -1;
        if (text[at + 1] == QLatin1Char('/') &&
            (text[at + 2] == QLatin1Char('a') || text[at + 2] == QLatin1Char('A')))
            return at;
        from = at + 1;
    }
}

const QString Http = QStringLiteral("http://");
const QString Rtsp = QStringLiteral("rtsp://");

// The drop rules and the scheme repair for the address text[start, end) followed by `tail`
// ("3" after the MP3 mark, else nothing): the song URL, or "" when a rule drops it. find(needle,
// from) says where the needle first stands in text at or after `from` (text.size() for nowhere).
template <typename Find>
QString accepted(QStringView text, qsizetype start, qsizetype end, QStringView tail, Find find) {
    const qsizetype size = end - start + tail.size();
    if (size < MinimumUrlLength)
        return {};
    auto contains = [&](const QString &needle) {
        if (find(needle, start) + needle.size() <= end)
            return true;
        // One that runs on into the tail.
        const qsizetype inText = needle.size() - tail.size();
        return !tail.isEmpty() && inText > 0 && end - inText >= start && needle.endsWith(tail) &&
               text.sliced(end - inText, inText) == needle.first(inText);
    };
    for (const QString &pattern : BlockedUrlPatterns)
        if (contains(pattern))
            return {};
    qsizetype scheme = find(Http, start);
    if (scheme + Http.size() > end) {
        scheme = find(Rtsp, start);
        if (scheme + Rtsp.size() > end)
            return {};
    }
    if (end - scheme + tail.size() > MaximumUrlLength)
        return {};
    QString url;
    url.reserve(end - scheme + tail.size());
    url += text.sliced(scheme, end - scheme);
    url += tail;
    return url;
}

// Where a needle first stands in the page at or after a position (the page's size for
// nowhere), remembered: the page is searched again only when the position asked for has passed
// the answer. The parser's positions never go back, so each stretch is searched once.
class NextAt {
public:
    NextAt(QStringView page, QStringView needle) : page_(page), needle_(needle) {}
    qsizetype from(qsizetype pos) {
        if (at_ < pos) {
            at_ = findFrom(page_, needle_, pos);
            if (at_ < 0)
                at_ = page_.size();
        }
        return at_;
    }

private:
    QStringView page_;
    QStringView needle_;
    qsizetype at_ = -1;
};
} // namespace

const QStringList BlockedUrlPatterns = {QStringLiteral("adclick."), QStringLiteral(".tracking."),
                                        QStringLiteral("http://www.yinyue-guanggao.example"),
                                        QStringLiteral("://61")};

QString AcceptedUrl(const QString &url) {
    return accepted(url, 0, url.size(), {}, [&url](const QString &needle, qsizetype from) {
        const qsizetype at = url.indexOf(needle, from);
        return at < 0 ? url.size() : at;
    });
}

namespace {
// Appends text without its tags to result, at most `limit` characters of it.
void appendStripped(QString &result, QStringView text, qsizetype limit) {
    const qsizetype end = result.size() + limit;
    auto add = [&](QStringView part) {
        result += part.first(std::min(part.size(), end - result.size()));
    };
    QStringView s = text;
    while (result.size() < end) {
        const qsizetype open = s.indexOf(QLatin1Char('<'));
        if (open < 0)
            break;
        add(s.first(open));
        s = s.sliced(open + 1);
        const qsizetype close = s.indexOf(QLatin1Char('>'));
        if (s.isEmpty() || close == s.size() - 1) {
            s = {};
            break;
        }
        if (close >= 0) {
            s = s.sliced(close + 1);
        } else {
            // No ">" follows: every later "<" is dropped as this one was, the text kept. Done
            // here in one pass, not by a search to the end for every "<".
            for (const QChar c : s)
                if (c != QLatin1Char('<') && result.size() < end)
                    result += c;
            return;
        }
    }
    add(s);
}
} // namespace

QString DecodeBasicEntities(QString text) {
    if (!text.contains(QLatin1Char('&')))
        return text;
    static const std::pair<QLatin1String, QChar> entities[] = {
        {QLatin1String("&amp;"), QLatin1Char('&')},  {QLatin1String("&lt;"), QLatin1Char('<')},
        {QLatin1String("&gt;"), QLatin1Char('>')},   {QLatin1String("&quot;"), QLatin1Char('"')},
        {QLatin1String("&#39;"), QLatin1Char('\'')}, {QLatin1String("&apos;"), QLatin1Char('\'')}};
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            const QStringView rest = QStringView(text).sliced(i);
            bool decoded = false;
            for (const auto &[entity, c] : entities)
                if (rest.startsWith(entity)) {
                    out += c;
                    i += entity.size() - 1;
                    decoded = true;
                    break;
                }
            if (decoded)
                continue;
        }
        out += text[i];
    }
    return out;
}

QString StripTags(QStringView text) {
    QString result;
    appendStripped(result, text, text.size());
    return result;
}

ParsedPage ParseResultPage(QStringView page, const QString &typeMark) {
    ParsedPage parsed;
    if (typeMark.isEmpty())
        return parsed;
    const bool mp3 = typeMark == SearchQuery::MarkMp3;
    const QString prefix = mp3 ? QStringLiteral("MP3→") : QStringLiteral("RM.→");

    // `rest` is page[pos...]: it only ever moves forward, and nothing is copied per link.
    qsizetype pos = 0;
    // The mark found last and the last double quote before it (-1: none at or after pos).
    qsizetype markAt = -1;
    qsizetype quoteAt = -1;
    // Where the next closing anchor, ">", "<" and mark stand, and each string the drop rules
    // look for: remembered, so that a page without one is not searched to its end once per
    // link, and the parse stays linear in the page however its links overlap.
    qsizetype closeAt = -1;
    NextAt gt(page, u">"), lt(page, u"<"), nextMark(page, typeMark);
    std::vector<std::pair<const QString *, NextAt>> needles;
    for (const QString *needle : {&Http, &Rtsp})
        needles.emplace_back(needle, NextAt(page, *needle));
    for (const QString &pattern : BlockedUrlPatterns)
        needles.emplace_back(&pattern, NextAt(page, pattern));
    auto find = [&needles](const QString &needle, qsizetype from) {
        for (auto &[which, next] : needles)
            if (which == &needle)
                return next.from(from);
        return qsizetype(0); // not reached: every needle is in the list
    };
    const QString tail = mp3 ? QStringLiteral("3") : QString();
    // What one page may add: names and addresses of at most a few characters for each of
    // its own, so that links that overlap (the same address reached again and again) cannot
    // make a small page into a huge list.
    const qsizetype budget = MaximumGrowth * page.size() + MaximumUrlLength + MaximumNameLength;
    qsizetype made = 0;
    QList<Song> &found = parsed.songs;
    int &links = parsed.links;
    while (pos < page.size()) {
        if (markAt < pos) {
            markAt = findFrom(page, typeMark, pos);
            if (markAt < 0)
                break;
            quoteAt = page.sliced(pos, markAt - pos).lastIndexOf(QLatin1Char('"'));
            if (quoteAt >= 0)
                quoteAt += pos;
        } else if (quoteAt < pos) {
            quoteAt = -1; // the last quote before the mark lies behind rest now
        }
        ++links;
        const qsizetype urlStart = quoteAt >= 0 ? quoteAt + 1 : pos;
        const qsizetype markEnd = markAt + typeMark.size();
        if (quoteAt >= 0)
            pos = quoteAt + 1;

        const qsizetype tagEnd = gt.from(pos);
        if (tagEnd < page.size())
            pos = tagEnd + 1;
        // The link ends at its closing anchor in either case, whichever comes first (a
        // lower-case one further down the page must not swallow a link closed by "</A").
        if (closeAt < pos) {
            closeAt = findClosingAnchor(page, pos);
            if (closeAt < 0)
                closeAt = page.size();
        }
        QStringView text;
        qsizetype next;
        if (closeAt < page.size()) {
            text = page.sliced(pos, closeAt - pos);
            next = closeAt + 1;
        } else {
            // No closing anchor (a page cut off in a link): the text runs from the end of the
            // opening tag to the next tag or the next mark, whichever comes first (none when
            // the tag itself was cut off), so two links never share their text; reading goes
            // on after the mark.
            if (tagEnd < page.size())
                text = page.sliced(pos, std::min(lt.from(pos), nextMark.from(pos)) - pos);
            next = std::max(markEnd, pos);
        }
        // A usual address is searched where it stands; only a long one (links that overlap
        // reach back over the page) uses what the whole-page searches remembered.
        const QStringView raw = page.sliced(urlStart, markEnd - urlStart);
        QString url = raw.size() <= ShortAddress
                          ? accepted(page, urlStart, markEnd, tail,
                                     [raw, urlStart](const QString &needle, qsizetype from) {
                                         const qsizetype at = raw.indexOf(needle, from - urlStart);
                                         return at < 0 ? qsizetype(PTRDIFF_MAX / 2) : at + urlStart;
                                     })
                          : accepted(page, urlStart, markEnd, tail, find);
        if (!url.isEmpty()) {
            QString name;
            name.reserve(prefix.size() + std::min(text.size(), MaximumNameLength));
            name += prefix;
            appendStripped(name, text, MaximumNameLength);
            // A name shows "&", not "&amp;": the page's escapes are the page's business.
            name = DecodeBasicEntities(std::move(name));
            made += name.size() + url.size();
            if (made > budget)
                break;
            found.append({std::move(name), std::move(url)});
        }
        pos = next;
    }
    return parsed;
}

} // namespace ResultParser
