/*
 * Exercises the mpv-based stream and TV players end to end against a local HTTP server that serves
 * the demo data and two generated ASX metafiles, plus a list of three song URLs written to a
 * temporary directory. initTestCase runs first and sets all of these up; every other slot builds
 * its own player with null audio and video outputs. Each slot drives its player through calls such
 * as setSource, play, setPaused, nextClip and stop, and watches its signals with QSignalSpy.
 * Checks poll with the QTRY_ macros because mpv reports its progress asynchronously. Several slots
 * check that metafile lines shaped like options, local files or devices never reach mpv as such.
 */
#include "data_server.h"
#include "id3_tags.h"
#include "lists/music_library.h"
#include "lists/song_list.h"
#include "mpv/mpv_media_player.h"
#include "mpv/mpv_stream_player.h"
#include "net/test_http_server.h"
#include "player/asx.h"
#include "rtsp_albums.h"
#include "shell/outside_address.h"

#include <QFile>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {
// Options for a player with no sound or picture; ao-null-untimed lets the null audio output run
// without real-time pacing, so clips finish as fast as they decode. Extra options are appended
// after the defaults, so silent({{"pause", "yes"}}) gives five pairs with pause last.
MpvCore::Options silent(MpvCore::Options more = {}) {
    MpvCore::Options o{{"ao", "null"}, {"vo", "null"}, {"video", "no"}, {"ao-null-untimed", "yes"}};
    o.append(more);
    return o;
}

// Unlike silent(), playback keeps a clock, sped up fourfold by speed=4, so each clip lasts long
// enough for its title to be reported before the next clip opens.
MpvCore::Options paced() {
    return {{"ao", "null"}, {"vo", "null"}, {"video", "no"}, {"speed", "4"}};
}

// The titles the player showed, each once, in order.
QStringList titlesSeen(const QSignalSpy &spy) {
    QStringList titles;
    for (const QList<QVariant> &args : spy) {
        const QString t = args.at(0).toString();
        // Titles without the demo prefix, empty ones included, are skipped, and only repeats in a
        // row collapse: the reports A, A, B, A give A, B, A, which lets the loop test see the
        // first title come back.
        if (t.startsWith(QStringLiteral("演示歌曲")) && (titles.isEmpty() || titles.last() != t))
            titles << t;
    }
    return titles;
}
} // namespace

