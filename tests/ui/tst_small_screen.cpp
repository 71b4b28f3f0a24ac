// At a large scale factor the screen is smaller than the windows (here the offscreen screen of
// 800×800 at scale 2, 400×400; at 1.5, 533×533, every window wholly on it): each window is placed
// with its caption and top-left corner on the screen, where it can be dragged from, never above or
// left of it.
#include "chrome/skin.h"
#include "fakes/fake_downloads.h"
#include "fakes/fake_session.h"
#include "lists/frm_downloads.h"
#include "main/extra_windows.h"
#include "main/frm_search_music.h"
#include "main/frm_waiting.h"

#include <QLabel>

#include <QApplication>
#include <QScreen>
#include <QTest>

class TestSmallScreen : public QObject {
    Q_OBJECT
private slots:
    void everyWindowStartsOnTheScreen() {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // At 2 the screen is lower than the main window (486): the case this is about.
        if (qgetenv("QT_SCALE_FACTOR") == "2")
            QVERIFY(screen.height() < 486);
        FakeSession fakes;
        ExtraWindows extra(fakes.make());
        frmSearchMusic main(*fakes.session, extra);
        FakeDownloadManager manager;
        FakeShell shell;
        frmDownloads downloads(manager, shell);
        frmWaiting splash;
        for (QWidget *w : std::initializer_list<QWidget *>{&main, &downloads, &splash}) {
            QVERIFY2(w->geometry().top() >= screen.top() && w->geometry().left() >= screen.left(),
                     qPrintable(w->windowTitle()));
            // One the screen can hold is wholly on it.
            if (w->height() <= screen.height() && w->width() <= screen.width())
                QVERIFY2(screen.contains(w->geometry()), qPrintable(w->windowTitle()));
        }
        // One that fits is centred.
        QCOMPARE(splash.geometry().center().x(), screen.center().x());
    }

    // The caption's icon is drawn at the screen's resolution, not a small picture enlarged:
    // inside its round badge it is the icon of twice the size, pixel for pixel.
    void theCaptionIconIsSharp() {
        FakeSession fakes;
        ExtraWindows extra(fakes.make());
        frmSearchMusic main(*fakes.session, extra);
        auto *icon = main.findChild<QLabel *>(QStringLiteral("imgFormIcon"));
        QVERIFY(icon);
        const QImage shown = icon->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const qreal ratio = icon->devicePixelRatioF();
        QVERIFY(ratio > 1);
        const QImage sharp = Skin::ProgramIcon(qRound(icon->height() * ratio))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown.size(), sharp.size());
        int inside = 0, differing = 0;
        for (int y = 0; y < sharp.height(); ++y)
            for (int x = 0; x < sharp.width(); ++x)
                if (qAlpha(sharp.pixel(x, y)) == 255) {
                    ++inside;
                    const QColor a(shown.pixel(x, y)), b(sharp.pixel(x, y));
                    if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                            std::abs(a.blue() - b.blue()) >
                        12)
                        ++differing;
                }
        QVERIFY(inside > 100);
        QVERIFY2(differing * 20 < inside, qPrintable(QString::number(differing)));
    }

    // The icon docks, task bars and trays take, at the size and resolution they ask for: drawn
    // for it, never a small picture enlarged.
    void theWindowIconIsDrawnForEachSize_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("task bar at 2×") << 32 << 2.0;
        QTest::newRow("tray at 1.5×") << 22 << 1.5;
        QTest::newRow("dock") << 128 << 1.0;
        QTest::newRow("menu") << 16 << 1.0;
    }
    void theWindowIconIsDrawnForEachSize() {
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        FakeDownloadManager manager;
        FakeShell shell;
        frmDownloads window(manager, shell);
        const QIcon icon = window.windowIcon();
        const QImage given = icon.pixmap(QSize(size, size), ratio).toImage();
        const int pixels = qRound(size * ratio);
        QCOMPARE(given.size(), QSize(pixels, pixels));
        QImage drawn = Skin::ProgramIcon(pixels).toImage();
        drawn.setDevicePixelRatio(ratio);
        QCOMPARE(given.convertToFormat(QImage::Format_ARGB32),
                 drawn.convertToFormat(QImage::Format_ARGB32));
        // X11 takes a list of sizes, the large ones among them.
        QVERIFY(icon.availableSizes().contains(QSize(128, 128)));
    }
};

int main(int argc, char *argv[]) {
    // 2 unless the run asks for another (CTest runs it at 1.5 as well).
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_small_screen.moc"
