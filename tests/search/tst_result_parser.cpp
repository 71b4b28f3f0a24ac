/*
 * Tests the search side: how query URLs are built for the two built-in engines and how a result
 * page becomes a list of songs. A page is scanned for addresses holding a type mark (".mp" or
 * ".rm"); each address is taken back to a quote before its mark, its name is the text up to the
 * next closing anchor, AcceptedUrl filters the address and the name gets a type prefix. Table rows
 * pin single cases, recorded GB18030 pages pin real layouts, and byTheRules, a slow rule-by-rule
 * parser, is compared with ParseResultPage on 20000 random pages.
 */
#include "lists/song_list.h"
#include "search/result_parser.h"
#include "search/search_query.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>
#include <QUrl>

using namespace ResultParser;
using SearchQuery::BuildQueryUrl;

// Gives QCOMPARE a readable "name | url" form for Songs in its failure messages.
char *toString(const Song &s) {
    return QTest::toString(s.name + QStringLiteral(" | ") + s.url);
}

namespace {
// Only the songs; the links count is checked in droppedLinksCountAsFound.
QList<Song> parse(const QString &page, const QString &mark) {
    return ParseResultPage(page, mark).songs;
}

// Recorded pages are stored as GB18030; a file that cannot be opened gives an empty string, which
// then fails the size check in recordedPages.
QString fixture(const QString &name) {
    QFile f(QStringLiteral(TONAPLY_FIXTURES "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decode("GB18030");
    return decode(f.readAll());
}
} // namespace

class TestResultParser : public QObject {
    Q_OBJECT
private slots:
    void queryUrls_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("tail"); // the URL after "http://" and the host
        QTest::newRow("I mp3 first") << "yisou"
                                     << ".mp"
                                     << "月亮" << 1 << "/search?p=月亮&mimetype=mp3&b=1";
        QTest::newRow("I rm fourth") << "yisou"
                                     << ".rm"
                                     << "x" << 61 << "/search?p=x&mimetype=rm&b=61";
        QTest::newRow("II mp3 second") << "zhongsou"
                                       << ".mp"
                                       << "x" << 2 << "/zsmp3?ty=1&word=x&class=mp3&bg=2";
        QTest::newRow("II rm third") << "zhongsou"
                                     << ".rm"
                                     << "x" << 3 << "/zsmp3?ty=1&word=x&class=rm&bg=3";
        QTest::newRow("outer spaces go") << "yisou"
                                         << ".mp"
                                         << "  月亮 " << 1 << "/search?p=月亮&mimetype=mp3&b=1";
        QTest::newRow("inner space stays") << "yisou"
                                           << ".mp"
                                           << "a b" << 1 << "/search?p=a b&mimetype=mp3&b=1";
        QTest::newRow("& and = unchanged")
            << "zhongsou"
            << ".rm"
            << "a&b=c" << 1 << "/zsmp3?ty=1&word=a&b=c&class=rm&bg=1";
    }
    void queryUrls() {
        QFETCH(QString, engine);
        QFETCH(QString, mark);
        QFETCH(QString, keyword);
        QFETCH(int, offset);
        QFETCH(QString, tail);
        const QString url =
            BuildQueryUrl(SearchQuery::Hosts::BuiltIn(), engine, mark, keyword, offset);
        QVERIFY(url.startsWith("http://"));
        QCOMPARE(url.mid(url.indexOf('/', 7)), tail);
    }

    void pagingAndMarkers() {
        QList<int> offsets;
        for (int page = 0, offset = 1; page < 4; ++page, offset += SearchQuery::PageStep("yisou"))
            offsets << offset;
        QCOMPARE(offsets, (QList<int>{1, 21, 41, 61}));
        QCOMPARE(SearchQuery::PageStep("zhongsou"), 1);
        QCOMPARE(SearchQuery::NextPageMarker("yisou", 21), QStringLiteral("&b=21"));
        QCOMPARE(SearchQuery::NextPageMarker("zhongsou", 2), QStringLiteral("&bg=2"));
        QCOMPARE(SearchQuery::EngineId(0), QStringLiteral("yisou"));
        QCOMPARE(SearchQuery::TypeMark(1), QStringLiteral(".rm"));
        QVERIFY(SearchQuery::EngineId(2).isEmpty());
    }

    // An unclosed '<' is dropped by itself while a lone '>' stays; entities are left for
    // DecodeBasicEntities.
    void stripTags_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("unclosed <") << "a<b"
                                    << "ab";
        QTest::newRow("lone >") << "x>y"
                                << "x>y";
        QTest::newRow("tags") << "<i>x</i>"
                              << "x";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("bold") << "My <b>Song</b>"
                              << "My Song";
        QTest::newRow("entities stay") << "a&amp;b"
                                       << "a&amp;b";
    }
    void stripTags() {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QCOMPARE(StripTags(text), stripped);
    }

