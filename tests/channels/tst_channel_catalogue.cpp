// The channel catalogues: how their text becomes the channel list, which files each window
// fetches, and what the windows' commands hand to the player, the desktop and the download
// manager.
#include "channels/channel_catalogue.h"
#include "channels/channel_commands.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_downloads.h"
#include "fakes/fake_shell.h"
#include "fakes/fake_stream_player.h"
#include "fakes/fake_transfer.h"
#include "lists/song_list.h"
#include "net/fetch_texts.h"

#include <QSignalSpy>
#include <QTest>
#include <optional>

using ChannelCatalogue::Kind;
// Lets Kind serve as a QTest data column and pass through QFETCH.
Q_DECLARE_METATYPE(Kind)

namespace {
// Project the entries onto one field each, so a QCOMPARE failure prints the differing strings.
QStringList names(const QList<Song> &entries) {
    QStringList out;
    for (const Song &s : entries)
        out << s.name;
    return out;
}
QStringList urls(const QList<Song> &entries) {
    QStringList out;
    for (const Song &s : entries)
        out << s.url;
    return out;
}
} // namespace

class TestChannelCatalogue : public QObject {
    Q_OBJECT
private slots:
    // Lines splits at CR LF or at a lone CR and keeps a lone LF inside its line. Trace of
    // "a\r\r\n": the lone CR ends "a", the CR LF ends an empty line, and one more empty line
    // follows.
    void linesEndAtCrLfAndLoneCrButNotAtLoneLf_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // Even no text at all gives one line, an empty one.
        QTest::newRow("empty") << "" << QStringList{""};
        // The line end added after the text makes a last, empty line.
        QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList{"a", "b", ""};
        QTest::newRow("no last line end") << "a\r\nb" << QStringList{"a", "b"};
        QTest::newRow("lone CR") << "a\rb" << QStringList{"a", "b"};
        QTest::newRow("lone LF stays") << "a\nb\r\nc" << QStringList{"a\nb", "c"};
        QTest::newRow("CR then CR LF") << "a\r\r\n" << QStringList{"a", "", ""};
        QTest::newRow("blank lines") << "\r\n\r\na" << QStringList{"", "", "a"};
        // The length 6 is passed because the text starts with a NUL, where reading without a
        // length would stop; NUL and U+FFFD then go through like any other character.
        QTest::newRow("NUL and bytes") << QString::fromUtf16(u"\0x\uFFFD\r\ny", 6)
                                       << QStringList{QString::fromUtf16(u"\0x\uFFFD", 3), "y"};
    }
    void linesEndAtCrLfAndLoneCrButNotAtLoneLf() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(ChannelCatalogue::Lines(text), lines);
    }

    // Entries reads name and URL lines in pairs and stops at the first name line that is empty or
    // spaces only, so nothing after it counts, not even a later entry. Movie and MTV names get a
    // three-digit number and a dash, TV names only the dash.
    void entriesPairNamesWithUrls_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("the design's example")
            << Kind::Movie << "A\r\nu1\r\nB\r\nu2\r\n\r\nremark\r\nu3\r\n"
            << QStringList{"000-A", "001-B"} << QStringList{"u1", "u2"};
        QTest::newRow("TV prefix") << Kind::Tv << "A\r\nu1.asx\r\nB\r\nu2.asx"
                                   << QStringList{"-A", "-B"} << QStringList{"u1.asx", "u2.asx"};
        QTest::newRow("empty") << Kind::Mtv << "" << QStringList{} << QStringList{};
        // A blank first line ends the list before any entry.
        QTest::newRow("blank first line")
            << Kind::Movie << "\r\nA\r\nu1.rm" << QStringList{} << QStringList{};
        QTest::newRow("spaces-only name ends the list")
            << Kind::Movie << "A\r\nu1\r\n   \r\nB\r\nu2" << QStringList{"000-A"}
            << QStringList{"u1"};
        // Only spaces end the list, so "\tB" stays a name. Its URL is the empty last line made by
        // the final CR LF, not the name, unlike the next row where no line follows B.
        QTest::newRow("names keep their spaces, URLs are as they stand")
            << Kind::Mtv << " A \r\n u1 \r\n\tB\r\n"
            << QStringList{"000- A ", "001-\tB"} << QStringList{" u1 ", ""};
        QTest::newRow("name without its URL line repeats as the URL")
            << Kind::Movie << "A\r\nu1\r\nB" << QStringList{"000-A", "001-B"}
            << QStringList{"u1", "B"};
        // The lone LF joins A and B into one name, and u becomes its URL.
        QTest::newRow("LF inside a line")
            << Kind::Tv << "A\nB\r\nu" << QStringList{"-A\nB"} << QStringList{"u"};
    }
    void entriesPairNamesWithUrls() {
        QFETCH(Kind, kind);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QStringList, urls);
        const QList<Song> entries = ChannelCatalogue::Entries(text, kind);
        QCOMPARE(::names(entries), names);
        QCOMPARE(::urls(entries), urls);
    }

    // Ten thousand entries: the numbers run on past 999, and the list takes them all with the
    // first one selected; a second load replaces the first.
    void aLargeCatalogueIsNumberedOnAndReplacesTheList() {
        QString text;
        for (int i = 0; i < 10000; ++i)
            text += QStringLiteral("片%1\r\nhttp://h/%1.rm\r\n").arg(i);
        SongList list;
        list.append(Song{QStringLiteral("old"), QStringLiteral("old")});
        list.setSelected(0, true);
        ChannelCatalogue::LoadChannelList(text, list, Kind::Movie);
        QCOMPARE(list.count(), 10000);
        QCOMPARE(list.name(999), QStringLiteral("999-片999"));
        QCOMPARE(list.name(1000), QStringLiteral("1000-片1000"));
        QCOMPARE(list.url(9999), QStringLiteral("http://h/9999.rm"));
        QCOMPARE(list.selectedEntries(), QList<int>{0});
        QCOMPARE(list.currentEntry(), 0);
        ChannelCatalogue::LoadChannelList(QString(), list, Kind::Movie);
        QCOMPARE(list.count(), 0);
        QVERIFY(list.selectedEntries().isEmpty());
    }

    // IsCatalogue looks for ".rm" (Movie and MTV) or ".asx" (TV) anywhere in the text, letters as
    // they stand: ".rmvb" holds ".rm", ".RM" does not, and a name line counts as much as a URL
    // line.
    void fileZeroMustHoldTheMarker_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("catalogue");
        QTest::newRow(".rmvb holds .rm") << Kind::Movie << "A\r\nhttp://h/a.rmvb" << true;
        QTest::newRow("capitals do not") << Kind::Mtv << "A\r\nhttp://h/a.RM" << false;
        QTest::newRow("anywhere, even in a name") << Kind::Movie << "x.rm\r\n" << true;
        QTest::newRow("TV wants .asx") << Kind::Tv << "A\r\nhttp://h/a.rm" << false;
        QTest::newRow("TV") << Kind::Tv << "A\r\nhttp://h/a.asx" << true;
        QTest::newRow("an error page") << Kind::Movie << "<html>404</html>" << false;
        QTest::newRow("nothing") << Kind::Tv << "" << false;
    }
    void fileZeroMustHoldTheMarker() {
        QFETCH(Kind, kind);
        QFETCH(QString, text);
        QFETCH(bool, catalogue);
        QCOMPARE(ChannelCatalogue::IsCatalogue(text, kind), catalogue);
    }

    // FileUrl is the base, then a folder per kind, then fileN.txt; DesignOf gives how many files a
    // kind fetches, four for TV and one for Movie.
    void eachWindowFetchesItsOwnFiles() {
        const QString base = QStringLiteral("http://d/");
        QCOMPARE(ChannelCatalogue::FileUrl(base, Kind::Movie, 0),
                 QStringLiteral("http://d/netmovie/file0.txt"));
        QCOMPARE(ChannelCatalogue::FileUrl(base, Kind::Mtv, 0),
                 QStringLiteral("http://d/netmtv/file0.txt"));
        QCOMPARE(ChannelCatalogue::FileUrl(base, Kind::Tv, 3),
                 QStringLiteral("http://d/netradiotv/file3.txt"));
        QCOMPARE(ChannelCatalogue::DesignOf(Kind::Tv).files, 4);
        QCOMPARE(ChannelCatalogue::DesignOf(Kind::Movie).files, 1);
    }

    // The movie window's file-part test: RealMedia plays inside, anything else goes out.
    void theMovieWindowPlaysRealMediaItself_data() {
        // PlaysEmbedded looks at the text after the last '/', or at all of it when there is none,
        // in any letter case: .rm, .ram and .rmvb play inside, while a URL ending in '/' or with
        // .rm only in a folder does not.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("embedded");
        QTest::newRow(".rm") << "http://h/v/a.rm" << true;
        QTest::newRow(".ram") << "http://h/a.ram" << true;
        QTest::newRow(".rmvb") << "http://h/a.rmvb" << true;
        QTest::newRow(".RM") << "http://h/a.RM" << true;
        QTest::newRow(".wmv") << "http://h/a.wmv" << false;
        QTest::newRow(".asf") << "mms://h/a.asf" << false;
        QTest::newRow("ends in /") << "http://h/a.rm/" << false;
        QTest::newRow(".r in a folder only") << "http://h/x.rm/a.wmv" << false;
        QTest::newRow("no / at all") << "a.rm" << true;
        QTest::newRow("no / and no .r") << "a.wmv" << false;
        QTest::newRow("empty") << "" << false;
    }
    void theMovieWindowPlaysRealMediaItself() {
        QFETCH(QString, url);
        QFETCH(bool, embedded);
        QCOMPARE(ChannelCatalogue::PlaysEmbedded(url), embedded);
        FakeStreamPlayer player;
        FakeShell shell;
        // A catalogue names network streams: a name without a scheme is played by neither.
        const bool stream = url.contains("://");
        // PlayChannel always stops the player first; a refused address ends there and gives false,
        // which is why a.rm, embedded by its name, still plays nowhere.
        QCOMPARE(ChannelCommands::PlayChannel(Kind::Movie, url, player, shell), stream);
        if (!stream) {
            QCOMPARE(player.calls, QStringList{"stop"});
            QVERIFY(shell.played.isEmpty());
            return;
        }
        // Embedded: the player gets the source and plays; otherwise the shell is asked to play the
        // address and the player only stops.
        if (embedded) {
            QCOMPARE(player.calls, QStringList({"stop", "source:" + url, "play"}));
            QVERIFY(shell.played.isEmpty());
        } else {
            QCOMPARE(player.calls, QStringList{"stop"});
            QCOMPARE(shell.played, QStringList{url});
        }
        // The MTV window has no such test.
        FakeStreamPlayer mtv;
        // Any stream URL reaching this point plays inside the MTV window, .wmv and .asf included.
        ChannelCommands::PlayChannel(Kind::Mtv, url, mtv, shell);
        QCOMPARE(mtv.calls, QStringList({"stop", "source:" + url, "play"}));
    }

    // A catalogue comes from a server that may be hostile: its addresses play only as network
    // streams. What the user typed may also be a file of this machine. Nothing else plays.
    void onlyStreamsPlayFromACatalogue_data() {
        // MayPlay(url, false) is the rule for catalogue addresses, MayPlay(url, true) for typed
        // ones. The rows show the scheme read in any case and spaces around the address ignored; a
        // local file URL or path passes only when typed; a file URL naming a host, an http URL
        // without a host, and any CR, LF or U+0085 are refused either way.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fromCatalogue");
        QTest::addColumn<bool>("typed");
        QTest::newRow("http") << "http://h/a.rm" << true << true;
        QTest::newRow("https, letters in any case") << "HTTPS://h/a.rm" << true << true;
        QTest::newRow("rtsp") << "rtsp://h:554/a.rm" << true << true;
        QTest::newRow("rtsp over tcp") << "rtspt://h/a.rm" << true << true;
        QTest::newRow("mms") << "mms://h/a.wmv" << true << true;
        QTest::newRow("spaces around") << "  http://h/a.rm " << true << true;
        // Characters inside an address of a stream scheme make no difference to the rule.
        QTest::newRow("non-ASCII and shell characters")
            << "http://h/月亮 $(id) `id`;'\".rm" << true << true;
        QTest::newRow("a local file URL") << "file:///etc/passwd" << false << true;
        QTest::newRow("a local path") << "/home/u/a.rm" << false << true;
        QTest::newRow("an option") << "--log-file=/tmp/x.log" << false << false;
        QTest::newRow("a script option") << "--script=/tmp/evil.lua" << false << false;
        QTest::newRow("a lone dash") << "-" << false << false;
        QTest::newRow("a relative name") << "a.rm" << false << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
        QTest::newRow("a device of the player") << "av://lavfi:sine" << false << false;
        QTest::newRow("a file on another host") << "file://h/a.rm" << false << false;
        QTest::newRow("no host") << "http:///etc/passwd" << false << false;
        QTest::newRow("a line break") << "http://h/a.rm\r\n--x" << false << false;
        QTest::newRow("next line") << QStringLiteral("http://h/a") + QChar(0x85) << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void onlyStreamsPlayFromACatalogue() {
        QFETCH(QString, url);
        QFETCH(bool, fromCatalogue);
        QFETCH(bool, typed);
        QCOMPARE(ChannelCommands::MayPlay(url, false), fromCatalogue);
        QCOMPARE(ChannelCommands::MayPlay(url, true), typed);
        // Both windows that play follow the catalogue rule, and a refused address reaches neither
        // the shell nor the player beyond its stop.
        for (Kind kind : {Kind::Movie, Kind::Mtv}) {
            FakeStreamPlayer player;
            FakeShell shell;
            QCOMPARE(ChannelCommands::PlayChannel(kind, url, player, shell), fromCatalogue);
            if (!fromCatalogue) {
                QCOMPARE(player.calls, QStringList{"stop"});
                QVERIFY(shell.played.isEmpty());
            }
        }
    }

    // MetafileAddresses reads only the lines before the first blank or spaces-only line. When
    // those lines hold ref elements, tags in any case, their href values are handed over and empty
    // ones dropped; when they hold none, the lines themselves are handed over, so "<asx>" alone
    // goes over as an address.
    void aMetafileDownloadHandsOverItsAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("handed");
        QTest::newRow("a list of addresses, up to the first blank line")
            << "mms://h/a\r\nhttp://h/b\r\n  \r\nhttp://h/c"
            << QStringList{"mms://h/a", "http://h/b"};
        QTest::newRow("an XML metafile gives its entries, not its tags")
            << "<ASX version=\"3.0\">\r\n<ENTRY><REF HREF=\"rtsp://h/live/1\"/></ENTRY>\r\n"
               "<entry><ref href=\"mms://h/2\"/></entry>\r\n</ASX>"
            << QStringList{"rtsp://h/live/1", "mms://h/2"};
        QTest::newRow("entries after a blank line are not read")
            << "<asx>\r\n\r\n<entry><ref href=\"mms://h/1\"/></entry></asx>"
            << QStringList{"<asx>"};
        QTest::newRow("an address broken over lines, an empty one")
            << "<asx><ref href=\"rtsp://h/a\r\nb\"/><ref href=\"\"/><ref href=\"mms://h/c\"/>"
            << QStringList{"rtsp://h/ab", "mms://h/c"};
        QTest::newRow("blank first line hands nothing") << "\r\nhttp://h/a" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void aMetafileDownloadHandsOverItsAddresses() {
        QFETCH(QString, text);
        QFETCH(QStringList, handed);
        QCOMPARE(ChannelCommands::MetafileAddresses(text), handed);
    }

    // One AddUrl per address under the channel's shown name; the first refusal ends it, what
    // went before stays handed over.
    // A channel's download, without a window: what is said and what goes over, the metafile
    // fetched only once the manager is there.
    void aChannelDownloadSaysWhatHappened_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("metafile"); // its text; "-" when it cannot be fetched
        QTest::addColumn<QStringList>("handed");
        QTest::addColumn<QString>("says"); // part of the one message, "" for none
        const QString asx = QStringLiteral("http://h/tv/1.asx");
        // No address at all: only a message, nothing handed over.
        QTest::newRow("nothing chosen")
            << "" << true << "" << QStringList{} << "请先在列表中选择要下载的节目";
        // A stream is recorded by the manager.
        QTest::newRow("a stream") << "rtsp://h/a.rm" << true << "" << QStringList{"rtsp://h/a.rm"}
                                  << "";
        // gopher is neither a stream scheme nor http, https or ftp, so it is refused with a
        // message.
        QTest::newRow("another kind")
            << "gopher://h/a.rm" << true << "" << QStringList{} << "只能下载 http、https 和 ftp";
        QTest::newRow("a film") << "http://h/a.rmvb" << true << "" << QStringList{"http://h/a.rmvb"}
                                << "";
        // Without the manager installed nothing is fetched or handed over, and the message names
        // the download manager.
        QTest::newRow("a film, no manager")
            << "http://h/a.rmvb" << false << "" << QStringList{} << "网际快车";
        QTest::newRow("a metafile") << asx << true << "http://h/a.wmv\r\nhttp://h/b.wmv\r\n"
                                    << QStringList{"http://h/a.wmv", "http://h/b.wmv"} << "";
        QTest::newRow("a metafile, no manager")
            << asx << false << "" << QStringList{} << "网际快车";
        // A metafile that cannot be fetched gives the same message as a missing manager.
        QTest::newRow("a metafile not fetched")
            << asx << true << "-" << QStringList{} << "网际快车";
        QTest::newRow("a live metafile") << asx << true << "mms://h/live\r\n"
                                         << QStringList{"mms://h/live"} << "";
    }
    void aChannelDownloadSaysWhatHappened() {
        QFETCH(QString, url);
        QFETCH(bool, installed);
        QFETCH(QString, metafile);
        QFETCH(QStringList, handed);
        QFETCH(QString, says);
        FakeDownloadManager manager;
        manager.installed = installed;
        FakeTransferFactory network;
        FakeDialogs dialogs;
        QObject window;
        ChannelCommands::DownloadByFlashGet("003-电视", url, manager, network, dialogs, &window);
        // A metafile is fetched only when the manager is installed; the fetch may begin after
        // DownloadByFlashGet returns, so QTRY_VERIFY runs the event loop until the request is
        // pending, and the test then answers or fails it.
        if (installed && ChannelCommands::NamesMetafile(url)) {
            QTRY_VERIFY(network.last() && !network.last()->pending.isEmpty());
            QCOMPARE(network.last()->pending, url);
            if (metafile == "-")
                network.last()->fail();
            else
                network.last()->answer(metafile);
        } else {
            QVERIFY(network.made.isEmpty()); // nothing fetched
        }
        QStringList went;
        // Each recorded AddUrl call is URL, referrer, name; every address goes under the channel's
        // shown name.
        for (const QStringList &call : manager.addUrlCalls) {
            went << call[0];
            QCOMPARE(call[2], QStringLiteral("003-电视"));
        }
        QCOMPARE(went, handed);
        // Never more than one message per download, and none when everything went over.
        QCOMPARE(dialogs.messages.size(), says.isEmpty() ? 0 : 1);
        if (!says.isEmpty())
            QVERIFY2(dialogs.messages[0].text.contains(says), qPrintable(dialogs.messages[0].text));
    }

    void addressesGoOneByOneUntilARefusal() {
        FakeDownloadManager manager;
        std::optional<bool> ok;
        auto answer = [&ok](bool taken) { ok = taken; };
        // A null context; the answer is true once both addresses are taken, each with an empty
        // referrer.
        ChannelCommands::HandOver(manager, {"a", "b"}, "003-片", nullptr, answer);
        QCOMPARE(ok, std::optional<bool>(true));
        QCOMPARE(manager.addUrlCalls,
                 QList<QStringList>({{"a", QString(), "003-片"}, {"b", QString(), "003-片"}}));
        // A refusing manager: the first AddUrl is refused, the second is never made, and the
        // answer is false.
        manager.accepts = false;
        manager.addUrlCalls.clear();
        ChannelCommands::HandOver(manager, {"a", "b"}, "x", nullptr, answer);
        QCOMPARE(ok, std::optional<bool>(false));
        QCOMPARE(manager.addUrlCalls.size(), 1);
    }

    // An empty list selects nothing and gives an empty URL. A load selects entry 0, so its name
    // can be asked for at once; with no selection the index is -1 and the name empty.
    void theSelectionDecidesTheChannel() {
        SongList list;
        QCOMPARE(ChannelCommands::SelectedUrl(list), QString());
        ChannelCatalogue::LoadChannelList("A\r\nu1\r\nB\r\nu2", list, Kind::Mtv);
        QCOMPARE(ChannelCommands::SelectedName(list), QStringLiteral("000-A"));
        list.clearSelection();
        list.setSelected(1, true);
        QCOMPARE(ChannelCommands::SelectedUrl(list), QStringLiteral("u2"));
        QCOMPARE(ChannelCommands::SelectedName(list), QStringLiteral("001-B"));
        list.clearSelection();
        QCOMPARE(ChannelCommands::SelectedIndex(list), -1);
        QCOMPARE(ChannelCommands::SelectedName(list), QString());
    }

    // The catalogue files come one after another, each reported, failures as empty texts; an
    // abort stops the rest and reports nothing more.
    void textsAreFetchedInTurn() {
        FakeTransferFactory network;
        FetchTexts fetch(network, {"u0", "u1", "u2"});
        QSignalSpy fetched(&fetch, &FetchTexts::fetched);
        QSignalSpy finished(&fetch, &FetchTexts::finished);
        fetch.start();
        // This fake factory keeps one transfer: right after its answer for u0 the same transfer is
        // already asking for u1, so the fetches run strictly one at a time.
        FakeTransfer *t = network.last();
        QCOMPARE(t->pending, QStringLiteral("u0"));
        t->answer(QStringLiteral("zero"));
        QCOMPARE(t->pending, QStringLiteral("u1"));
        // A failed fetch stores an empty text, and fetched reports it with false in its third
        // argument; the next answer goes to u2.
        t->fail();
        t->answer(QString(4000, QLatin1Char('x'))); // longer than a piece
        QCOMPARE(finished.size(), 1);
        QCOMPARE(fetch.texts(), QStringList({"zero", "", QString(4000, QLatin1Char('x'))}));
        QCOMPARE(fetched.at(1).at(2).toBool(), false);
        QCOMPARE(fetched.at(2).at(2).toBool(), true);

        FetchTexts aborted(network, {"a", "b"});
        QSignalSpy abortedFinished(&aborted, &FetchTexts::finished);
        QSignalSpy abortedFetched(&aborted, &FetchTexts::fetched);
        // abort runs inside the first fetched signal, so "b" is never asked for and finished is
        // never sent.
        connect(&aborted, &FetchTexts::fetched, &aborted, &FetchTexts::abort);
        aborted.start();
        network.last()->answer(QStringLiteral("first"));
        QCOMPARE(network.last()->requested, QStringList{"a"});
        QCOMPARE(abortedFetched.size(), 1);
        QCOMPARE(abortedFinished.size(), 0);
    }
};

// The tests run under a QCoreApplication; none of them shows a widget.
QTEST_GUILESS_MAIN(TestChannelCatalogue)
#include "tst_channel_catalogue.moc"
