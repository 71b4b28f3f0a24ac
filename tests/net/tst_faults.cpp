// Every network path of the program against a server that misbehaves in every way the real
// web does: each ends within its time-out with the behaviour the program gives a failed
// fetch (its fallback or its message), or reads the lying server's answer as well as it can,
// and no file it had is damaged.
#include "aria2/aria2_rpc.h"
#include "channels/channel_program.h"
#include "channels/frm_net_channel.h"
#include "demo_server.h"
#include "fakes/fake_session.h"
#include "fault_front.h"
#include "flash/flash_catalogue.h"
#include "flash/flash_update.h"
#include "installer/private_installer.h"
#include "installer_waits.h"
#include "lists/song_list.h"
#include "main/extra_windows.h"
#include "mpv/mpv_media_player.h"
#include "mpv/mpv_stream_player.h"
#include "net/file_download.h"
#include "net/qt_http_transfer.h"
#include "net/test_http_server.h"
#include "search/search_flow.h"
#include "shell/session.h"
#include "shell/stream_base_url.h"
#include "shell/version_check.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using Fault::Kind;
Q_DECLARE_METATYPE(Fault::Kind)

namespace {

const QString Demo = QStringLiteral(TONAPLY_DEMO_DATA);
// Short time-outs, so a row that waits for one does not wait long; the drip is faster than
// any of them, so only an overall deadline ends it.
constexpr int TimeoutMs = 1500;
constexpr int DripMs = 200;
// A path that hangs is caught well before the test's own time-out.
constexpr int BoundMs = 3 * TimeoutMs + 4000;

enum class Path {
    StreamBase,
    VersionCheck,
    Search,
    Channels,
    FlashUpdate,
    Installer,
    Download,
    Playback,
    TvMetafile,
    DownloadManager
};

const char *name(Path path) {
    switch (path) {
    case Path::StreamBase:
        return "stream base";
    case Path::VersionCheck:
        return "version check";
    case Path::Search:
        return "search";
    case Path::Channels:
        return "channel catalogue";
    case Path::FlashUpdate:
        return "Flash update";
    case Path::Installer:
        return "installer";
    case Path::Download:
        return "song download";
    case Path::Playback:
        return "song playback";
    case Path::TvMetafile:
        return "TV metafile";
    case Path::DownloadManager:
        return "download manager call";
    }
    return "";
}

// Whether the path gets a usable answer through the fault: the bytes all come, and a lying
// charset only garbles text. Text is capped in size; files (songs, the installer) are not, but
// an installer must announce its length.
bool getsThrough(Path path, Kind fault) {
    switch (fault) {
    case Kind::WrongCharset:
        return true;
    case Kind::HugeAsx:
        return path != Path::TvMetafile;
    case Kind::BadGb18030:
        // Bytes put into the download manager's JSON answer make it no answer.
        return path != Path::DownloadManager;
    case Kind::HostileEntries:
        return true;
    case Kind::Huge:
        return path == Path::Installer || path == Path::Download;
    case Kind::HugeUnsized:
        return path == Path::Download;
    default:
        return false;
    }
}

QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The program's session over the real network; the desktop's parts and players are fakes.
struct RealNetworkSession {
    QtTransferFactory network{TimeoutMs};
    FakePlayerFactory players;
    ChannelProgram program;
    FakeSession &fakes = program.fakes;
    std::unique_ptr<Session> &session = program.session;
    explicit RealNetworkSession(const QString &data) : program(network, players, data) {}
};
} // namespace

class TestFaults : public QObject {
    Q_OBJECT
    TestHttpServer http;

