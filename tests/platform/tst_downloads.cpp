// The download dialog and aria2, for real: files fetched from a loopback server land whole
// under their names, and every way a download can go wrong leaves no half file there.
#include "aria2/aria2_download_manager.h"
#include "aria2/aria2_process.h"
#include "aria2_waits.h"
#include "desktop/qt_download_dialog.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_shell.h"
#include "full_disk.h"
#include "lists/frm_downloads.h"
#include "net/dripping_server.h"
#include "net/file_download.h"
#include "net/test_http_server.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {
const std::string Body = [] {
    std::string b;
    for (int i = 0; i < 300000; ++i)
        b += static_cast<char>('a' + i % 26);
    return b;
}();

void serveSongs(TestHttpServer &http) {
    http.server.Get("/song.mp3", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(Body, "audio/mpeg");
    });
    // Announces the whole body, sends half, then drops the connection.
    http.server.Get("/dropped.mp3", [](const httplib::Request &, httplib::Response &res) {
        res.set_content_provider(
            Body.size(), "audio/mpeg", [](size_t offset, size_t length, httplib::DataSink &sink) {
                if (offset >= Body.size() / 2)
                    return false;
                sink.write(Body.data() + offset, std::min<size_t>(length, 4096));
                return true;
            });
    });
    // Packed although the client asked for the song as it is: a packed answer may unpack
    // into gigabytes (a gzip bomb), so it is never unpacked.
    http.server.Get("/packed.mp3", [](const httplib::Request &, httplib::Response &res) {
        static const char packed[] = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xcb\x48\xcd"
                                     "\xc9\xc9\x07\x00\x86\xa6\x10\x36\x05\x00\x00\x00";
        res.set_header("Content-Encoding", "gzip");
        res.set_content(std::string(packed, sizeof packed - 1), "audio/mpeg");
    });
    // A song of the household's own music: its address says MP3, its name says what it is.
    http.server.Get("/mymusic/7.mp3", [](const httplib::Request &, httplib::Response &res) {
        res.set_header("Content-Disposition", "inline; filename*=UTF-8''%E6%99%B4%E5%A4%A9.flac");
        res.set_content(Body, "audio/flac");
    });
    // Sends its bytes over a second.
    http.server.Get("/slow.mp3", [](const httplib::Request &, httplib::Response &res) {
        res.set_content_provider(
            Body.size(), "audio/mpeg", [](size_t offset, size_t length, httplib::DataSink &sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                sink.write(Body.data() + offset, std::min<size_t>(length, Body.size() / 10 + 1));
                return true;
            });
    });
    // Says nothing at all.
    http.server.Get("/silent.mp3", [](const httplib::Request &, httplib::Response &) {
        std::this_thread::sleep_for(std::chrono::seconds(5));
    });
    http.server.Get("/missing.mp3", [](const httplib::Request &, httplib::Response &res) {
        res.status = 404;
        res.set_content("<html>not found</html>", "text/html");
    });
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}
} // namespace

// The download dialog over a folder of its own, with the songs served.
struct DialogOnSongs {
    TestHttpServer http;
    QTemporaryDir folder;
    FakeDialogs dialogs;
    QtDownloadDialog dialog{dialogs, folder.path()};
    DialogOnSongs() {
        serveSongs(http);
        http.start();
    }
};

class TestDownloads : public QObject {
    Q_OBJECT
private slots:
    void aDownloadLandsWholeUnderItsNameWithProgressToTheEnd() {
        TestHttpServer http;
        serveSongs(http);
        http.start();
        QTemporaryDir folder;
        QNetworkAccessManager network;
        const QString path = folder.filePath("歌.mp3");
        FileDownload download(network, QUrl(http.url("/song.mp3")), path);
        QSignalSpy progress(&download, &FileDownload::progress);
        QSignalSpy finished(&download, &FileDownload::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished[0][0].toBool(), true);
        QCOMPARE(fileBytes(path), QByteArray::fromStdString(Body));
        QCOMPARE(progress.last()[0].toLongLong(), static_cast<qint64>(Body.size()));
        QCOMPARE(progress.last()[1].toLongLong(), static_cast<qint64>(Body.size()));
        QCOMPARE(filesIn(folder.path()), QStringList{"歌.mp3"});
    }

