// Streams saved by recording them, for real: FFmpeg against the RTSP server of tonaply-server
// (its endless live channels and its albums), and what the downloads window is told. Files
// still go to the file download manager (a fake here), and the window lists both.
#include "fakes/fake_downloads.h"
#include "recorder/recording_download_manager.h"
#include "rtsp_albums.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The file manager, landing its files in a folder of the test's.
struct Files : FakeDownloadManager {
    QString dir;
    QString folder() const override { return dir; }
};

struct Recorder {
    QTemporaryDir folder;
    Files files;
    std::unique_ptr<RecordingDownloadManager> manager;
    explicit Recorder(StreamRecording::Options options = {}) {
        files.dir = folder.path();
        manager = std::make_unique<RecordingDownloadManager>(files, options);
    }
    bool add(const QString &url, const QString &name) {
        std::optional<bool> ok;
        manager->AddUrl(url, {}, name, nullptr, [&](bool taken) { ok = taken; });
        (void)QTest::qWaitFor([&] { return ok.has_value(); }, 5000);
        return ok.value_or(false);
    }
    std::optional<QList<DownloadManager::Entry>> list() {
        std::optional<std::optional<QList<DownloadManager::Entry>>> got;
        manager->listDownloads(nullptr, [&](const auto &entries) { got = entries; });
        return got.value_or(std::nullopt);
    }
    DownloadManager::Entry only() {
        const auto entries = manager->recordings();
        return entries.size() == 1 ? entries[0] : DownloadManager::Entry{};
    }
};

bool isMatroska(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("\x1a\x45\xdf\xa3", 4);
}
} // namespace

class TestRecorder : public QObject {
    Q_OBJECT
    RtspAlbums rtsp;
    QString base;

private slots:
    void initTestCase() {
        QVERIFY(rtsp.start(TONAPLY_DEMO_DATA "/music", 0));
        base = QStringLiteral("rtsp://127.0.0.1:%1").arg(rtsp.port());
    }

    // A live channel records until the user stops it; what it recorded stays, a whole file.
    void aLiveChannelRecordsUntilStopped() {
        Recorder r;
        QVERIFY(r.add(base + "/live/channel1", QStringLiteral("001-电视台")));
        QCOMPARE(r.only().state, QStringLiteral("recording"));
        QTRY_VERIFY_WITH_TIMEOUT(r.only().done > 20000, 20000);
        QVERIFY(r.files.addUrlCalls.isEmpty());
        const DownloadManager::Entry running = r.only();
        QCOMPARE(running.name, QStringLiteral("001-电视台.mkv"));
        std::optional<bool> stopped;
        r.manager->pause(running.id, nullptr, [&](bool ok) { stopped = ok; });
        QTRY_VERIFY(stopped.has_value() && *stopped);
        QTRY_COMPARE_WITH_TIMEOUT(r.only().state, QStringLiteral("complete"), 5000);
        QVERIFY(isMatroska(r.only().path));
        QCOMPARE(QFile(r.only().path).size(), r.only().done);
        // Listed beside the files, which the file manager lists.
        r.files.entries = {{"f1", "一.mp3", "complete", 10, 10, 0}};
        const auto listed = r.list();
        QVERIFY(listed);
        QCOMPARE(listed->size(), 2);
        QCOMPARE(listed->at(1).id, running.id);
        // A file manager that does not answer leaves the window's list as it was.
        r.files.holdLists = true;
        QVERIFY(!r.list());
    }

