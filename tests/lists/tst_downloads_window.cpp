// The downloads window over a scripted download manager: what it lists, and what its buttons
// ask of the manager.
#include "fakes/fake_downloads.h"
#include "fakes/fake_shell.h"
#include "lists/frm_downloads.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

// Drives frmDownloads over two fakes. FakeDownloadManager supplies entries, records calls and can
// hold answers. FakeShell records the folders and files opened. Each test builds the window, shows
// it, reads rows of lstDownloads and button states, selects rows, clicks buttons, and checks which
// ids reached the manager's pause, resume, remove and retry lists. Rows follow the order of the
// manager's entries, and entries with the removed status are left out, so row numbers count only
// listed entries. One test holds the manager's answers to show that refreshes never overlap and
// that a late answer updates the rows in place.
class TestDownloadsWindow : public QObject {
    Q_OBJECT
private slots:
    void listsTheDownloadsAndDrivesTheManager() {
        FakeDownloadManager manager;
        // Four entries, one of them removed: a row count of 3 with the complete entry in the third
        // row shows the removed one is skipped. By the expectations below, the numbers are total,
        // done and speed. So 250 of 1000 gives 25%, and 2048 bytes per second shows as 2.0 KB/秒.
        manager.entries = {{"g1", "月亮.mp3", "active", 1000, 250, 2048},
                           {"g2", "二.mp3", "paused", 0, 0, 0},
                           {"g3", "旧.mp3", "removed", 10, 10, 0},
                           {"g4", "一.mp3", "complete", 10, 10, 0}};
        FakeShell shell;
        frmDownloads w(manager, shell);
        w.show();
        // The program's skinned frame; "×" puts it away until the menu brings it back.
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!w.mask().isEmpty());
        QTreeWidget *list = w.lstDownloads;
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("月亮.mp3"));
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("25%"));
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("2.0 KB/秒"));
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("下载中"));
        QCOMPARE(list->topLevelItem(2)->text(3), QStringLiteral("已完成"));
        // With nothing selected, the action buttons start disabled.
        QVERIFY(!w.btnPause->isEnabled() && !w.btnRemove->isEnabled());

        list->topLevelItem(0)->setSelected(true);
        // An active row allows pause but not resume; the paused row selected below allows the
        // reverse.
        QVERIFY(w.btnPause->isEnabled() && !w.btnResume->isEnabled());
        w.btnPause->click();
        QCOMPARE(manager.paused, QStringList{"g1"});
        // The selection survives the refresh that follows.
        QVERIFY(list->topLevelItem(0)->isSelected());

        list->clearSelection();
        list->topLevelItem(1)->setSelected(true);
        QVERIFY(!w.btnPause->isEnabled() && w.btnResume->isEnabled());
        w.btnResume->click();
        // Remove acts on the same selected paused row, so g2 ends up both resumed and removed.
        w.btnRemove->click();
        QCOMPARE(manager.resumed, QStringList{"g2"});
        QCOMPARE(manager.removed, QStringList{"g2"});
        // No entry here carries a path, so the expected folder /downloads does not come from any
        // entry.
        w.btnOpenFolder->click();
        QCOMPARE(shell.folders, QStringList{"/downloads"});
    }

    // A stream being recorded shows what it has recorded and its speed; its recording is
    // stopped, not paused.
    void aRecordingIsShownAndStopped() {
        FakeDownloadManager manager;
        // A recording has done bytes but no total, so 3 * 1024 * 1024 shows as 3.0 MB instead of a
        // percentage, and 65536 bytes per second shows as 64.0 KB/秒.
        manager.entries = {{"record-1", "001-电视台.mkv", "recording", 0, 3 * 1024 * 1024, 65536}};
        FakeShell shell;
        frmDownloads w(manager, shell);
        w.show();
        QTreeWidgetItem *row = w.lstDownloads->topLevelItem(0);
        QCOMPARE(row->text(1), QStringLiteral("3.0 MB"));
        QCOMPARE(row->text(2), QStringLiteral("64.0 KB/秒"));
        QCOMPARE(row->text(3), QStringLiteral("录制中"));
        row->setSelected(true);
        // For a recording the pause button is relabelled, yet its click still goes to the
        // manager's pause call.
        QCOMPARE(w.btnPause->text(), QStringLiteral("停止录制"));
        QVERIFY(w.btnPause->isEnabled() && !w.btnResume->isEnabled());
        w.btnPause->click();
        QCOMPARE(manager.paused, QStringList{"record-1"});
        // The program's own downloads are listed too; they are only removed from the list.
        DownloadManager::Entry own{"own-1", "月亮.mp3", "error", 0, 0, 0};
        // An entry that is neither pausable nor retryable leaves only Remove enabled, whatever its
        // status.
        own.pausable = own.retryable = false;
        manager.entries.append(own);
        w.refresh();
        // The answer to refresh may come only after the event loop runs, hence the waiting
        // compare.
        QTRY_COMPARE(w.lstDownloads->topLevelItemCount(), 2);
        w.lstDownloads->clearSelection();
        w.lstDownloads->topLevelItem(1)->setSelected(true);
        QVERIFY(!w.btnPause->isEnabled() && !w.btnRetry->isEnabled() && w.btnRemove->isEnabled());
    }

    // A manager that is slow or does not answer leaves the rows as they were and the window
    // says so; its next answer changes the rows in place, the selection with them.
    void aSlowManagerNeverEmptiesTheList() {
        FakeDownloadManager manager;
        manager.entries = {{"g1", "月亮.mp3", "active", 1000, 250, 2048},
                           {"g2", "二.mp3", "paused", 0, 0, 0}};
        FakeShell shell;
        frmDownloads w(manager, shell);
        w.show();
        QTreeWidget *list = w.lstDownloads;
        QTreeWidgetItem *moon = list->topLevelItem(0);
        moon->setSelected(true);

        // holdLists keeps each list callback in held instead of answering, so the test decides
        // when the window hears back and with what.
        manager.holdLists = true;
        const int asked = manager.listCalls;
        w.refresh();
        w.refresh(); // not asked again while the answer is awaited
        // Two refreshes send only one list request.
        QCOMPARE(manager.listCalls, asked + 1);
        QCOMPARE(list->topLevelItemCount(), 2);
        // Answering nullopt means no answer: the rows stay and the status label shows
        // TextNoAnswer.
        manager.held.takeFirst()(std::nullopt);
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(w.lblStatus->text(), frmDownloads::TextNoAnswer);

        // The refresh asked for meanwhile follows.
        QTRY_COMPARE(manager.held.size(), 1);
        // The new answer puts g0 ahead of g1. The g1 item object is reused at row 1, keeps its
        // selection and takes the new progress (500 of 1000 gives 50%), and the status text
        // clears.
        manager.held.takeFirst()(QList<DownloadManager::Entry>{
            {"g0", "新.mp3", "waiting", 0, 0, 0}, {"g1", "月亮.mp3", "active", 1000, 500, 4096}});
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("新.mp3"));
        QCOMPARE(list->topLevelItem(1), moon);
        QVERIFY(moon->isSelected());
        QCOMPARE(moon->text(1), QStringLiteral("50%"));
        QVERIFY(w.lblStatus->text().isEmpty());
    }

    // Known failure codes map to fixed texts after the 出错 prefix. An unknown code shows the
    // manager's own message, and code 0 with an empty message falls back to the bare 出错.
    void saysWhyADownloadFailedRetriesItAndOpensFinishedOnes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("known code") << 3 << "Resource not found"
                                    << "出错：服务器上没有这个文件";
        QTest::newRow("disk full") << 9 << "No space left"
                                   << "出错：磁盘空间不足";
        QTest::newRow("unknown code: the manager's words") << 1 << "rtsp is not supported yet"
                                                           << "出错：rtsp is not supported yet";
        QTest::newRow("nothing said") << 0 << ""
                                      << "出错：出错";
    }
    void saysWhyADownloadFailedRetriesItAndOpensFinishedOnes() {
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        FakeDownloadManager manager;
        DownloadManager::Entry failed{"g1", "月亮.mp3", "error", 1000, 10, 0};
        failed.failureCode = code;
        failed.failure = message;
        DownloadManager::Entry finished{"g2", "晴天.flac", "complete", 10, 10, 0};
        finished.path = "/home/u/下载/晴天.flac";
        manager.entries = {failed, finished};
        FakeShell shell;
        frmDownloads w(manager, shell);
        w.show();
        QTreeWidget *list = w.lstDownloads;
        QCOMPARE(list->topLevelItem(0)->text(3), shown);
        list->topLevelItem(0)->setSelected(true);
        // A failed entry can be retried but not opened; a finished entry with a path allows the
        // reverse.
        QVERIFY(w.btnRetry->isEnabled() && !w.btnOpen->isEnabled());
        w.btnRetry->click();
        QCOMPARE(manager.retried, QStringList{"g1"});

        list->clearSelection();
        list->topLevelItem(1)->setSelected(true);
        QVERIFY(!w.btnRetry->isEnabled() && w.btnOpen->isEnabled());
        w.btnOpen->click();
        QCOMPARE(shell.files, QStringList{"/home/u/下载/晴天.flac"});
        // With the finished entry selected, Open folder opens the directory that holds its path.
        w.btnOpenFolder->click();
        QCOMPARE(shell.folders, QStringList{"/home/u/下载"});
    }
};

QTEST_MAIN(TestDownloadsWindow)
#include "tst_downloads_window.moc"
