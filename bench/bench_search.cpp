// Speed of the result parser and of a whole search against the engines' stand-in.
// Usage: bench_search [repeats]   (with QT_QPA_PLATFORM=offscreen or under Xvfb)
#include "engine_standin.h"
#include "fakes/fake_session.h"
#include "lists/song_list.h"
#include "main/extra_windows.h"
#include "main/frm_search_music.h"
#include "main_window_loaded.h"
#include "measures.h"
#include "net/fetched_text.h"
#include "net/qt_http_transfer.h"
#include "net/test_http_server.h"
#include "search/result_parser.h"
#include "search/search_flow.h"
#include "search/search_query.h"
#include "shell/session.h"
#include "window_controls.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {
// A result page of the given size, one link in every 210 characters or so (a 1 MB page
// holds about 5,000).
QString page(qsizetype size) {
    // The page starts as this short head and grows by whole items, so it ends at or just past the
    // size asked for; a size below the head's length leaves the head alone.
    QString text = QStringLiteral("<html><body><ol>\r\n");
    // The counter only numbers each item, in its address and its name, so no two are alike; the
    // loop stops on the text's length, not on i.
    for (int i = 0; text.size() < size; ++i)
        text += QStringLiteral("<li><a href=\"http://music.example.cn/mp3/%1/yueliang.mp3\" "
                               "target=\"_blank\">月亮<b>代表</b>我的心 %1</a> <font>mp3 "
                               "4.2M</font> 邓丽君 经典老歌 华语流行 试听 下载 歌词 "
                               "<span class=\"size\">128kbps</span></li>\r\n")
                    .arg(i);
    return text;
}

