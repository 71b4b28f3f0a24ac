// The music index across runs, and the server program as the desktop runs it: a scan that
// ended resumes, two servers share one index, the socket door, folders it cannot read.
#include "server/own_music_files.h"

class TestOwnMusicServer : public QObject {
    Q_OBJECT
private slots:

    // The songs found are kept in an index: the next start lists them at once, tags and all,
    // before the folders are read again; a damaged index is read as none and replaced.
    void theIndexListsTheSongsOfTheLastRunAtOnce_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("an index") << "none";
        QTest::newRow("a damaged index") << "damaged";
        QTest::newRow("an index of an older kind") << "older";
    }
    void theIndexListsTheSongsOfTheLastRunAtOnce() {
        QFETCH(QString, before);
        QTemporaryDir folder, cache;
        write(QFile::encodeName(folder.filePath("a.mp3")),
              Id3Tags::WithId3v1(demoSong(), gbk("晴天"), gbk("周杰伦"), gbk("叶惠美")));
        const std::string index = cache.filePath("music-index.sqlite").toStdString();
        if (before == "damaged")
            write(QByteArray::fromStdString(index), QByteArray(4096, 'x'));
        if (before == "older") {
            // As the first servers wrote it: no search text, no kind.
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(index.c_str(), &db), SQLITE_OK);
            const std::string file = folder.filePath("a.mp3").toStdString();
            const std::string sql =
                "CREATE TABLE tracks (file TEXT PRIMARY KEY, name TEXT, ext TEXT, display TEXT,"
                " real_media INTEGER, title TEXT, artist TEXT, album TEXT, size INTEGER,"
                " modified INTEGER); INSERT INTO tracks VALUES ('" +
                file + "', 'a', '.mp3', 'a.mp3', 0, 'old', 'old', 'old', 1, 1)";
            QCOMPARE(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        const std::vector<std::string> folders{folder.path().toStdString()};
        auto names = [](const OwnMusic::Library &library) {
            QStringList out;
            for (const EngineStandIn::Song &s : *library.songs())
                out << QString::fromStdString(s.title);
            return out;
        };
        {
            OwnMusic::Library first(folders, {}, "/mymusic", index);
            QCOMPARE(names(first), QStringList());
            first.watch(100);
            QTRY_COMPARE_WITH_TIMEOUT(names(first), QStringList{"晴天 - 周杰伦"}, 5000);
        }
        QCOMPARE(MusicIndex::Load(index).size(), size_t(1));
        QVERIFY(QFile::remove(folder.filePath("a.mp3")));
        OwnMusic::Library again(folders, {}, "/mymusic", index);
        QCOMPARE(names(again), QStringList{"晴天 - 周杰伦"});
        again.watch(100);
        QTRY_COMPARE_WITH_TIMEOUT(names(again), QStringList(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(MusicIndex::Load(index).size(), size_t(0), 5000);
    }

    // The server ended while it reads a large collection for the first time ends at once;
    // the next start goes on from the index, and a second server on the same index meanwhile
    // waits its turn and never damages it.
    void anEndedFirstScanResumesAndTwoServersShareAnIndex() {
        QTemporaryDir folder, cache;
        for (int d = 0; d < 400; ++d) {
            const QByteArray dir = QFile::encodeName(folder.filePath(QString::number(d)));
            QVERIFY(QDir().mkpath(QString::fromLocal8Bit(dir)));
            for (int f = 0; f < 25; ++f)
                write(dir + "/歌" + QByteArray::number(f) + ".mp3", "a song");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CACHE_HOME", cache.path());
        auto start = [&](QProcess &server) {
            server.setProcessEnvironment(env);
            server.start(QStringLiteral(TONAPLY_SERVER),
                         {"--port", "0", "--rtsp-port", "0", "--data", TONAPLY_DEMO_DATA,
                          "--no-desktop-music", "--music", folder.path()});
            return server.waitForStarted() &&
                   QTest::qWaitFor([&] { return server.readAllStandardOutput().contains("songs"); },
                                   10000);
        };
        const QString index = cache.filePath("tonaply/music-index.sqlite");
        {
            QProcess server;
            QVERIFY(start(server));
            server.terminate();
            QVERIFY(server.waitForFinished(3000));
        }
        QProcess a, b;
        QVERIFY(start(a));
        QVERIFY(start(b));
        QTRY_COMPARE_WITH_TIMEOUT(MusicIndex::Load(index.toStdString()).size(), size_t(10000),
                                  30000);
        a.terminate();
        b.terminate();
        QVERIFY(a.waitForFinished(3000) && b.waitForFinished(3000));
        QCOMPARE(MusicIndex::Load(index.toStdString()).size(), size_t(10000));
    }

    // As the installed units run it: the server says when its port answers (systemd's
    // readiness message), and behind the door on the public port (the socket-activated proxy)
    // it answers and names the public port in its files.
    void theServerBehindItsDoorAsTheUnitsRunIt() {
        const QString proxy = QStandardPaths::findExecutable("systemd-socket-proxyd",
                                                             {"/usr/lib/systemd", "/lib/systemd"});
        const QString activate = QStandardPaths::findExecutable("systemd-socket-activate");
        QTemporaryDir dir;
        const QByteArray notify = QFile::encodeName(dir.filePath("notify"));
        const int listener = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, notify.constData(), notify.size());
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        const int inner = freePort(), door = freePort();
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NOTIFY_SOCKET", QString::fromLocal8Bit(notify));
        server.setProcessEnvironment(env);
        server.start(QStringLiteral(TONAPLY_SERVER),
                     {"--port", QString::number(inner), "--public-port", QString::number(door),
                      "--rtsp-port", "0", "--data", TONAPLY_DEMO_DATA, "--no-desktop-music",
                      "--no-music-index"});
        QVERIFY(server.waitForStarted());
        pollfd p{listener, POLLIN, 0};
        QCOMPARE(::poll(&p, 1, 10000), 1);
        char said[64] = {};
        QVERIFY(::recv(listener, said, sizeof said - 1, 0) > 0);
        ::close(listener);
        QCOMPARE(QByteArray(said), QByteArray("READY=1"));
        if (proxy.isEmpty() || activate.isEmpty())
            QSKIP("systemd's socket proxy is not installed");
        QProcess front;
        front.start(activate, {"-l", QStringLiteral("127.0.0.1:%1").arg(door), proxy,
                               QStringLiteral("127.0.0.1:%1").arg(inner)});
        QVERIFY(front.waitForStarted());
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(door);
        QTRY_COMPARE_WITH_TIMEOUT(get(base + "tnplversion.txt").body, QByteArray("1.43"), 10000);
        QVERIFY(get(base + "netmovie/file0.txt").body.contains(base.toLatin1()));
        front.terminate();
        server.terminate();
        QVERIFY(front.waitForFinished() && server.waitForFinished());
    }

    // The server with a folder it cannot read, and one with a space and a "~" in its name:
    // it says which it skipped and serves the rest.
    void theServerSkipsAFolderItCannotReadAndGoesOn() {
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath("My Music"));
        write(QFile::encodeName(home.filePath("My Music/歌.mp3")), mp3("x"));
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        server.setProcessEnvironment(env);
        server.start(QStringLiteral(TONAPLY_SERVER),
                     {"--port", "0", "--rtsp-port", "0", "--data", TONAPLY_DEMO_DATA, "--music",
                      "~/My Music", "--music", "~/nowhere"});
        QVERIFY(server.waitForStarted());
        QString out;
        QTRY_VERIFY_WITH_TIMEOUT((out += server.readAllStandardOutput()).contains("songs"), 10000);
        const QString err = server.readAllStandardError();
        QVERIFY2(err.contains("nowhere, skipped"), qPrintable(err));
        const QString url = QRegularExpression("http://127.0.0.1:(\\d+)/").match(out).captured(0);
        QVERIFY(!url.isEmpty());
        const std::string file = home.filePath("My Music").toStdString() + "/歌.mp3";
        QCOMPARE(get(url + "mymusic/" + QString::fromStdString(OwnMusic::Id(file)) + ".mp3").body,
                 mp3("x"));
        server.terminate();
        QVERIFY(server.waitForFinished());
    }
};

QTEST_GUILESS_MAIN(TestOwnMusicServer)
#include "tst_own_music_server.moc"
