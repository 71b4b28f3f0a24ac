// The update installer for real, against a real HTTP server on this machine: it is kept in a
// private folder and started only when it came whole from a trusted address; and the start of
// the program with a newer version announced, in a child process: the message, the installer
// started (it leaves a marker), the process ended before the window, the playlist untouched.
#include "installer/private_installer.h"
#include "installer_waits.h"
#include "net/test_http_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

// Each served installer is this shell script, which writes "ran" to the file named by
// TONAPLY_TEST_MARKER; a marker with that content therefore shows the installer was really
// started, and fetched bytes are compared against this same text.
const std::string Script = "#!/bin/sh\necho ran > \"$TONAPLY_TEST_MARKER\"\n";

// Returns an empty array when the file is missing or unreadable, so comparisons with "ran\n" keep
// failing until the script has written the marker, which lets the QTRY checks poll it.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestUpdate : public QObject {
    Q_OBJECT
    TestHttpServer http;
    // Holds the marker for the whole test case, so the path put in the environment stays valid for
    // every test and child process.
    QTemporaryDir scratch;
    QString marker;

private slots:
    // The environment variable is set here, before any installer or child program starts, so each
    // of them inherits the marker path.
    void initTestCase() {
        http.server.Get("/setup.exe", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(Script, "application/octet-stream");
        });
        // Streams the script with no Content-Length, which must be refused as "no length
        // announced".
        http.server.Get("/chunked.exe", [](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t, httplib::DataSink &sink) {
                                                 sink.write(Script.data(), Script.size());
                                                 sink.done();
                                                 return true;
                                             });
        });
        // Announces four times the script's length but sends only one copy: with a script of N
        // bytes the header says 4N, and the request at offset N returns false and cuts the
        // connection.
        http.server.Get("/short.exe", [](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(Script.size() * 4, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink &sink) {
                                         if (offset > 0)
                                             return false; // the connection is cut
                                         sink.write(Script.data(), Script.size());
                                         return true;
                                     });
        });
        // Starts with the 0x7f "ELF" bytes yet is no program, so the fetch may succeed while the
        // start fails.
        http.server.Get("/garbage.exe", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(std::string("\x7f"
                                        "ELF, but not a program"),
                            "application/octet-stream");
        });
        // Points to a whole installer, yet the redirected row expects a refusal, so redirects are
        // not followed.
        http.server.Get("/moved.exe", [](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("/setup.exe");
        });
        // The "newer version" rows use 1.44; the "same version" rows use 1.43 and expect no
        // message and a shown window.
        http.server.Get("/new/tnplversion.txt",
                        [](const httplib::Request &, httplib::Response &res) {
                            res.set_content("1.44", "text/plain");
                        });
        http.server.Get("/same/tnplversion.txt",
                        [](const httplib::Request &, httplib::Response &res) {
                            res.set_content("1.43", "text/plain");
                        });
        http.start();
        marker = scratch.filePath("marker");
        qputenv("TONAPLY_TEST_MARKER", marker.toLocal8Bit());
    }

    // Each row must start without a marker; a leftover would fail the absence checks or let a QTRY
    // pass early.
    void init() { QFile::remove(marker); }

    // Refused: addresses it may not run from (plain text from another machine, other
    // schemes), and an installer that did not come whole or came from elsewhere. Nothing is
    // left behind.
    void refusedInstallersLeaveNothing_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("plain http from another machine") << "http://192.0.2.1/setup.exe";
        QTest::newRow("plain http by name") << "http://example.invalid/setup.exe";
        QTest::newRow("ftp") << "ftp://127.0.0.1/setup.exe";
        QTest::newRow("a file") << "file:///bin/sh";
        QTest::newRow("missing (404)") << http.url("/none.exe");
        QTest::newRow("no length announced") << http.url("/chunked.exe");
        QTest::newRow("cut off before its length") << http.url("/short.exe");
        QTest::newRow("redirected") << http.url("/moved.exe");
        // A loopback address on port 9 stands for a server where nobody is listening, as the row
        // name says.
        QTest::newRow("nobody listening") << "http://127.0.0.1:9/setup.exe";
    }
    // Each row gets its own base folder, so "nothing left behind" can be checked as an empty
    // folder and an empty path.
    void refusedInstallersLeaveNothing() {
        QFETCH(QString, url);
        QTemporaryDir base;
        PrivateInstaller installer(base.path());
        QVERIFY(!InstallerFetched(installer, url));
        QVERIFY(installer.path().isEmpty());
        QVERIFY(QDir(base.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
        installer.start(); // nothing to start
        // Gives a wrongly started script time to write the marker before its absence is checked.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker));
    }

    void trustedSources_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("trusted");
        // As these rows show, https is accepted from any host, while plain http is accepted only
        // for loopback names; the look-alike row shows the host is compared whole, not by prefix.
        QTest::newRow("https") << "https://tonaply.example/setup.exe" << true;
        QTest::newRow("loopback") << "http://127.0.0.1:18143/setup.exe" << true;
        QTest::newRow("localhost") << "http://localhost/setup.exe" << true;
        QTest::newRow("loopback v6") << "http://[::1]/setup.exe" << true;
        QTest::newRow("lan") << "http://192.168.1.2/setup.exe" << false;
        QTest::newRow("look-alike host") << "http://127.0.0.1.example/setup.exe" << false;
        QTest::newRow("empty") << "" << false;
    }
    void trustedSources() {
        QFETCH(QString, url);
        QFETCH(bool, trusted);
        QCOMPARE(PrivateInstaller::TrustedSource(url), trusted);
    }

    void aWholeInstallerIsKeptPrivatelyAndStarts() {
        QTemporaryDir base;
        PrivateInstaller installer(base.path());
        QVERIFY(InstallerFetched(installer, http.url("/setup.exe")));
        const QFileInfo file(installer.path());
        QCOMPARE(fileBytes(file.filePath()), QByteArray::fromStdString(Script));
        QCOMPARE(file.fileName(), QStringLiteral("setup.exe"));
        // 0x0777 keeps the user, group and other bits; with the user bits cleared, nothing may
        // remain, so only the current user can read, write or run the file.
        QCOMPARE(file.permissions() & 0x0777 &
                     ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::Permissions{});
        const QFileInfo folder(file.absolutePath());
        // The file's folder sits directly inside base, so the installer is kept one private folder
        // deep.
        QCOMPARE(folder.absoluteDir().absolutePath(), QDir(base.path()).absolutePath());
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                         QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions{});
        installer.start();
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(marker), QByteArray("ran\n"), 10000);
    }

    // The program's start, in a child process.
    void theStartWithAVersionFile_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<bool>("windowShown");
        QTest::addColumn<bool>("installerRan");
        // The expected stdout lines: the announcement alone, or the announcement followed by the
        // failure message.
        const QString up = QStringLiteral("message: 软件已升级，即将下载最新版本并安装！");
        const QString failed = QStringLiteral("message: 升级失败，请稍候重试！");
        QTest::newRow("newer version")
            << http.url("/new/") << http.url("/setup.exe") << QStringList{up} << false << true;
        // A failed download still ends the process without showing the window, and the playlist
        // check below then requires it to be unchanged.
        QTest::newRow("download fails") << http.url("/new/") << http.url("/none.exe")
                                        << QStringList{up, failed} << false << false;
        QTest::newRow("installer in plain text from afar")
            << http.url("/new/") << "http://192.0.2.1/setup.exe" << QStringList{up, failed} << false
            << false;
        // A fetch that succeeds prints no failure message even though the installer never writes
        // the marker.
        QTest::newRow("installer that cannot start")
            << http.url("/new/") << http.url("/garbage.exe") << QStringList{up} << false << false;
        QTest::newRow("same version")
            << http.url("/same/") << http.url("/setup.exe") << QStringList{} << true << false;
        QTest::newRow("server down")
            << "http://127.0.0.1:9/" << http.url("/setup.exe") << QStringList{} << true << false;
        QTest::newRow("server hangs")
            << "hang" << http.url("/setup.exe") << QStringList{} << true << false;
    }
    void theStartWithAVersionFile() {
        QFETCH(QString, data);
        QFETCH(QString, setup);
        QFETCH(QStringList, said);
        QFETCH(bool, windowShown);
        QFETCH(bool, installerRan);
        // A server that takes the connection and never answers.
        QTcpServer silent;
        // The silent server is declared outside this branch so it keeps listening until the child
        // has finished.
        if (data == QLatin1String("hang")) {
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            data = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());
        }
        QTemporaryDir app, installers;
        const QByteArray playlist("MP3\xa1\xfa\xd4\xc2\xc1\xc1\r\nhttp://a/1.mp3\r\n");
        const QString playlistPath = app.filePath(QStringLiteral("播放列表.hdm"));
        {
            QFile f(playlistPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Written before the child starts; the bytes are compared after the run when no window
            // was shown.
            f.write(playlist);
        }
        QProcess program;
        // The child's stderr goes to the test's own output, so only stdout is parsed for messages
        // and "window shown".
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        // Arguments are the version-file base URL, the installer URL, the app folder and the
        // installers folder.
        program.start(QStringLiteral(TONAPLY_UPDATE_PROGRAM),
                      {data, setup, app.path(), installers.path()});
        // The "server hangs" row needs the child to give up on the silent server well within this
        // 30-second limit.
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QStringList out =
            QString::fromUtf8(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // filter matches by substring, so any stdout line containing "message: " counts, and their
        // order must equal the expected list.
        QStringList messages = out.filter(QStringLiteral("message: "));
        QCOMPARE(messages, said);
        QCOMPARE(out.contains(QStringLiteral("window shown")), windowShown);
        // The installer may still be running after the child exits, so the marker is polled rather
        // than read once.
        if (installerRan)
            QTRY_COMPARE_WITH_TIMEOUT(fileBytes(marker), QByteArray("ran\n"), 10000);
        else
            QVERIFY(!QFile::exists(marker));
        if (!windowShown)
            QCOMPARE(fileBytes(playlistPath), playlist);
        // The duration is only logged, never compared.
        qInfo("the start took %lld ms", static_cast<long long>(clock.elapsed()));
    }
};

QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
