// Songs handed out of a list: the download dialog, the download manager, the lyrics search,
// and the file names downloads are saved under.
#include "fakes/fake_dialogs.h"
#include "fakes/fake_downloads.h"
#include "fakes/fake_shell.h"
#include "lists/download_name.h"
#include "lists/song_hand_off.h"
#include "lists/song_list.h"

#include <QTest>

namespace {
// The string handed to the hand-off call; it must come first in every list call the fake records.
const QString Maker = QStringLiteral("http://maker.example/");
// The search base; it is passed with a trailing slash, and the expected address joins directly
// after it.
const QString Site = QStringLiteral("http://lyrics.example");

// Names carry an MP3→ prefix that the hand-off strips, so the manager sees titles such as 歌0.
void fill(SongList &list, int n) {
    for (int i = 0; i < n; ++i)
        list.append(
            Song{QStringLiteral("MP3→歌%1").arg(i), QStringLiteral("http://h/%1.mp3").arg(i)});
}
// Hands the list's selection to the manager; true when the songs went over (the fake manager
// answers at once).
bool handOver(const SongList &list, DownloadManager &manager, Dialogs &dialogs) {
    // handed flips only when the success callback runs, which the fake manager allows at once.
    bool handed = false;
    SongHandOff::DownloadByFlashGet(list, manager, dialogs, Maker, nullptr,
                                    [&handed] { handed = true; });
    return handed;
}
} // namespace

class TestSongHandOff : public QObject {
    Q_OBJECT
private slots:
    void oneSelectedSongGoesToAddUrl() {
        SongList list;
        list.append(Song{QStringLiteral("MP3→月亮代表我的心"), QStringLiteral("http://h/u.mp3")});
        list.setSelected(0, true);
        list.setCurrentEntry(0);
        FakeDownloadManager manager;
        FakeDialogs dialogs;
        QVERIFY(handOver(list, manager, dialogs));
        // One song goes through AddUrl as the address, an empty second field, and the title
        // without its prefix.
        QCOMPARE(manager.addUrlCalls,
                 QList<QStringList>({{"http://h/u.mp3", QString(), "月亮代表我的心"}}));
        QVERIFY(dialogs.messages.isEmpty());
    }

    // Spaces around an address are no part of it, as when the list plays it.
    void anAddressIsHandedWithoutTheSpacesAroundIt() {
        // Runs once with one selection and once with two, so both the single call and the list
        // call must trim the spaces; mid(1) skips the leading Maker entry.
        for (bool several : {false, true}) {
            SongList list;
            list.append(Song{QStringLiteral("MP3→歌0"), QStringLiteral("  http://h/0.mp3 ")});
            list.append(Song{QStringLiteral("MP3→歌1"), QStringLiteral(" http://h/1.mp3")});
            list.setSelected(0, true);
            if (several)
                list.setSelected(1, true);
            list.setCurrentEntry(0);
            FakeDownloadManager manager;
            FakeDialogs dialogs;
            QVERIFY(handOver(list, manager, dialogs));
            QVERIFY(dialogs.messages.isEmpty());
            if (several)
                QCOMPARE(manager.addUrlListCalls.value(0).mid(1),
                         (QStringList{"http://h/0.mp3", "歌0", "http://h/1.mp3", "歌1"}));
            else
                QCOMPARE(manager.addUrlCalls,
                         QList<QStringList>({{"http://h/0.mp3", QString(), "歌0"}}));
        }
    }

    void severalSelectedSongsGoInOneListInListOrder() {
        SongList list;
        fill(list, 5);
        // Selecting in the order 3, 0, 2 does not matter: the list goes out in row order as
        // address, title pairs after Maker, and AddUrl is not called.
        for (int i : {3, 0, 2})
            list.setSelected(i, true);
        FakeDownloadManager manager;
        FakeDialogs dialogs;
        handOver(list, manager, dialogs);
        QCOMPARE(manager.addUrlListCalls,
                 QList<QStringList>({{Maker, "http://h/0.mp3", "歌0", "http://h/2.mp3", "歌2",
                                      "http://h/3.mp3", "歌3"}}));
        QVERIFY(manager.addUrlCalls.isEmpty());
    }

