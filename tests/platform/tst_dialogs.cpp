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
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
