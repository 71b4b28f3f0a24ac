/*
 * Tests SongList's limits and bookkeeping. Appends stop at MaxEntries. Removing scattered rows
 * keeps names, URLs, selection marks and the current entry together. Exchanging rows moves their
 * content but not their marks. Line breaks are replaced on every way into a list, so a serialized
 * playlist parses back whole. A huge name is cut for display but kept whole. Each test builds its
 * own list, mostly through fill.
 */
#include "lists/playlist_file.h"
#include "lists/song_list.h"

#include <QSignalSpy>
#include <QTest>

namespace {
void fill(SongList &list, int n) {
    QList<Song> songs;
    for (int i = 0; i < n; ++i)
        songs.append({QStringLiteral("MP3→歌%1").arg(i), QStringLiteral("http://h/%1.mp3").arg(i)});
    list.append(songs);
}
} // namespace

class TestSongList : public QObject {
    Q_OBJECT
private slots:
    void additionsBeyondTheLimitAreSkipped() {
        SongList list;
        // One slot is left, so the single append succeeds. The next single append returns false,
        // and a batch reports 0 added. The last entry is still the one that fit.
        fill(list, SongList::MaxEntries - 1);
        QVERIFY(list.append(Song{QStringLiteral("last"), QStringLiteral("u")}));
        QVERIFY(!list.append(Song{QStringLiteral("over"), QStringLiteral("v")}));
        QCOMPARE(list.append(QList<Song>{{QStringLiteral("a"), QStringLiteral("b")}}), 0);
        QCOMPARE(list.count(), SongList::MaxEntries);
        QCOMPARE(list.name(SongList::MaxEntries - 1), QStringLiteral("last"));
        QCOMPARE(list.url(SongList::MaxEntries - 1), QStringLiteral("u"));
    }

    void aBatchIsCutAtTheLimit() {
        SongList list;
        fill(list, SongList::MaxEntries - 2);
        // With two slots free, a batch of five is not refused: its first two are added and 2 is
        // returned.
        QCOMPARE(list.append(QList<Song>(5, Song{QStringLiteral("n"), QStringLiteral("u")})), 2);
        QCOMPARE(list.count(), SongList::MaxEntries);
    }

    void removingScatteredEntriesKeepsNamesUrlsMarksAndFocusTogether_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("step"); // every step-th entry is removed
        QTest::newRow("few runs") << 20 << 5;
        // "few runs" removes 0, 5, 10 and 15. "many runs" removes every even index, leaving 2000
        // separate gaps. Indices 1 and 3 are odd, so they survive both rows.
        QTest::newRow("many runs") << 4000 << 2;
    }
    void removingScatteredEntriesKeepsNamesUrlsMarksAndFocusTogether() {
        QFETCH(int, size);
        QFETCH(int, step);
        SongList list;
        fill(list, size);
        QList<int> doomed;
        for (int i = 0; i < size; i += step)
            doomed.append(i);
        list.setSelected(1, true); // survives
        list.setSelected(3, true); // survives
        list.setCurrentEntry(3);
        list.removeEntries(doomed);
        // For 20 and 5, four indices are doomed, so 16 entries remain.
        QCOMPARE(list.count(), size - static_cast<int>(doomed.size()));
        for (int i = 0; i < list.count(); ++i) {
            const QString n = list.name(i).mid(5);
            QCOMPARE(list.url(i), QStringLiteral("http://h/%1.mp3").arg(n));
            // A survivor's original index is never a multiple of step, and its URL still matches
            // its name.
            QVERIFY(n.toInt() % step != 0);
        }
        // Finds where an original entry now sits, or returns -1 if it is gone. With 20 and 5,
        // original 1 moves to 0 and original 3 to 2. With step 2, they move to 0 and 1.
        const auto at = [&](int original) {
            for (int i = 0; i < list.count(); ++i)
                if (list.name(i) == QStringLiteral("MP3→歌%1").arg(original))
                    return i;
            return -1;
        };
        QCOMPARE(list.selectedEntries(), (QList<int>{at(1), at(3)}));
        QCOMPARE(list.currentEntry(), at(3));
    }

    void exchangingEntriesLeavesTheMarksInPlace() {
        SongList list;
        fill(list, 3);
        list.setSelected(0, true);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        // Swaps name and URL of rows 0 and 2 with one dataChanged. The mark stays on row 0, which
        // now holds the former row 2.
        list.exchange(0, 2);
        QCOMPARE(list.name(0), QStringLiteral("MP3→歌2"));
        QCOMPARE(list.url(2), QStringLiteral("http://h/0.mp3"));
        QCOMPARE(list.selectedEntries(), QList<int>{0});
        QCOMPARE(changed.count(), 1);
        // Index 7 is past the three rows, so nothing changes.
        list.exchange(0, 7); // out of range: nothing
        QCOMPARE(list.name(0), QStringLiteral("MP3→歌2"));
    }

    // A line break in a name or URL (a result page's link text, say) would split the entry
    // in a saved playlist and swap every later name and URL at the next start.
    void lineBreaksNeverEnterAList_data() {
        QTest::addColumn<QString>("lineBreak");
        QTest::newRow("CR") << "\r";
        QTest::newRow("LF") << "\n";
        QTest::newRow("CR LF") << "\r\n";
        QTest::newRow("line separator") << QString(QChar(0x2028));
        QTest::newRow("paragraph separator") << QString(QChar(0x2029));
        QTest::newRow("next line") << QString(QChar(0x85));
    }
    void lineBreaksNeverEnterAList() {
        QFETCH(QString, lineBreak);
        // Every break, including the two-character CR LF, must become a single space. The test
        // checks single append, batch append and replaceAll.
        const Song broken{"MP3→月亮" + lineBreak + "代表", "http://h/a" + lineBreak + "b.mp3"};
        const Song plain{"MP3→晴天", "http://h/c.mp3"};
        const Song mended{"MP3→月亮 代表", "http://h/a b.mp3"};
        SongList one, many, replaced;
        one.append(broken);
        one.append(plain);
        many.append(QList<Song>{broken, plain});
        replaced.replaceAll({broken, plain});
        for (const SongList *list : {&one, &many, &replaced}) {
            QCOMPARE(list->songs(), (QList<Song>{mended, plain}));
            QList<Song> readBack;
            bool whole = false;
            // A limit of 100 leaves room for both songs. whole must come back true, and the parsed
            // songs must equal the list.
            readBack = PlaylistFile::parse(PlaylistFile::serialize(list->songs()), 100, &whole);
            QVERIFY(whole);
            QCOMPARE(readBack, list->songs());
        }
    }

    void aHugeNameIsShownCutButKeptWhole() {
        SongList list;
        // A 3,145,728-character name: the display role must stay under 4096 characters while
        // name() returns all of it.
        const QString huge(3 * 1024 * 1024, QLatin1Char('x'));
        list.append(Song{huge, QString()});
        QVERIFY(list.data(list.index(0)).toString().size() < 4096);
        QCOMPARE(list.name(0).size(), huge.size());
    }
};

QTEST_GUILESS_MAIN(TestSongList)
#include "tst_song_list.moc"
