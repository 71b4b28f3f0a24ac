// The channel windows' commands: playing a channel in the window's own player or the desktop's,
// an address typed or hostile, the right button, and downloads.
#include "channels/channel_window_fixture.h"

class TestChannelWindowCommands : public QObject {
    Q_OBJECT
private slots:

    // Open, double-click and Enter play the selected channel; stop and full screen reach the
    // player; the external player gets the URL as it stands.
    void channelsPlayInTheWindowsOwnPlayer_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("movie") << Kind::Movie;
        QTest::newRow("MTV") << Kind::Mtv;
        QTest::newRow("TV") << Kind::Tv;
    }
    void channelsPlayInTheWindowsOwnPlayer() {
        QFETCH(Kind, kind);
        Fixture f;
        frmNetChannel *w = f.loadWith(kind, 3);
        const QString ext = kind == Kind::Tv ? QStringLiteral(".asx") : QStringLiteral(".rm");
        QStringList calls;
        auto played = [&]() -> QStringList {
            if (kind == Kind::Tv)
                return std::exchange(f.fakes.players.lastMedia()->calls, {});
            return std::exchange(f.fakes.players.lastStream()->calls, {});
        };
        auto opened = [&](int i) -> QStringList {
            const QString url = QStringLiteral("http://h/台%1%2").arg(i).arg(ext);
            if (kind == Kind::Tv)
                return {"url:" + url};
            return {"stop", "source:" + url, "play"};
        };
        click(w->lblOpen);
        QCOMPARE(played(), opened(0));
        w->channels().clearSelection();
        w->channels().setSelected(2, true);
        w->channels().setCurrentEntry(2);
        const QRect at = w->cboUrl->visualRect(w->channels().index(2));
        QTest::mouseDClick(w->cboUrl->viewport(), Qt::LeftButton, {}, at.center());
        // The double click is passed on once the view has made its entry current.
        QTest::qWait(0);
        QCOMPARE(played(), opened(2));
        QTest::keyClick(w->cboUrl, Qt::Key_Return);
        QCOMPARE(played(), opened(2));
        click(w->lblStop);
        click(w->lblFullScreen);
        QCOMPARE(played(), kind == Kind::Tv ? QStringList({"close", "fullscreen:1"})
                                            : QStringList({"stop", "fullscreen"}));
        w->mnuOpenByPlayer->trigger();
        if (kind == Kind::Tv) {
            // The external player gets the stream the ".asx" names, not the ".asx".
            QCOMPARE(f.net()->pending, QStringLiteral("http://h/台2.asx"));
            f.net()->answer("<asx><entry><ref href=\"mms://h/live/2\"/>"
                            "<ref href=\"http://h/live/2b\"/></entry></asx>");
            QCOMPARE(f.fakes.shell.played, QStringList{QStringLiteral("mms://h/live/2")});
            // A metafile that names nothing playable, or none at all: the window says so.
            w->mnuOpenByPlayer->trigger();
            f.net()->answer("<asx><entry><ref href=\"file:///etc/passwd\"/></entry></asx>");
            w->mnuOpenByPlayer->trigger();
            f.net()->fail();
            QCOMPARE(f.fakes.shell.played.size(), 1);
            QVERIFY(saysCannotPlay(w));
        } else {
            QCOMPARE(f.fakes.shell.played, QStringList{QStringLiteral("http://h/台2%1").arg(ext)});
        }
        QVERIFY(played().isEmpty());
    }

    // The movie window hands what is not RealMedia to the external player; with nothing
    // selected there is nothing to play, and the window says so.
    void theMovieWindowSendsOtherFilesOut() {
        Fixture f;
        frmNetChannel *w = f.load(Kind::Movie, {"A\r\nhttp://h/a.wmv\r\nB\r\nhttp://h/b.rmvb"});
        w->btnOpen_Click();
        QCOMPARE(f.fakes.shell.played, QStringList{"http://h/a.wmv"});
        QCOMPARE(f.fakes.players.lastStream()->calls, QStringList{"stop"});
        w->channels().clearSelection();
        w->btnOpen_Click();
        QCOMPARE(f.fakes.shell.played, QStringList{"http://h/a.wmv"});
        QVERIFY(saysCannotPlay(w));
    }

    // A hostile catalogue's entries reach neither the window's player nor the external one,
    // whichever command the user gives; the window says the channel cannot be played.
    void aHostileCatalogueEntryIsNeverPlayed_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("entry");
        for (Kind kind : {Kind::Movie, Kind::Mtv, Kind::Tv})
            for (const char *entry : {"--log-file=/tmp/x.log", "--script=/tmp/evil.asx",
                                      "file:///etc/passwd", "av://lavfi:sine.rm", "-"})
                QTest::addRow("%s, %s", ChannelCatalogue::DesignOf(kind).caption.toUtf8().data(),
                              entry)
                    << kind << QString::fromLatin1(entry);
    }
    void aHostileCatalogueEntryIsNeverPlayed() {
        QFETCH(Kind, kind);
        QFETCH(QString, entry);
        Fixture f;
        // The name carries the mark that makes the file a catalogue.
        const QString text = "坏频道" + ChannelCatalogue::DesignOf(kind).marker + "\r\n" + entry;
        frmNetChannel *w =
            f.load(kind, kind == Kind::Tv ? QStringList{text, "", "", ""} : QStringList{text});
        QCOMPARE(w->channels().count(), 1);
        w->btnOpen_Click();
        w->mnuOpenByPlayer->trigger();
        QVERIFY(f.fakes.shell.played.isEmpty());
        const QStringList calls = kind == Kind::Tv ? f.fakes.players.lastMedia()->calls
                                                   : f.fakes.players.lastStream()->calls;
        for (const QString &call : calls)
            QVERIFY2(!call.contains(entry), qPrintable(call));
        QVERIFY(saysCannotPlay(w));
    }

    void aTypedUrlPlaysAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("plays");
        QTest::newRow("cancel") << "" << false;
        QTest::newRow("spaces only") << "   " << false;
        QTest::newRow("with spaces") << " http://h/x.rm " << true;
    }
    void aTypedUrlPlaysAsTyped() {
        QFETCH(QString, typed);
        QFETCH(bool, plays);
        Fixture f;
        frmNetChannel *w = f.loadWith(Kind::Mtv, 1);
        f.fakes.dialogs.inputAnswers.enqueue(typed);
        w->mnuControlOpenUrl->trigger();
        QCOMPARE(f.fakes.dialogs.prompts, QStringList{"请输入您指定的影音文件URL："});
        QCOMPARE(f.fakes.players.lastStream()->calls,
                 plays ? QStringList({"stop", "source:" + typed, "play"}) : QStringList());
    }

    // A right press on the movie and MTV players is refused with a message; the TV player
    // takes no notice.
    void theRightButtonOnThePlayerIsRefused() {
        Fixture f;
        frmNetChannel *movie = f.loadWith(Kind::Movie, 1);
        movie->RealAudio1->reportRightClick(3, 4);
        QCOMPARE(f.fakes.dialogs.messages.size(), 1);
        QCOMPARE(f.fakes.dialogs.messages[0].text, QStringLiteral("不可以使用鼠标右键哦！"));
        QCOMPARE(f.fakes.dialogs.messages[0].icon, Dialogs::Icon::Information);
        frmNetChannel *tv = f.loadWith(Kind::Tv, 1);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(tv->picPlayer, &press);
        QCOMPARE(f.fakes.dialogs.messages.size(), 1);
    }

    // Every failure of a download says the download manager may be missing, once.
    void downloadFailuresSayTheManagerIsMissing_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("fetchFails");
        QTest::addColumn<bool>("accepts");
        QTest::newRow("movie, not installed") << Kind::Movie << false << false << true;
        QTest::newRow("movie, refused") << Kind::Movie << true << false << false;
        QTest::newRow("TV, not installed") << Kind::Tv << false << false << true;
        QTest::newRow("TV, metafile not fetched") << Kind::Tv << true << true << true;
        QTest::newRow("TV, refused") << Kind::Tv << true << false << false;
    }
    void downloadFailuresSayTheManagerIsMissing() {
        QFETCH(Kind, kind);
        QFETCH(bool, installed);
        QFETCH(bool, fetchFails);
        QFETCH(bool, accepts);
        Fixture f;
        frmNetChannel *w = f.loadWith(kind, 2);
        const qsizetype asked = f.fakes.network.made.size();
        f.fakes.downloadManager.installed = installed;
        f.fakes.downloadManager.accepts = accepts;
        if (kind == Kind::Tv)
            w->mnuControlDownloadByFlashGet_Click();
        else
            w->btnVolume_Click();
        if (kind == Kind::Tv && installed) {
            if (fetchFails)
                f.net()->fail();
            else
                f.net()->answer("http://h/a\r\nhttp://h/b\r\n");
        } else {
            QCOMPARE(f.fakes.network.made.size(), asked); // nothing fetched
        }
        QCOMPARE(f.fakes.dialogs.messages.size(), 1);
        QCOMPARE(f.fakes.dialogs.messages[0].text,
                 QStringLiteral("您的电脑可能还没有安装网际快车！"));
        QCOMPARE(f.fakes.dialogs.messages[0].icon, Dialogs::Icon::Warning);
    }

    // With no channel chosen, or an address the manager can neither fetch nor record, the
    // window says that, not that the manager is missing, and hands nothing over.
    void downloadsOfNothingOrOfAStreamSaySo_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("says");
        QTest::newRow("nothing chosen") << QString() << "请先在列表中选择要下载的节目。";
        QTest::newRow("another kind") << "gopher://h/live.rm"
                                      << "只能下载 http、https 和 ftp";
    }
    void downloadsOfNothingOrOfAStreamSaySo() {
        QFETCH(QString, address);
        QFETCH(QString, says);
        Fixture f;
        frmNetChannel *w = f.load(
            Kind::Movie, {"台0\r\n" + (address.isEmpty() ? "http://h/a.rm" : address) + "\r\n"});
        if (address.isEmpty())
            w->channels().clearSelection();
        else
            w->channels().setSelected(0, true);
        w->btnVolume_Click();
        QCOMPARE(f.fakes.dialogs.messages.size(), 1);
        QVERIFY2(f.fakes.dialogs.messages[0].text.contains(says),
                 qPrintable(f.fakes.dialogs.messages[0].text));
        QCOMPARE(f.fakes.dialogs.messages[0].icon, Dialogs::Icon::Information);
        QVERIFY(f.fakes.downloadManager.addUrlCalls.isEmpty());
    }
};

QTEST_MAIN(TestChannelWindowCommands)
#include "tst_channel_window_commands.moc"
