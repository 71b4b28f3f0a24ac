// Writes one of the program's files over and over, two versions in turn, until it is killed:
// the program caught by a SIGKILL at any moment of a write. Prints "ready" once the first
// version is whole.
// Usage: file_writer flash|download|aria2 FOLDER
#include "aria2/aria2_download_manager.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_transfer.h"
#include "flash/flash_catalogue.h"
#include "flash/flash_update.h"
#include "net/file_download.h"
#include "net/test_http_server.h"
#include "whole_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <cstdio>

namespace {
// Prints "ready" only the first time it is called. Flushing at once lets a process reading the
// pipe see the line even though stdout is not a terminal.
void ready(bool &said) {
    if (said)
        return;
    said = true;
    std::puts("ready");
    std::fflush(stdout);
}

[[noreturn]] void flash(const QString &folder) {
    FakeTransferFactory network;
    FakeDialogs dialogs;
    bool said = false;
    for (int round = 0;; ++round) {
        // Rounds alternate between version A and version B, so each write replaces the file with
        // content different from what it held before.
        const QChar version = round % 2 ? 'B' : 'A';
        // The file list is filled afresh every round, so the FlashUpdate built next serves this
        // round's version of every file in FetchOrder.
        network.files.insert(
            FlashCatalogue::ServerFileUrl(WholeFiles::Server, FlashCatalogue::MarkerFile()),
            QStringLiteral("x.swf"));
        for (const QString &file : FlashCatalogue::FetchOrder())
            network.files.insert(FlashCatalogue::ServerFileUrl(WholeFiles::Server, file),
                                 WholeFiles::FlashText(version, file));
        FlashUpdate update(network, dialogs, WholeFiles::Server, folder);
        QEventLoop wait;
        QObject::connect(&update, &FlashUpdate::finished, &wait, &QEventLoop::quit);
        // The update runs in its own event loop until finished. Only after that is the first
        // version whole on disk and "ready" printed.
        update.start(true);
        wait.exec();
        ready(said);
    }
}

[[noreturn]] void download(const QString &folder) {
    TestHttpServer http;
    const std::string a = WholeFiles::SongBytes('A').toStdString();
    const std::string b = WholeFiles::SongBytes('B').toStdString();
    http.server.Get("/a.mp3", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(a, "audio/mpeg");
    });
    http.server.Get("/b.mp3", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(b, "audio/mpeg");
    });
    http.start();
    QNetworkAccessManager manager;
    bool said = false;
    for (int round = 0;; ++round) {
        // Each round downloads the other song to the same target path, so the file on disk is
        // overwritten again and again.
        FileDownload song(manager, QUrl(http.url(round % 2 ? "/b.mp3" : "/a.mp3")),
                          QDir(folder).filePath(WholeFiles::SongName));
        QEventLoop wait;
        QObject::connect(&song, &FileDownload::finished, &wait, &QEventLoop::quit);
        wait.exec();
        ready(said);
    }
}

[[noreturn]] void aria2(const QString &folder) {
    // A program that ends at once: every opening writes the secret and the state anew.
    Aria2DownloadManager::Options options;
    // /bin/true exits at once. Each manager built in the loop therefore starts its program afresh
    // and writes the state file into the folder again.
    options.program = QStringLiteral("/bin/true");
    options.stateFile = QDir(folder).filePath(WholeFiles::Aria2State);
    options.downloadFolder = QDir(folder).filePath(QStringLiteral("downloads"));
    options.startTimeoutMs = 0;
    bool said = false;
    for (;;) {
        Aria2DownloadManager manager(options);
        QObject context;
        bool answered = false;
        manager.AddUrlList({QStringLiteral("http://maker.example/")}, &context,
                           [&answered](bool) { answered = true; });
        // Events are processed until AddUrlList's callback runs, whatever its result, before the
        // next round builds a new manager.
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ready(said);
    }
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // Exit code 2 marks a wrong call: too few arguments here, or an unknown kind below. Each of
    // the three workers loops forever and never returns.
    if (argc < 3)
        return 2;
    const QString kind = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    if (kind == QLatin1String("flash"))
        flash(folder);
    if (kind == QLatin1String("download"))
        download(folder);
    if (kind == QLatin1String("aria2"))
        aria2(folder);
    return 2;
}
