// The user's own server: the port it tells, and the endpoints moved to it.
#include "shell/server_port.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
// BuiltIn is passed as the port to replace and Users as the port that replaces it.
constexpr quint16 BuiltIn = 18143;
constexpr quint16 Users = 40001;

// Puts the same address in all six endpoint fields, so one data row checks that every field moves
// the same way.
ServerEndpoints allAt(const QString &address) {
    ServerEndpoints endpoints{address, address, {address, address}};
    endpoints.lyricsSite = address;
    endpoints.homePage = address;
    return endpoints;
}

// Lists the six fields in a fixed order, so lists taken before and after a move can be compared
// index by index.
QStringList addressesOf(const ServerEndpoints &e) {
    return {e.dataServerUrl,    e.updateInstallerUrl, e.engines.engineI,
            e.engines.engineII, e.lyricsSite,         e.homePage};
}
} // namespace

class TestServerPort : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the accepted form: decimal digits from 1 to 65535 with at most one trailing
    // "\n". A sign, a blank, a "\r", a second line break, a zero byte or extra text all read as 0,
    // and so does a non-file entry.
    void portFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("port");
        QTest::newRow("as the server writes it") << "file" << QByteArray("40001\n") << 40001;
        QTest::newRow("without a line break") << "file" << QByteArray("40001") << 40001;
        QTest::newRow("lowest") << "file" << QByteArray("1\n") << 1;
        QTest::newRow("highest") << "file" << QByteArray("65535\n") << 65535;
        QTest::newRow("zero") << "file" << QByteArray("0\n") << 0;
        QTest::newRow("above the highest") << "file" << QByteArray("65536\n") << 0;
        QTest::newRow("six digits") << "file" << QByteArray("100001\n") << 0;
        QTest::newRow("empty") << "file" << QByteArray() << 0;
        QTest::newRow("a line break alone") << "file" << QByteArray("\n") << 0;
        QTest::newRow("two line breaks") << "file" << QByteArray("40001\n\n") << 0;
        QTest::newRow("carriage return") << "file" << QByteArray("40001\r\n") << 0;
        QTest::newRow("blank before") << "file" << QByteArray(" 40001\n") << 0;
        QTest::newRow("sign") << "file" << QByteArray("+40001\n") << 0;
        QTest::newRow("negative") << "file" << QByteArray("-1\n") << 0;
        QTest::newRow("zero byte") << "file" << QByteArray("40\0001\n", 6) << 0;
        QTest::newRow("other text") << "file" << QByteArray("port=40001\n") << 0;
        // A valid port line followed by 4096 more digits must still be rejected, so Read cannot
        // stop at the first line and ignore the rest.
        QTest::newRow("a port and more") << "file" << QByteArray("40001\n").append(4096, '1') << 0;
        QTest::newRow("missing") << "missing" << QByteArray() << 0;
        QTest::newRow("a folder") << "folder" << QByteArray() << 0;
        QTest::newRow("a pipe no server writes to") << "fifo" << QByteArray() << 0;
    }
    // For "missing" nothing is created. For "fifo" the pipe has no writer, so Read must return 0
    // at once instead of waiting on the open.
    void portFile() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(int, port);
        QTemporaryDir dir;
        const QString file = dir.filePath("server-port");
        if (kind == "file") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(file));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        }
        // A result of 0 means no usable port was found.
        QCOMPARE(int(ServerPort::Read(file)), port);
    }

    // A null "moved" means the address must come back unchanged; the null QString "same" marks
    // those rows.
    void endpointsMove_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("moved");
        const QString same;
        QTest::newRow("data server") << "http://127.0.0.1:18143/"
                                     << "http://127.0.0.1:40001/";
        QTest::newRow("installer") << "http://127.0.0.1:18143/setup.exe"
                                   << "http://127.0.0.1:40001/setup.exe";
        QTest::newRow("search engine host") << "127.0.0.1:18143"
                                            << "127.0.0.1:40001";
        QTest::newRow("site without a path") << "http://127.0.0.1:18143"
                                             << "http://127.0.0.1:40001";
        QTest::newRow("query") << "https://127.0.0.1:18143?a=1"
                               << "https://127.0.0.1:40001?a=1";
        QTest::newRow("fragment") << "http://127.0.0.1:18143#top"
                                  << "http://127.0.0.1:40001#top";
        // Only the exact built-in port on the loopback host, used as the authority, moves. A
        // different or longer port, a missing port, another host, or the address inside a path or
        // query stays as it is.
        QTest::newRow("the streaming port") << "rtsp://127.0.0.1:18144/" << same;
        QTest::newRow("a longer port") << "http://127.0.0.1:181430/" << same;
        QTest::newRow("host with a longer port") << "127.0.0.1:181430" << same;
        QTest::newRow("no port") << "http://127.0.0.1/" << same;
        QTest::newRow("another host") << "http://music.example:18143/" << same;
        QTest::newRow("localhost") << "http://localhost:18143/" << same;
        QTest::newRow("a host ending alike") << "http://10.127.0.0.1:18143/" << same;
        QTest::newRow("in a path") << "http://music.example/127.0.0.1:18143/" << same;
        QTest::newRow("in a query") << "http://music.example/?u=http://127.0.0.1:18143/" << same;
        QTest::newRow("none (an installed copy's installer)") << "" << same;
    }
    void endpointsMove() {
        QFETCH(QString, address);
        QFETCH(QString, moved);
        // isNull rather than isEmpty, so that the row whose address is "" still expects "" back.
        if (moved.isNull())
            moved = address;
        // MoveTo takes the endpoints, the user's port and the port to replace.
        for (const QString &each : addressesOf(ServerPort::MoveTo(allAt(address), Users, BuiltIn)))
            QCOMPARE(each, moved);
        // Without a port of the user's nothing moves.
        for (const QString &each : addressesOf(ServerPort::MoveTo(allAt(address), 0, BuiltIn)))
            QCOMPARE(each, address);
    }

    // Every endpoint the program is built with that names its own server moves.
    void everyBuiltInEndpointMoves() {
        // Built from the compile-time endpoint macros and the search hosts returned by
        // SearchQuery::Hosts::BuiltIn, then moved with the two-argument form of MoveTo.
        const ServerEndpoints built{QStringLiteral(TONAPLY_DATA_SERVER_URL),
                                    QStringLiteral(TONAPLY_UPDATE_INSTALLER_URL),
                                    SearchQuery::Hosts::BuiltIn()};
        const QString own = QStringLiteral("127.0.0.1:%1").arg(TONAPLY_SERVER_PORT);
        const QStringList before = addressesOf(built);
        const QStringList after = addressesOf(ServerPort::MoveTo(built, Users));
        // No field may still name the built-in port afterwards, and each field that named it
        // before must now name the user's port. Fields that never named it are checked only for
        // the first rule.
        for (qsizetype i = 0; i < before.size(); ++i) {
            QVERIFY2(!after[i].contains(own), qPrintable(after[i]));
            if (before[i].contains(own))
                QVERIFY2(after[i].contains(QStringLiteral("127.0.0.1:40001")),
                         qPrintable(after[i]));
        }
    }

    // The port file in the user's runtime folder, as the user's server writes it.
    void theUsersServerIsFoundInTheRuntimeFolder() {
        QTemporaryDir runtime;
        // Both the value and whether the variable was set at all are saved, so it can later be
        // restored exactly or unset.
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const ServerEndpoints at =
            allAt(QStringLiteral("http://127.0.0.1:%1/").arg(TONAPLY_SERVER_PORT));
        // The runtime folder has no tonaply/server-port yet, so the endpoints must come back
        // unchanged.
        const ServerEndpoints before = ServerPort::OnTheUsersServer(at);
        QVERIFY(QDir().mkpath(runtime.filePath("tonaply")));
        QFile file(runtime.filePath("tonaply/server-port"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("40001\n");
        file.close();
        // After "40001\n" is written to tonaply/server-port in the runtime folder, the data server
        // address must move to that port.
        const ServerEndpoints after = ServerPort::OnTheUsersServer(at);
        // The variable is restored before the checks, because a failing QCOMPARE returns from the
        // function and would leave it pointing at a deleted temporary folder.
        if (wasSet)
            qputenv("XDG_RUNTIME_DIR", saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(before.dataServerUrl, at.dataServerUrl);
        QCOMPARE(after.dataServerUrl, QStringLiteral("http://127.0.0.1:40001/"));
    }
};

QTEST_GUILESS_MAIN(TestServerPort)
#include "tst_server_port.moc"
