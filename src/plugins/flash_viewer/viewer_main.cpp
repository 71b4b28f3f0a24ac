// The Flash viewer in a process of its own: the web engine keeps a few hundred megabytes once an
// animation has played and gives them back only when its process ends, which is now when the
// gallery closes. The program starts it, takes its window into the gallery's player area and
// talks to it by lines:
//   in:  "play <address>", "stop", "resume"
//   out: "window <id>", "shown", "failed <reason>", "leave" (Esc or a double click)
// It ends when the program closes its input or ends.
#include "ruffle_viewer_plugin.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
constexpr qsizetype MaxLine = 64 * 1024;

void say(QByteArray line) {
    line.append('\n');
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, line.constData() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the program is gone; its closed input ends this process
        done += n;
    }
}

// Esc and a double click end the full-screen player; the animation still gets them.
class LeaveKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if ((event->type() == QEvent::KeyPress &&
             static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
             !static_cast<QKeyEvent *>(event)->isAutoRepeat()) ||
            event->type() == QEvent::MouseButtonDblClick)
            say("leave");
        return false;
    }
};
} // namespace

int main(int argc, char *argv[]) {
    // Ends with the program, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1)
        return 0;
    // Without a session bus the bus library would start one for the display, forking from a
    // process that already has threads (a child that can hang for ever); the viewer needs none.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    QApplication app(argc, argv);
    QString reason;
    FlashPlayer *player = RuffleViewerPlugin().newFlashPlayer(&app, &reason);
    if (!player) {
        say("failed " + reason.toUtf8());
        return 1;
    }
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    QPalette black = window.palette();
    black.setColor(QPalette::Window, Qt::black);
    window.setPalette(black);
    window.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(player->view());
    // Out of sight until the program has taken it in.
    window.setGeometry(-4000, -4000, 320, 240);
    window.show();
    LeaveKeys leaveKeys;
    app.installEventFilter(&leaveKeys);

    QObject::connect(player, &FlashPlayer::shown, [] { say("shown"); });
    QObject::connect(player, &FlashPlayer::failed,
                     [](const QString &why) { say("failed " + why.toUtf8()); });

    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray buffered;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[8192];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                break;
            if (n <= 0) {
                input.setEnabled(false);
                app.quit();
                return;
            }
            buffered.append(chunk, n);
        }
        for (qsizetype end; (end = buffered.indexOf('\n')) >= 0;) {
            const QByteArray line = buffered.left(end);
            buffered.remove(0, end + 1);
            if (line.startsWith("play ")) {
                player->setMovie(QString::fromUtf8(line.mid(5)));
                player->play();
            } else if (line == "stop") {
                player->stop();
            } else if (line == "resume") {
                player->resume();
            }
        }
        if (buffered.size() > MaxLine)
            buffered.clear(); // no line of ours is that long
    });
    say("window " + QByteArray::number(window.winId()));
    const int code = app.exec();
    delete player;
    return code;
}