// The vector is taken by value, so sorting leaves the caller's times in order of measurement; with
// an even count the upper middle is returned, e.g. {1, 2, 3, 4} gives 3. It needs at least one
// time, which each caller has because repeats is at least 1.
double medianMs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // No argument gives 9 repeats; atoi of something that is not a number gives 0, which max
    // raises to 1.
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    // Sizes are counted in QString characters, as page() measures them, not in bytes.
    for (qsizetype size : {64 * 1024, 1024 * 1024, 8 * 1024 * 1024}) {
        const QString text = page(size);
        std::vector<double> times;
        int links = 0;
        for (int r = 0; r < repeats; ++r) {
            // The list is made before the timer starts, so only the parse and the append are
            // timed.
            SongList list;
            QElapsedTimer t;
            t.start();
            // Every repeat parses the same text with the mark ".mp", which each item's address on
            // the page contains.
            const ResultParser::ParsedPage parsed =
                ResultParser::ParseResultPage(text, QStringLiteral(".mp"));
            list.append(parsed.songs);
            // The count is the same on every repeat, so the last one's is printed.
            links = parsed.links;
            // Nanoseconds over 1e6 give milliseconds with their fraction.
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        // The last figure is the median in ns over the page's characters: 1 ms on a
        // 1,048,576-character page prints about 0.95.
        std::printf("parse a %5lld KB page with %5d links: %8.2f ms (%.1f ns/char)\n",
                    static_cast<long long>(text.size() / 1024), links, medianMs(times),
                    medianMs(times) * 1e6 / text.size());
    }

    // Pages made to hurt a parser that is not linear: links that are never closed, marks
    // without links, a name of nothing but "<". Time, what the page made (characters of names
    // and addresses) and the process's peak memory so far.
    struct Crafted {
        const char *what;
        // head comes once, unit is repeated until the size is reached, tail follows once, and mark
        // is what the parser is given.
        QString head, unit, tail, mark;
    };
    const QString gbHead = QStringLiteral("<html><head><meta charset=gb2312></head><body>");
    const Crafted crafted[] = {
        {"unclosed links", gbHead, QStringLiteral("\"http://127.0.0.1/abc.rm>N"), {}, ".rm"},
        {"marks only", {}, QStringLiteral(".rm"), {}, ".rm"},
        {"a name of \"<\"", QStringLiteral("<a href=\"http://music.example.cn/a.mp3\">"),
         QStringLiteral("<"), QStringLiteral("</a>"), ".mp"},
    };
    for (const Crafted &c : crafted) {
        for (qsizetype size : {256 * 1024, 1024 * 1024, 2 * 1024 * 1024}) {
            QString text = c.head;
            // The loop passes size by less than one unit, so this room is enough and the text
            // never reallocates while it is built.
            text.reserve(size + c.unit.size() + c.tail.size());
            // For example, "marks only" at 256 KB stops at 87,382 units of 3 characters, 262,146
            // characters, the first count not below 262,144.
            while (text.size() < size)
                text += c.unit;
            text += c.tail;
            std::vector<double> times;
            qsizetype made = 0;
            // At most three repeats, because these pages are built to be slow.
            for (int r = 0; r < std::min(repeats, 3); ++r) {
                QElapsedTimer t;
                t.start();
                const ResultParser::ParsedPage parsed = ResultParser::ParseResultPage(text, c.mark);
                times.push_back(t.nsecsElapsed() / 1e6);
                // Reset on every repeat, so made holds the last parse's characters, not a sum over
                // the repeats.
                made = 0;
                for (const Song &song : parsed.songs)
                    made += song.name.size() + song.url.size();
            }
            // The ratio is made over the page's characters, e.g. 2,000,000 made on 1,048,576
            // prints 1.91. Peak memory is a high-water mark, so a smaller page after a larger one
            // shows the larger one's peak. When /proc cannot be read, the -1 divides to 0.
            std::printf("crafted page, %-14s %5lld KB: %8.2f ms, made %9lld chars (%.2f per page "
                        "char), peak memory %ld MB\n",
                        c.what, static_cast<long long>(text.size() / 1024), medianMs(times),
                        static_cast<long long>(made), double(made) / text.size(),
                        peakRssKb() / 1024);
        }
    }

    // A ten-page search: 200 songs, 20 a page on engine I.
    std::vector<EngineStandIn::Song> songs;
    // Songs are numbered 1 to 200, each with a path of its own, so every page of the search holds
    // different entries.
    for (int i = 1; i <= 200; ++i)
        songs.push_back({"月亮 " + std::to_string(i), "月亮 " + std::to_string(i),
                         "/music/yueliang" + std::to_string(i) + ".rm", false});
    TestHttpServer http;
    EngineStandIn::Serve(http.server, songs);
    http.start();
    // The port is read after start, and both hosts name this one local server.
    const QString host = QStringLiteral("127.0.0.1:%1").arg(http.port());
    const SearchQuery::Hosts hosts{host, host};
    QtTransferFactory network;
    // network is the factory the sessions are given; net is the transfer the bare fetches use
    // directly.
    QtHttpTransfer net;

    std::vector<double> bare;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer t;
        t.start();
        // Offsets 1, 21, …, 181 give ten pages of 20, the same pages the clicked search asks for.
        for (int offset = 1; offset <= 181; offset += 20)
            FetchedText(net, SearchQuery::BuildQueryUrl(hosts, "yisou", ".rm", "月亮", offset));
        bare.push_back(t.nsecsElapsed() / 1e6);
    }

    QTemporaryDir folder;
    FakeDialogs dialogs; // a search with results asks nothing
    FakeInstaller installer;
    DesktopFakes fakes;
    Session session(fakes.ports(dialogs, network, installer), {{}, {}, hosts}, folder.path(),
                    folder.path());
    ExtraWindows extra(session);
    frmSearchMusic window(session, extra);
    (void)ShowLoaded(window);
    // It is set once, so every click below searches for the same keyword.
    ui(window).Combo1->setEditText(QStringLiteral("月亮"));
    // Once with the window on the screen (each page's results are painted as they come),
    // once with it hidden (the search logic alone).
    const double fetches = medianMs(bare);
    for (bool shown : {true, false}) {
        window.setVisible(shown);
        std::vector<double> clicks;
        for (int r = 0; r < repeats; ++r) {
            // iota fills the indexes 0 to count-1, so every entry is removed.
            QList<int> all(window.searchList().count());
            std::iota(all.begin(), all.end(), 0);
            window.searchList().removeEntries(all); // each search starts from an empty list
            QEventLoop loop;
            // The quit is connected before the click, and exec returns once the flow emits
            // unlocked.
            QObject::connect(window.searchFlow(), &SearchFlow::unlocked, &loop, &QEventLoop::quit);
            QElapsedTimer t;
            t.start();
            window.btnSearch_Click();
            loop.exec();
            clicks.push_back(t.nsecsElapsed() / 1e6);
            // A search that does not end with exactly 200 entries ends the run with status 1, and
            // no line is printed for that setting.
            if (window.searchList().count() != 200)
                return 1;
        }
        const double search = medianMs(clicks);
        std::printf("ten-page search, window %s, click to unlock: %.2f ms; the ten bare fetches: "
                    "%.2f ms; the program's share: %.2f ms (%.1f%%)\n",
                    shown ? "shown" : "hidden", search, fetches, search - fetches,
                    (search - fetches) * 100.0 / fetches);
    }

    // A singer with 13,000 songs among 100,000, the whole search on each engine, in the window
    // on the screen, from the stand-in's own-music answers.
    std::vector<EngineStandIn::Song> collection;
    for (int i = 0; i < 100000; ++i) {
        // Each i whose last two digits are below 13 gets the one singer, 13 in every 100, so
        // 13,000 of 100,000; the others cycle through 97 names.
        const std::string singer = i % 100 < 13 ? "周杰伦" : "歌手" + std::to_string(i % 97);
        const std::string primary = "晴天" + std::to_string(i) + " / " + singer;
        collection.push_back(EngineStandIn::MakeSong(
            "晴天" + std::to_string(i) + " - " + singer, primary + " / 专辑 / 下载",
            "/mymusic/" + std::to_string(1000000007LL * i % 999999999999937LL) + ".mp3", true,
            static_cast<unsigned>(primary.size())));
    }
    TestHttpServer big;
    // The collection is moved into the server and not used again.
    EngineStandIn::Serve(big.server, std::move(collection));
    big.start();
    const QString bigHost = QStringLiteral("127.0.0.1:%1").arg(big.port());
    // This second session, on the big server, shares the fakes, the factory and the folder with
    // the first.
    Session bigSession(fakes.ports(dialogs, network, installer), {{}, {}, {bigHost, bigHost}},
                       folder.path(), folder.path());
    ExtraWindows bigExtra(bigSession);
    frmSearchMusic singer(bigSession, bigExtra);
    (void)ShowLoaded(singer);
    ui(singer).Combo1->setEditText(QStringLiteral("周杰伦"));
    ui(singer).optMusicFileType[1]->setChecked(true); // MP3
    {
        std::vector<double> bareBig;
        for (int r = 0; r < std::min(repeats, 3); ++r) {
            QElapsedTimer t;
            t.start();
            // Offsets 1 to 12,981 in steps of 20 make the 650 pages the line below prints.
            for (int offset = 1; offset <= 13000; offset += 20)
                FetchedText(net, SearchQuery::BuildQueryUrl({bigHost, bigHost}, "yisou", ".mp",
                                                            "周杰伦", offset));
            bareBig.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("engine I's 650 pages, bare fetches: %.0f ms\n", medianMs(bareBig));
    }
    // The loops print four lines: shown then hidden, each with engine 0 (printed "I") and engine 1
    // (printed "II"). The engine is chosen before that setting's repeats.
    for (bool shown : {true, false})
        for (int engine : {0, 1}) {
            singer.setVisible(shown);
            singer.mnuMoreSearcher_Click(engine);
            std::vector<double> clicks;
            for (int r = 0; r < std::min(repeats, 3); ++r) {
                QList<int> all(singer.searchList().count());
                std::iota(all.begin(), all.end(), 0);
                singer.searchList().removeEntries(all);
                QEventLoop loop;
                QObject::connect(singer.searchFlow(), &SearchFlow::unlocked, &loop,
                                 &QEventLoop::quit);
                QElapsedTimer t;
                t.start();
                singer.btnSearch_Click();
                loop.exec();
                clicks.push_back(t.nsecsElapsed() / 1e6);
                // Any count other than 13,000 ends the run with status 1.
                if (singer.searchList().count() != 13000)
                    return 1;
            }
            std::printf("a singer's 13,000 songs among 100,000, engine %s, window %s, click to "
                        "unlock: %.0f ms\n",
                        engine == 0 ? "I" : "II", shown ? "shown" : "hidden", medianMs(clicks));
        }
    return 0;
}
