/*
 * Tests the playlist file format and the commands built on it. PlaylistFile::parse and serialize
 * convert between GB18030 bytes and lists of Song. SavePlayList, LoadPlayList, ExportPlayList,
 * ImportPlayList and PlaylistAutosave move those bytes between a SongList and disk. A file holds a
 * name line then a URL line for each song, and saved lines end in CR LF. Load tests write raw
 * bytes through the local helpers, run the command, check the list, and often save and load again
 * to show the written file reads back whole. Dialogs are faked, and one case drives a separate
 * saver process.
 */
#include "fakes/fake_dialogs.h"
#include "full_disk.h"
#include "lists/playlist_autosave.h"
#include "lists/playlist_commands.h"
#include "lists/playlist_file.h"
#include "lists/song_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <sys/resource.h>

using namespace PlaylistCommands;

namespace {
// Builds file bytes the way the program writes them, as GB18030; the encoder's call operator turns
// the whole QString into bytes.
QByteArray gbk(const QString &text) {
    QStringEncoder encode("GB18030");
    return encode(text);
}

// True only when the file opened and every byte went out, so a short write fails the test instead
// of leaving a truncated fixture.
bool writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A missing file yields a marker instead of empty bytes, so it can never compare equal to a file
// that exists but is empty.
QByteArray readBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The model's row count must match the stored songs; every load, even of garbage, has to keep them
// in step.
bool aligned(const SongList &list) {
    return list.rowCount() == list.songs().size();
}
} // namespace

