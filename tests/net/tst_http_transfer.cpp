/*
 * Tests the program's HTTP layer against local servers: how a URL is turned into request bytes,
 * how a page's charset is found and its text decoded, and how transfers end on refusal, silence,
 * redirect loops, oversized or dripping bodies, cancellation and replacement. Most tests fetch
 * once through the blocking FetchedText helper and then repeat the request through startRequest,
 * reading the single stateChanged report and then readPiece. Each TestHttpServer is given its
 * routes before start() is called. The last tests drive the request objects from a transfer
 * factory, whose finished signal carries an HttpResult.
 */
#include "../bench/measures.h"
#include "fault_front.h"
#include "net/body_text.h"
#include "net/dripping_server.h"
#include "net/fetched_text.h"
#include "net/qt_http_transfer.h"
#include "net/test_http_server.h"
#include "net/wire_url.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <atomic>

namespace {
// Produces the raw bytes a server sends for text in GB18030, the superset of GBK, so the tests can
// serve pages in that encoding.
std::string gbk(const QString &text) {
    QStringEncoder encode("GB18030");
    return QByteArray(encode(text)).toStdString();
}

int unusedPort() {
    QTcpServer probe;
    // Listening on the default port 0 lets the system choose a free port, which is read back
    // before the probe closes it.
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when probe goes
}
} // namespace

