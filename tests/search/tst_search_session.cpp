/*
 * Tests clsSearchMusic on its own, without a window. Search takes a keyword, a SongList to add to,
 * a music type, an engine number and a transfer. It then asks for page after page until an engine
 * page announces no further one, and emits finished once. The data-driven test runs it over
 * QtHttpTransfer against EngineStandIn on a local server. The others answer a FakeTransfer by hand
 * to check selection, a failed request, a stop and an engine number it does not serve.
 */
#include "engine_standin.h"
#include "fakes/fake_transfer.h"
#include "lists/song_list.h"
#include "net/qt_http_transfer.h"
#include "net/test_http_server.h"
#include "search/cls_search_music.h"
#include "search/search_query.h"

#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>

namespace {
// MP3 songs (45 unless told) and 3 RealMedia songs named 月亮 n.
std::vector<EngineStandIn::Song> catalogue(int mp3Songs = 45) {
    std::vector<EngineStandIn::Song> songs;
    // Songs 1 to mp3Songs are MP3 and the three after them RealMedia: with 45, 月亮 1 to 45 end in
    // .mp3 and 46 to 48 in .rm.
    for (int i = 1; i <= mp3Songs + 3; ++i) {
        const bool mp3 = i <= mp3Songs;
        const std::string name = "月亮 " + std::to_string(i);
        songs.push_back(
            {name, name, "/music/yueliang" + std::to_string(i) + (mp3 ? ".mp3" : ".rm"), mp3});
    }
    return songs;
}

// Engine I's page at an offset, as the program reads it.
QString engineIPage(bool mp3, int offset) {
    QStringDecoder decode("GB18030");
    return decode(QByteArray::fromStdString(
        EngineStandIn::EngineIPage(catalogue(), "月亮", mp3, offset, "engine.example")));
}

const SearchQuery::Hosts FakeHosts{QStringLiteral("one.example"), QStringLiteral("two.example")};
} // namespace

