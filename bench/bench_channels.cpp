// The channel windows against the demo data server on this machine, on a real screen (run
// under Xvfb by scripts/bench): from the link-bar command to the window on the screen with its
// list, from "打开" to the first picture of a local clip, the CPU the program takes to play a
// 640x480 clip beside mpv playing it in its own window, and resident memory over twenty
// open, play and close cycles.
#include "channels/channel_program.h"
#include "channels/frm_net_channel.h"
#include "data_server.h"
#include "desktop/memory_tuning.h"
#include "lists/song_list.h"
#include "measures.h"
#include "mpv/mpv_player_factory.h"
#include "net/qt_http_transfer.h"
#include "net/test_http_server.h"
#include "shell/session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
// Indexed by the window number used in main and in the open-cycle loop. The names printed in main
// follow the same order: movie, MTV, TV.
const ChannelCatalogue::Kind Kinds[] = {ChannelCatalogue::Kind::Movie, ChannelCatalogue::Kind::Mtv,
                                        ChannelCatalogue::Kind::Tv};

// User and system seconds of another process so far.
double cpuSecondsOf(qint64 pid) {
    // Returns 0 when the stat file cannot be opened, for instance once the process has exited.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may itself hold spaces or ')', so splitting starts two
    // characters after the last ')'. Field 0 is then the state, and fields 11 and 12 are the user
    // and system times in clock ticks. Dividing by _SC_CLK_TCK turns those ticks into seconds.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / sysconf(_SC_CLK_TCK);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // For an even count this takes the upper of the two middle values: with four times it is index
    // 2, the third smallest. An empty vector gives 0.
    return v.empty() ? 0 : v[v.size() / 2];
}

bool lit(frmNetChannel *w) {
    // Only the picture widget is grabbed, without its bottom 44 pixels. The area is mapped to
    // global coordinates because grabWindow(0, ...) reads from the whole screen.
    const QRect area = w->picPlayer->rect().adjusted(0, 0, 0, -44);
    const QPoint at = w->picPlayer->mapToGlobal(area.topLeft());
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(0, at.x(), at.y(), area.width(), area.height())
                             .toImage();
    // Samples one pixel in every 8 along each axis, so a 320x240 area gives 40x30 = 1200 samples.
    // Any sample with a gray level above 24 counts as a picture, so a black or nearly black area
    // reads as not lit.
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8)
            if (qGray(image.pixel(x, y)) > 24)
                return true;
    return false;
}

// Opened, on the screen with its list, then closed again: milliseconds to the screen.
double openOnce(ChannelProgram &program, int which) {
    QElapsedTimer clock;
    clock.start();
    // Timing starts before open(), so the figure covers building the window and loading its list
    // as well as showing it.
    QPointer<frmNetChannel> w = program.open(Kinds[which]);
    // Being visible is not enough: the wait lasts until the platform window exists and is exposed,
    // that is, until it can actually be drawn on the screen.
    while (!(w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed()))
        QTest::qWait(1);
    const double ms = clock.nsecsElapsed() / 1e6;
    w->close();
    // The QPointer turns null only when the window object is destroyed. Each call therefore
    // returns with no window left over, and the next open builds a fresh one.
    while (w)
        QTest::qWait(1);
    return ms;
}

// From the typed URL's "打开" to the first picture on the screen.
double firstPicture(ChannelProgram &program, const QString &clip) {
    QPointer<frmNetChannel> w = program.open(ChannelCatalogue::Kind::Movie);
    while (!w->isVisible())
        QTest::qWait(1);
    QTest::qWait(300); // the player's core is ready, as it is once the user has chosen
    // The answer is queued before the click, so the input prompt reached through the fake dialogs
    // gets this file URL at once.
    program.fakes.dialogs.inputAnswers.enqueue(QStringLiteral("file://") + clip);
    QElapsedTimer clock;
    clock.start();
    w->mnuControlOpenUrl_Click();
    // Gives up after 10 seconds, so a clip that never shows a picture is reported as about 10000
    // ms instead of stalling the run.
    while (!lit(w) && clock.elapsed() < 10000)
        QTest::qWait(2);
    const double ms = clock.nsecsElapsed() / 1e6;
    w->close();
    while (w)
        QTest::qWait(1);
    return ms;
}
} // namespace