    QString through(const FaultFront &front, const QString &path = QStringLiteral("/")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(front.port()).arg(path);
    }

private slots:
    void initTestCase() {
        // The download manager's RPC as aria2 answers it (the front asks for it with a GET).
        http.server.Get("/jsonrpc", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(R"({"id":"tonaply","jsonrpc":"2.0","result":{"version":"1.36.0"}})",
                            "application/json");
        });
        QVERIFY(DemoServer::ServeEverything(http.server, Demo.toStdString()) > 0);
        http.start();
    }

    void everyPathThroughEveryFault_data() {
        QTest::addColumn<int>("path");
        QTest::addColumn<Kind>("fault");
        for (Path path : {Path::StreamBase, Path::VersionCheck, Path::Search, Path::Channels,
                          Path::FlashUpdate, Path::Installer, Path::Download, Path::Playback,
                          Path::TvMetafile, Path::DownloadManager})
            for (Kind fault : Fault::All())
                QTest::addRow("%s, %s", name(path), Fault::Name(fault))
                    << static_cast<int>(path) << fault;
    }
    void everyPathThroughEveryFault() {
        QFETCH(int, path);
        QFETCH(Kind, fault);
        FaultFront front(fault, http.port(), DripMs);
        QVERIFY(front.start() > 0);
        const QString data = through(front);
        const bool through = getsThrough(static_cast<Path>(path), fault);
        QElapsedTimer clock;
        clock.start();

        switch (static_cast<Path>(path)) {
        case Path::StreamBase: {
            // The fallback, or the server's text; either way an RTSP base.
            RealNetworkSession s(data);
            QSignalSpy loaded(s.session.get(), &Session::streamBaseUrlLoaded);
            s.session->LoadStreamBaseUrl();
            QVERIFY(loaded.wait(BoundMs));
            const QString base = s.session->StreamBaseUrl();
            if (through)
                QVERIFY2(base.contains(QStringLiteral("rtsp://127.0.0.1:18144/realmusicll/")),
                         qPrintable(base));
            else
                QCOMPARE(base, StreamBase::FallbackUrl());
            break;
        }
        case Path::VersionCheck: {
            // No answer is no update: nothing said, nothing installed, the start goes on.
            RealNetworkSession s(data);
            VersionCheck::Request request(s.network, data);
            QTRY_VERIFY_WITH_TIMEOUT(request.isAnswered(), BoundMs);
            const QString text = request.text();
            QObject context;
            VersionCheck::GetNewVersion(request, s.fakes.dialogs, s.fakes.installer,
                                        data + "setup.exe", QStringLiteral("1.43"), &context);
            if (through && fault == Kind::WrongCharset)
                QCOMPARE(text, QStringLiteral("1.43"));
            QVERIFY(s.fakes.dialogs.messages.isEmpty());
            QVERIFY(s.fakes.installer.calls.isEmpty());
            break;
        }
        case Path::Search: {
            // The search ends and unlocks the controls; nothing found offers the other engine.
            RealNetworkSession s(data);
            SongList list;
            const QString host = QStringLiteral("127.0.0.1:%1").arg(front.port());
            SearchFlow flow(list, s.network, {host, host}, s.fakes.dialogs);
            QSignalSpy unlocked(&flow, &SearchFlow::unlocked);
            flow.btnSearch_Click(QStringLiteral("月亮"), 0, 0);
            QTRY_COMPARE_WITH_TIMEOUT(unlocked.size(), 1, BoundMs);
            QVERIFY(!flow.isSearching());
            for (int i = 0; i < list.count(); ++i)
                QVERIFY(!list.name(i).isEmpty() && list.url(i).startsWith("http://"));
            if (through)
                QVERIFY(list.count() > 0);
            else
                QCOMPARE(s.fakes.dialogs.questions.size(), 1);
            break;
        }
        case Path::Channels: {
            // The window shows its catalogue, or says the server cannot be reached and goes.
            RealNetworkSession s(data);
            QPointer<frmNetChannel> w = s.program.open(ChannelCatalogue::Kind::Movie);
            QVERIFY(w);
            QTRY_VERIFY_WITH_TIMEOUT(!w || !w->isLoading(), BoundMs);
            if (through) {
                QVERIFY(w && w->isVisible());
                QVERIFY(w->channels().count() > 0);
                QVERIFY(s.fakes.dialogs.messages.isEmpty());
                if (fault == Kind::HostileEntries) {
                    // Not one entry reaches a player or another program, by any command.
                    for (int i = 0; i < w->channels().count(); ++i) {
                        w->channels().clearSelection();
                        w->channels().setSelected(i, true);
                        w->channels().setCurrentEntry(i);
                        w->btnOpen_Click();
                        w->mnuOpenByPlayer->trigger();
                    }
                    QVERIFY(s.fakes.shell.played.isEmpty());
                    for (const QString &call : s.players.lastStream()->calls)
                        QVERIFY2(!call.startsWith("source:"), qPrintable(call));
                }
            } else {
                QCOMPARE(s.fakes.dialogs.messages.size(), 1);
                QCOMPARE(s.fakes.dialogs.messages[0].text,
                         QStringLiteral("无法连接上远程服务器以获取数据！"));
                QTRY_VERIFY(!w);
            }
            break;
        }
        case Path::FlashUpdate: {
            // The catalogue files the user had stay as they were unless a whole new one came.
            RealNetworkSession s(data);
            QTemporaryDir folder;
            const QByteArray old = "旧的目录\r\nhttp://h/old.swf";
            for (const QString &file : FlashCatalogue::FetchOrder())
                QVERIFY(write(folder.filePath(file), old));
            FlashUpdate update(s.network, s.fakes.dialogs, data, folder.path());
            QSignalSpy finished(&update, &FlashUpdate::finished);
            update.start(true);
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, BoundMs * 11);
            QCOMPARE(finished[0][0].toBool(), through);
            for (const QString &file : FlashCatalogue::FetchOrder()) {
                const QByteArray now = bytesOf(folder.filePath(file));
                if (through)
                    QVERIFY2(now != old && now.contains(".swf"), qPrintable(file));
                else
                    QCOMPARE(now, old);
            }
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(),
                     FlashCatalogue::FetchOrder().size());
            break;
        }
        case Path::Installer: {
            // Run only when it came whole; a failed one leaves nothing behind.
            QTemporaryDir base;
            PrivateInstaller installer(base.path(), TimeoutMs, 2 * TimeoutMs);
            const bool ok = InstallerFetched(installer, data + "media/song1.mp3");
            QCOMPARE(ok, through);
            QCOMPARE(QDir(base.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                     through ? 1 : 0);
            break;
        }
        case Path::Download: {
            // A song the user had under that name stays until a whole new one is there. The
            // silence that ends a download is counted on the body: a head that drips ends it.
            QTemporaryDir folder;
            const QString target = folder.filePath(QStringLiteral("歌.mp3"));
            QVERIFY(write(target, "the song as it was"));
            QNetworkAccessManager manager;
            FileDownload download(manager, QUrl(data + "media/song1.mp3"), target, nullptr,
                                  TimeoutMs);
            QSignalSpy finished(&download, &FileDownload::finished);
            if (fault == Kind::ChunkFlood) {
                // A song has no size to wait for: an endless one goes on, its progress shown,
                // until the user stops it.
                QSignalSpy progress(&download, &FileDownload::progress);
                QTRY_VERIFY_WITH_TIMEOUT(progress.size() > 0, BoundMs);
                QVERIFY(download.isRunning());
                download.cancel();
            }
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, BoundMs);
            QCOMPARE(finished[0][0].toBool(), through);
            if (through) {
                QVERIFY(bytesOf(target).size() > 1000);
            } else {
                QCOMPARE(bytesOf(target), QByteArray("the song as it was"));
                QVERIFY(fault == Kind::ChunkFlood || !finished[0][1].toString().isEmpty());
            }
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);
            break;
        }
        case Path::Playback: {
            // The real player gives up (or plays what came) within its own network time-out,
            // and plays the next song from a sound server as if nothing had happened.
            MpvStreamPlayer player(
                false,
                {{"ao", "null"}, {"vo", "null"}, {"video", "no"}, {"network-timeout", "1.5"}});
            player.setSource(data + "media/song1.mp3");
            player.play();
            if (fault == Kind::Drip) {
                // A stream that trickles is a slow stream, not a dead one: it waits for more
                // until the user picks another song.
                QTest::qWait(2 * TimeoutMs);
                QVERIFY(player.playState() != StreamPlayer::Playing);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(
                    (player.playState() == StreamPlayer::Playing && player.position() > 0) ||
                        (player.playState() == StreamPlayer::Stopped &&
                         !player.lastError().isEmpty()),
                    BoundMs);
            }
            if (through && fault != Kind::BadGb18030)
                QCOMPARE(player.playState(), StreamPlayer::Playing);
            clock.restart();
            player.setSource(http.url("/media/song2.mp3"));
            player.play();
            QTRY_VERIFY_WITH_TIMEOUT(
                player.playState() == StreamPlayer::Playing && player.position() > 0, BoundMs);
            player.stop();
            break;
        }
        case Path::TvMetafile: {
            // The TV player reads the channel's metafile within its deadline and cap, or says
            // it cannot; the entries of one that came go to the player.
            MpvMediaPlayer player(
                false,
                {{"ao", "null"}, {"vo", "null"}, {"video", "no"}, {"network-timeout", "1.5"}});
            player.setFetchTimeout(TimeoutMs);
            QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
            player.setUrl(data + "tv/channel1.asx");
            QTRY_VERIFY_WITH_TIMEOUT(errors.count() > 0 || player.isPlaying(), BoundMs);
            const QString said = errors.isEmpty() ? QString() : errors[0][0].toString();
            if (through)
                QVERIFY2(said != QStringLiteral("无法读取节目单"), qPrintable(said));
            else
                QVERIFY(!player.isPlaying());
            player.close();
            break;
        }
        case Path::DownloadManager: {
            // A call to the download manager ends once, by its deadline, with aria2's answer
            // or the reason it failed.
            Aria2Rpc rpc;
            rpc.setTimeout(TimeoutMs);
            rpc.setEndpoint(front.port(), QStringLiteral("secret"));
            QObject context;
            QList<Aria2Rpc::Result> answers;
            rpc.call(QStringLiteral("aria2.getVersion"), {}, &context,
                     [&answers](const Aria2Rpc::Result &r) { answers.append(r); });
            QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, BoundMs);
            const Aria2Rpc::Result &r = answers[0];
            QCOMPARE(r.ok(), through);
            if (through)
                QCOMPARE(r.value.toObject().value("version").toString(), QStringLiteral("1.36.0"));
            else
                QVERIFY(!r.failure.isEmpty());
            QTest::qWait(50);
            QCOMPARE(answers.size(), 1);
            break;
        }
        }
        QVERIFY2(clock.elapsed() < BoundMs * (path == int(Path::FlashUpdate) ? 11 : 1),
                 qPrintable(QString::number(clock.elapsed())));
    }

    // The server's own option: the front stands before the real server, and a bad answer
    // comes from the program that users run.
    void theServerTakesAFaultOption_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("answers");
        QTest::newRow("wrong charset") << "wrong-charset" << true;
        QTest::newRow("refuse") << "refuse" << false;
    }
    void theServerTakesAFaultOption() {
        QFETCH(QString, fault);
        QFETCH(bool, answers);
        QProcess server;
        server.start(QStringLiteral(TONAPLY_SERVER),
                     {"--port", "0", "--rtsp-port", "0", "--data", Demo, "--fault", fault});
        QVERIFY(server.waitForStarted());
        QString out;
        QRegularExpression address(QStringLiteral("http://127.0.0.1:(\\d+)/"));
        QTRY_VERIFY_WITH_TIMEOUT((out += server.readAllStandardOutput()).contains("misbehaves"),
                                 10000);
        const QString url = address.match(out).captured(0);
        QVERIFY(!url.isEmpty());
        QtHttpTransfer transfer;
        transfer.setTimeout(TimeoutMs);
        QSignalSpy state(&transfer, &HttpTransfer::stateChanged);
        transfer.startRequest(url + "tnplversion.txt");
        QVERIFY(state.wait(BoundMs));
        const bool ok = state[0][0].toInt() == HttpTransfer::Complete;
        const QString text = ok ? transfer.readAll() : QString();
        QCOMPARE(ok, answers);
        QCOMPARE(text, answers ? QStringLiteral("1.43") : QString());
        server.terminate();
        QVERIFY(server.waitForFinished());
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
