/*
 * Tests PlaybackController, which writes a SongList's addresses into a .ram metafile (one address
 * per CRLF line) in the metafiles folder and points a StreamPlayer at that file. It also covers
 * the start music, the external player, opening local songs, and the title and previous/next
 * signals. Most tests use FakeStreamPlayer, which records calls such as source:, stop and play in
 * calls and keeps the last source in src. The last two tests drive the mpv player on the demo
 * songs with audio and video output off. Fixture builds the controller on two fresh temporary
 * folders, so each test starts with no metafiles.
 */
#include "data_server.h"
#include "endpoints.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_shell.h"
#include "fakes/fake_stream_player.h"
#include "lists/playback_controller.h"
#include "lists/song_list.h"
#include "mpv/mpv_stream_player.h"
#include "net/test_http_server.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Returns the marker <missing> for a file never written, so a comparison fails visibly instead of
// matching an empty expectation.
QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void fill(SongList &list, int n) {
    for (int i = 0; i < n; ++i)
        list.append(
            Song{QStringLiteral("MP3→s%1").arg(i), QStringLiteral("http://h/u%1.mp3").arg(i)});
}

struct Fixture {
    QTemporaryDir app;
    QTemporaryDir metafiles;
    FakeStreamPlayer player;
    FakeShell shell;
    FakeDialogs dialogs;
    // Members are constructed in declaration order, so app and metafiles exist before the
    // controller takes their paths.
    PlaybackController controller{player, shell, dialogs, app.path(), metafiles.path()};
};
} // namespace

class TestPlayback : public QObject {
    Q_OBJECT
private slots:
    // Playing from the current entry writes the whole list, wrapping round: current 2 of 5 gives
    // 2, 3, 4, 0, 1, and no current entry (-1) starts at 0. PlaySelectedSongs writes only the
    // selected rows in list order, ignoring the current entry; with none selected it still writes
    // a file, an empty one.
    void playCommandsWriteTheirSongsInOrder_data() {
        QTest::addColumn<int>("songs");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("selectedOnly");
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("from entry 2 of 5") << 5 << 2 << QList<int>{} << false
                                           << QByteArray("http://h/u2.mp3\r\nhttp://h/u3.mp3\r\n"
                                                         "http://h/u4.mp3\r\nhttp://h/u0.mp3\r\n"
                                                         "http://h/u1.mp3\r\n");
        QTest::newRow("from entry 0") << 3 << 0 << QList<int>{} << false
                                      << QByteArray("http://h/u0.mp3\r\nhttp://h/u1.mp3\r\n"
                                                    "http://h/u2.mp3\r\n");
        QTest::newRow("no current entry") << 2 << -1 << QList<int>{} << false
                                          << QByteArray("http://h/u0.mp3\r\nhttp://h/u1.mp3\r\n");
        QTest::newRow("one song") << 1 << 0 << QList<int>{} << false
                                  << QByteArray("http://h/u0.mp3\r\n");
        QTest::newRow("selected 1 and 3, current 4")
            << 5 << 4 << QList<int>{1, 3} << true
            << QByteArray("http://h/u1.mp3\r\nhttp://h/u3.mp3\r\n");
        QTest::newRow("nothing selected") << 3 << 0 << QList<int>{} << true << QByteArray();
    }
    void playCommandsWriteTheirSongsInOrder() {
        QFETCH(int, songs);
        QFETCH(int, current);
        QFETCH(QList<int>, selected);
        QFETCH(bool, selectedOnly);
        QFETCH(QByteArray, lines);
        Fixture f;
        SongList list;
        fill(list, songs);
        list.clearSelection();
        for (int r : selected)
            list.setSelected(r, true);
        list.setCurrentEntry(current);
        selectedOnly ? f.controller.PlaySelectedSongs(list)
                     : f.controller.PlayFromCurrentSong(list);
        const QStringList files = QDir(f.metafiles.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        // A metafile's name is tnpl, then digits, then .ram.
        QVERIFY(QRegularExpression("^tnpl[0-9]+\\.ram$").match(files[0]).hasMatch());
        const QString path = QDir(f.metafiles.path()).filePath(files[0]);
        QCOMPARE(contents(path), lines);
        // The player is first given an empty source and stopped, then given the new file and
        // started.
        QCOMPARE(f.player.calls, (QStringList{"source:", "stop", "source:" + path, "play"}));
    }

    // Addresses are written in UTF-8. A file address, with the scheme in any case, becomes its
    // plain path with %20 and # left untouched, and line breaks become spaces. Anything that is
    // neither a stream nor an absolute local file, such as an option-like string, a player device,
    // a relative name or a javascript: address, is dropped, leaving the line empty.
    void addressesAreWrittenAsThePlayerReadsThem_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("Chinese in UTF-8")
            << QStringLiteral("http://h/歌.mp3") << QByteArray("http://h/\xe6\xad\x8c.mp3\r\n");
        QTest::newRow("local song by its path") << QStringLiteral("file:///home/u/a%20b#1.mp3")
                                                << QByteArray("/home/u/a%20b#1.mp3\r\n");
        QTest::newRow("capital scheme")
            << QStringLiteral("FILE:///x.rm") << QByteArray("/x.rm\r\n");
        // The list made each line break a space.
        QTest::newRow("line breaks inside")
            << QStringLiteral("http://h/a\r\nb\n.mp3") << QByteArray("http://h/a b .mp3\r\n");
        // A playlist file or a page may name anything: what is no stream and no file of this
        // machine never reaches the player's list.
        QTest::newRow("an option's shape") << "--log-file=/tmp/x.log" << QByteArray();
        QTest::newRow("a device of the player") << "av://lavfi:sine" << QByteArray();
        QTest::newRow("a relative name") << "a.mp3" << QByteArray();
        QTest::newRow("javascript") << "javascript:alert(1)" << QByteArray();
    }
    void addressesAreWrittenAsThePlayerReadsThem() {
        QFETCH(QString, url);
        QFETCH(QByteArray, line);
        Fixture f;
        SongList list;
        list.append(Song{QStringLiteral("MP3→x"), url});
        f.controller.PlayFromCurrentSong(list);
        // src is the metafile's path, read back here.
        QCOMPARE(contents(f.player.src), line);
    }

