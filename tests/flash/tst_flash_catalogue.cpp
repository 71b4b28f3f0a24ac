// The Flash gallery's catalogue: the ten categories and their files, how a file becomes list
// entries and where the selection goes, and the update that fetches the files from the data
// server (first opening, forced update, server down, a file failing on the way).
#include "fakes/fake_dialogs.h"
#include "fakes/fake_transfer.h"
#include "flash/flash_catalogue.h"
#include "flash/flash_update.h"
#include "full_disk.h"
#include "lists/song_list.h"
#include "net/qt_http_transfer.h"
#include "net/test_http_server.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

namespace {
// Base address for the data server; ServerFileUrl puts "flash/" and the file name after it, so the
// trailing slash must stay.
const QString Data = QStringLiteral("http://data.example/");

// Expected file bytes are built with GB18030, which gives GBK's own bytes for the ASCII and
// Chinese text used in these tests, so they can be compared byte for byte with what the update
// writes.
QByteArray gbk(const QString &text) {
    QStringEncoder encode("GB18030");
    return encode(text);
}

// An unreadable or absent file gives the text "<missing>" rather than empty bytes, so comparing it
// with an expected text fails instead of matching an empty file.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Collects display names, including the "→" that Entries puts before each one.
QStringList names(const SongList &list) {
    QStringList out;
    for (const Song &s : list.songs())
        out << s.name;
    return out;
}
} // namespace

// The Flash folder under app with a good copy of one catalogue, "duanpian.dh", in it.
QString folderWithOldCopy(const QTemporaryDir &app) {
    // The Flash folder is created first, because QFile does not create missing folders.
    const QString folder = FlashCatalogue::FlashFolder(app.path());
    QDir().mkpath(folder);
    QFile old(folder + "/duanpian.dh");
    // If the copy cannot be written, the later comparisons against "old\r\nold.swf\r\n" fail,
    // which shows the problem.
    if (old.open(QIODevice::WriteOnly))
        old.write("old\r\nold.swf\r\n");
    return folder;
}

class TestFlashCatalogue : public QObject {
    Q_OBJECT
private slots:
    // Category texts are matched exactly, so a text with a trailing space names no file and FileOf
    // returns an empty QString.
    void categoriesNameTheirFiles() {
        const auto &c = FlashCatalogue::Categories();
        QCOMPARE(c.size(), 10);
        QCOMPARE(c[FlashCatalogue::FirstShownCategory].text, QStringLiteral("精彩动漫-游戏类"));
        QCOMPARE(FlashCatalogue::FileOf(QStringLiteral("精彩动漫-广告类")),
                 QStringLiteral("guanggao.dh"));
        QCOMPARE(FlashCatalogue::FileOf(QStringLiteral("精彩动漫-专辑类")),
                 QStringLiteral("zhuanji.dh"));
        QCOMPARE(FlashCatalogue::FileOf(QStringLiteral("精彩动漫-专辑类 ")), QString());
        QCOMPARE(FlashCatalogue::FetchOrder().size(), 10);
        QCOMPARE(FlashCatalogue::ServerFileUrl(Data, "youxi.dh"),
                 QStringLiteral("http://data.example/flash/youxi.dh"));
    }

