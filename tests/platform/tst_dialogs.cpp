#include "desktop/qt_dialogs.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // The About box asked for from the tray belongs to a window never shown: it comes up in
    // the middle of the screen, not at its top-left corner.
    void anAboutBoxForAWindowNeverShownIsCentred() {
        QWidget neverShown;
        QtDialogs dialogs;
        QRect at;
        QTimer::singleShot(100, [&at] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                at = box->geometry();
                box->close();
            }
        });
        dialogs.aboutBox(&neverShown, QStringLiteral("Tonaply"), QStringLiteral("Qt 6"),
                         QStringLiteral("Tonaply 开发组"));
        QVERIFY(at.isValid());
        const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
        QVERIFY2((at.center() - middle).manhattanLength() < 40,
                 qPrintable(QStringLiteral("%1,%2").arg(at.center().x()).arg(at.center().y())));
    }

    // A box asked for while the user works in another window (a channel window) belongs to
    // that window, so the window manager keeps it there and does not raise the main window;
    // with none of the program's windows active, it belongs to the main window.
    void aBoxBelongsToTheWindowInUse_data() {
        QTest::addColumn<bool>("otherActive");
        QTest::newRow("a channel window in use") << true;
        QTest::newRow("no window in use") << false;
    }
    void aBoxBelongsToTheWindowInUse() {
        QFETCH(bool, otherActive);
        QWidget main;
        QWidget channel;
        main.show();
        QtDialogs dialogs(&main);
        if (otherActive) {
            channel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&channel));
            channel.activateWindow();
            QApplication::setActiveWindow(&channel);
            QTRY_COMPARE(QApplication::activeWindow(), &channel);
        } else {
            QApplication::setActiveWindow(nullptr);
        }
        QWidget *owner = nullptr;
        QTimer::singleShot(100, [&owner] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                owner = box->parentWidget();
                box->close();
            }
        });
        dialogs.message(QStringLiteral("无法播放"), Dialogs::Icon::Information);
        QCOMPARE(owner, otherActive ? &channel : &main);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