    void anEmptyListPlaysNothing() {
        Fixture f;
        SongList list;
        f.controller.PlayFromCurrentSong(list);
        f.controller.PlaySelectedSongs(list);
        // An empty list produces no player call at all.
        QVERIFY(f.player.calls.isEmpty());
    }

    void onlyTheProgramsOwnMetafilesAreRemoved() {
        Fixture f;
        QDir dir(f.metafiles.path());
        // tnpl123.ram fits the program's pattern and is removed by the next write. The other three
        // files differ in name or extension and must stay.
        for (const QString name : {"tnpl123.ram", "other.ram", "tnplx.ram", "tnpl12.ram.bak"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The number argument gives the number in the name, here tnpl36123.ram.
        const QString first = f.controller.WriteRamFile({"http://h/a.mp3"}, 36123);
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("tnpl36123.ram"));
        // The same second: the same name, replaced.
        f.controller.WriteRamFile({"http://h/b.mp3"}, 36123);
        QCOMPARE(contents(first), QByteArray("http://h/b.mp3\r\n"));
        QStringList left = dir.entryList(QDir::Files);
        left.sort();
        QCOMPARE(left, (QStringList{"other.ram", "tnpl12.ram.bak", "tnpl36123.ram", "tnplx.ram"}));
        // A write with another number removes the earlier metafile and leaves only the new one of
        // that pattern.
        f.controller.WriteRamFile({"http://h/c.mp3"}, 7);
        QVERIFY(!QFile::exists(first));
        QVERIFY(QFile::exists(dir.filePath("tnpl7.ram")));
    }

    void theTitleLabelAndPreviousNextFollowThePlayer() {
        Fixture f;
        QSignalSpy label(&f.controller, &PlaybackController::openedSongNameChanged);
        QSignalSpy prevNext(&f.controller, &PlaybackController::prevNextChanged);
        // The label trims spaces around the player's title and puts an arrow before it.
        f.player.title = QStringLiteral("  月亮下的小河 ");
        f.player.next = true;
        f.player.raiseState(StreamPlayer::Playing);
        QCOMPARE(label.last().at(0).toString(), QStringLiteral("→月亮下的小河"));
        // prevNextChanged carries previous availability and then next availability; next is true
        // because the fake reports a next clip.
        QCOMPARE(prevNext.last(), (QList<QVariant>{false, true}));
        f.player.next = false;
        // Stopping clears the label.
        f.player.raiseState(StreamPlayer::Stopped);
        QCOMPARE(label.last().at(0).toString(), QString());
        QCOMPARE(prevNext.last(), (QList<QVariant>{false, false}));
    }

    void loopPlayReachesThePlayerWhenAClipOpens() {
        Fixture f;
        QVERIFY(f.controller.loopPlay()); // every run starts with loop play on
        emit f.player.clipOpened(0, 0);
        QVERIFY(f.player.looping);
        // A changed loop setting reaches the player only at the next clipOpened.
        f.controller.setLoopPlay(false);
        QVERIFY(f.player.looping); // nothing at once
        emit f.player.clipOpened(0, 0);
        QVERIFY(!f.player.looping);
        const int calls = static_cast<int>(f.player.calls.size());
        emit f.player.clipOpened(0, 0); // already in line: nothing
        QCOMPARE(f.player.calls.size(), calls);
    }

    void startMusicAndItsEditor() {
        Fixture f;
        f.controller.PlayStartMusic();
        const QString path = QDir(f.app.path()).filePath("start.ram");
        QCOMPARE(f.player.calls,
                 (QStringList{"further:1", "source:file://" + path, "play", "volume:100"}));
        QVERIFY(f.player.reporting);
        f.controller.EditStartMusic(); // no start.ram: nothing
        QVERIFY(f.shell.edited.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Once start.ram exists, the shell is asked to edit it by its path.
        f.controller.EditStartMusic();
        QCOMPARE(f.shell.edited, QStringList{path});
    }

    // An installed copy's own server took the built-in server's place on a port of the
    // user's: the shipped start music and songs saved with the built-in address play from it;
    // other addresses, and the user's start music file itself, stay as they are.
    void theBuiltInServersAddressesPlayFromTheUsersOwnServer() {
        Fixture f;
        f.controller.setOwnServerPort(40123);
        const QString start = QDir(f.app.path()).filePath("start.ram");
        // The built-in server's loopback address, from TONAPLY_SERVER_PORT.
        const QByteArray builtIn = "http://127.0.0.1:" + QByteArray::number(TONAPLY_SERVER_PORT);
        const QByteArray shipped = builtIn + "/media/start.mp3\r\nhttp://h/x.mp3\r\n";
        QFile file(start);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(shipped) == shipped.size());
        file.close();
        // The player gets a rewritten copy, not start.ram itself: the built-in address moves to
        // port 40123, other lines stay, and the user's file keeps its bytes.
        f.controller.PlayStartMusic();
        QVERIFY(f.player.src.startsWith("file://"));
        QCOMPARE(contents(f.player.src.mid(7)),
                 QByteArray("http://127.0.0.1:40123/media/start.mp3\r\nhttp://h/x.mp3\r\n"));
        QCOMPARE(contents(start), shipped);
        // Only the built-in host and port followed by a slash is rewritten. builtIn + "0" names a
        // different port and stays, as does port 9.
        f.controller.WriteRamFile(
            {builtIn + "/mymusic/1.mp3", builtIn + "0/a.mp3", "http://127.0.0.1:9/b.mp3"});
        QCOMPARE(contents(f.player.src), "http://127.0.0.1:40123/mymusic/1.mp3\r\n" + builtIn +
                                             "0/a.mp3\r\nhttp://127.0.0.1:9/b.mp3\r\n");
    }

    void theExternalPlayerGetsTheCurrentSource() {
        Fixture f;
        // With no source yet, the external player is given an empty string; after that it gets the
        // player's current source.
        f.controller.PlayByRealOne();
        f.player.src = QStringLiteral("/run/user/1/tonaply/tnpl5.ram");
        f.controller.PlayByRealOne();
        QCOMPARE(f.shell.played, (QStringList{"", "/run/user/1/tonaply/tnpl5.ram"}));
    }

    void localSongsJoinThePlaylist() {
        Fixture f;
        SongList list;
        fill(list, 1);
        // The empty second answer is the cancelled dialog of the second call below.
        f.dialogs.fileAnswers << "/home/u/音乐/a.mp3" << QString();
        f.controller.OpenLocalSongs(list);
        QCOMPARE(f.dialogs.fileFilters,
                 QStringList{"音乐文件(所有类型)|*.rm;*.mp3|所有文件(*.*)|*.*"});
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.name(1), QStringLiteral("本地.→a.mp3"));
        QCOMPARE(list.url(1), QStringLiteral("file:///home/u/音乐/a.mp3"));
        QCOMPARE(list.selectedEntries(), QList<int>{1});
        f.controller.OpenLocalSongs(list); // cancelled
        QCOMPARE(list.count(), 2);
    }

