// The main window: its load and close, the playlist file, the link bar, the information
// commands and the frame.
#include "main/main_window_fixture.h"

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void opensWithItsControlsAndThePlaylistRestored() {
        Fixture f(gbk("MP3→月亮代表我的心\r\nhttp://h/1.mp3\r\nRM.→小城故事\r\nrtsp://h/2.rm\r\n"));
        frmSearchMusic &w = *f.window;
        QVERIFY(w.isVisible());
        QCOMPARE(w.size(), QSize(450, 486));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!w.mask().isEmpty());
        // Given once the window is shown; the desktop's task bar shows it.
        QVERIFY(w.windowIcon().availableSizes().contains(QSize(32, 32)));
        QVERIFY(ui(w).optMusicFileType[0]->isChecked());
        QCOMPARE(ui(w).optMusicFileType[0]->text(), QStringLiteral("RM"));
        QCOMPARE(ui(w).optMusicFileType[1]->text(), QStringLiteral("MP3"));
        QVERIFY(ui(w).mnuMoreSearcher[0]->isChecked());
        QVERIFY(!ui(w).mnuMoreSearcher[1]->isChecked());
        QCOMPARE(ui(w).lblSearch->text(), QStringLiteral("搜索"));
        QCOMPARE(ui(w).lblStop->text(), QStringLiteral("停止"));
        QCOMPARE(ui(w).lblMoreOperation->text(), QStringLiteral("↓"));
        QCOMPARE(w.playList().count(), 2);
        QCOMPARE(w.playList().name(0), QStringLiteral("MP3→月亮代表我的心"));
        QCOMPARE(w.playList().selectedEntries(), QList<int>{1});
        QCOMPARE(ui(w).lblPlayListCount->text(), QStringLiteral("↓ 000002首"));
        QCOMPARE(ui(w).lstPlayListSongName->toolTip(),
                 QStringLiteral("回车播放(更多功能单击鼠标右键)"));
    }

    void closingSavesThePlaylistAndEndsTheProgram() {
        Fixture f;
        QCOMPARE(ui(*f.window).lblPlayListCount->text(), QStringLiteral("↓ 000000首"));
        f.window->playList().append(Song{"a", "x"});
        QCOMPARE(ui(*f.window).lblPlayListCount->text(), QStringLiteral("↓ 000001首"));
        click(ui(*f.window).lblCloseButton);
        QCOMPARE(f.savedPlaylist(), QByteArray("a\r\nx\r\n"));
        QCOMPARE(f.ended, 1);
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    void aPlaylistHoldingMoreThanCanBeLoadedIsKeptAndTheUserTold() {
        const QByteArray old("a\r\nx\r\n\r\nb\r\ny\r\n");
        Fixture f(old);
        QCOMPARE(f.window->playList().count(), 1);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages[0].icon, Dialogs::Icon::Information);
        const QString text = f.dialogs.messages[0].text;
        QVERIFY(
            text.startsWith(QStringLiteral("播放列表文件中有无法读取的内容，原文件已另存为：\n")));
        QFile copy(text.section(QLatin1Char('\n'), 1));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), old);
        f.window->close();
        QCOMPARE(f.savedPlaylist(), QByteArray("a\r\nx\r\n"));
    }

    // The file follows the list while the program runs: a kill or a power cut then loses at
    // most the last moments, not the session.
    void thePlaylistFileFollowsTheListWhileTheProgramRuns() {
        Fixture f(QByteArray("old\r\nx\r\n"));
        f.window->playList().append(Song{"new", "y"});
        QTRY_COMPARE_WITH_TIMEOUT(f.savedPlaylist(), QByteArray("old\r\nx\r\nnew\r\ny\r\n"), 20000);
        f.window->playList().removeEntries({0});
        QTRY_COMPARE_WITH_TIMEOUT(f.savedPlaylist(), QByteArray("new\r\ny\r\n"), 20000);
        QVERIFY(f.dialogs.messages.isEmpty());
        QCOMPARE(f.ended, 0);
    }

    void closingWithAnEmptyPlaylistLeavesAnEmptyFile() {
        Fixture f(QByteArray("old\r\nx\r\n"));
        f.window->playList().removeEntries({0});
        f.window->close();
        QCOMPARE(f.savedPlaylist(), QByteArray());
    }

    void aPlaylistThatCannotBeSavedIsReportedAndTheProgramStillEnds() {
        Fixture f;
        QDir(f.folder.path()).mkdir("播放列表.hdm"); // a folder by that name: no file there
        f.window->playList().append(Song{"a", "x"});
        f.window->close();
        QCOMPARE(f.ended, 1);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages[0].icon, Dialogs::Icon::Warning);
        QVERIFY(f.dialogs.messages[0].text.contains("播放列表.hdm"));
    }

    // A playlist file that is there but cannot be read is never written over: the user is
    // told, and this session's playlist goes to a new name beside it.
    void anUnreadablePlaylistIsKeptAndTheSessionSavedBesideIt() {
        FakeSession fakes;
        const QString path = fakes.folder.filePath("播放列表.hdm");
        // A regular file whose every read fails, even for root.
        QVERIFY(QFile::link("/proc/self/mem", path));
        ExtraWindows extra(fakes.make());
        frmSearchMusic window(*fakes.session, extra);
        (void)ShowLoaded(window);
        QCOMPARE(window.playList().count(), 0);
        QCOMPARE(fakes.dialogs.messages.size(), 1);
        QCOMPARE(fakes.dialogs.messages[0].icon, Dialogs::Icon::Warning);
        const QString text = fakes.dialogs.messages[0].text;
        QVERIFY2(text.startsWith("播放列表文件无法读取：\n" + path), qPrintable(text));
        const QString beside = text.section('\n', -1);
        QVERIFY(QFileInfo(beside).fileName().startsWith("播放列表-"));
        window.playList().append(Song{"a", "x"});
        window.close();
        QCOMPARE(QFileInfo(path).symLinkTarget(), QStringLiteral("/proc/self/mem"));
        QFile saved(beside);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("a\r\nx\r\n"));
    }

    // A data server that does not answer costs the start one wait, not one after the other:
    // the version file and the streaming base are asked for at once, and the window comes as
    // soon as the version answer is in (or has failed); the splash goes with the base.
    void theStartWaitsForTheDataServerOnce() {
        FakeSession fakes;
        Session &session = fakes.make();
        fakes.network.files.clear(); // the server answers only when the test says so
        ExtraWindows extra(session);
        frmSearchMusic window(session, extra);
        window.Show();
        auto pending = [&fakes](const QString &file) {
            return fakes.network.pending("http://data.example/" + file);
        };
        QVERIFY(pending("tnplversion.txt"));
        QVERIFY(pending("feifa_url.txt"));
        QVERIFY(!window.isVisible());
        pending("tnplversion.txt")->fail();
        QTRY_VERIFY(window.isVisible());
        auto splashShown = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<frmWaiting *>(w) && w->isVisible())
                    return true;
            return false;
        };
        QVERIFY(!window.isLoaded());
        QVERIFY(splashShown());
        pending("feifa_url.txt")->answer("rtsp://albums.example/base/");
        QTRY_VERIFY(window.isLoaded());
        QVERIFY(!splashShown());
        QCOMPARE(session.StreamBaseUrl(), QStringLiteral("rtsp://albums.example/base/"));
        QVERIFY(fakes.dialogs.messages.isEmpty());
    }

    // The window is usable while an update's installer comes: what the user added meanwhile
    // is saved after the playlist file's songs before the process ends, whether the update
    // runs or fails.
    void songsAddedWhileAnUpdateComesAreSaved_data() {
        QTest::addColumn<bool>("fetched");
        QTest::newRow("the update runs") << true;
        QTest::newRow("the update fails") << false;
    }
    void songsAddedWhileAnUpdateComesAreSaved() {
        QFETCH(bool, fetched);
        FakeSession fakes;
        QFile old(fakes.folder.filePath("播放列表.hdm"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old\r\nx\r\n");
        old.close();
        Session &session = fakes.make();
        fakes.network.files.insert("http://data.example/tnplversion.txt", "9.99");
        fakes.installer.downloads = fetched;
        fakes.installer.whileDownloading = [&] { session.playList().append(Song{"new", "y"}); };
        ExtraWindows extra(session);
        frmSearchMusic window(session, extra);
        window.Show();
        QTRY_VERIFY(fakes.installer.calls.contains("end"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old\r\nx\r\nnew\r\ny\r\n"));
    }

    void moreOperationsMenuChoosesTheEngineAndExits() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        f.dialogs.onMenu = [&](QMenu *menu) { return menu->actions().at(1); };
        click(ui(w).lblMoreOperation);
        QCOMPARE(f.dialogs.menusShown, QList<QMenu *>{ui(w).mnuMoreOperation});
        QVERIFY(!ui(w).mnuMoreSearcher[0]->isChecked());
        QVERIFY(ui(w).mnuMoreSearcher[1]->isChecked());
        w.mnuMoreSearcher_Click(1); // the checked item stays checked
        QVERIFY(ui(w).mnuMoreSearcher[1]->isChecked());
        f.dialogs.onMenu = [&](QMenu *) { return ui(w).action("mnuMoreExit"); };
        click(ui(w).lblMoreOperation);
        QCOMPARE(f.ended, 1);
        QCOMPARE(f.savedPlaylist(), QByteArray());
    }

    // A link turns blue and is framed while pressed; its release, wherever the pointer is,
    // restores it and runs its action. The library opens once; a right click does nothing.
    void theLinkBarOpensTheLibraryOnceAndShowsTheUsage() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        QLabel *library = ui(w).Label2[0];
        QCOMPARE(library->text(), QStringLiteral("歌库"));
        sendMouse(library, QEvent::MouseButtonPress, Qt::RightButton);
        sendMouse(library, QEvent::MouseButtonRelease, Qt::RightButton);
        QVERIFY(!f.extra->musicLibrary());
        sendMouse(library, QEvent::MouseButtonPress, Qt::LeftButton);
        QCOMPARE(library->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(ui(w).Shape5->isVisible());
        QCOMPARE(ui(w).Shape5->geometry(), library->geometry());
        sendMouse(library, QEvent::MouseButtonRelease, Qt::LeftButton, {-40, 90});
        QCOMPARE(library->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(!ui(w).Shape5->isVisible());
        QPointer<frmMusicLibrary> window = f.extra->musicLibrary();
        QVERIFY(window && window->isVisible());
        click(library);
        QCOMPARE(f.extra->musicLibrary(), window.data());

        click(ui(w).Label2[5]);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages[0].icon, Dialogs::Icon::Information);
        const QStringList lines = f.dialogs.messages[0].text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 5);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(gbk(lines[i]).size(), 73);
        QCOMPARE(gbk(lines[3]).size(), 71);
        QVERIFY(lines[4].startsWith(QStringLiteral("05. 其余请自行摸索，有疑问请和我交流。")));
        QVERIFY(lines[4].endsWith(QString(8, QLatin1Char(' '))));
    }

    // "电视", "电影", "MTV" and "Flash" open their windows, which load their catalogues first.
    void theLinkBarOpensTheChannelWindows() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        QCOMPARE(ui(w).Label2[1]->text(), QStringLiteral("电视"));
        click(ui(w).Label2[1]);
        QVERIFY(f.extra->netTv() && f.extra->netTv()->isLoading());
        QCOMPARE(f.fakes.network.last()->pending,
                 QStringLiteral("http://data.example/netradiotv/file0.txt"));
        click(ui(w).Label2[2]);
        QVERIFY(f.extra->netMovie());
        QCOMPARE(f.fakes.network.last()->pending,
                 QStringLiteral("http://data.example/netmovie/file0.txt"));
        click(ui(w).Label2[3]);
        QVERIFY(f.extra->netMtv());
        QCOMPARE(f.fakes.network.last()->pending,
                 QStringLiteral("http://data.example/netmtv/file0.txt"));
        click(ui(w).Label2[4]);
        QVERIFY(f.extra->netFlash() && f.extra->netFlash()->isLoading());
        // The main window stays as it was.
        QVERIFY(w.isVisible());
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    // The information commands: the "↓" menu's items in their order; help hands the
    // application folder's help.htm to the browser whether or not it is there, the home page
    // its address; the About box from the menu, the player's menu and the link bar names the
    // program with its version (no blank), the versions it runs on and the copyright line.
    void theInformationCommands() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        QStringList items;
        for (QAction *a : ui(w).mnuMoreOperation->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items,
                 QStringList({"网络搜索引擎Ⅰ(&F)", "网络搜索引擎Ⅱ(&S)", "-", "播放开始歌曲(&S)",
                              "编辑开始歌曲(&E)", "-", "下载管理(&D)", "-", "软件说明(&H)",
                              "软件主页(&P)", "关于 Tonaply(&A)", "-", "退出(&X)"}));
        QCOMPARE(ui(w).mnuRealAudio->actions().last()->text(), QStringLiteral("关于 Tonaply(&A)"));
        QVERIFY(ui(w)
                    .mnuRealAudio->actions()
                    .at(ui(w).mnuRealAudio->actions().size() - 2)
                    ->isSeparator());

        ui(w).action("mnuMoreHelp")->trigger();
        QCOMPARE(f.fakes.shell.files, QStringList{f.folder.filePath("help.htm")});
        ui(w).action("mnuMoreHomePage")->trigger();
        QCOMPARE(f.fakes.shell.opened, QStringList{TONAPLY_HOME_PAGE});
        QVERIFY(f.dialogs.messages.isEmpty());
        // Without a browser the user is told, not left waiting.
        f.fakes.shell.browser = false;
        ui(w).action("mnuMoreHelp")->trigger();
        ui(w).action("mnuMoreHomePage")->trigger();
        QCOMPARE(f.dialogs.messages.size(), 2);
        QCOMPARE(f.dialogs.messages[0].text,
                 Information::NoBrowserText(f.folder.filePath("help.htm")));
        QCOMPARE(f.dialogs.messages[1].text, Information::NoBrowserText(TONAPLY_HOME_PAGE));
        f.fakes.shell.browser = true;
        f.dialogs.messages.clear();

        ui(w).action("mnuMoreAbout")->trigger();
        ui(w).action("mnuRealAudioAbout")->trigger();
        click(ui(w).Label2[6]);
        QCOMPARE(f.dialogs.abouts.size(), 3);
        const QStringList about = f.dialogs.abouts[0].split('|');
        QCOMPARE(about[0], QStringLiteral("Tonaply1.43"));
        QVERIFY(about[1].startsWith(QStringLiteral("Qt 6.")));
        QVERIFY(about[1].contains(QStringLiteral("mpv 0.0.0")));
        QVERIFY(about[2].contains(QStringLiteral("Tonaply 开发组")));
        QCOMPARE(about[3], QStringLiteral("Tonaply")); // for the main window, with its icon
        QCOMPARE(f.dialogs.abouts[1], f.dialogs.abouts[0]);
        QCOMPARE(f.dialogs.abouts[2], f.dialogs.abouts[0]);
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    // Every skinned button and link is a button to assistive technology, named by its caption
    // (or its tip where the caption is a sign), reached with Tab and pressed from the keyboard
    // or by the screen reader's press action.
    void theSkinnedControlsAreButtonsForEveryone() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        QStringList names;
        for (QLabel *label : w.findChildren<QLabel *>()) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(label);
            if (!a || a->role() != QAccessible::Button)
                continue;
            QVERIFY(label->focusPolicy() & Qt::TabFocus);
            QVERIFY(a->actionInterface());
            QCOMPARE(a->actionInterface()->actionNames(),
                     QStringList{QAccessibleActionInterface::pressAction()});
            names << a->text(QAccessible::Name);
        }
        // The keyboard's order: the keyword box, the type, the two lists, the buttons, the
        // links, then the window's own buttons.
        QList<QWidget *> order{ui(w).Combo1,
                               ui(w).optMusicFileType[0],
                               ui(w).optMusicFileType[1],
                               ui(w).lstSearchListSongName,
                               ui(w).lstPlayListSongName,
                               ui(w).lblSearch,
                               ui(w).lblStop,
                               ui(w).lblMoreOperation};
        for (QLabel *link : ui(w).Label2)
            order << link;
        order << ui(w).lblMinButton << ui(w).lblCloseButton;
        QList<QWidget *> walked;
        for (QWidget *at = ui(w).Combo1->nextInFocusChain();
             at != ui(w).Combo1 && walked.size() < 99; at = at->nextInFocusChain())
            if (order.contains(at) && (at->focusPolicy() & Qt::TabFocus))
                walked << at;
        QCOMPARE(walked, order.mid(1));
        names.sort();
        QStringList expected{"搜索", "停止", "更多操作", "最小化", "关闭", "歌库",
                             "电视", "电影", "MTV",      "Flash",  "帮助", "关于"};
        expected.sort();
        QCOMPARE(names, expected);

        // "帮助" by the keyboard, "关于" by the screen reader.
        ui(w).Label2[5]->setFocus();
        QTest::keyClick(ui(w).Label2[5], Qt::Key_Space);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QAccessible::queryAccessibleInterface(ui(w).Label2[6])
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f.dialogs.abouts.size(), 1);
        // "↓" by Enter opens its menu.
        QTest::keyClick(ui(w).lblMoreOperation, Qt::Key_Return);
        QCOMPARE(f.dialogs.menusShown, QList<QMenu *>{ui(w).mnuMoreOperation});
    }

    void theKeywordBoxOffersTheSingerNames() {
        FakeSession fakes;
        QFile singers(fakes.folder.filePath("singer.txt"));
        QVERIFY(singers.open(QIODevice::WriteOnly));
        singers.write(gbk(QStringLiteral("陈嘉怡\r\n\r\n林小雨\r\n")));
        singers.close();
        ExtraWindows extra(fakes.make());
        frmSearchMusic w(*fakes.session, extra);
        (void)ShowLoaded(w);
        QCOMPARE(ui(w).Combo1->count(), 3);
        QCOMPARE(ui(w).Combo1->itemText(0), QStringLiteral("陈嘉怡"));
        QCOMPARE(ui(w).Combo1->itemText(1), QString());
        QCOMPARE(ui(w).Combo1->currentText(), QString());
    }

    void minimisingHidesOnlyWhenTheTrayCanBringItBack() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        click(ui(w).lblMinButton);
        QVERIFY(w.isVisible());
        QVERIFY(w.isMinimized());
        w.showNormal();
        w.setTrayIconShown(true);
        click(ui(w).lblMinButton);
        QVERIFY(!w.isVisible());
        w.showNormal();
        QVERIFY(w.isVisible());
        w.showMinimized(); // by any means, such as the task bar
        QTRY_VERIFY(!w.isVisible());
    }

    // Hidden in the notification area, the window comes back by itself when the area goes
    // away (its host crashed or ended): it is never stranded.
    void aWindowHiddenInTheTrayComesBackWhenTheTrayGoes() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        bool tray = true;
        w.setTrayIconShown([&tray] { return tray; });
        click(ui(w).lblMinButton);
        QVERIFY(!w.isVisible());
        QTest::qWait(1500);
        QVERIFY(!w.isVisible()); // the area is there: it stays hidden
        tray = false;
        QTRY_VERIFY_WITH_TIMEOUT(w.isVisible(), 3000);
        QVERIFY(!w.isMinimized());
    }

    void dragByTheBodyButNotByTheLists() {
        Fixture f;
        frmSearchMusic &w = *f.window;
        w.move(100, 100);
        const QPoint body(5, 80);
        QVERIFY(w.childAt(body) == nullptr);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(body), QPointF(w.mapToGlobal(body)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(body + QPoint(30, 20)),
                         QPointF(w.mapToGlobal(body + QPoint(30, 20))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &move);
        QCOMPARE(w.pos(), QPoint(130, 120));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