    void linksBecomeSongs_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QList<Song>>("songs");
        // The name gets "MP3→" for ".mp" and "RM.→" for ".rm", with the tags of the link text
        // stripped.
        QTest::newRow("attribute and bold text")
            << "<a href=\"http://x.example/dir/song.mp3\" target=_blank>My <b>Song</b></a>"
            << ".mp" << QList<Song>{{"MP3→My Song", "http://x.example/dir/song.mp3"}};
        // The address ends right after the mark, plus '3' for ".mp", so ?id=7 is lost; likewise
        // ".rmvb" is cut to ".rm".
        QTest::newRow("cut at the mark")
            << "<a href=\"http://x.example/song.mp3?id=7\">s</a>"
            << ".mp" << QList<Song>{{"MP3→s", "http://x.example/song.mp3"}};
        QTest::newRow("rmvb") << "<a href=\"http://x.example/clip.rmvb\">c</a>"
                              << ".rm" << QList<Song>{{"RM.→c", "http://x.example/clip.rm"}};
        QTest::newRow("first mark counts")
            << "<a href=\"http://x.example/a.mp3dir/b.mp3\">t</a>"
            << ".mp" << QList<Song>{{"MP3→t", "http://x.example/a.mp3"}};
        // Marks are matched with case.
        QTest::newRow("capitals are not found") << "<a href=\"http://x.example/A.MP3\">t</a>"
                                                << ".mp" << QList<Song>{};
        QTest::newRow("single quotes: repaired")
            << "<p class=\"x\">hi <a href='http://x.example/s.mp3'>t</a>"
            << ".mp" << QList<Song>{{"MP3→hi t", "http://x.example/s.mp3"}};
        // Here the last double quote closes class="s", so the name starts after the '>' that
        // follows the address, giving "t".
        QTest::newRow("single quotes after a quoted attribute")
            << "<a class=\"s\" href='http://x.example/s.mp3'>t</a>"
            << ".mp" << QList<Song>{{"MP3→t", "http://x.example/s.mp3"}};
        QTest::newRow("20 characters dropped, 21 kept")
            << "<a href=\"http://h.ex/abcd.mp3\">a</a><a href=\"http://h.ex/abcde.mp3\">b</a>"
            << ".mp" << QList<Song>{{"MP3→b", "http://h.ex/abcde.mp3"}};
        // ftp is dropped, while http and rtsp pass.
        QTest::newRow("rtsp stays, ftp goes")
            << "<a href=\"rtsp://media.example/live/a.rm\">r</a>"
               "<a href=\"ftp://files.example/song.rm\">f</a>"
            << ".rm" << QList<Song>{{"RM.→r", "rtsp://media.example/live/a.rm"}};
        // A host starting "61." is dropped, while "161." is kept.
        QTest::newRow("61.x dropped, 161.x kept")
            << "<a href=\"http://61.0.0.1/abc.mp3\">a</a><a href=\"http://161.0.0.1/abc.mp3\">b</a>"
            << ".mp" << QList<Song>{{"MP3→b", "http://161.0.0.1/abc.mp3"}};
        // Each of the three hosts is refused by AcceptedUrl.
        QTest::newRow("blocked sites")
            << "<a href=\"http://adclick.example.net/x.mp3\">a</a>"
               "<a href=\"http://www.yinyue-guanggao.example/x.mp3\">b</a>"
               "<a href=\"http://cdn.tracking.example/x.mp3\">c</a>"
            << ".mp" << QList<Song>{};
        QTest::newRow("script call")
            << "<a href=\"javascript:play('http://x.example/s.mp3')\">试听</a>"
            << ".mp" << QList<Song>{{"MP3→试听", "http://x.example/s.mp3"}};
        // Marks are found anywhere, not just in links: the name is the text after the next '>',
        // "<p>later", stripped.
        QTest::newRow("address outside a link")
            << "<script>var u=\"http://x.example/s.mp3\";</script><p>later</a>"
            << ".mp" << QList<Song>{{"MP3→later", "http://x.example/s.mp3"}};
        // Duplicates are not merged, and "</A" closes a link as "</a" does.
        QTest::newRow("twice listed twice")
            << "<a href=\"http://x.example/s.mp3\">a</a><A HREF=\"http://x.example/s.mp3\">a</A>"
            << ".mp"
            << QList<Song>{{"MP3→a", "http://x.example/s.mp3"},
                           {"MP3→a", "http://x.example/s.mp3"}};
        QTest::newRow("no closing anchor at the end")
            << "<a href=\"http://x.example/s.mp3\">cut off"
            << ".mp" << QList<Song>{{"MP3→cut off", "http://x.example/s.mp3"}};
        // The ".mp" at the end gets its '3', and with no '>' the name is empty.
        QTest::newRow("cut off inside the address")
            << "<a href=\"http://x.example/s.mp"
            << ".mp" << QList<Song>{{"MP3→", "http://x.example/s.mp3"}};
        QTest::newRow("unclosed links keep their own text")
            << "\"http://x.example/a.rm>one \"http://x.example/b.rm>two"
            << ".rm"
            << QList<Song>{{"RM.→one \"http://x.example/b", "http://x.example/a.rm"},
                           {"RM.→two", "http://x.example/b.rm"}};
        // The stripped text is cut to MaximumNameLength characters before the prefix is added.
        QTest::newRow("a name is cut")
            << "<a href=\"http://x.example/s.mp3\">" + QString(300, QChar(0x6b4c)) + "</a>"
            << ".mp"
            << QList<Song>{
                   {"MP3→" + QString(MaximumNameLength, QChar(0x6b4c)), "http://x.example/s.mp3"}};
        QTest::newRow("an address longer than any song's is dropped")
            << "<a href=\"http://x.example/" + QString(MaximumUrlLength, 'y') + ".mp3\">a</a>"
            << ".mp" << QList<Song>{};
        // Each entity is decoded once: "&amp;amp;" becomes "&amp;", while "&copy;" and a bare '&'
        // stay.
        QTest::newRow("HTML's own characters in a name")
            << "<a href=\"http://x.example/s.mp3\">AC&amp;DC &lt;Live&gt; &quot;Rock&#39;n&apos; "
               "&amp;amp; &copy; &</a>"
            << ".mp"
            << QList<Song>{{"MP3→AC&DC <Live> \"Rock'n' &amp; &copy; &", "http://x.example/s.mp3"}};
        // "</A" ends the first name at "up"; the ftp link is dropped.
        QTest::newRow("</A closes its own link")
            << "<A HREF=\"http://x.example/s.rm\">up</A> <a href=\"ftp://x.example/t.rm\">f</a>"
            << ".rm" << QList<Song>{{"RM.→up", "http://x.example/s.rm"}};
    }
    void linksBecomeSongs() {
        QFETCH(QString, page);
        QFETCH(QString, mark);
        QFETCH(QList<Song>, songs);
        QCOMPARE(parse(page, mark), songs);
    }

    // Links that overlap (an address reached again after every "</a" before its mark) list
    // the same address again and again: a small page may add only a few times its size.
    void aPageAddsAtMostAFewTimesItsSize() {
        // Past the opening quote no quote lies at or after the scan position, so each address runs
        // from that position to the mark; each "</a" ends a name and moves the start just past it,
        // so the one address at the end is reached about once per "></a" piece.
        QString page = "\"";
        for (int i = 0; i < 2000; ++i)
            page += "></a";
        page += "http://x.example/" + QString(2000, 'y') + ".rm";
        const ParsedPage parsed = ParseResultPage(page, ".rm");
        QVERIFY(parsed.songs.size() > 0);
        // Counts every character produced; the bound allows MaximumGrowth times the page plus one
        // more full address and name.
        qsizetype made = 0;
        for (const Song &song : parsed.songs)
            made += song.name.size() + song.url.size();
        QVERIFY2(made <= MaximumGrowth * page.size() + MaximumUrlLength + MaximumNameLength,
                 qPrintable(QString::number(made)));
    }

    void droppedLinksCountAsFound() {
        const ParsedPage kept =
            ParseResultPage(QStringLiteral("<a href=\"http://x.example/s.mp3\">n</a>"), ".mp");
        // links counts every address found, kept or dropped; songs holds only the accepted ones.
        QCOMPARE(kept.links, 1);
        QCOMPARE(kept.songs.size(), 1);
        const ParsedPage dropped =
            ParseResultPage(QStringLiteral("<a href=\"ftp://x.example/s.mp3\">n</a>"), ".mp");
        QCOMPARE(dropped.links, 1);
        QVERIFY(dropped.songs.isEmpty());
        QCOMPARE(ParseResultPage(QStringLiteral("<p>nothing</p>"), ".mp").links, 0);
    }

    void recordedPages_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("engine I, MP3")
            << "engine1_mp3.html"
            << ".mp"
            << QStringList{"MP3→月亮下的小河", "MP3→月光下的约定", "MP3→小城月色", "MP3→月亮知道"}
            << QStringList{"林小雨/月亮下的小河.mp3", "林小雨/月光下的约定.mp3",
                           "王子航/小城月色.mp3", "陈嘉怡/月亮知道.mp3"};
        QTest::newRow("engine II, RM")
            << "engine2_rm.html"
            << ".rm" << QStringList{"RM.→月光小夜曲", "RM.→弯弯月亮船"}
            << QStringList{"周海川/月光小夜曲.rm", "林小雨/弯弯月亮船.rm"};
    }
    void recordedPages() {
        QFETCH(QString, file);
        QFETCH(QString, mark);
        QFETCH(QStringList, names);
        QFETCH(QStringList, paths);
        const QList<Song> songs = parse(fixture(file), mark);
        QCOMPARE(songs.size(), names.size());
        for (int i = 0; i < songs.size(); ++i) {
            QCOMPARE(songs[i].name, names[i]);
            // Recorded addresses are percent-encoded, so they are decoded before being compared
            // with the local server's paths.
            QCOMPARE(QUrl::fromPercentEncoding(songs[i].url.toLatin1()),
                     "http://127.0.0.1:18143/music/" + paths[i]);
        }
    }

    // The parser as its rules read, every search made again from the start of what is left:
    // slow on purpose, the yardstick for the real one (which remembers what it found) on small
    // pages.
    static QList<Song> byTheRules(const QString &page, const QString &mark) {
        QList<Song> songs;
        // ".mp" gives the MP3 prefix; any other mark gives the RM one.
        const QString prefix = mark == ".mp" ? "MP3→" : "RM.→";
        qsizetype pos = 0;
        while (pos < page.size()) {
            const qsizetype at = page.indexOf(mark, pos);
            if (at < 0)
                break;
            // Only a quote at or after pos counts; an earlier one lies in text already consumed,
            // and the address then starts at pos.
            const qsizetype q = at > 0 ? page.lastIndexOf('"', at - 1) : -1;
            const qsizetype quote = q >= pos ? q : -1;
            const qsizetype start = quote >= 0 ? quote + 1 : pos;
            QString url = page.mid(start, at + mark.size() - start);
            if (mark == ".mp")
                url += '3';
            // The name begins after the quote, then after the first '>' from there; with no '>'
            // pos stays put.
            if (quote >= 0)
                pos = quote + 1;
            const qsizetype gt = page.indexOf('>', pos);
            if (gt >= 0)
                pos = gt + 1;
            // Whichever of "</a" and "</A" comes first closes the name; the next search starts one
            // past its '<', so text beyond, including a later address, is still scanned.
            const qsizetype lower = page.indexOf("</a", pos), upper = page.indexOf("</A", pos);
            const qsizetype close = lower < 0 ? upper : upper < 0 ? lower : std::min(lower, upper);
            QString text;
            qsizetype next;
            if (close >= 0) {
                text = page.mid(pos, close - pos);
                next = close + 1;
            } else {
                // Without a closing anchor the name runs to the next '<' or mark, whichever is
                // first, or to the end of the page; with no '>' at all it is empty.
                if (gt >= 0) {
                    const qsizetype lt = page.indexOf('<', pos), m = page.indexOf(mark, pos);
                    const qsizetype end =
                        std::min(lt < 0 ? page.size() : lt, m < 0 ? page.size() : m);
                    text = page.mid(pos, end - pos);
                }
                // at is at least the old pos, so at + mark.size() is past it and the scan always
                // moves forward and ends.
                next = std::max(at + mark.size(), pos);
            }
            // A dropped address moves the scan exactly as a kept one does; only the song is left
            // out.
            const QString accepted = AcceptedUrl(url);
            if (!accepted.isEmpty())
                songs.append({DecodeBasicEntities(prefix + StripTags(text).left(MaximumNameLength)),
                              accepted});
            pos = next;
        }
        return songs;
    }

    // Random pages made of the pieces that matter: never a crash or a hang, no more songs
    // than links, every URL kept starts with its scheme and ends with the mark.
    void randomPagesEndWithAlignedLists() {
        const QStringList pieces{"<a href=\"", "http://", "rtsp://", "ftp://", "x.example/", ".mp",
                                 ".mp3",       ".rm",     "\"",      "'",      ">",          "<",
                                 "</a>",       "</A",     "<b>",     "61",     "://61",      "歌",
                                 " ",          "\r\n",    "&amp;",   "&lt;",   "&"};
        // A fixed seed builds the same 20000 pages on every run, so a failure can be reproduced.
        QRandomGenerator rng(20261209);
        for (int round = 0; round < 20000; ++round) {
            QString page;
            // From 0 to 59 pieces, so empty pages are tested too.
            const int n = rng.bounded(60);
            for (int i = 0; i < n; ++i)
                page += pieces[rng.bounded(pieces.size())];
            for (const QString mark : {".mp", ".rm"}) {
                const ParsedPage parsed = ParseResultPage(page, mark);
                // Every song comes from a found link, so there are never more songs than links.
                QVERIFY(parsed.songs.size() <= parsed.links);
                QCOMPARE(parsed.songs, byTheRules(page, mark));
                for (const Song &s : parsed.songs) {
                    QVERIFY(s.url.startsWith("http://") || s.url.startsWith("rtsp://"));
                    QVERIFY(s.url.endsWith(mark == ".mp" ? ".mp3" : ".rm"));
                }
            }
        }
    }
};

// Only a core application object is made; the parser needs no GUI.
QTEST_GUILESS_MAIN(TestResultParser)
#include "tst_result_parser.moc"