int main(int argc, char *argv[]) {
    // The program's own heap settings.
    MemoryTuning::ForThePlayer();
    QApplication app(argc, argv);
    // Runs per measurement come from the first argument, with a floor of 1: a non-number gives
    // atoi 0, which max raises to 1. Without an argument the count is 9.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    TestHttpServer http;
    // The demo data is set up on the server before start(), so the program's first request already
    // finds it.
    DataServer::Serve(http.server, TONAPLY_DEMO_DATA);
    http.start();
    QtTransferFactory network;
    // mpv inside the program gets a null audio output, so playback needs no sound device.
    MpvPlayerFactory players{{{"ao", "null"}}};
    ChannelProgram program(network, players, http.url("/"));

    const char *names[] = {"movie", "MTV", "TV"};
    for (int which = 0; which < 3; ++which) {
        openOnce(program, which); // the first opening loads the libraries
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i)
            ms.push_back(openOnce(program, which));
        // min_element and max_element always have a value to return, because runs is at least 1.
        std::printf("%-5s link-bar command to the window on the screen with its list: median "
                    "%.1f ms (%d runs, min %.1f, max %.1f)\n",
                    names[which], median(ms), runs, *std::min_element(ms.begin(), ms.end()),
                    *std::max_element(ms.begin(), ms.end()));
    }

    const QString clip = QStringLiteral(TONAPLY_DEMO_DATA "/media/movie1.rmvb");
    std::vector<double> first;
    for (int i = 0; i < runs; ++i)
        first.push_back(firstPicture(program, clip));
    std::printf(
        "\"打开\" to the first picture of a local clip: median %.1f ms (%d runs, max %.1f)\n",
        median(first), runs, *std::max_element(first.begin(), first.end()));

    // A 640x480 clip, played for ten seconds by the movie window and then by mpv.
    QTemporaryDir folder;
    const QString big = folder.filePath("clip640x480.rm");
    // execute blocks until ffmpeg exits, so the clip is complete before the window opens it. The
    // clip lasts 30 seconds, longer than the second of settling plus the ten measured.
    QProcess::execute(QStringLiteral("ffmpeg"), {"-v",
                                                 "error",
                                                 "-y",
                                                 "-f",
                                                 "lavfi",
                                                 "-i",
                                                 "testsrc2=size=640x480:rate=25:duration=30",
                                                 "-f",
                                                 "lavfi",
                                                 "-i",
                                                 "sine=frequency=440:duration=30",
                                                 "-c:v",
                                                 "rv20",
                                                 "-b:v",
                                                 "400k",
                                                 "-c:a",
                                                 "ac3",
                                                 "-b:a",
                                                 "64k",
                                                 "-f",
                                                 "rm",
                                                 big});
    constexpr int PlaySeconds = 10;
    {
        QPointer<frmNetChannel> w = program.open(ChannelCatalogue::Kind::Movie);
        while (!w->isVisible())
            QTest::qWait(1);
        QTest::qWait(500);
        program.fakes.dialogs.inputAnswers.enqueue(QStringLiteral("file://") + big);
        w->mnuControlOpenUrl_Click();
        // The first second after the open command is left out, so the start of playback is not
        // counted in the share.
        QTest::qWait(1000);
        const double cpu = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(PlaySeconds * 1000);
        // CPU seconds divided by wall seconds: 4 s of CPU in 10 s gives 0.4, printed as 40 % of
        // one core. Work on several cores can push the figure past 100 %.
        const double share = (cpuSeconds() - cpu) / (clock.nsecsElapsed() / 1e9);
        std::printf("playing a 640x480 clip: the program (mpv inside) %.0f %% of one core\n",
                    share * 100);
        w->close();
        while (w)
            QTest::qWait(1);
    }
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (!mpv.isEmpty()) {
        QProcess player;
        // The file loops so that playback lasts the whole measure. It runs with no config file, no
        // audio output and a window of the given size.
        player.start(mpv, {"--no-config", "--ao=null", "--geometry=412x296", "--really-quiet",
                           "--loop-file=inf", big});
        player.waitForStarted();
        QTest::qWait(1000);
        // mpv runs here as a separate process, so its CPU is read from /proc by its pid rather
        // than from this process.
        const double cpu = cpuSecondsOf(player.processId());
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(PlaySeconds * 1000);
        const double share =
            (cpuSecondsOf(player.processId()) - cpu) / (clock.nsecsElapsed() / 1e9);
        std::printf("playing the same clip: mpv in its own window of the same size %.0f %% of "
                    "one core\n",
                    share * 100);
        player.kill();
        player.waitForFinished();
    } else {
        std::printf("mpv is not installed: no comparison\n");
    }

    // Twenty cycles: open, play, close.
    long afterFirst = 0;
    for (int i = 1; i <= 20; ++i) {
        // With i running from 1, i % 3 opens MTV, TV and movie in turn: MTV and TV seven times
        // each, movie six.
        QPointer<frmNetChannel> w = program.open(Kinds[i % 3]);
        while (!w->isVisible())
            QTest::qWait(1);
        // Each cycle presses the window's open button and lets it run for 700 ms before closing.
        w->btnOpen_Click();
        QTest::qWait(700);
        w->close();
        while (w)
            QTest::qWait(1);
        QTest::qWait(50);
        // The baseline is taken after cycle one, so the loading done by the first opening does not
        // count as growth. The printed difference covers the other 19 cycles.
        if (i == 1)
            afterFirst = rssKb();
    }
    const long after = rssKb();
    std::printf("resident memory after the first cycle %.1f MB, after 20 cycles %.1f MB "
                "(%+.1f MB)\n",
                afterFirst / 1024.0, after / 1024.0, (after - afterFirst) / 1024.0);
    return 0;
}