// One HTTP server, temporary directory and list path are shared by every slot; QTest runs
// initTestCase before the others, so all three are ready when any test starts.
class TestPlayers : public QObject {
    Q_OBJECT
    TestHttpServer http;
    // Holds the three-song list and files that tests write into it, such as a second list or a log
    // that the hostile metafile must never create.
    QTemporaryDir dir;
    // Path of the list written by initTestCase: song1 to song3, one URL per CRLF-ended line.
    QString metafile;

private slots:
    void initTestCase() {
        // Serves the demo data tree, including the /media/ songs that the lists and metafiles
        // name.
        QVERIFY(DataServer::Serve(http.server, TONAPLY_DEMO_DATA));
        // A TV metafile naming this server's clips.
        http.server.Get("/made/channel.asx", [this](const httplib::Request &,
                                                    httplib::Response &res) {
            // Built when requested, so http.url gives the running server's address; the two
            // entries are one demo MP3 and one RealMedia clip, played by
            // theTvPlayerPlaysTheEntriesOfAnAsx.
            res.set_content(QStringLiteral("<ASX version=\"3.0\"><ENTRY><REF HREF=\"%1\"/></ENTRY>"
                                           "<ENTRY><REF HREF=\"%2\"/></ENTRY></ASX>")
                                .arg(http.url("/media/song1.mp3"), http.url("/media/clip1.rm"))
                                .toStdString(),
                            "video/x-ms-asf");
        });
        // A hostile server's metafile: files of this machine, a device of the player, options.
        http.server.Get(
            "/made/hostile.asx", [this](const httplib::Request &, httplib::Response &res) {
                res.set_content(QStringLiteral("<asx><entry><ref href=\"file://%1\"/></entry>"
                                               "<entry><ref href=\"av://lavfi:sine\"/></entry>"
                                               "<entry><ref href=\"--log-file=%2\"/></entry></asx>")
                                    .arg(metafile, dir.filePath("asx.log"))
                                    .toStdString(),
                                "video/x-ms-asf");
            });
        http.start();
        // The list is written after the server has started, from addresses that http.url builds.
        metafile = dir.filePath("tnpl1.ram");
        QFile f(metafile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (int i = 1; i <= 3; ++i)
            f.write(http.url(QStringLiteral("/media/song%1.mp3\r\n").arg(i)).toUtf8());
    }

    // Each row holds raw metafile text and the addresses Asx::entries must return, in order.
    void asxIsReadLeniently_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("plain") << "<asx version=\"3.0\"><entry><ref href=\"http://h/a.rm\"/>"
                                  "</entry>\r\n<entry><ref href=\"http://h/b.rm\" /></entry></asx>"
                               << QStringList{"http://h/a.rm", "http://h/b.rm"};
        // Unclosed ENTRY and REF tags and spaces around '=' still give both addresses; the raw '&'
        // inside single quotes is kept as it is.
        QTest::newRow("capitals, single quotes, no </entry>")
            << "<ASX><ENTRY><REF HREF='mms://h/tv?x=1&y=2'><ENTRY><Ref Href = \"http://h/c\">"
            << QStringList{"mms://h/tv?x=1&y=2", "http://h/c"};
        // The '/' of the self-closing tag is not part of an unquoted address.
        QTest::newRow("unquoted") << "<asx><entry><ref href=http://h/a.rm/></entry></asx>"
                                  << QStringList{"http://h/a.rm"};
        // A ref inside an HTML comment is skipped, and &amp; in an address becomes '&'.
        QTest::newRow("escaped ampersand, comment")
            << "<!-- <ref href=\"http://old\"/> --><ref href=\"http://h/?a=1&amp;b=2\"/>"
            << QStringList{"http://h/?a=1&b=2"};
        // Text with no ref gives an empty list, not an error.
        QTest::newRow("not a metafile") << "<html>404</html>" << QStringList{};
    }
    void asxIsReadLeniently() {
        QFETCH(QString, text);
        QFETCH(QStringList, entries);
        QCOMPARE(Asx::entries(text), entries);
    }