class TestPlaylistFile : public QObject {
    Q_OBJECT
private slots:
    // Written a short while after the last of a burst of changes; a failed write is said
    // once until a write succeeds again, and the old file stays whole.
    void theAutosaveWritesAfterChangesAndSaysAFailureOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.hdm");
        SongList list;
        // The autosave watches the list and writes to path; pending() is true from a change until
        // the delayed write has run.
        PlaylistAutosave autosave(list, path);
        QSignalSpy failed(&autosave, &PlaylistAutosave::writeFailed);
        QVERIFY(!autosave.pending());
        for (int i = 0; i < 3; ++i)
            list.append(Song{QStringLiteral("歌%1").arg(i), QStringLiteral("http://h/%1").arg(i)});
        QVERIFY(autosave.pending());
        // Waits up to 20 seconds for the delayed write; three songs make six lines, so six CR LF
        // pairs.
        QTRY_VERIFY_WITH_TIMEOUT(!autosave.pending(), 20000);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count("\r\n"), 6);
        file.close();
        // The folder becomes a place that cannot be written: said once, the file kept.
        QVERIFY(QFile::remove(path) && QDir().mkdir(path));
        list.removeEntries({0});
        autosave.flush();
        list.removeEntries({0});
        autosave.flush();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), path);
        // With the folder gone the flush succeeds; all three songs are removed by now, so the file
        // exists with zero bytes.
        QVERIFY(QDir().rmdir(path));
        list.removeEntries({0});
        autosave.flush();
        QVERIFY(QFileInfo(path).isFile() && QFileInfo(path).size() == 0);
        // A new change and the folder back again: because a write succeeded in between, this
        // failure is reported anew and the count reaches two.
        list.append(Song{"a", "x"});
        QDir().remove(path);
        QVERIFY(QDir().mkdir(path));
        autosave.flush();
        QCOMPARE(failed.count(), 2);
    }

    void parse_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<Song>>("expected");
        const Song a{"a", "x"}, b{"b", "y"};
        // Rows cover the three line-end styles, a missing final line end, where parsing stops, and
        // how bytes decode.
        QTest::newRow("CR LF") << QByteArray("a\r\nx\r\nb\r\ny\r\n") << QList<Song>{a, b};
        QTest::newRow("lone CR") << QByteArray("a\rx\rb\ry\r") << QList<Song>{a, b};
        QTest::newRow("LF only") << QByteArray("a\nx\nb\ny\n") << QList<Song>{a, b};
        QTest::newRow("no final line end") << QByteArray("a\r\nx\r\nb\r\ny") << QList<Song>{a, b};
        // An empty name line ends the list, so the b after it never loads.
        QTest::newRow("third line empty ends it")
            << QByteArray("a\r\nx\r\n\r\ny\r\nb\r\ny\r\n") << QList<Song>{a};
        // A name line of only spaces counts as blank and ends the list at once; a tab does not
        // count as blank.
        QTest::newRow("blank first line") << QByteArray("   \r\nx\r\nb\r\ny\r\n") << QList<Song>{};
        QTest::newRow("tab is not blank") << QByteArray("\t\r\nx\r\n") << QList<Song>{{"\t", "x"}};
        QTest::newRow("name kept exactly")
            << QByteArray(" a \r\n x\r\n") << QList<Song>{{" a ", " x"}};
        // An empty URL line is kept as an empty address, unlike an empty name line.
        QTest::newRow("empty URL line kept")
            << QByteArray("a\r\n\r\nb\r\ny\r\n") << QList<Song>{{"a", ""}, b};
        QTest::newRow("ends after a name line")
            << QByteArray("a\r\nx\r\nb\r\n") << QList<Song>{a, {"b", ""}};
        QTest::newRow("empty file") << QByteArray() << QList<Song>{};
        QTest::newRow("GBK Chinese") << gbk("MP3→月亮代表我的心\r\nhttp://h/月亮.mp3\r\n")
                                     << QList<Song>{{"MP3→月亮代表我的心", "http://h/月亮.mp3"}};
        // Each byte GB18030 cannot decode becomes one U+FFFD, so the two bad bytes give two
        // replacement characters after the a.
        QTest::newRow("invalid GB18030 bytes")
            << QByteArray("a\x80\xff\r\nx\r\n")
            << QList<Song>{{QString::fromUtf8("a\xef\xbf\xbd\xef\xbf\xbd"), "x"}};
    }
    void parse() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<Song>, expected);
        const QList<Song> got = PlaylistFile::parse(bytes);
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) {
            // Comparing name lengths first pins a failure on kept spaces or replacement characters
            // before the full Song comparison.
            QCOMPARE(got[i].name.size(), expected[i].name.size());
            QCOMPARE(got[i], expected[i]);
        }
    }

    void everyCharacterSurvivesARoundTrip() {
        // Characters outside GBK too: GB18030 writes them all.
        const QList<Song> songs{{"MP3→月亮代表我的心", "http://h/a.mp3"},
                                {"RM.→€ 𝄞 한국어 ÿ", "rtsp://h/ÿ.rm"},
                                {"本地.→a", "file:///home/u/音乐/a.mp3"}};
        // serialize then parse must give back the same songs, including the clef and Korean text,
        // which GB18030 encodes but GBK does not.
        QCOMPARE(PlaylistFile::parse(PlaylistFile::serialize(songs)), songs);
    }

    void saveWritesExactBytes() {
        QTemporaryDir dir;
        SongList list;
        list.append(QList<Song>{{"a", "x"}, {"b", "y"}});
        QVERIFY(SavePlayList(list, dir.path()));
        // The file name is fixed inside the given folder; an empty list must still write a file,
        // an empty one, not leave the old content.
        QCOMPARE(readBytes(dir.filePath("播放列表.hdm")), QByteArray("a\r\nx\r\nb\r\ny\r\n"));
        SongList empty;
        QVERIFY(SavePlayList(empty, dir.path()));
        QCOMPARE(readBytes(dir.filePath("播放列表.hdm")), QByteArray());
    }

    void loadAppendsAndSelectsTheLastSong() {
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath("播放列表.hdm"), gbk("a\r\nx\r\n歌\r\ny\r\n")));
        SongList list;
        // Loading appends the decoded songs and selects only the last one loaded; a folder without
        // the file loads nothing.
        LoadPlayList(list, dir.path());
        QCOMPARE(list.songs(), (QList<Song>{{"a", "x"}, {"歌", "y"}}));
        QCOMPARE(list.selectedEntries(), QList<int>{1});
        SongList none;
        LoadPlayList(none, dir.filePath("nowhere"));
        QCOMPARE(none.count(), 0);
    }

    // kept is true when loading could not take everything in the file. Trailing blank lines and a
    // final name without a URL lose nothing. Songs after a blank line, undecodable bytes, or more
    // than MaxEntries songs do lose something.
    void aFileHoldingMoreThanIsLoadedIsKeptAsACopy_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("as the program writes it") << gbk("歌\r\nhttp://h/1\r\n") << false;
        QTest::newRow("blank lines at the end") << QByteArray("a\r\nx\r\n  \r\n\r\n\n") << false;
        QTest::newRow("a name without a URL line") << QByteArray("a\r\nx\r\nb") << false;
        QTest::newRow("songs after a blank line") << QByteArray("a\r\nx\r\n\r\nb\r\ny\r\n") << true;
        QTest::newRow("bytes that are not GBK") << QByteArray("a\xff\r\nx\r\n") << true;
        QTest::newRow("more songs than the list takes")
            << QByteArray("n\r\nu\r\n").repeated(SongList::MaxEntries + 1) << true;
    }
    void aFileHoldingMoreThanIsLoadedIsKeptAsACopy() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath("播放列表.hdm");
        QVERIFY(writeBytes(path, bytes));
        SongList list;
        // LoadPlayList returns the copy's path, or an empty string when nothing was lost, so the
        // folder then holds two files or one.
        const QString copy = LoadPlayList(list, dir.path());
        QCOMPARE(!copy.isEmpty(), kept);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), kept ? 2 : 1);
        // The save at exit replaces the playlist; the copy keeps every byte of the old one.
        QVERIFY(SavePlayList(list, dir.path()));
        if (kept) {
            QVERIFY(QFileInfo(copy).fileName().startsWith("播放列表-原文件-"));
            QVERIFY(copy.endsWith(".hdm"));
            QCOMPARE(readBytes(copy), bytes);
            // What was saved loads whole: no further copy on the next start.
            SongList again;
            QCOMPARE(LoadPlayList(again, dir.path()), QString());
            QCOMPARE(again.songs(), list.songs());
        }
    }

    void badFilesLoadWithoutHarm_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("maxSongs");
        // The random bytes differ on every run, so that row checks only bounds, not a count.
        QByteArray binary(256 * 1024, '\0');
        auto *rng = QRandomGenerator::global();
        for (char &c : binary)
            c = static_cast<char>(rng->bounded(256));
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("binary garbage") << binary << SongList::MaxEntries;
        // Six MB without a line end is one name line with no URL line, which still yields exactly
        // one song.
        QTest::newRow("several MB on one line") << QByteArray(6 * 1024 * 1024, 'n') << 1;
        QTest::newRow("a name without a URL line") << QByteArray("only a name") << 1;
        // A file of only CRs starts with an empty name line, so nothing loads.
        QTest::newRow("only line ends") << QByteArray(100000, '\r') << 0;
        QTest::newRow("more than the list holds")
            << QByteArray("n\r\nu\r\n").repeated(SongList::MaxEntries + 50) << SongList::MaxEntries;
    }
    void badFilesLoadWithoutHarm() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, maxSongs);
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath("播放列表.hdm"), bytes));
        SongList list;
        LoadPlayList(list, dir.path());
        QVERIFY(aligned(list));
        QVERIFY(list.count() <= maxSongs);
        // For bounds of 0 and 1 the count must be exact; for larger bounds only the upper limit is
        // checked.
        if (maxSongs == 1 || maxSongs == 0)
            QCOMPARE(list.count(), maxSongs);
        // What was loaded is written back, a line longer than any name or address cut, and
        // reads back whole.
        QVERIFY(SavePlayList(list, dir.path()));
        SongList again;
        QCOMPARE(LoadPlayList(again, dir.path()), QString());
        QCOMPARE(again.count(), list.count());
        for (int i = 0; i < list.count(); ++i) {
            // A reloaded name or URL must be a prefix of what was held, since a save may shorten a
            // long line. The saved name never exceeds MaxLineBytes in GB18030 bytes.
            QCOMPARE(again.name(i), list.name(i).left(again.name(i).size()));
            QCOMPARE(again.url(i), list.url(i).left(again.url(i).size()));
            QVERIFY(gbk(again.name(i)).size() <= PlaylistFile::MaxLineBytes);
        }
    }

    // A line is cut at a whole character, at most MaxLineBytes as written: one character of
    // one, two or four bytes at the bound.
    void longLinesAreCutAtWholeCharacters_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("kept"); // UTF-16 units
        const QString clef = QStringLiteral("𝄞");
        QTest::newRow("fits") << QString(PlaylistFile::MaxLineBytes, 'a')
                              << int(PlaylistFile::MaxLineBytes);
        QTest::newRow("ASCII") << QString(3000, 'a') << int(PlaylistFile::MaxLineBytes);
        // A CJK character takes two bytes, so MaxLineBytes / 2 of them fit.
        QTest::newRow("Chinese") << QString(1500, QChar(0x6b4c))
                                 << int(PlaylistFile::MaxLineBytes / 2);
        // The leading a uses one byte, and only whole two-byte characters fit in the rest; when
        // that rest is odd, its last byte stays unused.
        QTest::newRow("Chinese after one ASCII")
            << "a" + QString(1500, QChar(0x6b4c)) << int(1 + (PlaylistFile::MaxLineBytes - 1) / 2);
        // The clef is one four-byte character but two UTF-16 units, so kept counts two units per
        // clef that fits after the a. With a limit of 11 bytes, two clefs fit and kept would be 5.
        QTest::newRow("four-byte pairs after one ASCII")
            << "a" + clef.repeated(600) << int(1 + 2 * ((PlaylistFile::MaxLineBytes - 1) / 4));
    }
    void longLinesAreCutAtWholeCharacters() {
        QFETCH(QString, line);
        QFETCH(int, kept);
        const QByteArray bytes = PlaylistFile::serialize({{line, line}});
        bool whole = false;
        // The whole flag must come back set: a cut line is not treated as input left unread.
        const QList<Song> back = PlaylistFile::parse(bytes, 10, &whole);
        QVERIFY(whole);
        QCOMPARE(back, (QList<Song>{{line.left(kept), line.left(kept)}}));
    }

    void aFailedSaveKeepsTheOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("播放列表.hdm");
        QVERIFY(writeBytes(path, "old\r\nx\r\n"));
        SongList list;
        list.append(QList<Song>(500, Song{"new song", "http://h/new.mp3"}));
        // The disk fills up half way.
        bool saved = true;
        {
            // FullDisk is scoped so the limit ends before the checks; the old content must survive
            // and no temporary or partial file may remain beside it.
            const FullDisk full(4096);
            QVERIFY(full.isSet());
            saved = SavePlayList(list, dir.path());
        }
        QVERIFY(!saved);
        QCOMPARE(readBytes(path), QByteArray("old\r\nx\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"播放列表.hdm"});
    }

    // The program killed at any moment while it saves: the playlist is the old list or the
    // new one, whole, every time.
    void aKillDuringTheSaveLeavesAWholePlaylist() {
        QTemporaryDir dir;
        // Each of the 60 rounds starts the saver with the folder and a song count and waits for
        // its first output. It then sleeps a random time under 20 ms and kills it. The file must
        // equal exactly the serialized A list or B list. The fixed seed makes the kill times
        // repeat from run to run.
        constexpr int Songs = 20000;
        const QByteArray a = PlaylistFile::serialize(
            QList<Song>(Songs, Song{QStringLiteral("MP3→月亮"), QStringLiteral("http://a/1.mp3")}));
        const QByteArray b = PlaylistFile::serialize(
            QList<Song>(Songs, Song{QStringLiteral("RM.→小城"), QStringLiteral("rtsp://b/2.rm")}));
        QRandomGenerator rng(20261210);
        int kills = 0;
        for (int round = 0; round < 60; ++round) {
            QProcess saver;
            saver.start(QStringLiteral(TONAPLY_PLAYLIST_SAVER),
                        {dir.path(), QString::number(Songs)});
            QVERIFY(saver.waitForReadyRead(10000));
            QThread::usleep(rng.bounded(20000));
            saver.kill(); // SIGKILL
            QVERIFY(saver.waitForFinished(10000));
            // A CrashExit shows the kill struck before the saver finished on its own; the test
            // requires this in all 60 rounds.
            kills += saver.exitStatus() == QProcess::CrashExit;
            const QByteArray kept = readBytes(dir.filePath("播放列表.hdm"));
            QVERIFY2(kept == a || kept == b,
                     qPrintable(QStringLiteral("round %1: %2 bytes").arg(round).arg(kept.size())));
        }
        QCOMPARE(kills, 60);
    }

    void exportWritesTheSelectedSongsOnly() {
        QTemporaryDir dir;
        SongList list;
        // Only rows 0 and 2 are selected, and export must write just those, in list order, with no
        // message on success.
        list.append(QList<Song>{{"n0", "u0"}, {"n1", "u1"}, {"n2", "u2"}, {"n3", "u3"}});
        list.setSelected(0, true);
        list.setSelected(2, true);
        FakeDialogs dialogs;
        const QString target = dir.filePath("out"); // used as typed: no extension added
        dialogs.fileAnswers.enqueue(target);
        ExportPlayList(list, dialogs);
        // The fake records the filter string the command passed to the file dialog.
        QCOMPARE(dialogs.fileFilters, QStringList{"*.hdm|*.hdm"});
        QCOMPARE(readBytes(target), QByteArray("n0\r\nu0\r\nn2\r\nu2\r\n"));
        QVERIFY(dialogs.messages.isEmpty());
    }

    void exportToAPlaceThatCannotBeWrittenSaysSo() {
        QTemporaryDir dir;
        SongList list;
        list.append(Song{"n", "u"});
        list.setSelected(0, true);
        FakeDialogs dialogs;
        // The parent folders do not exist, so the file cannot be created and the command must warn
        // once, naming the file.
        const QString target = dir.filePath("no/such/folder/x.hdm");
        dialogs.fileAnswers.enqueue(target);
        ExportPlayList(list, dialogs);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].icon, Dialogs::Icon::Warning);
        QVERIFY(dialogs.messages[0].text.contains(QStringLiteral("x.hdm")));
    }

    void importAppendsEachTimeAndCancelChangesNothing() {
        QTemporaryDir dir;
        const QString file = dir.filePath("歌单.hdm");
        QVERIFY(writeBytes(file, gbk("甲\r\nu1\r\n乙\r\nu2\r\n")));
        SongList list;
        list.append(Song{"p", "u"});
        FakeDialogs dialogs;
        // Answers are used in order: the file twice, an empty answer for cancel, then a file that
        // does not exist.
        dialogs.fileAnswers << file << file << QString() << dir.filePath("missing.hdm");
        ImportPlayList(list, dialogs);
        ImportPlayList(list, dialogs);
        // Each import appends after what is there: 1 + 2 + 2 = 5. The last appended song is the
        // one selected.
        QCOMPARE(list.count(), 5);
        QCOMPARE(list.name(4), QStringLiteral("乙"));
        QCOMPARE(list.selectedEntries(), QList<int>{4});
        ImportPlayList(list, dialogs); // cancelled
        ImportPlayList(list, dialogs); // a name that does not exist
        QCOMPARE(list.count(), 5);
        QVERIFY(dialogs.messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPlaylistFile)
#include "tst_playlist_file.moc"