class TestHttpTransfer : public QObject {
    Q_OBJECT
private slots:
    void wireUrl_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("wire");
        // Each row pairs the text given to WireUrl::encode with the exact bytes expected. Existing
        // escapes such as %D4 must pass through unchanged, while a percent sign with nothing after
        // it becomes %25.
        QTest::newRow("plain") << "http://h/a.txt?x=1&y=2" << QByteArray("http://h/a.txt?x=1&y=2");
        QTest::newRow("Chinese as GBK bytes")
            << "http://h/s?w=月亮" << QByteArray("http://h/s?w=%D4%C2%C1%C1");
        QTest::newRow("space") << "http://h/s?w=a b" << QByteArray("http://h/s?w=a%20b");
        QTest::newRow("escapes stay") << "http://h/s?w=%D4%C2" << QByteArray("http://h/s?w=%D4%C2");
        QTest::newRow("a lone percent") << "http://h/s?w=5%" << QByteArray("http://h/s?w=5%25");
        QTest::newRow("quote and brackets")
            << "http://h/\"<x>\"" << QByteArray("http://h/%22%3Cx%3E%22");
    }
    void wireUrl() {
        QFETCH(QString, url);
        QFETCH(QByteArray, wire);
        QCOMPARE(WireUrl::encode(url), wire);
    }

    void charset_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("charset");
        // Each row gives the Content-Type header, the body and the expected charset name,
        // lower-cased and stripped of spaces and quotes. An empty result means no charset was
        // found.
        QTest::newRow("none") << QByteArray("text/html") << QByteArray("<p>x</p>") << QByteArray();
        QTest::newRow("header") << QByteArray("text/html; charset=UTF-8") << QByteArray()
                                << QByteArray("utf-8");
        QTest::newRow("meta charset")
            << QByteArray() << QByteArray("<META charset=\"utf-8\">") << QByteArray("utf-8");
        QTest::newRow("http-equiv")
            << QByteArray()
            << QByteArray("<meta http-equiv=Content-Type content='text/html; charset=big5'>")
            << QByteArray("big5");
        QTest::newRow("spaces and quotes")
            << QByteArray("text/html;CHARSET = ' GBK'") << QByteArray() << QByteArray("gbk");
        QTest::newRow("a word charset before the setting")
            << QByteArray()
            << QByteArray("<meta name=charset content=\"text/html; charset=utf-8\">")
            << QByteArray("utf-8");
        QTest::newRow("no name") << QByteArray("text/html; charset=") << QByteArray()
                                 << QByteArray();
        // Text outside any tag does not count, and a meta tag that begins only after the first
        // 1100 bytes is not seen, because the search stops at about the first kilobyte.
        QTest::newRow("text is not a tag")
            << QByteArray() << QByteArray("charset=utf-8") << QByteArray();
        QTest::newRow("beyond 1 KB")
            << QByteArray() << QByteArray(1100, ' ') + "<meta charset=utf-8>" << QByteArray();
    }
    void charset() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, charset);
        QCOMPARE(BodyText::declaredCharset(contentType, body), charset);
    }

    void fetchesPagesInTheirCharset() {
        TestHttpServer http;
        const QString chinese = QStringLiteral("月亮代表我的心 rtsp://");
        http.server.Get("/gbk.txt", [&](const httplib::Request &, httplib::Response &res) {
            // This route sends no charset in the header or the body, so the test expects bytes
            // with no declared charset to be read as GBK.
            res.set_content(gbk(chinese), "text/plain");
        });
        http.server.Get("/utf8.html", [&](const httplib::Request &, httplib::Response &res) {
            res.set_content("<meta charset=\"utf-8\">" + chinese.toStdString(), "text/html");
        });
        http.server.Get("/missing.txt", [&](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content(gbk(QStringLiteral("找不到")), "text/html");
        });
        http.start();
        QtHttpTransfer net;
        bool ok = false;
        QCOMPARE(FetchedText(net, http.url("/gbk.txt"), &ok), chinese);
        QVERIFY(ok);
        QCOMPARE(FetchedText(net, http.url("/utf8.html")), "<meta charset=\"utf-8\">" + chinese);
        // An error page is a failed fetch, not a page.
        QCOMPARE(FetchedText(net, http.url("/missing.txt"), &ok), QString());
        QVERIFY(!ok);
        QSignalSpy states(&net, &HttpTransfer::stateChanged);
        net.startRequest(http.url("/missing.txt"));
        QVERIFY(states.wait(5000));
        QCOMPARE(states.takeFirst().at(0).toInt(), int(HttpTransfer::Failed));
        // Once a transfer has failed, readPiece has nothing to hand out.
        QCOMPARE(net.readPiece(1024), QString());
    }

    void aLongBodyIsReadInPieces() {
        TestHttpServer http;
        QString body;
        for (int i = 0; i < 5000; ++i)
            body += QChar(i % 2 ? u'歌' : QChar('a' + i % 26));
        http.server.Get("/long", [&](const httplib::Request &, httplib::Response &res) {
            res.set_content(gbk(body), "text/html");
        });
        http.start();
        QtHttpTransfer net;
        QSignalSpy states(&net, &HttpTransfer::stateChanged);
        net.startRequest(http.url("/long"));
        QVERIFY(states.wait(5000));
        QCOMPARE(states.takeFirst().at(0).toInt(), 12);
        QString joined;
        int pieces = 0;
        // Each readPiece(1024) returns at most 1024 characters, and an empty piece ends the loop.
        // 5000 characters give 4 full pieces (4096) and a fifth of 904.
        for (QString piece; !(piece = net.readPiece(1024)).isEmpty(); ++pieces) {
            QVERIFY(piece.size() <= 1024);
            joined += piece;
        }
        QCOMPARE(pieces, 5);
        QCOMPARE(joined, body);
    }

    void aRefusedConnectionFails() {
        // Nothing listens on this port any more, so the connection is refused at once rather than
        // timing out.
        const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(unusedPort());
        QtHttpTransfer net;
        bool ok = true;
        QCOMPARE(FetchedText(net, url, &ok), QString());
        QVERIFY(!ok);
        QSignalSpy states(&net, &HttpTransfer::stateChanged);
        net.startRequest(url);
        QVERIFY(states.wait(5000));
        QCOMPARE(states.takeFirst().at(0).toInt(), 11);
    }

    void aSilentServerTimesOutWhileEventsKeepFlowing() {
        QTcpServer silent; // accepts and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> kept;
        // Each accepted socket is kept, so the connection stays open while the server never writes
        // a byte.
        connect(&silent, &QTcpServer::newConnection,
                [&] { kept << silent.nextPendingConnection(); });
        const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort());
        QtHttpTransfer net;
        net.setTimeout(400);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        // The ticker fires every 20 ms and can only count while events are being processed. At
        // least 5 ticks during the 400 ms time-out therefore shows that FetchedText runs an event
        // loop instead of blocking.
        ticker.start(20);
        QElapsedTimer clock;
        clock.start();
        bool ok = true;
        QCOMPARE(FetchedText(net, url, &ok), QString());
        QVERIFY(!ok);
        // This bound checks that the 400 ms time-out actually applies.
        QVERIFY(clock.elapsed() < 3000);
        QVERIFY(ticks >= 5); // the window stayed responsive
        QSignalSpy states(&net, &HttpTransfer::stateChanged);
        net.startRequest(url);
        QVERIFY(states.wait(5000));
        QCOMPARE(states.takeFirst().at(0).toInt(), 11);
    }

    void redirectsAreFollowedWithinLimits() {
        TestHttpServer http;
        http.server.Get("/page", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("arrived", "text/plain");
        });
        http.server.Get("/r", [](const httplib::Request &, httplib::Response &res) {
            // /r answers with a single redirect, while /loop redirects to itself forever. The loop
            // must end in failure instead of hanging.
            res.set_redirect("/page");
        });
        http.server.Get("/loop", [](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("/loop");
        });
        http.start();
        QtHttpTransfer net;
        QCOMPARE(FetchedText(net, http.url("/r")), QStringLiteral("arrived"));
        bool ok = true;
        QCOMPARE(FetchedText(net, http.url("/loop"), &ok), QString());
        QVERIFY(!ok);
    }

    void anOversizedBodyFails() {
        TestHttpServer http;
        // This body is 1 MiB over MaxBodyBytes, so it is too large whether or not its length is
        // announced.
        const std::string big(QtHttpTransfer::MaxBodyBytes + 1024 * 1024, 'x');
        http.server.Get("/big", [&](const httplib::Request &, httplib::Response &res) {
            res.set_content(big, "text/plain");
        });
        // No length announced: the limit must hold while the body streams in.
        http.server.Get("/stream", [&](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider(
                "text/plain", [&](size_t offset, httplib::DataSink &sink) {
                    if (offset >= big.size()) {
                        sink.done();
                        return true;
                    }
                    // Each call to the provider writes at most 64 KiB from the current offset. The
                    // call after the last byte signals the end with done().
                    sink.write(big.data() + offset, std::min<size_t>(65536, big.size() - offset));
                    return true;
                });
        });
        http.start();
        QtHttpTransfer net;
        bool ok = true;
        // /big is sent with a Content-Length, so its size is known before the body arrives.
        QCOMPARE(FetchedText(net, http.url("/big"), &ok), QString());
        QVERIFY(!ok);
        QSignalSpy states(&net, &HttpTransfer::stateChanged);
        net.startRequest(http.url("/stream"));
        QVERIFY(states.wait(10000));
        QCOMPARE(states.takeFirst().at(0).toInt(), 11);
        QCOMPARE(net.readPiece(), QString());
    }

    void aKeywordArrivesExactlyAsIntended() {
        TestHttpServer http;
        std::string target;
        http.server.Get("/s", [&](const httplib::Request &req, httplib::Response &res) {
            target = req.target;
            res.set_content("ok", "text/plain");
        });
        http.start();
        QtHttpTransfer net;
        // The query mixes Chinese, a space, a value that itself contains '=' and a dot. The
        // captured target shows the Chinese as GBK escapes, the space as %20 and everything else
        // unchanged.
        QCOMPARE(FetchedText(net, http.url("/s?w=月亮 代表&x=1=2&t=.mp")), QStringLiteral("ok"));
        QCOMPARE(QByteArray::fromStdString(target),
                 QByteArray("/s?w=%D4%C2%C1%C1%20%B4%FA%B1%ED&x=1=2&t=.mp"));
    }

    void aNewRequestEndsTheOneUnderWayWithAReport() {
        TestHttpServer http;
        http.server.Get("/slow", [](const httplib::Request &, httplib::Response &res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            res.set_content("slow", "text/plain");
        });
        http.server.Get("/fast", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("fast", "text/plain");
        });
        http.start();
        QtHttpTransfer net;
        QSignalSpy states(&net, &HttpTransfer::stateChanged);
        net.startRequest(http.url("/slow"));
        // Starting a second request reports the first one as ended before startRequest returns,
        // which is why the count is already 1 with no waiting.
        net.startRequest(http.url("/fast"));
        QCOMPARE(states.count(), 1); // the superseded one, at once
        QCOMPARE(states.at(0).at(0).toInt(), 11);
        QVERIFY(states.wait(5000));
        QCOMPARE(states.at(1).at(0).toInt(), 12);
        QCOMPARE(net.readPiece(), QStringLiteral("fast"));
        net.startRequest(http.url("/slow"));
        // cancel reports at once for a request under way.
        net.cancel();
        QCOMPARE(states.count(), 3);
        QCOMPARE(states.at(2).at(0).toInt(), 11);
        net.cancel();               // nothing under way: no report
        // Waiting 500 ms outlasts the server's 300 ms delay. A stale answer to the cancelled /slow
        // request would therefore show up here as a fourth report.
        QVERIFY(!states.wait(500)); // and the slow answer is not delivered
        QCOMPARE(states.count(), 3);
    }

    void transfersOfOneFactoryDoNotDisturbEachOther() {
        TestHttpServer http;
        http.server.Get("/page", [](const httplib::Request &, httplib::Response &res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            res.set_content("page", "text/plain");
        });
        http.server.Get("/file.txt", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("file", "text/plain");
        });
        http.start();
        QtTransferFactory factory;
        QObject owner;
        // Two transfers from one factory share their owner. Cancelling or finishing one must not
        // end the other.
        HttpTransfer *search = factory.newTransfer(&owner);
        HttpTransfer *startUp = factory.newTransfer(&owner);
        QSignalSpy states(search, &HttpTransfer::stateChanged);
        search->startRequest(http.url("/page"));
        QCOMPARE(FetchedText(*startUp, http.url("/file.txt")), QStringLiteral("file"));
        startUp->startRequest(http.url("/file.txt"));
        // This cancel ends only startUp's new request, and search must still complete with its own
        // body.
        startUp->cancel();
        QVERIFY(states.count() == 1 || states.wait(5000));
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).toInt(), 12);
        QCOMPARE(search->readPiece(), QStringLiteral("page"));
    }

    // One request per call: it ends exactly once with its result, the body or why there is
    // none, by its deadline at the latest.
    void aRequestEndsOnceWithItsResult_data() {
        QTest::addColumn<QString>("path"); // "" for an address where nothing listens
        QTest::addColumn<qint64>("sizeCap");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("status");
        using F = HttpResult::Failure;
        // Status is expected to be 0 in every row except the page and the error page. The over-cap
        // row is among them: its server does answer, yet the status stays 0 because the body
        // exceeds the 4-byte cap.
        QTest::newRow("a page") << "/page" << qint64(1 << 20) << false << int(F::None) << 200;
        QTest::newRow("an error status")
            << "/missing" << qint64(1 << 20) << false << int(F::HttpStatus) << 404;
        // Port 1 on localhost stands for an address where nothing listens.
        QTest::newRow("nothing listens") << "" << qint64(1 << 20) << false << int(F::Refused) << 0;
        QTest::newRow("over the cap") << "/page" << qint64(4) << false << int(F::TooLarge) << 0;
        QTest::newRow("a dripping server")
            << "/drip" << qint64(1 << 20) << false << int(F::TimedOut) << 0;
        QTest::newRow("cancelled") << "/drip" << qint64(1 << 20) << true << int(F::Cancelled) << 0;
    }
    void aRequestEndsOnceWithItsResult() {
        QFETCH(QString, path);
        QFETCH(qint64, sizeCap);
        QFETCH(bool, cancelled);
        QFETCH(int, failure);
        QFETCH(int, status);
        TestHttpServer http;
        http.server.Get("/page", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(gbk(QStringLiteral("月亮代表我的心")), "text/plain; charset=gbk");
        });
        http.server.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content("<html>404</html>", "text/html");
        });
        http.start();
        DrippingServer drip;
        // An empty path selects the refused address, /drip selects the dripping server, and any
        // other path selects the ordinary server.
        const QString url = path.isEmpty() ? QStringLiteral("http://127.0.0.1:1/x")
                            : path == QLatin1String("/drip") ? drip.url(path)
                                                             : http.url(path);
        QtTransferFactory network;
        QObject owner;
        // The options pass 400 alongside the row's size cap, and the request belongs to owner.
        HttpRequest *request = network.get(url, {400, sizeCap}, &owner);
        QSignalSpy finished(request, &HttpRequest::finished);
        if (cancelled)
            request->cancel();
        QVERIFY(finished.count() == 1 || finished.wait(10000));
        // The short extra wait gives a second, wrong finished emission time to arrive before the
        // count is checked.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        const auto result = finished[0][0].value<HttpResult>();
        QCOMPARE(int(result.failure), failure);
        QCOMPARE(result.status, status);
        if (result.ok())
            QCOMPARE(result.text, QStringLiteral("月亮代表我的心"));
        else
            QVERIFY(!result.reason.isEmpty() && result.text.isEmpty());
    }

    // A server that sends its answer a byte at a time resets Qt's inactivity time-out with
    // every byte; the request's own deadline ends it all the same.
    void aDrippingServerIsCutOffAtTheDeadline() {
        DrippingServer drip;
        QtHttpTransfer net;
        // 300 ms is the request's own deadline. Each byte the server drips resets Qt's inactivity
        // time-out, so only this deadline can end the request.
        net.setTimeout(300);
        bool ok = true;
        QCOMPARE(FetchedText(net, drip.url("/drip"), &ok), QString());
        QVERIFY(!ok);
        QSignalSpy states(&net, &HttpTransfer::stateChanged);
        net.startRequest(drip.url("/drip"));
        QVERIFY(states.wait(10000));
        // Exactly one report arrives, despite the stream of bytes still coming in.
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).toInt(), 11);
        QCOMPARE(net.readPiece(), QString());
    }

    // A server that floods an endless body of one-byte chunks: the request fails at its
    // deadline or cap and lets go of everything, memory stops growing, and the next request
    // of the session goes out on the same connections and comes back.
    void aChunkFloodIsCutOffAndTheSessionGoesOn() {
        TestHttpServer good;
        good.server.Get("/a.txt", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("fine", "text/plain");
        });
        good.start();
        // The flood front is given the good server's port and listens on a port of its own.
        // start() returns that port, so a result of 0 or less means it could not listen.
        FaultFront flood(Fault::Kind::ChunkFlood, good.port());
        QVERIFY(flood.start() > 0);
        QtTransferFactory factory(1500);
        // Both transfers come from the same factory and belong to the test object. The second
        // therefore shows whether the factory's shared state survived the flood.
        HttpTransfer *first = factory.newTransfer(this);
        QSignalSpy firstState(first, &HttpTransfer::stateChanged);
        first->startRequest(QStringLiteral("http://127.0.0.1:%1/a.txt").arg(flood.port()));
        QTRY_COMPARE_WITH_TIMEOUT(firstState.size(), 1, 8000);
        QCOMPARE(firstState[0][0].toInt(), int(HttpTransfer::Failed));
        HttpTransfer *second = factory.newTransfer(this);
        QSignalSpy secondState(second, &HttpTransfer::stateChanged);
        // This request goes straight to the good server, so success depends only on the session
        // being usable after the abort.
        second->startRequest(good.url("/a.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(secondState.size(), 1, 5000);
        QCOMPARE(secondState[0][0].toInt(), int(HttpTransfer::Complete));
        QCOMPARE(second->readPiece(), QStringLiteral("fine"));
        // Cut off means no more reading: the memory stands still from here on (a flood still
        // read grows it by far more in this time). Measured from after the next request, so
        // that what the abort itself took and freed (kept back a while by a memory checker)
        // does not count.
        const long settled = rssKb();
        QTest::qWait(1500);
        // Over 1.5 s, resident memory may grow by less than 32 MiB (32 * 1024 kB). The message
        // shows both readings if it grows more.
        QVERIFY2(rssKb() - settled < 32 * 1024,
                 qPrintable(QStringLiteral("%1 -> %2 kB").arg(settled).arg(rssKb())));
        flood.stop();
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without widgets. The moc include
// supplies the meta-object code for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestHttpTransfer)
#include "tst_http_transfer.moc"