    // Entries reads lines in pairs, a name and then its URL, and puts "→" before each name. A line
    // ends at CR LF or at a lone CR; an unpaired last line is both the name and the URL.
    void entriesPairNamesWithUrlsToTheEnd_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("two entries") << "A\r\nu1.swf\r\nB\r\nu2.swf\r\n"
                                     << QStringList{"→A", "→B"} << QStringList{"u1.swf", "u2.swf"};
        QTest::newRow("empty file") << "" << QStringList{} << QStringList{};
        // Lines "", "u1", "B", "" give the pairs ("", "u1") and ("B", ""). The last empty line
        // counts as a URL, because the CR LF that ends a line does not start another one.
        QTest::newRow("empty lines are read like others")
            << "\r\nu1\r\nB\r\n\r\n"
            << QStringList{"→", "→B"} << QStringList{"u1", ""};
        // Lines "A", "u1", "": the empty third line has no URL after it, so it becomes the name
        // "→" and its URL "→" as well.
        QTest::newRow("text ending in an empty line")
            << "A\r\nu1\r\n\r\n"
            << QStringList{"→A", "→"} << QStringList{"u1", "→"};
        // The third line " B " keeps its spaces and, with no URL line after it, is used for both
        // the name and the URL.
        QTest::newRow("name without its URL line")
            << "A\r\nu1\r\n B " << QStringList{"→A", "→ B "} << QStringList{"u1", "→ B "};
        // "A\rB\nC\r\nu" splits into "A", "B\nC" and "u": the lone CR ends "A", while the lone LF
        // stays inside the second line, which becomes A's URL.
        QTest::newRow("lone CR ends a line, lone LF does not")
            << "A\rB\nC\r\nu" << QStringList{"→A", "→u"} << QStringList{"B\nC", "→u"};
    }
    void entriesPairNamesWithUrlsToTheEnd() {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QStringList, urls);
        QStringList gotNames, gotUrls;
        for (const Song &s : FlashCatalogue::Entries(text)) {
            gotNames << s.name;
            gotUrls << s.url;
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotUrls, urls);
    }

    // A category goes below what is listed; the selection follows the newest entry, so the
    // entry that was last loses its mark and the others keep theirs.
    void categoriesAppendAndTheNewestIsSelected() {
        SongList list;
        FlashCatalogue::AppendCategory("G1\r\ng1\r\nG2\r\ng2\r\n", list);
        QCOMPARE(names(list), QStringList({"→G1", "→G2"}));
        // A first append of two entries marks only the last one, index 1, and makes it current.
        QCOMPARE(list.selectedEntries(), QList<int>{1});
        QCOMPARE(list.currentEntry(), 1);
        list.setSelected(0, true);
        FlashCatalogue::AppendCategory("A1\r\na1\r\n", list);
        QCOMPARE(names(list), QStringList({"→G1", "→G2", "→A1"}));
        QCOMPARE(list.selectedEntries(), QList<int>({0, 2}));
        // An empty text adds no entry and leaves the marks as they were.
        FlashCatalogue::AppendCategory("", list);
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.selectedEntries(), QList<int>({0, 2}));

        // 20000 pairs, about 40000 lines, in one category: all are appended and only index 19999
        // ends up marked.
        QString big;
        for (int i = 0; i < 20000; ++i)
            big += QStringLiteral("动画%1\r\nhttp://h/%1.swf\r\n").arg(i);
        SongList large;
        FlashCatalogue::AppendCategory(big, large);
        QCOMPARE(large.count(), 20000);
        QCOMPARE(large.selectedEntries(), QList<int>{19999});
    }

    void selectLastEntry_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("after");
        QTest::newRow("empty list") << 0 << QList<int>{} << QList<int>{};
        QTest::newRow("one entry") << 1 << QList<int>{} << QList<int>{0};
        // With three entries and {0, 1} marked, the entry at count − 2 is unmarked and the one at
        // count − 1 is marked, giving {0, 2}.
        QTest::newRow("entry before the last loses its mark")
            << 3 << QList<int>{0, 1} << QList<int>{0, 2};
        QTest::newRow("others keep theirs") << 3 << QList<int>{0} << QList<int>{0, 2};
    }
    void selectLastEntry() {
        QFETCH(int, count);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, after);
        SongList list;
        for (int i = 0; i < count; ++i)
            list.append(Song{QString::number(i), QString()});
        for (int i : selected)
            list.setSelected(i, true);
        FlashCatalogue::SelectLastEntry(list);
        QCOMPARE(list.selectedEntries(), after);
    }

    // ServerAnswered is true only when the text contains ".swf", in lower case, anywhere in it; an
    // error page or an empty reply counts as no answer.
    void theConnectionTestWantsSwf_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("answered");
        QTest::newRow("a catalogue") << "A\r\nhttp://h/a.swf\r\n" << true;
        QTest::newRow("anywhere") << "x.swf" << true;
        QTest::newRow("capitals") << "A\r\nhttp://h/a.SWF" << false;
        QTest::newRow("error page") << "<html>404</html>" << false;
        QTest::newRow("nothing") << "" << false;
    }
    void theConnectionTestWantsSwf() {
        QFETCH(QString, text);
        QFETCH(bool, answered);
        QCOMPARE(FlashCatalogue::ServerAnswered(text), answered);
    }

    // The first opening: the folder made, the server tested, then the ten files fetched in
    // their order and written trimmed with CR LF, in GBK.
    void theFirstOpeningFetchesTheTenFiles() {
        QTemporaryDir app;
        const QString folder = FlashCatalogue::FlashFolder(app.path());
        FakeTransferFactory network;
        FakeDialogs dialogs;
        FlashUpdate update(network, dialogs, Data, folder);
        QSignalSpy finished(&update, &FlashUpdate::finished);
        // Not forced, and the folder does not exist yet: the folder is made at once, and the first
        // request goes out before any reply arrives.
        update.start(false);
        QVERIFY(QDir(folder).exists());
        // Every request of the update goes through this one transfer, so its requested list holds
        // them all in order.
        FakeTransfer *t = network.last();
        // This reply is for the connection test (the request for flash/guanggao.dh); it contains
        // ".swf", so the update goes on to the ten files.
        t->answer(QStringLiteral("  广告\r\nhttp://h/a.swf  "));
        for (const QString &file : FlashCatalogue::FetchOrder())
            t->answer(QStringLiteral("  %1\r\nhttp://h/%1.swf\r\n ").arg(file));
        QStringList expected{Data + "flash/guanggao.dh"};
        for (const QString &file : FlashCatalogue::FetchOrder())
            expected << Data + "flash/" + file;
        QCOMPARE(t->requested, expected);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), true);
        QCOMPARE(fileBytes(folder + "/youxi.dh"),
                 gbk(QStringLiteral("youxi.dh\r\nhttp://h/youxi.dh.swf\r\n\r\n")));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 10);
        QVERIFY(dialogs.messages.isEmpty());

        // With the marker there, nothing is fetched unless forced.
        FlashUpdate again(network, dialogs, Data, folder);
        QSignalSpy done(&again, &FlashUpdate::finished);
        // The number of transfers made so far. If the same number is seen after start, no request
        // went out, and finished was still emitted once.
        const qsizetype made = network.made.size();
        again.start(false);
        QCOMPARE(done.size(), 1);
        QCOMPARE(network.made.size(), made);
    }

    // The server down: the message; at the first opening the folder made for nothing goes
    // again, but a folder holding files is never touched, and a forced update leaves every
    // file as it was. A file that fails on the way keeps its previous text.
    void failuresKeepWhatIsThere_data() {
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("otherFile");
        QTest::newRow("first opening, empty folder") << false << false;
        QTest::newRow("first opening, a stranger's file") << false << true;
        QTest::newRow("forced update") << true << true;
    }
    void failuresKeepWhatIsThere() {
        QFETCH(bool, force);
        QFETCH(bool, otherFile);
        QTemporaryDir app;
        const QString folder = FlashCatalogue::FlashFolder(app.path());
        if (otherFile) {
            QDir().mkpath(folder);
            // In the forced case the file is a catalogue file whose text must survive; in the
            // other case it is a file that has nothing to do with the catalogue.
            QFile f(folder + (force ? "/guanggao.dh" : "/notes.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("kept\r\n");
        }
        FakeTransferFactory network;
        FakeDialogs dialogs;
        FlashUpdate update(network, dialogs, Data, folder);
        QSignalSpy finished(&update, &FlashUpdate::finished);
        update.start(force);
        // The connection test fails, so none of the ten files is asked for.
        network.last()->fail();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, QStringLiteral("无法连接上远程服务器以获取数据！"));
        QCOMPARE(dialogs.messages[0].icon, Dialogs::Icon::Warning);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), false);
        // Only the connection test was requested.
        QCOMPARE(network.last()->requested.size(), 1);
        // The folder is still there only if it held a file; an empty folder made at this opening
        // is removed again.
        QCOMPARE(QDir(folder).exists(), otherFile);
        if (force)
            QCOMPARE(fileBytes(folder + "/guanggao.dh"), QByteArray("kept\r\n"));
    }

    // An update killed half way left the marker and some files: the next opening fetches the
    // set again. A full disk commits nothing cut short: the files that did not fit stay as
    // they were (here: missing), and are fetched at the opening after.
    void aPartialSetIsFetchedAgainAndAFullDiskCommitsNothingCut() {
        QTemporaryDir app;
        const QString folder = FlashCatalogue::FlashFolder(app.path());
        QDir().mkpath(folder);
        // The first four files of the fetch order are written, as an update cut short would leave
        // them.
        for (const QString &file : FlashCatalogue::FetchOrder().mid(0, 4)) {
            QFile f(folder + "/" + file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old\r\nold.swf\r\n");
        }
        FakeTransferFactory network;
        FakeDialogs dialogs;
        FlashUpdate update(network, dialogs, Data, folder);
        QSignalSpy finished(&update, &FlashUpdate::finished);
        update.start(false);
        FakeTransfer *t = network.last();
        // The four files are there but the set is incomplete, so a transfer is still made.
        QVERIFY(t);
        t->answer("a.swf");
        {
            // The limit lasts only for this block, so the checks below read the folder without it.
            const FullDisk full(64);
            QVERIFY(full.isSet());
            // katong.dh gets 204 characters and the others eight, so katong.dh is the file that
            // does not fit.
            for (const QString &file : FlashCatalogue::FetchOrder())
                t->answer(file == "katong.dh" ? QString(200, 'x') + ".swf" : "n\r\nn.swf");
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(fileBytes(folder + "/guanggao.dh"), QByteArray("n\r\nn.swf\r\n"));
        // No cut-short katong.dh is written, and no earlier copy existed, so the file is absent
        // and the folder holds the other nine.
        QVERIFY(!QFile::exists(folder + "/katong.dh"));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 9);
        FlashUpdate again(network, dialogs, Data, folder);
        const qsizetype made = network.made.size();
        again.start(false);
        // One more transfer: because katong.dh is missing, the next unforced opening fetches
        // again.
        QCOMPARE(network.made.size(), made + 1);
    }

    void aFileFailingOnTheWayKeepsItsText() {
        QTemporaryDir app;
        const QString folder = folderWithOldCopy(app);
        FakeTransferFactory network;
        FakeDialogs dialogs;
        FlashUpdate update(network, dialogs, Data, folder);
        QSignalSpy finished(&update, &FlashUpdate::finished);
        // A forced update, so the existing copy of duanpian.dh does not stop the fetch.
        update.start(true);
        FakeTransfer *t = network.last();
        t->answer("a.swf");
        for (const QString &file : FlashCatalogue::FetchOrder()) {
            if (file == QStringLiteral("duanpian.dh"))
                t->fail();
            else
                t->answer("n\r\nn.swf");
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(fileBytes(folder + "/duanpian.dh"), QByteArray("old\r\nold.swf\r\n"));
        QCOMPARE(fileBytes(folder + "/zhuanji.dh"), QByteArray("n\r\nn.swf\r\n"));
        // A failure after the connection test shows no message; only the failed test itself does.
        QVERIFY(dialogs.messages.isEmpty());
    }

    // Against a real server missing one catalogue: its error page is a failed fetch, so the
    // good copy stays and the others come in.
    void aCatalogueTheServerLacksKeepsTheCopyThere() {
        TestHttpServer http;
        http.server.Get("/(.*)", [](const httplib::Request &req, httplib::Response &res) {
            // The 404 comes with an HTML body that lacks ".swf"; the update must count it as a
            // failed fetch, not as catalogue text.
            if (req.matches[1] == "flash/duanpian.dh") {
                res.status = 404;
                res.set_content("<html><head><title>404 Not Found</title></head></html>",
                                "text/html");
                return;
            }
            // The connection test gets a reply containing ".swf"; every other catalogue gets a
            // one-entry text.
            res.set_content(req.matches[1] == "flash/" + FlashCatalogue::MarkerFile().toStdString()
                                ? "a.swf"
                                : "n\r\nn.swf",
                            "text/plain");
        });
        http.start();
        QTemporaryDir app;
        const QString folder = folderWithOldCopy(app);
        QtTransferFactory network;
        FakeDialogs dialogs;
        FlashUpdate update(network, dialogs, http.url("/"), folder);
        QSignalSpy finished(&update, &FlashUpdate::finished);
        update.start(true);
        // The real network answers asynchronously, so the test waits up to 10 s for finished.
        QVERIFY(finished.wait(10000));
        QCOMPARE(fileBytes(folder + "/duanpian.dh"), QByteArray("old\r\nold.swf\r\n"));
        QCOMPARE(fileBytes(folder + "/zhuanji.dh"), QByteArray("n\r\nn.swf\r\n"));
    }
};

// A QCoreApplication is enough here, because these tests create no widgets.
QTEST_GUILESS_MAIN(TestFlashCatalogue)
#include "tst_flash_catalogue.moc"