    void aFailedDownloadLeavesNoFile_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("404") << "/missing.mp3"
                             << "服务器回答 404";
        QTest::newRow("dropped half way") << "/dropped.mp3"
                                          << "服务器中途断开了连接";
        QTest::newRow("packed") << "/packed.mp3"
                                << "服务器发来的是压缩过的内容";
    }
    void aFailedDownloadLeavesNoFile() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        TestHttpServer http;
        serveSongs(http);
        http.start();
        QTemporaryDir folder;
        QNetworkAccessManager network;
        FileDownload download(network, QUrl(http.url(path)), folder.filePath("歌.mp3"));
        QSignalSpy finished(&download, &FileDownload::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished[0][0].toBool(), false);
        QVERIFY2(finished[0][1].toString().startsWith(reason),
                 qPrintable(finished[0][1].toString()));
        QCOMPARE(filesIn(folder.path()), QStringList());
    }

    void aCancelledDownloadLeavesNoFileAndTheOldOneWhole() {
        DrippingServer drip(5);
        QTemporaryDir folder;
        const QString path = folder.filePath("歌.mp3");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old song");
        old.close();
        QNetworkAccessManager network;
        FileDownload download(network, QUrl(drip.url("/slow.mp3")), path);
        QSignalSpy progress(&download, &FileDownload::progress);
        QSignalSpy finished(&download, &FileDownload::finished);
        QVERIFY(progress.wait(5000));
        download.cancel();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][1].toString(), QString());
        QCOMPARE(fileBytes(path), QByteArray("old song"));
        QCOMPARE(filesIn(folder.path()), QStringList{"歌.mp3"});
    }

    void aFileThatCannotBeWrittenIsSaid() {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("歌.mp3")); // a folder stands where the file would go
        QNetworkAccessManager network;
        FileDownload download(network, QUrl("http://127.0.0.1:1/x.mp3"), folder.filePath("歌.mp3"));
        QSignalSpy finished(&download, &FileDownload::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished[0][0].toBool(), false);
        QVERIFY(finished[0][1].toString().startsWith(QStringLiteral("无法写入文件")));
    }

    // A disk that fills up half way (a file size limit stands in for it): said, and no file.
    void aFullDiskLeavesNoFile() {
        TestHttpServer http;
        serveSongs(http);
        http.start();
        QTemporaryDir folder;
        QNetworkAccessManager network;
        auto full = std::make_unique<FullDisk>(100 * 1024);
        QVERIFY(full->isSet());
        FileDownload download(network, QUrl(http.url("/song.mp3")), folder.filePath("歌.mp3"));
        QSignalSpy finished(&download, &FileDownload::finished);
        const bool ended = finished.wait(10000);
        full.reset();
        QVERIFY(ended);
        QCOMPARE(finished[0][0].toBool(), false);
        QVERIFY(finished[0][1].toString().startsWith(QStringLiteral("无法写入文件")));
        QCOMPARE(filesIn(folder.path()), QStringList());
    }

    // The dialog: the Save dialog opens on the folder with the song's file name; stream
    // addresses, a second download to the same file and a declined replacement go no further.
    void theDialogSuggestsTheNameAndGuardsTheFile() {
        DialogOnSongs f;

        f.dialog.download(QStringLiteral("rtsp://h/a.rm"), QStringLiteral("歌"));
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY(f.dialogs.suggestedPaths.isEmpty());

        const QString path = f.folder.filePath("月亮.mp3");
        f.dialogs.fileAnswers << path << path;
        f.dialog.download(f.http.url("/slow.mp3"), QStringLiteral("月亮"));
        QTRY_COMPARE(f.dialogs.suggestedPaths, QStringList{path});
        QCOMPARE(f.dialog.running(), 1);
        f.dialog.download(f.http.url("/slow.mp3"), QStringLiteral("月亮"));
        QTRY_COMPARE(f.dialogs.messages.size(), 2);
        QCOMPARE(f.dialogs.messages[1].text, QtDownloadDialog::AlreadyRunningText(path));
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(path), QByteArray::fromStdString(Body), 10000);
        QTRY_COMPARE(f.dialog.running(), 0);
        // Listed for the downloads window, finished, with what it fetched.
        QCOMPARE(f.dialog.downloads().size(), 1);
        const DownloadManager::Entry own = f.dialog.downloads()[0];
        QVERIFY(own.id.startsWith(QStringLiteral("own-")));
        QCOMPARE(own.name, QStringLiteral("月亮.mp3"));
        QCOMPARE(own.path, path);
        QCOMPARE(own.state, QStringLiteral("complete"));
        QCOMPARE(own.done, static_cast<qint64>(Body.size()));
        QVERIFY(!own.pausable && !own.retryable);

        f.dialogs.fileAnswers << path;
        f.dialogs.confirmAnswers << false;
        f.dialog.download(f.http.url("/missing.mp3"), QStringLiteral("月亮"));
        QTRY_COMPARE(f.dialogs.questions, QStringList{QtDownloadDialog::ReplaceQuestion(path)});
        QCOMPARE(f.dialog.running(), 0);

        // A failure closes the window and says why.
        f.dialogs.fileAnswers << f.folder.filePath("没有.mp3");
        f.dialog.download(f.http.url("/missing.mp3"), QStringLiteral("没有"));
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.messages.size(), 3, 10000);
        QVERIFY(f.dialogs.messages[2].text.startsWith(QStringLiteral("下载失败：服务器回答 404")));
        QCOMPARE(f.dialogs.messages[2].icon, Dialogs::Icon::Warning);
        QVERIFY(!QFile::exists(f.folder.filePath("没有.mp3")));
        // The failed one is listed with its reason; the list forgets what it is told to.
        QCOMPARE(f.dialog.downloads().size(), 2);
        QCOMPARE(f.dialog.downloads()[1].state, QStringLiteral("error"));
        QVERIFY(f.dialog.downloads()[1].failure.startsWith(QStringLiteral("服务器回答 404")));
        QVERIFY(f.dialog.forget(f.dialog.downloads()[1].id));
        QCOMPARE(f.dialog.downloads().size(), 1);
        QVERIFY(!f.dialog.forget(QStringLiteral("own-99")));
    }

    // The Save dialog offers the name and format the server gives the file; a server that
    // says nothing for three seconds gets the song's title and the address's extension.
    void theDialogSuggestsTheNameTheServerGives() {
        DialogOnSongs f;
        f.dialogs.fileAnswers << f.folder.filePath("晴天.flac");
        f.dialog.download(f.http.url("/mymusic/7.mp3"), QStringLiteral("晴天 - 周杰伦"));
        QTRY_COMPARE(f.dialogs.suggestedPaths, QStringList{f.folder.filePath("晴天.flac")});
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(f.folder.filePath("晴天.flac")),
                                  QByteArray::fromStdString(Body), 10000);

        f.dialog.download(f.http.url("/silent.mp3"), QStringLiteral("月亮"));
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.suggestedPaths.size(), 2, 10000);
        QCOMPARE(f.dialogs.suggestedPaths[1], f.folder.filePath("月亮.mp3"));
    }

    // aria2 for real: started on demand, found again by a second program, songs land under
    // their names, a list lands in order; a secret that does not match is refused.
    void aria2TakesOneSongAndAListAndIsFoundAgain() {
        if (QStandardPaths::findExecutable("aria2c").isEmpty())
            QSKIP("aria2c is not installed");
        TestHttpServer http;
        serveSongs(http);
        http.start();
        QTemporaryDir folder;
        Aria2DownloadManager::Options options;
        options.stateFile = folder.filePath("aria2.json");
        options.downloadFolder = folder.filePath("downloads");
        Aria2DownloadManager manager(options);
        QVERIFY(Aria2Waits::reached(manager));
        const qint64 pid = manager.pid();
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(options.stateFile).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);

        QVERIFY(
            Aria2Waits::added(manager, http.url("/song.mp3"), QString(), QStringLiteral("月亮")));
        QVERIFY(Aria2Waits::addedList(
            manager, {QStringLiteral("http://maker.example/"), http.url("/song.mp3"),
                      QStringLiteral("一"), http.url("/song.mp3"), QStringLiteral("二"),
                      http.url("/mymusic/7.mp3"), QStringLiteral("晴天 - 周杰伦")}));
        const QString downloads = options.downloadFolder;
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(downloads + "/月亮.mp3"),
                                  QByteArray::fromStdString(Body), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(downloads + "/二.mp3"), QByteArray::fromStdString(Body),
                                  10000);
        QCOMPARE(fileBytes(downloads + "/一.mp3"), QByteArray::fromStdString(Body));
        // A song the server names lands under its real name and format.
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(downloads + "/晴天.flac"),
                                  QByteArray::fromStdString(Body), 10000);
        // The downloads window's view of them: each finished, under its name.
        QStringList listed;
        for (const DownloadManager::Entry &e : Aria2Waits::downloads(manager)) {
            QCOMPARE(e.state, QStringLiteral("complete"));
            QCOMPARE(e.done, static_cast<qint64>(Body.size()));
            listed << e.name;
        }
        listed.sort();
        QCOMPARE(listed, QStringList({"一.mp3", "二.mp3", "晴天.flac", "月亮.mp3"}));
        QVERIFY(Aria2Waits::done(manager, &DownloadManager::remove,
                                 Aria2Waits::downloads(manager).first().id));
        QCOMPARE(Aria2Waits::downloads(manager).size(), 3);
        QVERIFY(
            Aria2Waits::addedList(manager, {QStringLiteral("http://maker.example/")})); // no song

        // A program that ends while a server is still asked for a name leaves no download
        // paused for ever.
        {
            Aria2DownloadManager leaving(options);
            QVERIFY(Aria2Waits::reached(leaving));
            QVERIFY(Aria2Waits::added(leaving, http.url("/silent.mp3"), QString(),
                                      QStringLiteral("走了")));
        }
        Aria2DownloadManager again(options);
        QVERIFY(Aria2Waits::reached(again));
        QCOMPARE(again.pid(), pid);
        bool seen = false;
        for (const DownloadManager::Entry &e : Aria2Waits::downloads(again))
            if (e.name == QStringLiteral("走了.mp3")) {
                seen = true;
                QVERIFY2(e.state != QStringLiteral("paused"), qPrintable(e.state));
            }
        QVERIFY(seen);

        // aria2 dies: the next hand-off starts a new one, with a new secret.
        const QByteArray oldState = fileBytes(options.stateFile);
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        QTRY_VERIFY(!Aria2Process::Listens(pid, manager.port()));
        QVERIFY(Aria2Waits::reached(manager)); // as every hand-off begins
        QVERIFY(
            Aria2Waits::added(manager, http.url("/song.mp3"), QString(), QStringLiteral("再来")));
        QVERIFY(manager.pid() != pid);
        QVERIFY(fileBytes(options.stateFile) != oldState);
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(downloads + "/再来.mp3"),
                                  QByteArray::fromStdString(Body), 10000);

        // The recorded port now taken by another program (here a server of this test's, named
        // in the file as if it were aria2): it never sees the secret, and a new aria2 starts.
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost));
        auto record = [&](int port, qint64 owner, const QString &secret) {
            QFile state(options.stateFile);
            QVERIFY(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
            state.write(QStringLiteral("{\"port\":%1,\"pid\":%2,\"secret\":\"%3\"}")
                            .arg(port)
                            .arg(owner)
                            .arg(secret)
                            .toUtf8());
        };
        record(squatter.serverPort(), QCoreApplication::applicationPid(), "secret");
        Aria2DownloadManager stranger(options);
        QVERIFY(Aria2Waits::reached(stranger));
        QVERIFY(stranger.pid() != manager.pid());
        QCoreApplication::processEvents();
        QVERIFY(!squatter.hasPendingConnections());
        // Our own aria2 with a secret that does not match: refused, and one of ours starts.
        record(stranger.port(), stranger.pid(), "wrong");
        Aria2DownloadManager mismatched(options);
        QVERIFY(Aria2Waits::reached(mismatched));
        QVERIFY(mismatched.pid() != stranger.pid());
        Aria2Waits::called(mismatched, QStringLiteral("aria2.forceShutdown"), {});
        for (Aria2DownloadManager *m : {&manager, &stranger})
            Aria2Waits::called(*m, QStringLiteral("aria2.forceShutdown"), {});
    }

    // aria2 for real behind the downloads window: a failed song says why and comes on a retry;
    // an aria2 that stops answering (stopped by a signal) leaves the rows as they were, and
    // the window says so, until it answers again.
    void theDownloadsWindowKeepsItsRowsWhileAria2IsStuck() {
        if (QStandardPaths::findExecutable("aria2c").isEmpty())
            QSKIP("aria2c is not installed");
        TestHttpServer http;
        serveSongs(http);
        std::atomic<bool> missing = true;
        http.server.Get("/later.mp3", [&missing](const httplib::Request &, httplib::Response &res) {
            if (missing)
                res.status = 404;
            else
                res.set_content(Body, "audio/mpeg");
        });
        http.start();
        QTemporaryDir folder;
        Aria2DownloadManager::Options options;
        options.stateFile = folder.filePath("aria2.json");
        options.downloadFolder = folder.filePath("downloads");
        options.rpcTimeoutMs = 1000;
        Aria2DownloadManager manager(options);
        QVERIFY(Aria2Waits::added(manager, http.url("/later.mp3"), QString(), "后来"));
        QVERIFY(Aria2Waits::added(manager, http.url("/song.mp3"), QString(), "月亮"));
        FakeShell shell;
        frmDownloads w(manager, shell);
        w.show();
        QTreeWidget *list = w.lstDownloads;
        auto row = [list](const QString &name) -> QTreeWidgetItem * {
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0) == name)
                    return list->topLevelItem(i);
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(row("后来.mp3") && row("月亮.mp3"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(row("后来.mp3")->text(3),
                                  QStringLiteral("出错：服务器上没有这个文件"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(row("月亮.mp3")->text(3), QStringLiteral("已完成"), 10000);

        ::kill(static_cast<pid_t>(manager.pid()), SIGSTOP);
        QTRY_COMPARE_WITH_TIMEOUT(w.lblStatus->text(), frmDownloads::TextNoAnswer, 5000);
        QCOMPARE(list->topLevelItemCount(), 2);
        QVERIFY(row("后来.mp3") && row("月亮.mp3"));
        ::kill(static_cast<pid_t>(manager.pid()), SIGCONT);
        QTRY_VERIFY_WITH_TIMEOUT(w.lblStatus->text().isEmpty(), 5000);

        missing = false;
        list->clearSelection();
        row("后来.mp3")->setSelected(true);
        QVERIFY(w.btnRetry->isEnabled());
        w.btnRetry->click();
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(options.downloadFolder + "/后来.mp3"),
                                  QByteArray::fromStdString(Body), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(row("后来.mp3") && row("后来.mp3")->text(3) == "已完成", 10000);
        QCOMPARE(list->topLevelItemCount(), 2);
        row("后来.mp3")->setSelected(true);
        w.btnOpen->click();
        QCOMPARE(shell.files, QStringList{options.downloadFolder + "/后来.mp3"});
        Aria2Waits::called(manager, QStringLiteral("aria2.forceShutdown"), {});
    }

    void aMissingAria2IsSaidAsNoManager() {
        QTemporaryDir folder;
        Aria2DownloadManager::Options options;
        options.program = folder.filePath("aria2c-not-installed");
        options.stateFile = folder.filePath("aria2.json");
        Aria2DownloadManager manager(options);
        QVERIFY(!Aria2Waits::reached(manager));
        QVERIFY(!Aria2Waits::added(manager, "http://h/x.mp3", {}, "x"));
        QVERIFY(!Aria2Waits::addedList(manager, {"m", "http://h/x.mp3", "x"}));
    }
};

QTEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