class TestSearchSession : public QObject {
    Q_OBJECT
private slots:
    // Against the stand-in engines on a real server, through the real transfer.
    void readsEveryPageUntilTheLast_data() {
        QTest::addColumn<int>("searcher");
        QTest::addColumn<int>("musicType");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("songs");
        QTest::newRow("engine I, MP3: 20 + 20 + 5") << 0 << 0 << 3 << 45;
        // This row builds 2045 MP3 songs; at 1,000 a page that is 1000 + 1000 + 45, three pages.
        QTest::newRow("engine II, MP3: 1,000 a page") << 1 << 0 << 3 << 2045;
        QTest::newRow("engine I, RM") << 0 << 1 << 1 << 3;
        QTest::newRow("engine II, RM: one page") << 1 << 1 << 1 << 3;
        // A search that finds nothing still reads one page, the one saying so.
        QTest::newRow("engine I, nothing found") << 0 << 0 << 1 << 0;
        QTest::newRow("engine II, nothing found") << 1 << 0 << 1 << 0;
    }
    void readsEveryPageUntilTheLast() {
        QFETCH(int, searcher);
        QFETCH(int, musicType);
        QFETCH(int, pages);
        QFETCH(int, songs);
        TestHttpServer http;
        // Only the 2045 row grows the catalogue; the other rows use 45 MP3 and 3 RealMedia songs.
        EngineStandIn::Serve(http.server, catalogue(musicType == 0 && songs > 45 ? songs : 45));
        http.start();
        const QString host = QStringLiteral("127.0.0.1:%1").arg(http.port());
        QtHttpTransfer net;
        SongList list;
        list.append(Song{"MP3→earlier", "http://earlier.example/a.mp3"});
        clsSearchMusic search({host, host});
        QSignalSpy finished(&search, &clsSearchMusic::finished);
        // Blanks around the keyword must not change what is found.
        const QString keyword = songs ? QStringLiteral(" 月亮 ") : QStringLiteral("没有这首歌");
        search.Search(keyword, list, musicType, searcher, net);
        QVERIFY(search.isRunning());
        QVERIFY(finished.wait(10000));
        QCOMPARE(search.pagesRead(), pages);
        QCOMPARE(list.count(), 1 + songs);
        QCOMPARE(list.name(0), QStringLiteral("MP3→earlier"));
        QVERIFY(!search.isRunning());
        // One more turn of the event loop lets a second finished arrive, if one were queued.
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 1);
    }

    void eachPageAddsAfterWhatIsThereAndSelectsTheLast() {
        FakeTransferFactory factory;
        SongList list;
        list.append(Song{"MP3→old", "http://old.example/o.mp3"});
        list.setSelected(0, true);
        QSignalSpy shown(&list, &SongList::visibilityRequested);
        clsSearchMusic search(FakeHosts);
        QSignalSpy finished(&search, &clsSearchMusic::finished);
        search.Search(QStringLiteral("月亮"), list, 0, 0, *factory.newTransfer(&search));
        FakeTransfer &net = *factory.last();
        QCOMPARE(net.requested, QStringList{"http://one.example/search?p=月亮&mimetype=mp3&b=1"});
        // The first page adds 20 songs after the old entry, leaves only the newest selected and
        // asks to show row 20. The next request goes on at b=21.
        net.answer(engineIPage(true, 1));
        QCOMPARE(list.count(), 21);
        QCOMPARE(list.selectedEntries(), QList<int>{20});
        QCOMPARE(shown.last().at(0).toInt(), 20);
        QCOMPARE(net.requested.size(), 2);
        QVERIFY(net.requested[1].endsWith("&b=21"));
        // A page whose only link is dropped still leaves the last entry as the only one
        // selected, and it ends the search when it announces no further page.
        list.setSelected(3, true);
        net.answer(QStringLiteral("<a href=\"ftp://x.example/s.mp3\">n</a>"));
        QCOMPARE(list.count(), 21);
        QCOMPARE(list.selectedEntries(), QList<int>{20});
        QVERIFY(finished.wait(1000));
    }

    void aFailedRequestEndsTheSearchAndKeepsTheSongsFound() {
        FakeTransferFactory factory;
        SongList list;
        clsSearchMusic search(FakeHosts);
        QSignalSpy finished(&search, &clsSearchMusic::finished);
        search.Search(QStringLiteral("月亮"), list, 0, 0, *factory.newTransfer(&search));
        // Two pages of 20 are read, then the third request fails: the 40 songs stay and pagesRead
        // counts only the two pages read.
        factory.last()->answer(engineIPage(true, 1));
        factory.last()->answer(engineIPage(true, 21));
        factory.last()->fail();
        QVERIFY(finished.wait(1000));
        QCOMPARE(list.count(), 40);
        QCOMPARE(search.pagesRead(), 2);
    }

    void stopWhileWaitingEndsAtOnceAndCancelsTheRequest() {
        FakeTransferFactory factory;
        SongList list;
        clsSearchMusic search(FakeHosts);
        QSignalSpy finished(&search, &clsSearchMusic::finished);
        search.Search(QStringLiteral("月亮"), list, 0, 0, *factory.newTransfer(&search));
        FakeTransfer &net = *factory.last();
        // StopSearch cancels the pending request, and isRunning is false before it returns;
        // finished is waited for rather than counted at once.
        search.StopSearch();
        QVERIFY(!search.isRunning());
        QCOMPARE(net.cancels, 1);
        QVERIFY(net.pending.isEmpty());
        QVERIFY(finished.wait(1000));
        // An answer that still comes is not read.
        net.answer(engineIPage(true, 1));
        QCOMPARE(list.count(), 0);
        QCOMPARE(search.pagesRead(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 1);
    }

    void anUnknownEngineSendsNothingAndWaitsForStop() {
        FakeTransferFactory factory;
        SongList list;
        clsSearchMusic search(FakeHosts);
        QSignalSpy finished(&search, &clsSearchMusic::finished);
        // Engine 7 is neither 0 nor 1, so no request goes out and the search stays running,
        // without finishing, until StopSearch.
        search.Search(QStringLiteral("月亮"), list, 0, 7, *factory.newTransfer(&search));
        QCoreApplication::processEvents();
        QVERIFY(factory.last()->requested.isEmpty());
        QCOMPARE(finished.count(), 0);
        search.StopSearch();
        QVERIFY(finished.wait(1000));
        QCOMPARE(list.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSearchSession)
#include "tst_search_session.moc"
