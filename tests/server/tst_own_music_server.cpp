// The music index across runs, and the server program as the desktop runs it: a scan that
// ended resumes, two servers share one index, as its unit runs it, folders it cannot read.
#include "server/own_music_files.h"

#include <sys/wait.h>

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

    // A file made to nest deeper than the tag reader's recursion holds, beside other songs:
    // the server lists the others and the file by its name, at this start and the next.
    void aFileMadeToCrashTheTagReaderIsListedByItsName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // As the probe found it: 480 KB, 60,000 moov atoms.
        QTest::newRow("M4A: moov 60,000 deep") << "深.m4a" << nestedMoov(60000);
        QTest::newRow("MP3: chapters 40,000 deep")
            << "深.mp3" << id3Tag(nestedChapters(40000)) + mp3(QByteArray(413, '\0'));
    }
    void aFileMadeToCrashTheTagReaderIsListedByItsName() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder, cache;
        write(QFile::encodeName(folder.filePath(name)), bytes);
        write(QFile::encodeName(folder.filePath("a.mp3")),
              Id3Tags::WithId3v1(demoSong(), gbk("晴天"), gbk("周杰伦")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CACHE_HOME", cache.path());
        for (int start = 0; start < 2; ++start) {
            QProcess server;
            server.setProcessEnvironment(env);
            server.start(QStringLiteral(TONAPLY_SERVER),
                         {"--port", "0", "--rtsp-port", "0", "--data", TONAPLY_DEMO_DATA,
                          "--no-desktop-music", "--music", folder.path()});
            QVERIFY(server.waitForStarted());
            QString out;
            QTRY_VERIFY_WITH_TIMEOUT((out += server.readAllStandardOutput()).contains("songs"),
                                     10000);
            const QString base =
                QRegularExpression("http://127.0.0.1:(\\d+)").match(out).captured(0);
            QVERIFY(!base.isEmpty());
            auto names = [&base](const QString &keyword) {
                QStringList found;
                for (const Song &song : searchAt(base, keyword))
                    if (song.url.contains("/mymusic/"))
                        found << song.name.mid(4);
                return found;
            };
            QTRY_COMPARE_WITH_TIMEOUT(names("周杰伦"), QStringList{"晴天 - 周杰伦"}, 30000);
            QTRY_COMPARE_WITH_TIMEOUT(names("深"), QStringList{"深"}, 10000);
            QCOMPARE(server.state(), QProcess::Running);
            server.terminate();
            QVERIFY(server.waitForFinished(10000));
            QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        }
    }

    // A server that died while reading tags (a fault in the tag reader no check foresaw)
    // left a mark naming the file: the next start lists it by its name, reads its tags no
    // more, and says so; once the file changes it is read again. Several files marked are
    // each read again, alone; a mark held by a running server is its own business.
    void aFileTheTagReaderDiedOnIsReadNoMore_data() {
        QTest::addColumn<int>("marked");
        QTest::addColumn<bool>("alive");
        QTest::addColumn<QString>("listed");
        QTest::newRow("the one file being read") << 1 << false << "坏";
        QTest::newRow("one of two being read") << 2 << false << "晴天 - 周杰伦";
        QTest::newRow("a server still reading") << 1 << true << "晴天 - 周杰伦";
    }
    void aFileTheTagReaderDiedOnIsReadNoMore() {
        QFETCH(int, marked);
        QFETCH(bool, alive);
        QFETCH(QString, listed);
        QTemporaryDir folder, cache;
        const std::string index = cache.filePath("music-index.sqlite").toStdString();
        const QString bad = folder.filePath("坏.mp3");
        write(QFile::encodeName(bad), Id3Tags::WithId3v1(demoSong(), gbk("晴天"), gbk("周杰伦")));
        write(QFile::encodeName(folder.filePath("好.mp3")),
              Id3Tags::WithId3v1(demoSong(), gbk("后来"), gbk("刘若英")));
        auto mark = [](const QString &file) {
            struct stat st {};
            ::stat(QFile::encodeName(file).constData(), &st);
            return ReadingMarks::Mark{file.toStdString(), st.st_size,
                                      OwnMusic::ModificationTime(st)};
        };
        std::unique_ptr<ReadingMarks::Marks> running;
        if (alive) {
            running = std::make_unique<ReadingMarks::Marks>(index, 8);
            running->begin(0, mark(bad));
        } else {
            // A server that dies in the tag reader: its marks stay as they were.
            const pid_t child = ::fork();
            if (child == 0) {
                ReadingMarks::Marks marks(index, 8);
                marks.begin(0, mark(bad));
                if (marked == 2)
                    marks.begin(1, mark(folder.filePath("好.mp3")));
                ::_exit(0);
            }
            QVERIFY(child > 0);
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
        }
        const std::vector<std::string> folders{folder.path().toStdString()};
        auto names = [](const OwnMusic::Library &library) {
            QStringList out;
            for (const EngineStandIn::Song &s : *library.songs())
                out << QString::fromStdString(s.title);
            out.sort();
            return out;
        };
        const QStringList expected{"后来 - 刘若英", listed};
        {
            OwnMusic::Library library(folders, {}, "/mymusic", index);
            library.watch(100);
            QTRY_COMPARE_WITH_TIMEOUT(names(library), expected, 10000);
        }
        // Remembered in the index, not in the mark.
        OwnMusic::Library again(folders, {}, "/mymusic", index);
        again.watch(100);
        QTRY_COMPARE_WITH_TIMEOUT(names(again), expected, 10000);
        QCOMPARE(MusicIndex::LoadFailed(index).size(), size_t(listed == "坏" ? 1 : 0));
        if (listed != "坏")
            return;
        // Changed since (its time, as a tag editor leaves it): read again. An editor that saves
        // to a new file and renames it over the old one changes the folder's time as well,
        // which is what the watching looks at.
        const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(bad).constData(), times, 0), 0);
        const timespec folderTimes[2] = {{0, UTIME_OMIT}, {1100000000, 0}};
        QCOMPARE(
            ::utimensat(AT_FDCWD, QFile::encodeName(folder.path()).constData(), folderTimes, 0), 0);
        QTRY_COMPARE_WITH_TIMEOUT(names(again), (QStringList{"后来 - 刘若英", "晴天 - 周杰伦"}),
                                  10000);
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

    // As the installed unit runs it: on the user's own port (--port auto), which it has
    // written to the runtime folder by the time it tells systemd that it is ready, and which its
    // files name; a second start takes the same port again.
    void theServerAsItsUnitRunsIt() {
        QTemporaryDir dir;
        const QByteArray notify = QFile::encodeName(dir.filePath("notify"));
        const int listener = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, notify.constData(), notify.size());
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NOTIFY_SOCKET", QString::fromLocal8Bit(notify));
        env.insert("HOME", dir.path());
        env.insert("XDG_STATE_HOME", dir.filePath("state"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        QVERIFY(QDir().mkdir(dir.filePath("run")));
        QFile::setPermissions(dir.filePath("run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString told = dir.filePath("run/tonaply/server-port");
        int firstPort = 0;
        for (int round = 0; round < 2; ++round) {
            QProcess server;
            server.setProcessEnvironment(env);
            server.start(QStringLiteral(TONAPLY_SERVER),
                         {"--port", "auto", "--data", TONAPLY_DEMO_DATA, "--no-desktop-music",
                          "--no-music-index"});
            QVERIFY(server.waitForStarted());
            pollfd p{listener, POLLIN, 0};
            QCOMPARE(::poll(&p, 1, 20000), 1);
            char said[64] = {};
            QVERIFY(::recv(listener, said, sizeof said - 1, 0) > 0);
            QCOMPARE(QByteArray(said), QByteArray("READY=1"));
            QFile file(told);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const int port = file.readAll().trimmed().toInt();
            QVERIFY(port > 0);
            if (round == 0)
                firstPort = port;
            QCOMPARE(port, firstPort);
            const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
            QCOMPARE(get(base + "tnplversion.txt").body, QByteArray("1.43"));
            QVERIFY(get(base + "netmovie/file0.txt").body.contains(base.toLatin1()));
            server.terminate();
            QVERIFY(server.waitForFinished());
            // An ended server tells no port.
            QVERIFY(!QFile::exists(told));
        }
        ::close(listener);
        // Stopped while it is still getting ready (systemd stopping it at once): it ends all the
        // same, not at the next stop.
        QProcess early;
        early.setProcessEnvironment(env);
        early.start(QStringLiteral(TONAPLY_SERVER), {"--port", "auto", "--data", TONAPLY_DEMO_DATA,
                                                     "--no-desktop-music", "--no-music-index"});
        QVERIFY(early.waitForStarted());
        early.terminate();
        QVERIFY(early.waitForFinished(30000));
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
