// What a channel window does, without a window: which player plays a channel, what goes to the
// desktop's player, and a catalogue that is not there.
#include "channels/channel_commands.h"
#include "channels/channel_controller.h"
#include "fakes/fake_session.h"
#include "lists/song_list.h"

#include <QSignalSpy>
#include <QTest>

using ChannelCatalogue::Kind;
Q_DECLARE_METATYPE(Kind)

namespace {
const QString Data = QStringLiteral("http://data.example/");

// A session whose data server has every catalogue file of the kind; the first channel is chosen.
struct Loaded {
    FakeSession fakes;
    SongList channels;
    std::unique_ptr<ChannelController> controller;

    Loaded(Kind kind, const QString &firstUrl) {
        const auto &design = ChannelCatalogue::DesignOf(kind);
        // Each file's last channel carries the kind's mark, which makes it a catalogue.
        for (int n = 0; n < design.files; ++n)
            fakes.network.files.insert(
                ChannelCatalogue::FileUrl(Data, kind, n),
                QStringLiteral("台\r\n%1\r\n二台\r\nhttp://h/x%2\r\n")
                    .arg(n == 0 ? firstUrl : QStringLiteral("http://h/y"), design.marker));
        Session &session = fakes.make(Data);
        controller = std::make_unique<ChannelController>(kind, channels, session);
        QSignalSpy in(controller.get(), &ChannelController::cataloguesIn);
        controller->LoadCatalogues();
        QVERIFY(in.wait());
        channels.setSelected(0, true);
        channels.setCurrentEntry(0);
    }
};
} // namespace

class TestChannelController : public QObject {
    Q_OBJECT
private slots:
    // The TV window plays in its media player; the movie window plays RealMedia itself and
    // hands anything else to the desktop's player; the MTV window plays everything itself. An
    // address that is no network stream is refused and the window told.
    void theChosenChannelPlaysWhereItsKindPlaysIt_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("tv");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<int>("cannotPlay");
        QTest::newRow("tv") << Kind::Tv << "mms://h/a.asx"
                            << "url:mms://h/a.asx"
                            << ""
                            << "" << 0;
        QTest::newRow("tv refuses an option") << Kind::Tv << "--script=x.asx"
                                              << "close"
                                              << ""
                                              << "" << 1;
        QTest::newRow("movie rm") << Kind::Movie << "rtsp://h/a.rm"
                                  << ""
                                  << "stop|source:rtsp://h/a.rm|play"
                                  << "" << 0;
        QTest::newRow("movie wmv") << Kind::Movie << "http://h/a.wmv"
                                   << ""
                                   << "stop"
                                   << "http://h/a.wmv" << 0;
        QTest::newRow("mtv wmv") << Kind::Mtv << "http://h/a.wmv"
                                 << ""
                                 << "stop|source:http://h/a.wmv|play"
                                 << "" << 0;
        QTest::newRow("movie refuses a file") << Kind::Movie << "file:///etc/passwd.rm"
                                              << ""
                                              << "stop"
                                              << "" << 1;
    }
    void theChosenChannelPlaysWhereItsKindPlaysIt() {
        QFETCH(Kind, kind);
        QFETCH(QString, url);
        Loaded f(kind, url);
        QCOMPARE(f.channels.count(), 2);
        QSignalSpy refused(f.controller.get(), &ChannelController::cannotPlay);
        f.controller->PlaySelected();
        QFETCH(QString, tv);
        QFETCH(QString, stream);
        QFETCH(QString, desktop);
        QCOMPARE(f.fakes.players.lastMedia() ? f.fakes.players.lastMedia()->calls.join('|') : "",
                 tv);
        QCOMPARE(f.fakes.players.lastStream()
                     ? f.fakes.players.lastStream()->calls.join('|').remove("mouse:1|")
                     : "",
                 stream);
        QCOMPARE(f.fakes.shell.played.join('|'), desktop);
        QTEST(static_cast<int>(refused.size()), "cannotPlay");
    }

    // A TV channel names a metafile: the desktop's player gets the first stream it names that
    // may be played, or the window says it cannot be played.
    void theDesktopPlayerGetsTheStreamOfAMetafile_data() {
        QTest::addColumn<QString>("metafile");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("played");
        QTest::newRow("plain lines") << "-o evil\r\nmms://h/live\r\n" << true << "mms://h/live";
        QTest::newRow("asx") << "<asx><entry><ref href=\"mms://h/a\"/></entry></asx>" << true
                             << "mms://h/a";
        QTest::newRow("nothing playable") << "hello\r\n" << true << "";
        QTest::newRow("not there") << "" << false << "";
    }
    void theDesktopPlayerGetsTheStreamOfAMetafile() {
        QFETCH(QString, metafile);
        QFETCH(bool, answered);
        QFETCH(QString, played);
        const QString asx = QStringLiteral("http://tv.example/a.asx");
        Loaded f(Kind::Tv, asx);
        if (answered)
            f.fakes.network.files.insert(asx, metafile);
        QSignalSpy refused(f.controller.get(), &ChannelController::cannotPlay);
        f.controller->OpenSelectedWithExternalPlayer();
        if (answered) {
            QTRY_VERIFY(!f.fakes.shell.played.isEmpty() || !refused.isEmpty());
        } else {
            QTRY_COMPARE(f.fakes.network.last()->pending, asx);
            f.fakes.network.last()->fail();
        }
        QTRY_COMPARE(f.fakes.shell.played.join('|'), played);
        QCOMPARE(refused.size(), played.isEmpty() ? 1 : 0);
    }

    // The first catalogue file is the server's: without it the window is told once and makes
    // no player.
    void aMissingCatalogueFailsOnce() {
        FakeSession fakes;
        fakes.network.files.insert(ChannelCatalogue::FileUrl(Data, Kind::Movie, 0),
                                   QStringLiteral("<html>404 Not Found</html>"));
        SongList channels;
        ChannelController controller(Kind::Movie, channels, fakes.make(Data));
        QSignalSpy failed(&controller, &ChannelController::failed);
        QSignalSpy in(&controller, &ChannelController::cataloguesIn);
        controller.LoadCatalogues();
        QVERIFY(failed.wait());
        QCOMPARE(fakes.dialogs.messages.size(), 1);
        QCOMPARE(fakes.dialogs.messages[0].text, ChannelCommands::TextNoServer);
        QTest::qWait(20);
        QCOMPARE(in.size(), 0);
        QVERIFY(!controller.streamPlayer() && !controller.mediaPlayer());
    }
};

QTEST_GUILESS_MAIN(TestChannelController)
#include "tst_channel_controller.moc"
