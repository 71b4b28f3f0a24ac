// At a large scale factor the screen is smaller than the windows (here the offscreen screen of
// 800×600 at scale 2, 400×300): each window is placed with its caption and top-left corner on
// the screen, where it can be dragged from, never above or left of it.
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
        QVERIFY(screen.height() < 486); // the main window's height: the case this is about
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
        const QImage sharp =
            Skin::ProgramIcon(icon->height() * 2).toImage().convertToFormat(QImage::Format_ARGB32);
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
};

int main(int argc, char *argv[]) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_small_screen.moc"
