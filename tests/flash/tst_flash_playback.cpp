// The Flash gallery for real, on a screen: the demo data server, the real network, the viewer
// plugin with Ruffle in Qt WebEngine. The first opening fetches the catalogue, an animation
// plays (its colours on the screen, moving); a file that is no animation, or far too large, is
// said plainly; the web view stays on its page and reaches nothing but the animation's host.
#include "data_server.h"
#include "device_text_swf.h"
#include "fakes/fake_session.h"
#include "flash/flash_catalogue.h"
#include "flash/flash_plugin_loader.h"
#include "flash/flash_viewer_process.h"
#include "flash/frm_net_flash.h"
#include "lists/song_list.h"
#include "main/extra_windows.h"
#include "net/qt_http_transfer.h"
#include "net/test_http_server.h"
#include "ui/window_probes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

QVariant evaluate(QWebEnginePage *page, const QString &script) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, 10000);
    return result;
}
} // namespace

class TestFlashPlayback : public QObject {
    Q_OBJECT
    TestHttpServer http;
    QtTransferFactory network;
    FlashPluginLoader viewer{{QStringLiteral(TONAPLY_BUILD_DIR)}};
    FakeSession fakes;
    std::unique_ptr<ExtraWindows> windows;

    frmNetFlash *window() { return windows->netFlash(); }

