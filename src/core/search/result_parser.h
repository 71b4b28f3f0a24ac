#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include "lists/song_list.h"

// Turns a search engine's result page into songs: every link whose address holds the type
// mark becomes a (name, URL) pair at the end of the list, unless a drop rule removes it.
namespace ResultParser {

// Links to these are never listed: two host-name fragments and one site, then the numeric
// hosts 61.x.x.x.
extern const QStringList BlockedUrlPatterns;
// URLs this long or shorter are dropped.
constexpr int MinimumUrlLength = 21;
// A link address longer than any song's is no song's: dropped (cut, it would name another).
constexpr qsizetype MaximumUrlLength = 2048;
// A song's name (the link text without its tags) is cut after this many characters: longer
// than any song's name, and a page of 1 MB cannot make names of gigabytes.
constexpr qsizetype MaximumNameLength = 256;
// A page adds at most this many characters of names and addresses for each character of its
// own (a usual page adds less than one); the links after that are not listed.
constexpr qsizetype MaximumGrowth = 4;

// The song URL of a link address after the drop rules, with text before its scheme cut off;
// empty when the link is dropped.
QString AcceptedUrl(const QString &url);
// The text with everything from each "<" through the next ">" removed.
QString StripTags(QStringView text);
// The text with the five entities of HTML's own characters (&amp; &lt; &gt; &quot; &#39;,
// &apos; too) read as those characters; any other "&" stays as it is.
QString DecodeBasicEntities(QString text);
struct ParsedPage {
    QList<Song> songs; // in page order, the dropped links left out
    int links = 0;     // every link found, dropped ones included
};
// The page's songs, in one pass over the page. The caller appends them to its list and,
// once any link was found, leaves the last entry as the only selected one.
ParsedPage ParseResultPage(QStringView page, const QString &typeMark);

} // namespace ResultParser
