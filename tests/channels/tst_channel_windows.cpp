// The movie, MTV and TV windows over fakes: the load sequence and its failures, one window of
// each kind, the category switch, and every command as its caption says.
#include "channels/channel_window_fixture.h"

class TestChannelWindows : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the catalogue files the window must fetch, in order (one for movie and MTV,
    // four for TV), plus the caption and first channel name expected after loading.
    void windowsLoadTheirCatalogueBeforeTheyShow_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("firstName");
        QTest::newRow("movie") << Kind::Movie << QStringList{Data + "netmovie/file0.txt"}
                               << "在线宽带影院"
                               << "000-台0";
        QTest::newRow("MTV") << Kind::Mtv << QStringList{Data + "netmtv/file0.txt"}
                             << "在线视频选放(MTV)"
                             << "000-台0";
        QTest::newRow("TV") << Kind::Tv
                            << QStringList{Data + "netradiotv/file0.txt",
                                           Data + "netradiotv/file1.txt",
                                           Data + "netradiotv/file2.txt",
                                           Data + "netradiotv/file3.txt"}
                            << "网络电视直播"
                            << "-台0";
    }
    void windowsLoadTheirCatalogueBeforeTheyShow() {
        QFETCH(Kind, kind);
        QFETCH(QStringList, files);
        QFETCH(QString, caption);
        QFETCH(QString, firstName);
        Fixture f;
        frmNetChannel *w = f.open(kind);
        // Straight after opening, the window is loading and hidden while the splash shows.
        QVERIFY(w && w->isLoading());
        QVERIFY(!w->isVisible());
        QVERIFY(SplashShown());
        QSignalSpy loaded(w, &frmNetChannel::loaded);
        // TV catalogues list .asx entries; movie and MTV catalogues list .rm entries.
        const QString ext = kind == Kind::Tv ? QStringLiteral(".asx") : QStringLiteral(".rm");
        for (int n = 0; n < files.size(); ++n) {
            // Each file is requested only after the previous one is answered, and the window stays
            // hidden until the last answer arrives.
            QCOMPARE(f.net()->pending, files[n]);
            QVERIFY(!w->isVisible());
            // File n gets 5 + n entries. The TV window shows category 0, so its count of 5 comes
            // from the first answer, not from the later ones with 6 to 8 entries.
            f.net()->answer(catalogue(5 + n, ext));
        }
        // loaded fires once, after the last file, not once per file.
        QCOMPARE(loaded.size(), 1);
        QVERIFY(w->isVisible());
        QVERIFY(!SplashShown());
        QCOMPARE(Control<QLabel>(*w, "lblFormCaption")->text(), caption);
        QCOMPARE(w->channels().count(), 5);
        QCOMPARE(w->channels().name(0), firstName);
        QCOMPARE(w->channels().selectedEntries(), QList<int>{0});
        QCOMPARE(w->channelData().size(), files.size());
        QVERIFY(f.fakes.dialogs.messages.isEmpty());
        // The TV window gets a category box starting at 0 and a media player but no stream player;
        // the other kinds get a stream player with mouse event reporting on.
        if (kind == Kind::Tv) {
            QCOMPARE(w->cboUrlType->currentIndex(), 0);
            QVERIFY(w->WindowsMediaPlayer1 && !w->RealAudio1);
        } else {
            QVERIFY(w->RealAudio1 && w->RealAudio1->mouseEventReporting());
        }
    }

    // The server down, an error page or anything that is not a catalogue: the message, and
    // nothing of the window stays. The TV window fetches no further file.
    void withoutItsCatalogueTheWindowSaysSoAndGoes_data() {
        // When fails is true the transfer fails and answer goes unused; the other rows answer with
        // a page the window must reject.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("answer");
        QTest::newRow("movie, server down") << Kind::Movie << true << "";
        QTest::newRow("MTV, error page") << Kind::Mtv << false << "<html>404 找不到文件</html>";
        // Entries whose extension is in capitals count as no catalogue.
        QTest::newRow("movie, capitals") << Kind::Movie << false << "A\r\nhttp://h/a.RM";
        QTest::newRow("TV, a movie catalogue") << Kind::Tv << false << catalogue(3, ".rm");
        // The explicit length of 4 keeps the embedded NUL character in the string.
        QTest::newRow("TV, binary") << Kind::Tv << false << QString::fromLatin1("\x01\xff\0x", 4);
    }
    void withoutItsCatalogueTheWindowSaysSoAndGoes() {
        QFETCH(Kind, kind);
        QFETCH(bool, fails);
        QFETCH(QString, answer);
        Fixture f;
        // A QPointer lets the test see the window's deletion further down.
        QPointer<frmNetChannel> w = f.open(kind);
        QSignalSpy unloaded(w.data(), &frmNetChannel::unloaded);
        FakeTransfer *t = f.net();
        if (fails)
            t->fail();
        else
            t->answer(answer);
        // A single request means a TV window stops after its first bad file and never asks for the
        // other three.
        QCOMPARE(t->requested.size(), 1);
        QCOMPARE(f.fakes.dialogs.messages.size(), 1);
        QCOMPARE(f.fakes.dialogs.messages[0].text,
                 QStringLiteral("无法连接上远程服务器以获取数据！"));
        QCOMPARE(f.fakes.dialogs.messages[0].icon, Dialogs::Icon::Warning);
        QCOMPARE(unloaded.size(), 1);
        QVERIFY(!SplashShown());
        QVERIFY(!w->isVisible());
        // The window still exists on the line above; QTRY_VERIFY keeps processing events until it
        // is deleted.
        QTRY_VERIFY(!w);
        QCOMPARE(channelWindowsLeft(), 0);
        QVERIFY(f.fakes.players.streamPlayers.isEmpty() && f.fakes.players.mediaPlayers.isEmpty());
    }

    // The four categories were fetched at load; choosing one shows only its entries, a failed
    // one shows none, and nothing is fetched again.
    void tvCategoriesSwitchWithoutFetching() {
        Fixture f;
        frmNetChannel *w = f.open(Kind::Tv);
        // The four answers go to the four category files in order: 4 entries, a failure, 3 entries
        // named with "国外", and an empty page. A failed later category does not close the window.
        f.net()->answer(catalogue(4, ".asx"));
        f.net()->fail();
        f.net()->answer(catalogue(3, ".asx", "国外"));
        f.net()->answer(QString()); // an empty catalogue
        QVERIFY(w->isVisible());
        // The request count is taken after loading so the loop can show that switching categories
        // fetches nothing.
        const qsizetype asked = f.net()->requested.size();
        struct Case {
            int category, count;
            QString first;
        };
        for (const Case &c :
             {Case{1, 0, {}}, Case{2, 3, "-国外0"}, Case{3, 0, {}}, Case{0, 4, "-台0"}}) {
            w->cboUrlType->setCurrentIndex(c.category);
            // The handler is called directly after the index changes.
            w->cboUrlType_Click();
            QCOMPARE(w->channels().count(), c.count);
            // The first entry is checked for name and selection only when the list has entries.
            if (c.count) {
                QCOMPARE(w->channels().name(0), c.first);
                QCOMPARE(w->channels().selectedEntries(), QList<int>{0});
            }
        }
        QCOMPARE(f.net()->requested.size(), asked);
        QVERIFY(f.fakes.dialogs.messages.isEmpty());
    }

    // One window of each kind: opening it while it loads changes nothing, opening it when it
    // is open brings it back, and once closed it loads anew.
    void eachWindowExistsOnce() {
        Fixture f;
        QPointer<frmNetChannel> w = f.open(Kind::Movie);
        // The transfers made so far are counted so the test can show the second open starts none.
        const qsizetype transfers = f.fakes.network.made.size();
        QCOMPARE(f.open(Kind::Movie), w.data());
        QCOMPARE(f.fakes.network.made.size(), transfers);
        QVERIFY(!w->isVisible());
        f.net()->answer(catalogue(2, ".rm"));
        // Once loaded, a hidden window is shown again by the next open, and the same object is
        // returned.
        w->hide();
        QCOMPARE(f.open(Kind::Movie), w.data());
        QVERIFY(w->isVisible());
        QVERIFY(f.open(Kind::Mtv) != w.data());
        click(Control<QLabel>(*w, "lblCloseButton"));
        QTRY_VERIFY(!w);
        // Closing clears the movie window's slot, so the next open makes a new window that fetches
        // file0.txt again.
        QVERIFY(!f.windows->netMovie());
        QVERIFY(f.open(Kind::Movie));
        QCOMPARE(f.net()->pending, Data + "netmovie/file0.txt");
    }

    // Each window's captions, and the commands that follow them: the movie and MTV windows
    // download on the button and open the volume control from the menu, the TV window the
    // other way round.
    void commandsFollowTheirCaptions_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("menu");
        const QStringList movieMenu{"使用关联播放器打开(&O)", "-", "打开指定的URL(&U)",
                                    "调节音量(&V)",           "-", "退出(&X)"};
        QTest::newRow("movie") << Kind::Movie << "下载" << movieMenu;
        QTest::newRow("MTV") << Kind::Mtv << "下载" << movieMenu;
        QTest::newRow("TV") << Kind::Tv << "音量"
                            << QStringList{"使用关联播放器打开(&O)", "-", "使用网际快车下载(&F)",
                                           "打开指定的URL(&U)",      "-", "退出(&X)"};
    }
    void commandsFollowTheirCaptions() {
        QFETCH(Kind, kind);
        QFETCH(QString, button);
        QFETCH(QStringList, menu);
        Fixture f;
        frmNetChannel *w = f.loadWith(kind, 3);
        QCOMPARE(w->lblVolume->text(), button);
        QCOMPARE(w->mnuControl->title(), QStringLiteral("控制菜单(&C)"));
        QCOMPARE(MenuTexts(w->mnuControl), menu);
        QStringList captions;
        for (QLabel *l :
             {w->lblOpen, w->lblStop, w->lblFullScreen, w->lblMoreOperation,
              Control<QLabel>(*w, "lblMinButton"), Control<QLabel>(*w, "lblCloseButton")})
            captions << l->text() + "|" + l->toolTip();
        QCOMPARE(captions, QStringList({"打开|打开", "停止|停止", "全屏|全屏", "↓|更多操作",
                                        "-|最小化", "×|关闭"}));

        // The menu pops up from "↓".
        f.fakes.dialogs.onMenu = [](QMenu *) { return nullptr; };
        click(w->lblMoreOperation);
        QCOMPARE(f.fakes.dialogs.menusShown, QList<QMenu *>{w->mnuControl});

        // Rows are told apart by the button caption: "下载" for movie and MTV, "音量" for TV.
        const bool download = button == QStringLiteral("下载");
        click(w->lblVolume);
        // For movie and MTV the button hands the first channel to the manager with an empty
        // referrer and the channel name; for TV it opens the volume control.
        QCOMPARE(f.fakes.shell.volumeControls, download ? 0 : 1);
        QCOMPARE(f.fakes.downloadManager.addUrlCalls.size(), download ? 1 : 0);
        if (download)
            QCOMPARE(f.fakes.downloadManager.addUrlCalls[0],
                     QStringList({"http://h/台0.rm", QString(), "000-台0"}));
        // The count is 1 either way: for movie and MTV this action opens the volume control (0 to
        // 1), and for TV it downloads, leaving the 1 from the button.
        w->mnuControlDownloadByFlashGet->trigger();
        QCOMPARE(f.fakes.shell.volumeControls, 1);
        if (!download) { // a TV channel's metafile is fetched first
            QCOMPARE(f.net()->pending, QStringLiteral("http://h/台0.asx"));
            f.net()->answer("<asx><entry><ref href=\"http://h/live/1.wmv\"/></entry></asx>");
            // The manager receives the asx entry's ref href, not the .asx address, under the
            // channel name "-台0".
            QCOMPARE(f.fakes.downloadManager.addUrlCalls,
                     QList<QStringList>({{"http://h/live/1.wmv", QString(), "-台0"}}));
            // A live stream goes over too: the manager records it.
            w->mnuControlDownloadByFlashGet->trigger();
            f.net()->answer("<asx><entry><ref href=\"rtsp://h/live/1\"/></entry></asx>");
            QCOMPARE(f.fakes.downloadManager.addUrlCalls.size(), 2);
            QCOMPARE(f.fakes.downloadManager.addUrlCalls[1],
                     QStringList({"rtsp://h/live/1", QString(), "-台0"}));
            QVERIFY(f.fakes.dialogs.messages.isEmpty());
        } else {
            QVERIFY(f.fakes.dialogs.messages.isEmpty());
        }
    }

    // Closing a window ends its player; the main window's going takes every window with it,
    // also one still loading. Twenty openings leave nothing behind.
    void windowsGoWithoutATrace() {
        Fixture f;
        for (int i = 0; i < 20; ++i) {
            // Odd rounds open TV and even rounds open movie; rounds divisible by 3 (0, 3, 6…)
            // close through the Exit item, the others through the close button.
            QPointer<frmNetChannel> w = f.loadWith(i % 2 ? Kind::Tv : Kind::Movie, 3);
            QVERIFY(w && w->isVisible());
            // A channel is opened before each close, so closing must also deal with a player that
            // has been used.
            w->btnOpen_Click();
            if (i % 3)
                w->btnCloseButton_Click();
            else
                w->mnuControlExit->trigger();
            QTRY_VERIFY(!w);
        }
        QCOMPARE(channelWindowsLeft(), 0);
        // A null QPointer means that player was deleted along with its window.
        for (const auto &p : f.fakes.players.streamPlayers)
            QVERIFY(!p);
        for (const auto &p : f.fakes.players.mediaPlayers)
            QVERIFY(!p);
        // An MTV window stays loaded and a TV window stays loading, so resetting the windows
        // object must remove both and hide the splash.
        f.loadWith(Kind::Mtv, 2);
        f.open(Kind::Tv); // still loading
        QVERIFY(SplashShown());
        f.windows.reset();
        QCOMPARE(channelWindowsLeft(), 0);
        QVERIFY(!SplashShown());
        // The most recently made stream player is gone as well.
        QCOMPARE(f.fakes.players.streamPlayers.last(), nullptr);
    }
};

QTEST_MAIN(TestChannelWindows)
#include "tst_channel_windows.moc"