    // Removing a recording under way takes it from the list at once; what it recorded stays,
    // a whole file.
    void removingARecordingKeepsItsFile() {
        Recorder r;
        QVERIFY(r.add(base + "/live/channel4", QStringLiteral("004-电视台")));
        QTRY_VERIFY_WITH_TIMEOUT(r.only().done > 10000, 20000);
        const QString path = r.only().path;
        std::optional<bool> removed;
        r.manager->remove(r.only().id, nullptr, [&](bool ok) { removed = ok; });
        QTRY_VERIFY(removed.has_value() && *removed);
        QVERIFY(r.manager->recordings().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(isMatroska(path) && QFile(path).size() > 10000, 5000);
    }

    // A song of an album, streamed: it records to its end by itself.
    void anAlbumSongRecordsToItsEnd() {
        Recorder r;
        const QString song =
            base + QString::fromStdString(RtspAlbums::MountPath("陈嘉怡/月亮知道.mp3"));
        QVERIFY(r.add(song, QStringLiteral("月亮知道")));
        QTRY_VERIFY_WITH_TIMEOUT(r.only().state != QStringLiteral("recording"), 30000);
        QCOMPARE(r.only().state, QStringLiteral("complete"));
        QVERIFY(r.only().done > 0);
        QVERIFY(isMatroska(r.only().path));
    }

    // A stream that cannot be had ends its recording with the reason, within its deadline.
    void aStreamThatCannotBeHadSaysWhy_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("refused") << "refused"
                                 << "无法录制这个流媒体：";
        QTest::newRow("silent server") << "silent"
                                       << "长时间没有送来数据";
        QTest::newRow("no recorder") << "no ffmpeg"
                                     << "ffmpeg";
        QTest::newRow("folder not writable") << "folder"
                                             << "无法录制这个流媒体";
    }
    void aStreamThatCannotBeHadSaysWhy() {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        StreamRecording::Options options;
        options.stallMs = 2000;
        if (kind == "no ffmpeg")
            options.program = QStringLiteral("/nonexistent/ffmpeg");
        Recorder r(options);
        QTcpServer silent;
        QString url = base + "/live/channel2";
        if (kind == "refused") {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            url = QStringLiteral("rtsp://127.0.0.1:%1/x").arg(closed.serverPort());
        } else if (kind == "silent") {
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            url = QStringLiteral("rtsp://127.0.0.1:%1/x").arg(silent.serverPort());
        } else if (kind == "folder") {
            r.files.dir = QStringLiteral("/proc/no-such-folder");
        }
        QVERIFY(r.add(url, QStringLiteral("台")));
        QTRY_COMPARE_WITH_TIMEOUT(r.only().state, QStringLiteral("error"), 20000);
        QVERIFY2(r.only().failure.contains(says), qPrintable(r.only().failure));
    }

    // Files go to the file manager; a list of songs goes over all or none: its streams are
    // recorded only when the file manager took its files.
    void filesGoToTheFileManagerAllOrNone_data() {
        QTest::addColumn<bool>("accepts");
        QTest::newRow("taken") << true;
        QTest::newRow("refused") << false;
    }
    void filesGoToTheFileManagerAllOrNone() {
        QFETCH(bool, accepts);
        Recorder r;
        r.files.accepts = accepts;
        QCOMPARE(r.add("http://h/a.mp3", "甲"), accepts);
        QCOMPARE(r.files.addUrlCalls.size(), 1);
        std::optional<bool> ok;
        r.manager->AddUrlList(
            {"http://maker/", "http://h/b.mp3", "乙", base + "/live/channel3", "丙"}, nullptr,
            [&](bool taken) { ok = taken; });
        QTRY_VERIFY(ok.has_value());
        QCOMPARE(*ok, accepts);
        QCOMPARE(r.files.addUrlListCalls,
                 QList<QStringList>({{"http://maker/", "http://h/b.mp3", "乙"}}));
        QCOMPARE(r.manager->recordings().size(), accepts ? 1 : 0);
    }

    // The program's own downloads are listed after the rest; removing one asks the dialog to
    // forget it; they are neither paused nor retried here.
    void theProgramsOwnDownloadsAreListedToo() {
        Recorder r;
        QStringList forgotten;
        r.manager->alsoList(
            {[] {
                 return QList<DownloadManager::Entry>{{"own-1", "一.mp3", "complete"}};
             },
             [&](const QString &id) {
                 forgotten << id;
                 return true;
             }});
        r.files.entries = {{"f1", "二.mp3", "complete", 10, 10, 0}};
        const auto listed = r.list();
        QVERIFY(listed);
        QCOMPARE(listed->size(), 2);
        QCOMPARE(listed->at(1).id, QStringLiteral("own-1"));
        std::optional<bool> removed, paused;
        r.manager->remove("own-1", nullptr, [&](bool ok) { removed = ok; });
        r.manager->pause("own-1", nullptr, [&](bool ok) { paused = ok; });
        QTRY_VERIFY(removed && paused);
        QVERIFY(*removed && !*paused);
        QCOMPARE(forgotten, QStringList{"own-1"});
        QVERIFY(r.files.removed.isEmpty() && r.files.paused.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRecorder)
#include "tst_recorder.moc"
