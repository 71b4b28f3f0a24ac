#include "net/qt_http_transfer.h"
#include "net/test_http_server.h"
#include "shell/stream_base_url.h"

#include <QTest>

namespace {
// The base the server gives, waited for here (the program goes on meanwhile).
QString loaded(TransferFactory &net, const QString &dataServerUrl) {
    // Stays empty if the callback never comes within the wait, so a hang shows up as a failed
    // comparison rather than a stuck test.
    QString base;
    bool done = false;
    QObject owner;
    StreamBase::LoadStreamBaseUrl(net, dataServerUrl, {}, &owner, [&](const QString &b) {
        base = b;
        done = true;
    });
    (void)QTest::qWaitFor([&done] { return done; }, 30000);
    return base;
}
} // namespace

class TestStreamBaseUrl : public QObject {
    Q_OBJECT
private slots:
    void readsTheBaseFromTheServer_data() {
        QTest::addColumn<QByteArray>("file"); // null: the file is missing
        QTest::addColumn<QString>("expected");
        const QString fallback = StreamBase::FallbackUrl();
        QTest::newRow("spaces around it") << QByteArray("  rtsp://media.example:554/music/  ")
                                          << "rtsp://media.example:554/music/";
        QTest::newRow("an http URL") << QByteArray("http://media.example/music/") << fallback;
        QTest::newRow("a Windows line end goes") << QByteArray("rtsp://h/m/\r\n") << "rtsp://h/m/";
        QTest::newRow("line ends and spaces after it go")
            << QByteArray("  rtsp://h/m/ \n\r\n ") << "rtsp://h/m/";
        QTest::newRow("text around the URL stays")
            << QByteArray("<html>rtsp://h/</html>") << "<html>rtsp://h/</html>";
        QTest::newRow("capitals do not count") << QByteArray("RTSP://h/") << fallback;
        QTest::newRow("empty") << QByteArray("") << fallback;
        QTest::newRow("as long as a base may be")
            << "rtsp://h/" + QByteArray(StreamBase::MaxLength - 9, 'a')
            << "rtsp://h/" + QString(StreamBase::MaxLength - 9, 'a');
        QTest::newRow("longer than any address")
            << "rtsp://h/" + QByteArray(StreamBase::MaxLength - 8, 'a') << fallback;
        // 15 << 20 letters is 15,728,640 bytes.
        QTest::newRow("a file of megabytes") << "rtsp://h/" + QByteArray(15 << 20, 'a') << fallback;
        QTest::newRow("missing file") << QByteArray() << fallback;
    }
    void readsTheBaseFromTheServer() {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        TestHttpServer http;
        http.server.Get("/data/feifa_url.txt",
                        [&](const httplib::Request &, httplib::Response &res) {
                            // The null QByteArray of the missing-file row becomes a 404 with an
                            // HTML body, which must also give the fallback.
                            if (file.isNull()) {
                                res.status = 404;
                                res.set_content("<html>404 Not Found</html>", "text/html");
                            } else {
                                res.set_content(file.toStdString(), "text/plain");
                            }
                        });
        http.start();
        QtTransferFactory net;
        QCOMPARE(loaded(net, http.url("/data/")), expected);
    }

    void anUnreachableServerGivesTheFallback() {
        QtTransferFactory net(2000);
        const QString url = loaded(net, "http://127.0.0.1:1/");
        QCOMPARE(url, StreamBase::FallbackUrl());
        QVERIFY(url.startsWith("rtsp://"));
        QVERIFY(url.endsWith(":7811/realmusicll/"));
    }
};

QTEST_GUILESS_MAIN(TestStreamBaseUrl)
#include "tst_stream_base_url.moc"