    // The gallery's list holds this one animation, opened with "打开当前动漫文件".
    void openAlone(const QString &name, const QString &path) {
        fakes.dialogs.messages.clear();
        window()->flashList().replaceAll({Song{name, http.url(path)}});
        window()->flashList().setCurrentEntry(0);
        window()->mnuControlOpen_Click();
    }

private slots:
    void initTestCase() {
        QVERIFY(DataServer::Serve(http.server, TONAPLY_DEMO_DATA));
        http.server.Get("/bad/text.swf", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<html>not an animation</html>", "application/x-shockwave-flash");
        });
        http.server.Get("/bad/huge.swf", [](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(64u << 20, "application/x-shockwave-flash",
                                     [](size_t offset, size_t, httplib::DataSink &sink) {
                                         static const std::string block(65536, 'F');
                                         sink.write(block.data(), block.size());
                                         return offset < (64u << 20);
                                     });
        });
        // An animation that trickles in for ever, a byte at a time, each in good time.
        http.server.Get("/bad/drip.swf", [](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider(
                "application/x-shockwave-flash", [](size_t offset, httplib::DataSink &sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(offset < 8 ? 0 : 200));
                    sink.write(offset < 3 ? &"FWS"[offset] : "x", 1);
                    return sink.is_writable();
                });
        });
        // Device text: the program's fonts draw it, Latin and Chinese.
        http.server.Get(
            R"(/text/(\w+)\.swf)", [](const httplib::Request &req, httplib::Response &res) {
                const QString which = QString::fromStdString(req.matches[1]);
                const QString text = which == "latin"         ? QStringLiteral("Flash")
                                     : which == "traditional" ? QStringLiteral("繁體動畫")
                                                              : QStringLiteral("中文动画");
                // Chinese animations named the fonts of Chinese Windows, which this machine lacks.
                const QByteArray swf = DeviceTextAnimation(
                    text, which == "simsun" ? QStringLiteral("宋体") : QStringLiteral("_sans"));
                res.set_content(swf.constData(), swf.size(), "application/x-shockwave-flash");
            });
        http.server.Get("/probe", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Access-Control-Allow-Origin", "*");
            res.set_content("reached", "text/plain");
        });
        http.start();
        DataServer::NameOwnAddresses(http.server, http.url("/").toStdString(),
                                     "rtsp://127.0.0.1:9/");
        Session &session = fakes.make(http.url("/"));
        // The program's own parts, the fakes' network and Flash player replaced by real ones.
        fakes.session = std::make_unique<Session>(
            Session::Ports{fakes.dialogs, fakes.clipboard, fakes.shell, fakes.player, network,
                           fakes.downloadDialog, fakes.downloadManager, fakes.players, viewer,
                           fakes.installer},
            session.endpoints(), fakes.folder.path(), fakes.metafiles.path());
        windows = std::make_unique<ExtraWindows>(*fakes.session);
    }

    void theFirstOpeningFetchesTheCatalogueAndAnAnimationPlays() {
        windows->ShowNetFlash();
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible(), 15000);
        QCOMPARE(
            QDir(FlashCatalogue::FlashFolder(fakes.folder.path())).entryList(QDir::Files).size(),
            10);
        QCOMPARE(window()->flashList().name(0), QStringLiteral("→小猫钓鱼"));
        window()->lstFlashName_DblClick();
        QVERIFY(window()->ShockwaveFlash1);
        QWidget *area = window()->picShockwaveFlash;
        QVERIFY(window()->lblLoading->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(ColouredPixels(ScreenPicture(area)) > 200, 30000);
        const QImage first = ScreenPicture(area);
        QTRY_VERIFY_WITH_TIMEOUT(ScreenPicture(area) != first, 5000);
        // The player said the animation is in: the sign is gone.
        QTRY_VERIFY(!window()->lblLoading->isVisible());
        QVERIFY(fakes.dialogs.messages.isEmpty());
    }

    // A new player shows black from its first frame until the animation draws: never a white
    // page flashing up (in full screen the whole screen would flash).
    void aNewPlayerNeverFlashesWhite() {
        QString reason;
        QWidget frame;
        frame.setStyleSheet(QStringLiteral("background: black"));
        frame.resize(320, 240);
        std::unique_ptr<FlashPlayer> player(viewer.newFlashPlayer(nullptr, &reason));
        QVERIFY2(player, qPrintable(reason));
        QWidget *view = player->view();
        view->setParent(&frame);
        view->setGeometry(frame.rect());
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto whitePixels = [](const QImage &image) {
            int n = 0;
            for (int y = 0; y < image.height(); y += 4)
                for (int x = 0; x < image.width(); x += 4)
                    if (QColor(image.pixel(x, y)).value() > 200)
                        ++n;
            return n;
        };
        int mostWhite = 0;
        for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < 2000;) {
            if (!clock.isValid())
                clock.start();
            mostWhite = std::max(mostWhite, whitePixels(ScreenPicture(view)));
            QTest::qWait(20);
        }
        QCOMPARE(mostWhite, 0);
    }

    // The viewer's process ending: said once, and the next play works.
    void aViewerThatEndsPlaysAgain() {
        auto *viewer = qobject_cast<FlashViewerProcess *>(window()->ShockwaveFlash1);
        QVERIFY2(viewer, "the gallery's player runs in a process of its own on X11");
        const qint64 pid = viewer->processId();
        QVERIFY(pid > 0);
        fakes.dialogs.messages.clear();
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(fakes.dialogs.messages.size(), 1, 10000);
        QCOMPARE(fakes.dialogs.messages[0].text,
                 QStringLiteral("动画播放组件意外退出，请重新打开动画。"));
        QVERIFY(window()->isVisible());
        window()->flashList().setCurrentEntry(1);
        window()->mnuControlOpen_Click();
        QWidget *area = window()->picShockwaveFlash;
        QTRY_VERIFY_WITH_TIMEOUT(ColouredPixels(ScreenPicture(area)) > 200, 30000);
        const QImage first = ScreenPicture(area);
        QTRY_VERIFY_WITH_TIMEOUT(ScreenPicture(area) != first, 5000);
        QCOMPARE(fakes.dialogs.messages.size(), 1);
        QVERIFY(viewer->processId() > 0 && viewer->processId() != pid);
    }

    // A viewer whose Ruffle files are missing (a broken install) says so, once: not again as a
    // viewer that ended.
    void aViewerWithoutItsFilesSaysSoOnce() {
        QTemporaryDir broken;
        for (const char *file : {"tonaply-flash-viewer", "libtonaply_flash_port.so"})
            QVERIFY(QFile::copy(QDir(TONAPLY_BUILD_DIR).filePath(file), broken.filePath(file)));
        FlashViewerProcess viewer(broken.filePath("tonaply-flash-viewer"), nullptr);
        QStringList failures;
        connect(&viewer, &FlashPlayer::failed, this, [&](const QString &why) { failures << why; });
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 15000);
        QCOMPARE(failures[0],
                 QStringLiteral("无法播放动画：Flash 播放组件的文件不全（缺少 ruffle.js）。"));
        QTRY_COMPARE(viewer.processId(), 0);
        QTest::qWait(300);
        QCOMPARE(failures.size(), 1);
    }

    // The player itself, as the viewer's process and the plugin (on Wayland) run it: the page
    // stays where it is, opens no window, reads no local file and reaches no host but the
    // animation's own; its page process dying is said once and the next play works.
    void theWebViewKeepsToItsPage() {
        FlashPluginLoader inProcess{{QStringLiteral(TONAPLY_BUILD_DIR)},
                                    FlashPluginLoader::Where::InProcess};
        QString reason;
        std::unique_ptr<FlashPlayer> player(inProcess.newFlashPlayer(nullptr, &reason));
        QVERIFY2(player, qPrintable(reason));
        QStringList failures;
        connect(player.get(), &FlashPlayer::failed, this,
                [&](const QString &why) { failures << why; });
        QSignalSpy shown(player.get(), &FlashPlayer::shown);
        auto *view = qobject_cast<QWebEngineView *>(player->view());
        QVERIFY(view);
        view->resize(320, 240);
        view->show();
        player->setMovie(http.url("/flash/swf/katong1.swf"));
        player->play();
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 30000);
        QWebEnginePage *page = view->page();
        const QUrl home = page->url();
        QVERIFY(home.isLocalFile());
        evaluate(page, "location.href = 'http://example.invalid/'; 1");
        QTest::qWait(500);
        QCOMPARE(page->url(), home);
        QCOMPARE(evaluate(page, "window.open('http://example.invalid/') === null").toBool(), true);
        const QString probe = QStringLiteral(
            "window.r = 'pending'; fetch('%1').then(x => x.text()).then(t => window.r = t,"
            " e => window.r = 'refused'); 1");
        auto fetched = [&](const QString &url) {
            evaluate(page, probe.arg(url));
            (void)QTest::qWaitFor(
                [&] { return evaluate(page, "window.r").toString() != "pending"; }, 5000);
            return evaluate(page, "window.r").toString();
        };
        QCOMPARE(fetched("file:///etc/hostname"), QStringLiteral("refused"));
        QCOMPARE(fetched(QStringLiteral("http://localhost:%1/probe").arg(http.port())),
                 QStringLiteral("refused"));
        QCOMPARE(fetched(http.url("/probe")), QStringLiteral("reached"));

        ::kill(static_cast<pid_t>(page->renderProcessPid()), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 10000);
        QCOMPARE(failures[0], QStringLiteral("动画播放组件意外退出，请重新打开动画。"));
        player->play();
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 30000);
        QCOMPARE(failures.size(), 1);
    }

    // "全屏播放": the animation over the whole screen, moving; Esc or a double click on the
    // animation itself (the web view has the keys and the mouse) returns to the window.
    void fullScreenAndBack_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Esc") << true;
        QTest::newRow("double click") << false;
    }
    void fullScreenAndBack() {
        QFETCH(bool, byKey);
        fakes.dialogs.messages.clear();
        window()->flashList().setCurrentEntry(0);
        window()->mnuControlFullScreen->trigger();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QWidget *big = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w->geometry() == screen)
                        big = w;
                return big != nullptr;
            }(),
            5000);
        QTRY_VERIFY_WITH_TIMEOUT(ColouredPixels(ScreenPicture(big)) > 2000, 30000);
        const QImage first = ScreenPicture(big);
        QTRY_VERIFY_WITH_TIMEOUT(ScreenPicture(big) != first, 5000);
        // The player has the keys and the mouse, in the viewer's process: real ones, from the
        // X server.
        QPointer<QWidget> alive(big);
        const QPoint middle = big->geometry().center();
        QCOMPARE(QProcess::execute("xdotool", {"mousemove", QString::number(middle.x()),
                                               QString::number(middle.y())}),
                 0);
        if (byKey)
            QCOMPARE(QProcess::execute("xdotool", {"key", "Escape"}), 0);
        else
            QCOMPARE(QProcess::execute("xdotool", {"click", "--repeat", "2", "--delay", "60", "1"}),
                     0);
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 5000);
        QVERIFY(window()->isVisible());
        // The window's own player moves on, not waiting under a play button.
        QWidget *area = window()->picShockwaveFlash;
        QTest::qWait(300);
        const QImage back = ScreenPicture(area);
        QTRY_VERIFY_WITH_TIMEOUT(ScreenPicture(area) != back, 5000);
        QVERIFY(fakes.dialogs.messages.isEmpty());
    }

    // Text an animation writes in the player's fonts, as most did, is drawn: Chinese too.
    void deviceTextIsDrawn_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("latin") << "/text/latin.swf";
        QTest::newRow("a Windows font's name") << "/text/simsun.swf";
        QTest::newRow("simplified Chinese") << "/text/chinese.swf";
        QTest::newRow("traditional Chinese") << "/text/traditional.swf";
    }
    void deviceTextIsDrawn() {
        QFETCH(QString, path);
        openAlone(QStringLiteral("→文字"), path);
        QWidget *area = window()->picShockwaveFlash;
        auto redPixels = [&] {
            const QImage image = ScreenPicture(area);
            int n = 0;
            for (int y = 0; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2)
                    if (const QColor c = image.pixel(x, y);
                        c.red() > 160 && c.green() < 90 && c.blue() < 90)
                        ++n;
            return n;
        };
        // Once the sign is gone the animation asked for is the one on the screen.
        QTRY_VERIFY_WITH_TIMEOUT(!window()->lblLoading->isVisible(), 15000);
        QTRY_VERIFY(redPixels() > 150);
        QVERIFY(fakes.dialogs.messages.isEmpty());
    }

    void badFilesAreSaidPlainly_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an animation") << "/bad/text.swf"
                                          << "这个文件不是 Flash 动画，无法播放。";
        QTest::newRow("far too large") << "/bad/huge.swf"
                                       << "这个动画文件太大（超过 32 MB），无法播放。";
        QTest::newRow("missing") << "/bad/none.swf"
                                 << "无法下载这个动画文件，请稍后再试。";
        QTest::newRow("trickling in for ever")
            << "/bad/drip.swf"
            << "这个动画文件下载得太慢，已停止下载，请稍后再试。";
    }
    void badFilesAreSaidPlainly() {
        QFETCH(QString, path);
        QFETCH(QString, message);
        openAlone(QStringLiteral("→坏文件"), path);
        QTRY_COMPARE_WITH_TIMEOUT(fakes.dialogs.messages.size(), 1, 15000);
        QCOMPARE(fakes.dialogs.messages[0].text, message);
        QVERIFY(window()->isVisible());
    }

    // The web engine's memory goes with the gallery: closing it ends the viewer's process and
    // all the engine's own.
    void closingTheGalleryEndsTheViewer() {
        auto *viewer = qobject_cast<FlashViewerProcess *>(window()->ShockwaveFlash1);
        QVERIFY(viewer);
        const qint64 pid = viewer->processId();
        QVERIFY(pid > 0);
        window()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), 10000);
    }
};

int main(int argc, char *argv[]) {
    // The animation's overall deadline, shortened from minutes for the trickling file.
    qputenv("TONAPLY_FLASH_FETCH_DEADLINE_MS", "4000");
    QApplication app(argc, argv);
    TestFlashPlayback test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_flash_playback.moc"