    void aListPlaysInTheRealPlayerFromTheCurrentSong() {
        TestHttpServer http;
        // The demo media is served over the test HTTP server, and speed 4 makes the songs play
        // through faster.
        QVERIFY(DataServer::Serve(http.server, TONAPLY_DEMO_DATA));
        http.start();
        QTemporaryDir app, metafiles;
        MpvStreamPlayer player(false,
                               {{"ao", "null"}, {"vo", "null"}, {"video", "no"}, {"speed", "4"}});
        FakeShell shell;
        FakeDialogs dialogs;
        PlaybackController controller(player, shell, dialogs, app.path(), metafiles.path());
        SongList list;
        for (int i = 1; i <= 3; ++i)
            list.append(Song{QStringLiteral("MP3→%1").arg(i),
                             http.url(QStringLiteral("/media/song%1.mp3").arg(i))});
        // Starting at entry 1, the titles seen are 2, 3 and then 1 after wrapping round. Each
        // title is kept once per change, and only titles starting with →演示 are kept.
        list.setCurrentEntry(1);
        QStringList titles;
        connect(&controller, &PlaybackController::openedSongNameChanged, this,
                [&](const QString &t) {
                    if (t.startsWith(QStringLiteral("→演示")) &&
                        (titles.isEmpty() || titles.last() != t))
                        titles << t;
                });
        controller.PlayFromCurrentSong(list);
        QTRY_COMPARE_WITH_TIMEOUT(titles, (QStringList{"→演示歌曲2", "→演示歌曲3", "→演示歌曲1"}),
                                  15000);
        player.stop();
    }