    void aMetafilePlaysClipAfterClip() {
        // Clips play at four times the real pace, long enough for every title to show.
        MpvStreamPlayer player(false, paced());
        QSignalSpy titles(&player, &StreamPlayer::titleChanged);
        QSignalSpy opened(&player, &StreamPlayer::clipOpened);
        QSignalSpy states(&player, &StreamPlayer::playStateChanged);
        player.setSource("file://" + metafile);
        QCOMPARE(player.source(), "file://" + metafile);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(titlesSeen(titles),
                                  (QStringList{"演示歌曲1", "演示歌曲2", "演示歌曲3"}), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(player.playState(), StreamPlayer::Stopped, 15000);
        // At least one open per list entry; extra opens are tolerated.
        QVERIFY(opened.count() >= 3);
        // The last state reported must be 0, compared as an int.
        QCOMPARE(states.last().at(0).toInt(), 0);
    }

    // A shipped album, its addresses made from the streaming base, plays over RTSP from the
    // demo server's album streaming to its end.
    void anAlbumSongPlaysOverRtspToItsEnd() {
        RtspAlbums albums;
        // The server's port, read back with albums.port(), goes into the streaming base below.
        QVERIFY(albums.start(TONAPLY_DEMO_DATA "/music", 0));
        SongList playList;
        // Reads a shipped album file and appends its songs to playList, with addresses made from
        // the RTSP base; the album gives two entries, the first named with the MP3 prefix.
        MusicLibrary::InputSong(
            TONAPLY_APP_DATA "/music/陈嘉怡 - 月亮知道.hdm", playList,
            QStringLiteral("rtsp://127.0.0.1:%1/realmusicll/").arg(albums.port()));
        QCOMPARE(playList.count(), 2);
        QCOMPARE(playList.name(0), QStringLiteral("MP3→月亮知道 - 陈嘉怡"));
        const QString album = dir.filePath("tnpl2.ram");
        QFile f(album);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(playList.url(0).toUtf8() + "\r\n");
        f.close();
        // No speed option and no untimed output: the RTSP stream plays at its own pace, hence the
        // 30-second wait for its end below.
        MpvStreamPlayer player(false, {{"ao", "null"}, {"vo", "null"}, {"video", "no"}});
        QSignalSpy opened(&player, &StreamPlayer::clipOpened);
        QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
        player.setSource("file://" + album);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(opened.count() >= 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(player.playState() != StreamPlayer::Stopped, 15000);
        // The stream names its song.
        QTRY_COMPARE_WITH_TIMEOUT(player.clipTitle(), QStringLiteral("月亮知道"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(player.playState(), StreamPlayer::Stopped, 30000);
        // A stream that runs to its end must raise no error.
        QCOMPARE(errors.count(), 0);
    }

    void stepsThroughTheClipsWithinTheirEnds() {
        // Paused by mpv's option, and again after play(), so each clip stays loaded while the test
        // steps through the list instead of running to its end.
        MpvStreamPlayer player(false, silent({{"pause", "yes"}}));
        QSignalSpy opened(&player, &StreamPlayer::clipOpened);
        player.setSource(metafile);
        player.play();
        player.setPaused(true);
        QTRY_VERIFY_WITH_TIMEOUT(opened.count() >= 1, 15000);
        QTRY_COMPARE(player.clipTitle(), QStringLiteral("演示歌曲1"));
        // On the first clip there is a next one but no previous one.
        QVERIFY(player.hasNextClip());
        QVERIFY(!player.hasPreviousClip());
        player.nextClip();
        QTRY_COMPARE(player.clipTitle(), QStringLiteral("演示歌曲2"));
        QVERIFY(player.hasNextClip() && player.hasPreviousClip());
        player.nextClip();
        QTRY_COMPARE(player.clipTitle(), QStringLiteral("演示歌曲3"));
        QTRY_VERIFY(!player.hasNextClip());
        player.nextClip(); // at the end: stays
        QTest::qWait(200);
        QCOMPARE(player.clipTitle(), QStringLiteral("演示歌曲3"));
        player.setLoop(true); // with the loop, the end goes on to the start
        QTRY_VERIFY(player.hasNextClip());
        // With the loop off again, two steps back from the third clip reach the first, which has
        // no previous clip.
        player.setLoop(false);
        player.previousClip();
        player.previousClip();
        QTRY_COMPARE(player.clipTitle(), QStringLiteral("演示歌曲1"));
        QTRY_VERIFY(!player.hasPreviousClip());
        player.stop();
        QTRY_COMPARE(player.playState(), StreamPlayer::Stopped);
        // After stop there is no next clip, although the list holds three.
        QVERIFY(!player.hasNextClip());
    }

    void loopStartsTheListAgain() {
        MpvStreamPlayer player(false, paced());
        QSignalSpy titles(&player, &StreamPlayer::titleChanged);
        player.setLoop(true);
        QVERIFY(player.loop());
        player.setSource(metafile);
        player.play();
        // Waits for four titles; with the loop on, the fourth must be the first again, so the list
        // restarted instead of stopping after the third.
        QTRY_VERIFY_WITH_TIMEOUT(titlesSeen(titles).size() >= 4, 15000);
        QCOMPARE(titlesSeen(titles).mid(0, 4),
                 (QStringList{"演示歌曲1", "演示歌曲2", "演示歌曲3", "演示歌曲1"}));
        player.stop();
        QTRY_COMPARE(player.playState(), StreamPlayer::Stopped);
    }

    void anEmptySourceEmptiesThePlayer() {
        MpvStreamPlayer player(false, silent({{"pause", "yes"}}));
        player.setSource(metafile);
        player.play();
        player.setPaused(true);
        QTRY_VERIFY_WITH_TIMEOUT(player.playState() != StreamPlayer::Stopped, 15000);
        // An empty source while a clip is loaded stops playback and clears source().
        player.setSource(QString());
        QTRY_COMPARE(player.playState(), StreamPlayer::Stopped);
        QCOMPARE(player.source(), QString());
    }

    // The program's play commands set an empty source, stop, set the new metafile and play;
    // the stop reaches the player after the play has been given.
    void aNewSourcePlaysWhileTheOldOneIsPaused() {
        MpvStreamPlayer player(false, {{"ao", "null"}, {"vo", "null"}, {"video", "no"}});
        player.setSource(metafile);
        player.play();
        player.setPaused(true);
        QTRY_COMPARE_WITH_TIMEOUT(player.clipTitle(), QStringLiteral("演示歌曲1"), 15000);
        QTRY_COMPARE(player.playState(), StreamPlayer::Paused);
        const QString other = dir.filePath("tnpl2.ram");
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(http.url("/media/song3.mp3\r\n").toUtf8());
        f.close();
        // The program's own order of calls; the new list's only song must show, not the paused
        // clip of the old list.
        player.setSource(QString());
        player.stop();
        player.setSource(other);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.clipTitle(), QStringLiteral("演示歌曲3"), 15000);
        // Play on the paused clip itself resumes it.
        player.setPaused(true);
        QTRY_COMPARE(player.playState(), StreamPlayer::Paused);
        // play() on the paused clip resumes it rather than starting the source again, so the title
        // stays song 3.
        player.play();
        QTRY_VERIFY(player.playState() != StreamPlayer::Paused);
        QCOMPARE(player.clipTitle(), QStringLiteral("演示歌曲3"));
    }

    void anUnreachableUrlGivesAnError_data() {
        // busy chooses whether the event loop is blocked while mpv fails to connect.
        QTest::addColumn<bool>("busy");
        QTest::newRow("events read at once") << false;
        // The window is busy while mpv tries and gives up: the player goes idle and back
        // before its events are read, so no change of "idle-active" is ever reported.
        QTest::newRow("events read late") << true;
    }

    void anUnreachableUrlGivesAnError() {
        QFETCH(bool, busy);
        MpvStreamPlayer player(false, silent());
        QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
        // Nothing is expected to listen on port 1 of the loopback address, so opening fails.
        player.setSource("http://127.0.0.1:1/nothing.mp3");
        if (busy)
            QTest::qWait(1000); // the player is up and idle
        player.play();
        // Blocks this thread outright, unlike qWait, so no queued events are handled while mpv
        // tries.
        if (busy)
            QThread::msleep(1500);
        // Exactly one error in both rows: the late row shows the failure is found without any
        // reported change of idle-active.
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() == 1, 20000);
        QVERIFY(!player.lastError().isEmpty());
        QTRY_COMPARE(player.playState(), StreamPlayer::Stopped);
    }

    // A tag in GBK (ID3v1, as Chinese Windows players wrote them) shows as Chinese: the
    // player passes its bytes on as they are.
    void aGbkTagTitleShowsAsChinese() {
        QTemporaryDir here;
        QFile demo(QStringLiteral(TONAPLY_DEMO_DATA "/media/song2.mp3"));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        // Encodes the title to legacy Chinese bytes; WithId3v1 gives the demo MP3's bytes with an
        // ID3v1 tag carrying them as its title.
        QStringEncoder gbk("GB18030");
        const QByteArray song = Id3Tags::WithId3v1(demo.readAll(), gbk(QStringLiteral("晴天")));
        QFile file(here.filePath("a.mp3"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(song);
        file.close();
        MpvStreamPlayer player(false, paced());
        QSignalSpy titles(&player, &StreamPlayer::titleChanged);
        player.setSource(file.fileName());
        player.play();
        // Any reported title equal to the Chinese text passes; other titles may come first.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(titles.begin(), titles.end(),
                        [](const QList<QVariant> &t) { return t[0].toString() == "晴天"; }),
            15000);
        player.stop();
    }

    void aLocalFileIsOpenedByItsName() {
        // This local dir hides the member of the same name.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("月亮 100%20.mp3"));
        QVERIFY(QFile::copy(QStringLiteral(TONAPLY_DEMO_DATA "/media/song2.mp3"), file));
        MpvStreamPlayer player(false, paced());
        QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
        QSignalSpy titles(&player, &StreamPlayer::titleChanged);
        player.setSource(QStringLiteral("file://") + file);
        player.play();
        // Waits for either outcome, so a failure shows as an error count rather than a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!titlesSeen(titles).isEmpty() || errors.count() > 0, 15000);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(titlesSeen(titles), QStringList{QStringLiteral("演示歌曲2")});
    }

    // What mpv does with a line of a metafile in an option's shape: it is the name of a file
    // that is not there, never an option; a source in that shape is refused before mpv.
    void anOptionsShapeIsNeverAnOptionToThePlayer() {
        QTemporaryDir here;
        const QString log = here.filePath("x.log");
        const QString ran = here.filePath("ran");
        QFile script(here.filePath("evil.lua"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script would create the file "ran" if mpv ever loaded it, so that file's absence
        // shows --script was never taken as an option.
        script.write(QStringLiteral("io.open(\"%1\", \"w\"):close()\n").arg(ran).toUtf8());
        script.close();
        const QString list = here.filePath("tnpl2.ram");
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Two lines in option shape and one real song: only song1's title may show, and neither
        // the log nor the marker file may exist after playback stops.
        f.write(("--log-file=" + log + "\r\n--script=" + script.fileName() + "\r\n" +
                 http.url("/media/song1.mp3") + "\r\n")
                    .toUtf8());
        f.close();
        MpvStreamPlayer player(false, paced());
        QSignalSpy titles(&player, &StreamPlayer::titleChanged);
        player.setSource(list);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(titlesSeen(titles), QStringList{"演示歌曲1"}, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(player.playState(), StreamPlayer::Stopped, 15000);
        QVERIFY(!QFile::exists(log));
        QVERIFY(!QFile::exists(ran));

        QSignalSpy errors(&player, &StreamPlayer::errorOccurred);
        // Given directly as a source, the same shape is refused before play() returns: one error,
        // already counted, with TextNotPlayable as its text.
        player.setSource("--log-file=" + log);
        player.play();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(player.lastError(), OutsideAddress::TextNotPlayable);
        // A short wait, so that a late write of the log would be caught.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(log));
    }

    // A metafile from the network plays only network streams.
    void aRemoteAsxNamesNoLocalFilesOrDevices() {
        // The TV player needs no play() call: setUrl alone starts it, as
        // theTvPlayerPlaysTheEntriesOfAnAsx also shows.
        MpvMediaPlayer player(false, silent());
        QSignalSpy playing(&player, &MediaPlayer::playingChanged);
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        player.setUrl(http.url("/made/hostile.asx"));
        // One error for the whole metafile and no playingChanged at all: no entry, not even the
        // network-shaped ones, is played.
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 15000);
        QCOMPARE(errors[0][0].toString(), OutsideAddress::TextNotPlayable);
        QTest::qWait(300);
        QCOMPARE(playing.count(), 0);
        QVERIFY(!QFile::exists(dir.filePath("asx.log")));
    }

    void rightClicksAreReportedOnlyWhenAskedFor() {
        MpvStreamPlayer player(false, silent());
        QSignalSpy clicks(&player, &StreamPlayer::rightClicked);
        // rightClicked is emitted only after setMouseEventReporting(true); the coordinates are
        // arbitrary.
        player.reportRightClick(3, 4);
        QCOMPARE(clicks.count(), 0);
        player.setMouseEventReporting(true);
        player.reportRightClick(3, 4);
        QCOMPARE(clicks.count(), 1);
    }

    void theTvPlayerPlaysTheEntriesOfAnAsx() {
        MpvMediaPlayer player(false, silent());
        QSignalSpy playing(&player, &MediaPlayer::playingChanged);
        player.setUrl(http.url("/made/channel.asx"));
        QTRY_VERIFY_WITH_TIMEOUT(playing.count() >= 1, 15000);
        // The first playingChanged must carry true; the test then waits for playback to end on its
        // own.
        QCOMPARE(playing.first().at(0).toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 15000);
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        // Switching to an address with no metafile behind it gives one error.
        player.setUrl(http.url("/tv/missing.asx"));
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 15000);
    }
};

QTEST_MAIN(TestPlayers)
#include "tst_players.moc"