    void failuresSayTheManagerIsMissingAndHandNothingOver_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("accepts");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("shortName");
        QTest::addColumn<int>("handed");
        // handed counts the calls that reached the fake. A manager that is not installed gets
        // none; a refusing one gets one call. A name without the MP3→ marker stops before any
        // call, yet the same message appears.
        QTest::newRow("not installed") << false << true << QList<int>{1} << false << 0;
        QTest::newRow("refuses one") << true << false << QList<int>{1} << false << 1;
        QTest::newRow("refuses a list") << true << false << QList<int>{0, 1} << false << 1;
        QTest::newRow("name without marker, one") << true << true << QList<int>{2} << true << 0;
        QTest::newRow("name without marker, list") << true << true << QList<int>{0, 2} << true << 0;
    }
    void failuresSayTheManagerIsMissingAndHandNothingOver() {
        QFETCH(bool, installed);
        QFETCH(bool, accepts);
        QFETCH(QList<int>, selected);
        QFETCH(bool, shortName);
        QFETCH(int, handed);
        SongList list;
        fill(list, 2);
        list.append(Song{shortName ? QStringLiteral("短") : QStringLiteral("MP3→歌2"),
                         QStringLiteral("http://h/2")});
        for (int i : selected)
            list.setSelected(i, true);
        // The current entry is the last selected row, so the single-song case hands that row.
        list.setCurrentEntry(selected.last());
        FakeDownloadManager manager;
        manager.installed = installed;
        manager.accepts = accepts;
        FakeDialogs dialogs;
        QVERIFY(!handOver(list, manager, dialogs));
        QCOMPARE(manager.addUrlCalls.size() + manager.addUrlListCalls.size(), handed);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text,
                 QStringLiteral("错误！您的电脑上可能没有安装网际快车。"));
        QCOMPARE(dialogs.messages[0].icon, Dialogs::Icon::Information);
    }

    // An address the manager cannot take is said as it is (a song on this machine, an address
    // of no kind it fetches or records), not as a missing manager, and nothing of the list goes
    // over.
    void addressesTheManagerCannotTakeAreSaidAsTheyAre_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("says");
        // A bare path and a file: address both count as on this machine. An unknown scheme gets
        // the message that lists http, https, ftp and rtsp.
        QTest::newRow("a song on this machine") << "/home/u/音乐/晴天.mp3"
                                                << "就在您的电脑上";
        QTest::newRow("a local file address") << "file:///home/u/a.mp3"
                                              << "就在您的电脑上";
        QTest::newRow("another kind") << "gopher://h/a.rm"
                                      << "只能下载 http、https 和 ftp 开头的地址，或录下 rtsp";
    }
    void addressesTheManagerCannotTakeAreSaidAsTheyAre() {
        QFETCH(QString, url);
        QFETCH(QString, says);
        // Whether one song or two are selected, the bad address stops everything before any call,
        // even though the other song is fine; the message quotes the address.
        for (bool several : {false, true}) {
            SongList list;
            list.append(Song{QStringLiteral("MP3→歌0"), QStringLiteral("http://h/0.mp3")});
            list.append(Song{QStringLiteral("MP3→歌1"), url});
            list.setSelected(1, true);
            if (several)
                list.setSelected(0, true);
            list.setCurrentEntry(1);
            FakeDownloadManager manager;
            FakeDialogs dialogs;
            QVERIFY(!handOver(list, manager, dialogs));
            QVERIFY(manager.addUrlCalls.isEmpty() && manager.addUrlListCalls.isEmpty());
            QCOMPARE(dialogs.messages.size(), 1);
            QVERIFY2(dialogs.messages[0].text.contains(says), qPrintable(dialogs.messages[0].text));
            QVERIFY(dialogs.messages[0].text.contains(url));
        }
    }

    void nothingSelectedHandsNothingAndSaysNothing() {
        SongList list;
        fill(list, 3);
        list.setCurrentEntry(1);
        FakeDownloadManager manager;
        FakeDialogs dialogs;
        // With nothing selected the current entry alone hands nothing over and no message appears.
        handOver(list, manager, dialogs);
        QVERIFY(manager.addUrlCalls.isEmpty() && manager.addUrlListCalls.isEmpty());
        QVERIFY(dialogs.messages.isEmpty());
    }

    void theCurrentEntryIsDownloadedEvenWhenAnotherIsSelected() {
        SongList list;
        fill(list, 3);
        list.setSelected(0, true);
        list.setCurrentEntry(2);
        FakeDownloadDialog dialog;
        // DownloadSong takes the current entry, not the selection, and passes its address and
        // stripped title; an empty list asks nothing.
        SongHandOff::DownloadSong(list, dialog);
        QCOMPARE(dialog.asked.size(), 1);
        QCOMPARE(dialog.asked[0].url, QStringLiteral("http://h/2.mp3"));
        QCOMPARE(dialog.asked[0].title, QStringLiteral("歌2"));
        SongList empty;
        SongHandOff::DownloadSong(empty, dialog);
        QCOMPARE(dialog.asked.size(), 1);
    }

    void lyricsSearch_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("opened");
        // The answer follows word= as typed, blanks included; an answer of only blanks, or a
        // cancel, opens nothing.
        QTest::newRow("as offered")
            << "月亮" << Site + "/m?rn=10&tn=baidump3lyric&ct=150994944&word=月亮";
        QTest::newRow("blanks kept")
            << " 月亮 " << Site + "/m?rn=10&tn=baidump3lyric&ct=150994944&word= 月亮 ";
        QTest::newRow("blanks only") << "   " << QString();
        QTest::newRow("cancelled") << QString() << QString();
    }
    void lyricsSearch() {
        QFETCH(QString, answer);
        QFETCH(QString, opened);
        SongList list;
        list.append(Song{QStringLiteral("本地.→月亮"), QStringLiteral("/music/月亮.mp3")});
        list.setCurrentEntry(0);
        FakeClipboard clipboard;
        FakeDialogs dialogs;
        FakeShell shell;
        dialogs.inputAnswers.enqueue(answer);
        SongHandOff::SearchSongWord(list, clipboard, dialogs, shell, Site + "/");
        // The prompt is asked exactly once, and the title is offered without its 本地.→ prefix.
        QCOMPARE(dialogs.prompts, QStringList{"对搜索关键字做点修改可以提高搜索命中率："});
        // The title is offered and stays on the clipboard, whatever the answer.
        QCOMPARE(clipboard.text, QStringLiteral("月亮"));
        QCOMPARE(shell.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
    }

    void fileNames_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        // The extension comes from the address path with the query dropped, and it is not added
        // twice when the title already ends with it.
        QTest::newRow("title and extension") << "月亮代表我的心"
                                             << "http://h/a/yl.mp3?x=1"
                                             << "月亮代表我的心.mp3";
        QTest::newRow("no extension") << "歌"
                                      << "http://h/play"
                                      << "歌";
        // A slash and a NUL each become an underscore.
        QTest::newRow("slash and nul") << QStringLiteral("a/b") + QChar(0) + "c"
                                       << "http://h/x.rm"
                                       << "a_b_c.rm";
        // Leading dots and spaces are removed, so the name cannot start with a dot.
        QTest::newRow("leading dots") << "..hidden"
                                      << "http://h/x.mp3"
                                      << "hidden.mp3";
        QTest::newRow("dot, space, dot") << ". .bashrc"
                                         << "http://h/x"
                                         << "bashrc";
        // Leading dashes go, while the slash inside becomes an underscore.
        QTest::newRow("an option's shape") << "--output=/tmp/x"
                                           << "http://h/x.mp3"
                                           << "output=_tmp_x.mp3";
        // Shell characters are kept as they are.
        QTest::newRow("shell characters stay") << "$(id) `id`; 'a' \"b\""
                                               << "http://h/x.mp3"
                                               << "$(id) `id`; 'a' \"b\".mp3";
        // A title that comes to nothing, such as .. or blanks, falls back to the default name,
        // still with the address's extension.
        QTest::newRow("dot dot") << ".."
                                 << "http://h/x"
                                 << "歌曲";
        QTest::newRow("nothing left") << "  "
                                      << "http://h/x.wma"
                                      << "歌曲.wma";
        QTest::newRow("extension once") << "song.mp3"
                                        << "http://h/x.mp3"
                                        << "song.mp3";
        // Direction overrides, isolates, zero-width and byte-order marks are removed, so the shown
        // text matches the stored name.
        QTest::newRow("a right-to-left override")
            << QStringLiteral("bashrc\u202Egpj") << "http://h/x.rm"
            << "bashrcgpj.rm";
        QTest::newRow("other direction and invisible marks")
            << QStringLiteral("\u200F\u2066晴\u200B天\u2069\uFEFF") << "http://h/x.mp3"
            << "晴天.mp3";
        // An extension holding a character such as $ is dropped, leaving the title alone.
        QTest::newRow("odd extension dropped") << "歌"
                                               << "http://h/x.a$b"
                                               << "歌";
    }
    void fileNames() {
        QFETCH(QString, title);
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(DownloadName::FileNameFor(title, url), name);
    }

    // The name a server gives a file, from its header to the name it is saved under: the real
    // name and format, never a folder, a hidden file or an option of the server's choosing.
    void namesTheServerGives_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("name");
        // The filename* form with a charset and percent-escapes wins over plain filename even when
        // it comes second. An unknown charset makes the header yield nothing, so the title and the
        // address's extension are used.
        QTest::newRow("UTF-8, as tonaply-server says it")
            << QByteArray("inline; filename*=UTF-8''%E6%99%B4%E5%A4%A9.flac") << "晴天.flac";
        QTest::newRow("quoted, with an escaped quote")
            << QByteArray("attachment; filename=\"a \\\"b\\\".ogg\"") << "a \"b\".ogg";
        QTest::newRow("a token") << QByteArray("attachment; filename=song.m4a") << "song.m4a";
        QTest::newRow("the extended form first")
            << QByteArray("attachment; filename=\"x.mp3\"; filename*=utf-8''%E6%AD%8C.wma")
            << "歌.wma";
        QTest::newRow("Latin-1") << QByteArray("attachment; filename*=ISO-8859-1''Beyonc%E9.mp3")
                                 << "Beyoncé.mp3";
        // Folder parts are stripped, along with the leading dot, leaving only the last part.
        QTest::newRow("a folder of the server's")
            << QByteArray("attachment; filename=\"../../.bashrc\"") << "bashrc";
        // Backslashes, escaped inside the quoted string, also separate folders, so only y.mp3
        // remains.
        QTest::newRow("a Windows folder")
            << QByteArray("attachment; filename=\"C:\\\\x\\\\y.mp3\"") << "y.mp3";
        QTest::newRow("an option's shape")
            << QByteArray("attachment; filename=\"--input-file=x\"") << "input-file=x";
        // A header with no filename falls back to the title plus the extension from the address.
        QTest::newRow("none: the title and the address") << QByteArray("inline") << "月亮.mp3";
        QTest::newRow("an unknown charset")
            << QByteArray("inline; filename*=KOI8-R''%C1.mp3") << "月亮.mp3";
    }
    void namesTheServerGives() {
        QFETCH(QByteArray, header);
        QFETCH(QString, name);
        QCOMPARE(DownloadName::FileNameFor(QStringLiteral("月亮"), "http://h/1.mp3",
                                           DownloadName::FromContentDisposition(header)),
                 name);
    }

    void longNamesAreCutToWholeCharactersKeepingTheExtension_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("kept");
        const QString moon(1, QChar(0x6708));
        // Beside ".mp3" a name has 251 bytes: 83 moons of three bytes each.
        QTest::newRow("Chinese, then an emoji") << moon.repeated(84) + "😀" << moon.repeated(83);
        // ab plus 82 characters is 248 bytes; the four-byte emoji would make 252, so it is cut
        // whole, and the x after it goes too.
        QTest::newRow("an emoji across the cut") << "ab" + moon.repeated(82) + "😀x"
                                                 << "ab" + moon.repeated(82);
        // A name of 65536 characters is cut to the same 83, with no trouble from its size.
        QTest::newRow("a server's name of 64 K") << moon.repeated(1 << 16) << moon.repeated(83);
        QTest::newRow("Latin") << QString(300, 'a') << QString(251, 'a');
    }
    void longNamesAreCutToWholeCharactersKeepingTheExtension() {
        QFETCH(QString, title);
        QFETCH(QString, kept);
        const QString name = DownloadName::FileNameFor(title, "http://h/x.mp3");
        // The 255-byte bound is checked on the UTF-8 bytes of the full name, extension included.
        QVERIFY(name.toUtf8().size() <= 255);
        QCOMPARE(name, kept + ".mp3");
    }
};

QTEST_GUILESS_MAIN(TestSongHandOff)
#include "tst_song_hand_off.moc"