    void aLocalSongWithAChineseNamePlaysInTheRealPlayer() {
        QTemporaryDir app, metafiles, music;
        QVERIFY(QDir(music.path()).mkpath(QStringLiteral("音乐")));
        // The name mixes Chinese, a space and a literal %20, so the path must reach the player
        // without percent decoding.
        const QString file = music.filePath(QStringLiteral("音乐/月亮 100%20.mp3"));
        QVERIFY(QFile::copy(QStringLiteral(TONAPLY_DEMO_DATA "/media/song1.mp3"), file));
        MpvStreamPlayer player(false, {{"ao", "null"}, {"vo", "null"}, {"video", "no"}});
        FakeShell shell;
        FakeDialogs dialogs;
        PlaybackController controller(player, shell, dialogs, app.path(), metafiles.path());
        SongList list;
        dialogs.fileAnswers << file;
        controller.OpenLocalSongs(list);
        QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
        QSignalSpy opened(&player, &StreamPlayer::clipOpened);
        controller.PlayFromCurrentSong(list);
        // Waiting on either signal lets an error end the wait early; the next check then requires
        // that no error came.
        QTRY_VERIFY_WITH_TIMEOUT(opened.count() > 0 || errors.count() > 0, 15000);
        QCOMPARE(errors.count(), 0);
        QTRY_COMPARE(player.clipTitle(), QStringLiteral("演示歌曲1"));
        player.stop();
    }
};

QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
