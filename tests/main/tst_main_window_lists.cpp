// The main window's two lists and its player: menus, keys, shortcuts, hand-offs, playing.
#include "main/main_window_fixture.h"

class TestMainWindowLists : public QObject {
    Q_OBJECT
private slots:

    // Each row gives the list, how many entries it has, the marked rows, and the exact enabled
    // captions in menu order. The current entry is always set to the last row, so with no entries
    // it is -1. The two playlist rows with entries differ in their marks: one mark adds the
    // single-song items (move up and down, lyrics, copy name and address, download), and three
    // marks drop them.
    void rightClickSetsTheMenuStates_data() {
        QTest::addColumn<bool>("onPlayList");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("empty playlist")
            << true << 0 << QList<int>{} << QStringList{"打开本地歌曲(&O)", "导入歌曲列表(&I)"};
        QTest::newRow("search list, none selected")
            << false << 3 << QList<int>{} << QStringList{"查找当前列表(&F)"};
        QTest::newRow("playlist, one selected")
            << true << 3 << QList<int>{1}
            << QStringList{"播放(&P)...",          "播放选定歌曲(&O)",     "搜索当前歌词(&S)",
                           "打开本地歌曲(&O)",     "查找当前列表(&F)",     "当前歌曲向上一格(&U)",
                           "当前歌曲向下一格(&D)", "复制当前歌曲名称(&N)", "复制当前歌曲地址(&A)",
                           "删除当前歌曲(&D)",     "导入歌曲列表(&I)",     "导出歌曲列表(&O)",
                           "下载当前歌曲(&D)",     "使用网际快车下载(&F)"};
        QTest::newRow("playlist, three selected")
            << true << 5 << QList<int>{0, 1, 2}
            << QStringList{"播放(&P)...",      "播放选定歌曲(&O)",    "打开本地歌曲(&O)",
                           "查找当前列表(&F)", "删除当前歌曲(&D)",    "导入歌曲列表(&I)",
                           "导出歌曲列表(&O)", "使用网际快车下载(&F)"};
        QTest::newRow("search list, one selected")
            << false << 3 << QList<int>{1}
            << QStringList{"添加到播放列表(&A)",   "播放(&P)...",      "播放选定歌曲(&O)",
                           "搜索当前歌词(&S)",     "查找当前列表(&F)", "复制当前歌曲名称(&N)",
                           "复制当前歌曲地址(&A)", "删除当前歌曲(&D)", "下载当前歌曲(&D)",
                           "使用网际快车下载(&F)"};
        QTest::newRow("search list, two selected")
            << false << 3 << QList<int>{0, 2}
            << QStringList{"添加到播放列表(&A)", "播放(&P)...",      "播放选定歌曲(&O)",
                           "查找当前列表(&F)",   "删除当前歌曲(&D)", "使用网际快车下载(&F)"};
    }
    // onMenu records the enabled captions and returns nullptr, so the check only reads the menu
    // states and runs no command. QCOMPARE on the lists is order-sensitive, so the menu order is
    // checked too.
    void rightClickSetsTheMenuStates() {
        QFETCH(bool, onPlayList);
        QFETCH(int, entries);
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, enabled);
        Fixture f;
        SongList &list = onPlayList ? f.window->playList() : f.window->searchList();
        QListView *view =
            onPlayList ? ui(*f.window).lstPlayListSongName : ui(*f.window).lstSearchListSongName;
        f.fill(list, entries);
        list.clearSelection();
        for (int r : selected)
            list.setSelected(r, true);
        list.setCurrentEntry(entries - 1);
        QStringList seen;
        f.dialogs.onMenu = [&](QMenu *menu) {
            seen = enabledItems(menu);
            return nullptr;
        };
        // The click lands at a fixed point, so the marks come only from setSelected above.
        sendMouse(view->viewport(), QEvent::MouseButtonPress, Qt::RightButton, {5, 5});
        QCOMPARE(seen, enabled);
        // The right click itself changes neither the marks nor the current entry.
        QCOMPARE(list.selectedEntries(), selected);
        QCOMPARE(list.currentEntry(), entries - 1);
    }

    // The menu states are set at the right-click and kept until the next one, and the shortcuts
    // obey them. F4 and F5 move the playlist's marked song up and down even while the search list
    // has the focus.
    void shortcutsFollowTheLastRightClick() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        f.fill(w.playList(), 5);
        w.playList().clearSelection();
        for (int r : {1, 2, 3})
            w.playList().setSelected(r, true);
        w.playList().setCurrentEntry(2);
        sendMouse(ui(w).lstPlayListSongName->viewport(), QEvent::MouseButtonPress, Qt::RightButton);
        // With rows 1 to 3 marked, moving up is off, so the F4 below leaves row 2 where it was.
        QVERIFY(!ui(w).action("mnuPlayListUp")->isEnabled());
        // Window shortcuts only fire in the active window, so the test waits until the window is
        // active before it sends any keys.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ui(w).lstSearchListSongName->setFocus();
        QTest::keyClick(ui(w).lstSearchListSongName, Qt::Key_F4);
        QCOMPARE(w.playList().name(2), QStringLiteral("MP3→歌2"));

        w.playList().clearSelection();
        w.playList().setSelected(2, true);
        sendMouse(ui(w).lstPlayListSongName->viewport(), QEvent::MouseButtonPress, Qt::RightButton);
        // With row 2 as the only mark, moving is on. F4 takes the song from row 2 to row 1, then
        // two F5 presses take it 1 → 2 → 3.
        QVERIFY(ui(w).action("mnuPlayListUp")->isEnabled());
        // F4 works from the other list too.
        QTest::keyClick(ui(w).lstSearchListSongName, Qt::Key_F4);
        QCOMPARE(w.playList().name(1), QStringLiteral("MP3→歌2"));
        QTest::keyClick(ui(w).lstSearchListSongName, Qt::Key_F5);
        QTest::keyClick(ui(w).lstSearchListSongName, Qt::Key_F5);
        QCOMPARE(w.playList().name(3), QStringLiteral("MP3→歌2"));
        // The mark moves with the song.
        QCOMPARE(w.playList().selectedEntries(), QList<int>{3});
    }

    // Menu commands act on the list that was right-clicked. Adding search rows 1 and 3 gives a
    // playlist of 2, and the count label shows it zero-padded to six digits.
    void menuCommandsReachTheirList() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        f.fill(w.searchList(), 4);
        w.searchList().setSelected(1, true);
        w.searchList().setSelected(3, true);
        f.dialogs.onMenu = [&](QMenu *) { return ui(w).action("mnuSearchListAddToPlayList"); };
        sendMouse(ui(w).lstSearchListSongName->viewport(), QEvent::MouseButtonPress,
                  Qt::RightButton);
        QCOMPARE(w.playList().count(), 2);
        QCOMPARE(ui(w).lblPlayListCount->text(), QStringLiteral("↓ 000002首"));

        w.playList().setCurrentEntry(0);
        w.playList().clearSelection();
        w.playList().setSelected(0, true);
        f.dialogs.onMenu = [&](QMenu *) { return ui(w).action("mnuPlayListCopySongName"); };
        sendMouse(ui(w).lstPlayListSongName->viewport(), QEvent::MouseButtonPress, Qt::RightButton);
        QCOMPARE(f.clipboard.text, QStringLiteral("歌1"));
        f.dialogs.onMenu = [&](QMenu *) { return ui(w).action("mnuPlayListCopySongUrl"); };
        sendMouse(ui(w).lstPlayListSongName->viewport(), QEvent::MouseButtonPress, Qt::RightButton);
        QCOMPARE(f.clipboard.text, QStringLiteral("http://h/1"));
    }

    // Hand-offs to other programs get the songs of the list that was clicked. One marked song goes
    // to the download dialog as its address and title. Several go to the download manager in one
    // addUrlList call: the data address first, then an address and title pair for each marked row,
    // in row order (rows 1 and 3 here).
    void handOffItemsTakeTheSongsOfTheirList() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        f.fill(w.searchList(), 3);
        w.searchList().setSelected(2, true);
        w.searchList().setCurrentEntry(2);
        f.dialogs.onMenu = [&](QMenu *) { return ui(w).action("mnuSearchListDownload"); };
        sendMouse(ui(w).lstSearchListSongName->viewport(), QEvent::MouseButtonPress,
                  Qt::RightButton);
        QCOMPARE(f.fakes.downloadDialog.asked.size(), 1);
        QCOMPARE(f.fakes.downloadDialog.asked[0].url, QStringLiteral("http://h/2"));
        QCOMPARE(f.fakes.downloadDialog.asked[0].title, QStringLiteral("歌2"));

        f.fill(w.playList(), 4);
        w.playList().clearSelection();
        w.playList().setSelected(1, true);
        w.playList().setSelected(3, true);
        f.dialogs.onMenu = [&](QMenu *) { return ui(w).action("mnuPlayListDownloadByFlashGet"); };
        sendMouse(ui(w).lstPlayListSongName->viewport(), QEvent::MouseButtonPress, Qt::RightButton);
        QCOMPARE(f.fakes.downloadManager.addUrlListCalls,
                 QList<QStringList>({{QStringLiteral("http://data.example/"), "http://h/1", "歌1",
                                      "http://h/3", "歌3"}}));
        // What was handed over is shown in the downloads window; the "↓" menu opens it too.
        frmDownloads *downloads = f.extra->downloads();
        QVERIFY(downloads && downloads->isVisible());
        downloads->close();
        ui(w).action("mnuMoreDownloads")->trigger();
        QVERIFY(downloads->isVisible());

        // The lyrics search takes its word from the queued input answer, and the address opened in
        // the shell ends with that word.
        f.dialogs.inputAnswers.enqueue(QStringLiteral("歌2"));
        f.dialogs.onMenu = [&](QMenu *) { return ui(w).action("mnuSearchListSearchSongWord"); };
        sendMouse(ui(w).lstSearchListSongName->viewport(), QEvent::MouseButtonPress,
                  Qt::RightButton);
        QCOMPARE(f.fakes.shell.opened.size(), 1);
        QVERIFY(f.fakes.shell.opened[0].endsWith(QStringLiteral("&word=歌2")));
    }

    // The file answers are used in turn: the first for the export, an empty one for the cancelled
    // import, and the same file again for the second import. The export writes only the marked
    // rows 0 and 2. Importing appends them to the 3 entries, giving 5, with old row 2 as the new
    // row 4.
    void exportAndImportThroughTheMenu() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        f.fill(w.playList(), 3);
        w.playList().clearSelection();
        w.playList().setSelected(0, true);
        w.playList().setSelected(2, true);
        const QString file = f.folder.filePath("导出.hdm");
        f.dialogs.fileAnswers << file << QString() << file;
        f.dialogs.onMenu = [&](QMenu *) { return ui(w).action("mnuPlayListSave"); };
        sendMouse(ui(w).lstPlayListSongName->viewport(), QEvent::MouseButtonPress, Qt::RightButton);
        QVERIFY(QFile::exists(file));
        f.dialogs.onMenu = [&](QMenu *) { return ui(w).action("mnuPlayListOpen"); };
        sendMouse(ui(w).lstPlayListSongName->viewport(), QEvent::MouseButtonPress, Qt::RightButton);
        QCOMPARE(w.playList().count(), 3); // cancelled
        sendMouse(ui(w).lstPlayListSongName->viewport(), QEvent::MouseButtonPress, Qt::RightButton);
        QCOMPARE(w.playList().count(), 5);
        QCOMPARE(w.playList().name(4), QStringLiteral("MP3→歌2"));
        QCOMPARE(ui(w).lblPlayListCount->text(), QStringLiteral("↓ 000005首"));
    }

    // Delete asks for confirmation even with nothing marked, but then removes nothing. The second
    // Delete, with row 1 marked, removes that row: 3 → 2.
    void deleteKeyAsksEvenWithNothingSelected() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        f.fill(w.searchList(), 3);
        w.searchList().clearSelection();
        f.dialogs.confirmAnswers << true << true;
        QTest::keyClick(ui(w).lstSearchListSongName, Qt::Key_Delete);
        QCOMPARE(f.dialogs.questions.size(), 1);
        QCOMPARE(w.searchList().count(), 3);
        w.searchList().setSelected(1, true);
        QTest::keyClick(ui(w).lstSearchListSongName, Qt::Key_Delete);
        QCOMPARE(w.searchList().count(), 2);
    }

    // Loading the window plays start.ram from the data folder and turns on the player's
    // mouse-event reporting. It also checks loop play and leaves previous and next off, since no
    // song list is playing.
    void theStartMusicPlaysAtLoad() {
        Fixture f;
        QVERIFY(f.player.calls.contains("source:file://" + f.folder.filePath("start.ram")));
        QVERIFY(f.player.mouseEventReporting());
        QVERIFY(ui(*f.window).action("mnuMoreLoopPlay")->isChecked());
        QVERIFY(!ui(*f.window).action("mnuRealAudioDoPrevItem")->isEnabled());
        QVERIFY(!ui(*f.window).action("mnuRealAudioDoNextItem")->isEnabled());
    }

    // The keyboard's media keys, with the focus anywhere in the window: play/pause and stop as
    // the player's buttons, previous and next as F8 and F9 (while there is a song to go to).
    void theMediaKeysWorkTheBuiltInPlayer() {
        // Calls are cleared after the load, so only the key presses are counted. Tracing them:
        // toggle while Playing gives "paused:1"; Play while Paused gives "play"; Stop gives
        // "stop". Next with no next song adds nothing. After the state event reports a next song,
        // Next gives "next".
        Fixture f;
        frmSearchMusic &w = *f.window;
        QWidget *focus = ui(w).lstPlayListSongName;
        focus->setFocus();
        f.player.calls.clear();
        auto press = [focus](Qt::Key key) {
            QTest::sendKeyEvent(QTest::Click, focus, key, QString(), Qt::NoModifier);
        };
        f.player.state = StreamPlayer::Playing;
        press(Qt::Key_MediaTogglePlayPause);
        f.player.state = StreamPlayer::Paused;
        press(Qt::Key_MediaPlay);
        press(Qt::Key_MediaStop);
        press(Qt::Key_MediaNext); // no next song yet
        f.player.next = true;
        f.player.raiseState(StreamPlayer::Playing);
        press(Qt::Key_MediaNext);
        QCOMPARE(f.player.calls, QStringList({"paused:1", "play", "stop", "next"}));
    }

    // The short wait gives a second showing of the menu time to arrive before the list is checked
    // for exactly one.
    void aRightClickOnThePlayerShowsItsMenuOnce() {
        Fixture f;
        f.player.reportRightClick(5, 5);
        QTRY_COMPARE(f.dialogs.menusShown.size(), 1);
        QTest::qWait(50);
        QCOMPARE(f.dialogs.menusShown, QList<QMenu *>{ui(*f.window).mnuRealAudio});
    }

    // Enter plays the list from the current entry. The player gets four calls, and the third names
    // a .ram metafile. With 3 entries and row 2 current, the file lists rows 2, 0, 1, wrapping
    // round, each address ending in CRLF.
    void enterAndTheMenuPlayFromTheCurrentSong() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        f.fill(w.playList(), 3);
        w.playList().setCurrentEntry(2);
        f.player.calls.clear();
        QTest::keyClick(ui(w).lstPlayListSongName, Qt::Key_Return);
        QCOMPARE(f.player.calls.size(), 4);
        QVERIFY(f.player.calls[2].endsWith(".ram"));
        QFile metafile(f.player.calls[2].mid(7));
        QVERIFY(metafile.open(QIODevice::ReadOnly));
        QCOMPARE(metafile.readAll(), QByteArray("http://h/2\r\nhttp://h/0\r\nhttp://h/1\r\n"));
        // The play-state event sets the title label and F8 / F9.
        f.player.title = QStringLiteral("歌2");
        f.player.next = true;
        f.player.raiseState(StreamPlayer::Playing);
        QCOMPARE(ui(w).lblOpenedSongName->text(), QStringLiteral("→歌2"));
        QVERIFY(ui(w).action("mnuRealAudioDoNextItem")->isEnabled());
        QVERIFY(!ui(w).action("mnuRealAudioDoPrevItem")->isEnabled());
        // A title with markup in it is shown as it is, in the label and in its tip.
        f.player.title = QStringLiteral("<i>歌</i> &amp; <br>2");
        f.player.raiseState(StreamPlayer::Playing);
        QCOMPARE(ui(w).lblOpenedSongName->textFormat(), Qt::PlainText);
        QCOMPARE(shownToolTip(ui(w).lblOpenedSongName->toolTip()),
                 QStringLiteral("→<i>歌</i> &amp; <br>2"));
    }

    // The window is shown so that the view has geometry and visualRect gives a real point for row
    // 1. The metafile then starts from the clicked row rather than from the current entry.
    void aDoubleClickPlaysFromTheClickedSong() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        f.fill(w.searchList(), 3);
        w.show();
        f.player.calls.clear();
        const QPoint second =
            ui(w).lstSearchListSongName->visualRect(w.searchList().index(1)).center();
        QTest::mouseDClick(ui(w).lstSearchListSongName->viewport(), Qt::LeftButton, {}, second);
        QTRY_COMPARE(f.player.calls.size(), 4);
        QFile metafile(f.player.calls[2].mid(7));
        QVERIFY(metafile.open(QIODevice::ReadOnly));
        QVERIFY(metafile.readAll().startsWith("http://h/1\r\n"));
    }

    // Two unavailable signals give one critical message. processEvents lets any queued second
    // message arrive before the count is checked again. The player's play button is off, but
    // searching and adding to the playlist still work.
    void aMissingPlayerIsSaidOnceAndTheRestWorks() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        emit f.player.unavailable();
        emit f.player.unavailable(); // a second player, or a second try
        QTRY_COMPARE(f.dialogs.messages.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY(!qobject_cast<PlayerArea *>(ui(w).picPlayer)->playButton->isEnabled());
        QCOMPARE(f.dialogs.messages[0].text,
                 QStringLiteral("错误！您的电脑上可能没有安装RealOne软件。"));
        QCOMPARE(f.dialogs.messages[0].icon, Dialogs::Icon::Critical);
        ui(w).Combo1->setEditText(QStringLiteral("月亮"));
        click(ui(w).lblSearch);
        QVERIFY(f.fakes.network.last()->pending.contains(QStringLiteral("p=月亮")));
        f.fill(w.searchList(), 2);
        w.searchList().setSelected(1, true);
        f.dialogs.onMenu = [&](QMenu *) { return ui(w).action("mnuSearchListAddToPlayList"); };
        sendMouse(ui(w).lstSearchListSongName->viewport(), QEvent::MouseButtonPress,
                  Qt::RightButton);
        QCOMPARE(w.playList().count(), 1);
    }

    // A 60-entry playlist file, written as GBK, is loaded at start, and the view scrolls so that
    // its last row shows. inView needs that row's rectangle to be non-empty and to lie wholly
    // inside the viewport. After scrolling to the top, adding one song (60 → 61) scrolls the new
    // last row back into view.
    void theNewestEntryIsScrolledIntoView() {
        QByteArray file;
        for (int i = 0; i < 60; ++i)
            file += gbk(QStringLiteral("MP3→歌%1\r\nhttp://h/%1\r\n").arg(i));
        Fixture f(file);
        frmSearchMusic &w = *f.window;
        auto inView = [](QListView *view, const SongList &list) {
            const QRect last = view->visualRect(list.index(list.count() - 1));
            return !last.isEmpty() && view->viewport()->rect().contains(last);
        };
        QCOMPARE(w.playList().count(), 60);
        QTRY_VERIFY(inView(ui(w).lstPlayListSongName, w.playList()));
        ui(w).lstPlayListSongName->scrollToTop();
        QVERIFY(!inView(ui(w).lstPlayListSongName, w.playList()));
        f.fill(w.searchList(), 3);
        w.searchList().setSelected(0, true);
        f.dialogs.onMenu = [&](QMenu *) { return ui(w).action("mnuSearchListAddToPlayList"); };
        sendMouse(ui(w).lstSearchListSongName->viewport(), QEvent::MouseButtonPress,
                  Qt::RightButton);
        QCOMPARE(w.playList().count(), 61);
        QTRY_VERIFY(inView(ui(w).lstPlayListSongName, w.playList()));
    }
};

QTEST_MAIN(TestMainWindowLists)
#include "tst_main_window_lists.moc"
