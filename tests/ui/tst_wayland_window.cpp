// The program on Wayland, for real: weston's headless compositor, Qt's Wayland platform, the
// installed-like program of this build with a new user's folders. A compositor draws what a
// window draws and takes its shape for clicks only: the main window still comes up with round
// corners (drawn transparent), and its picture is the program's, not an empty surface.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The skin's light blues (caption band and panel), not the compositor's grey desktop or its
// dark panel.
bool isSkin(QRgb pixel) {
    return qBlue(pixel) >= 200 && qBlue(pixel) >= qRed(pixel) + 5;
}

// The smallest rectangle holding every pixel of the skin.
QRect skinBounds(const QImage &shot) {
    int left = shot.width(), top = shot.height(), right = -1, bottom = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (isSkin(shot.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
} // namespace

class TestWaylandWindow : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    QProcess weston;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString socket = QStringLiteral("tonaply-test-wayland");

    QImage screenshot() {
        const QString folder = root.filePath(QStringLiteral("shots"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QProcess shooter;
        shooter.setProcessEnvironment(env);
        shooter.setWorkingDirectory(folder);
        shooter.start(QStringLiteral("weston-screenshooter"), {});
        if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0)
            return {};
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.png")});
        return files.isEmpty() ? QImage() : QImage(QDir(folder).filePath(files.first()));
    }

private slots:
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty(),
                 "weston is not installed (scripts/bootstrap installs it)");
        const QString run = root.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(run));
        QVERIFY(QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        env.remove(QStringLiteral("DISPLAY"));
        weston.setProcessEnvironment(env);
        weston.setProcessChannelMode(QProcess::MergedChannels);
        weston.start(QStringLiteral("weston"),
                     {QStringLiteral("--backend=headless-backend.so"), "--socket=" + socket,
                      QStringLiteral("--width=1024"), QStringLiteral("--height=768"),
                      QStringLiteral("--use-pixman"), QStringLiteral("--idle-time=0"),
                      // lets weston-screenshooter take the screen
                      QStringLiteral("--debug")});
        QVERIFY(weston.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(run).filePath(socket)), 10000);

        // A new user's folders; no data server (the program starts without one).
        const QString home = root.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        QProcessEnvironment user = env;
        user.insert(QStringLiteral("HOME"), home);
        user.insert(QStringLiteral("XDG_DATA_HOME"), home + "/.local/share");
        user.insert(QStringLiteral("XDG_CONFIG_HOME"), home + "/.config");
        user.insert(QStringLiteral("XDG_CACHE_HOME"), home + "/.cache");
        user.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        user.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        program.setProcessEnvironment(user);
        program.setWorkingDirectory(home);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(TONAPLY_PROGRAM), {});
        QVERIFY(program.waitForStarted());
    }

    void cleanupTestCase() {
        program.terminate();
        if (!program.waitForFinished(10000))
            program.kill();
        weston.terminate();
        if (!weston.waitForFinished(5000))
            weston.kill();
    }

    void theMainWindowComesUpWithRoundCorners() {
        QImage shot;
        QRect window;
        auto roundCorners = [&shot](const QRect &w) {
            for (const QPoint &corner :
                 {w.topLeft(), w.topRight(), w.bottomLeft(), w.bottomRight()})
                if (isSkin(shot.pixel(corner)))
                    return false;
            return true;
        };
        // The main window is 450 pixels wide. Its first frame may come before its shape: on a
        // loaded machine the compositor can show one square frame first.
        QTRY_VERIFY_WITH_TIMEOUT((shot = screenshot(), window = skinBounds(shot)).width() >= 400 &&
                                     roundCorners(window),
                                 30000);
        QVERIFY2(program.state() == QProcess::Running, "the program ended on Wayland");
        // Each corner pixel is the desktop's; a few pixels in, along the edges, the skin's.
        for (const QPoint &corner :
             {window.topLeft(), window.topRight(), window.bottomLeft(), window.bottomRight()}) {
            QVERIFY2(!isSkin(shot.pixel(corner)),
                     qPrintable(
                         QStringLiteral("square corner at %1,%2").arg(corner.x()).arg(corner.y())));
        }
        QVERIFY(isSkin(shot.pixel(window.left() + 2, window.center().y())));
        QVERIFY(isSkin(shot.pixel(window.center().x(), window.top() + 2)));
        QVERIFY(isSkin(shot.pixel(window.center().x(), window.bottom() - 2)));
    }
};

QTEST_GUILESS_MAIN(TestWaylandWindow)
#include "tst_wayland_window.moc"
