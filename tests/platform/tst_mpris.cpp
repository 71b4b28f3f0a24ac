// Tonaply on a media bus of its own (a private dbus-daemon): a client of the bus reads what
// the player plays, sees the changes announced, and drives the player; without a bus the
// program goes on without it.
#include "dbus/mpris_service.h"
#include "fakes/fake_session.h"
#include "lists/playback_controller.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

// The object path that every call and subscription in this file addresses.
const QString Path = QStringLiteral("/org/mpris/MediaPlayer2");

// What the service announced with PropertiesChanged.
class Announcements : public QObject {
    Q_OBJECT
public:
    // Names of changed properties, appended in the order they were announced, with duplicates
    // kept. This lets count("Metadata") tell how many announcements there were.
    QStringList keys;
    QList<QVariantMap> all;
    // Positions carried by Seeked, in microseconds, so 30 s arrives as 30000000.
    QList<qlonglong> seeked;
public slots:
    // The argument list matches PropertiesChanged (interface, changed map, invalidated names).
    // Only the changed map is kept.
    void changed(const QString &, const QVariantMap &properties, const QStringList &) {
        keys << properties.keys();
        all << properties;
    }
    void sought(qlonglong position) { seeked << position; }
};

// The service over fakes, on a connection of its own to the bus at address.
struct Served {
    // fakes and window are declared before service, and members are destroyed in reverse order. So
    // the service goes first, while the fakes and the window it was given still exist.
    FakeSession fakes;
    QWidget window;
    std::unique_ptr<MprisService> service;
    // name keys Qt's registry of named connections. A name that is already open returns that same
    // connection, so each test passes its own name.
    Served(const QString &address, const QString &name) {
        // make() creates the session whose playback the service is given.
        Session &session = fakes.make();
        service = std::make_unique<MprisService>(fakes.player, session.playback(), window,
                                                 QDBusConnection::connectToBus(address, name));
    }
};

class TestMpris : public QObject {
    Q_OBJECT
    QProcess daemon;
    // The address the private daemon printed. Every Served and every playerctl run uses it.
    QString address;

    // Calls Properties.Get through the "client" connection. An error reply or a timeout after 5 s
    // gives an invalid QVariant. On success, the first reply argument is a QDBusVariant that wraps
    // the value.
    QVariant property(const QString &interface, const QString &name) {
        QDBusConnection client(QStringLiteral("client"));
        QDBusMessage call = QDBusMessage::createMethodCall(
            MprisService::ServiceName, Path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        call << interface << name;
        // BlockWithGui keeps events flowing during the wait. The service lives in this same
        // process, and a plain blocking wait would leave it unable to answer.
        const QDBusMessage reply = client.call(call, QDBus::BlockWithGui, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {};
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    // Calls a method of the Player interface with no arguments and requires a normal reply.
    void callPlayer(const QString &method) {
        QDBusConnection client(QStringLiteral("client"));
        const QDBusMessage reply = client.call(
            QDBusMessage::createMethodCall(MprisService::ServiceName, Path,
                                           QStringLiteral("org.mpris.MediaPlayer2.Player"), method),
            QDBus::BlockWithGui, 5000);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    }

private slots:
    // "--print-address=1" writes the bus address to standard output, which readLine below takes.
    // "--nofork" keeps the daemon as this QProcess, so kill() in cleanup ends it.
    void initTestCase() {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        QVERIFY(daemon.waitForStarted(5000));
        QVERIFY(daemon.waitForReadyRead(5000));
        address = QString::fromLatin1(daemon.readLine()).trimmed();
        QVERIFY(!address.isEmpty());
        // Opens the named "client" connection that property(), callPlayer() and the subscriptions
        // look up by name.
        QVERIFY(QDBusConnection::connectToBus(address, QStringLiteral("client")).isConnected());
    }
    // The client connection is dropped before the daemon is killed, so it does not outlive its
    // bus.
    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        daemon.kill();
        daemon.waitForFinished();
    }

    void theRootInterface() {
        Served served(address, QStringLiteral("root"));
        QWidget &window = served.window;
        // The service name was taken on the private bus, so the Get calls below reach it.
        QVERIFY(served.service->registered());
        const QString root = QStringLiteral("org.mpris.MediaPlayer2");
        QCOMPARE(property(root, "Identity").toString(), QStringLiteral("Tonaply"));
        QCOMPARE(property(root, "DesktopEntry").toString(), QStringLiteral("org.tonaply.Tonaply"));
        QCOMPARE(property(root, "CanRaise").toBool(), true);
        QCOMPARE(property(root, "CanQuit").toBool(), true);
        QDBusConnection client(QStringLiteral("client"));
        // Raise shows the window and Quit hides it. Both are checked through visibility alone.
        client.call(QDBusMessage::createMethodCall(MprisService::ServiceName, Path, root, "Raise"),
                    QDBus::BlockWithGui, 5000);
        QVERIFY(window.isVisible());
        client.call(QDBusMessage::createMethodCall(MprisService::ServiceName, Path, root, "Quit"),
                    QDBus::BlockWithGui, 5000);
        QVERIFY(!window.isVisible());
    }

    // The title of the song playing and the player's state, announced as they change; Next,
    // Previous, PlayPause and Stop reach the player; CanGoNext follows what the player has.
    void thePlayerFollowsWhatPlays() {
        Served served(address, QStringLiteral("player"));
        FakeSession &fakes = served.fakes;
        QVERIFY(served.service->registered());
        const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
        // State before anything plays: stopped, with no next song.
        QCOMPARE(property(player, "PlaybackStatus").toString(), QStringLiteral("Stopped"));
        QCOMPARE(property(player, "CanGoNext").toBool(), false);

        Announcements announced;
        // The subscription comes after the first reads, so announced only gathers changes made
        // from here on.
        QVERIFY(QDBusConnection(QStringLiteral("client"))
                    .connect(MprisService::ServiceName, Path,
                             QStringLiteral("org.freedesktop.DBus.Properties"),
                             QStringLiteral("PropertiesChanged"), &announced,
                             SLOT(changed(QString, QVariantMap, QStringList))));

        // Title and next are set before raiseState, so the change that follows can carry them.
        fakes.player.title = QStringLiteral("月亮代表我的心");
        fakes.player.next = true;
        fakes.player.raiseState(StreamPlayer::Playing);
        QCOMPARE(property(player, "PlaybackStatus").toString(), QStringLiteral("Playing"));
        // Announcements arrive through the daemon later than the reads, so the check is retried
        // until they are in.
        QTRY_VERIFY(announced.keys.contains("Metadata"));
        const QVariantMap meta = qdbus_cast<QVariantMap>(property(player, "Metadata"));
        QCOMPARE(meta.value("xesam:title").toString(), QStringLiteral("月亮代表我的心"));
        // The track id is an object path under /org/tonaply/track/.
        QVERIFY(qdbus_cast<QDBusObjectPath>(meta.value("mpris:trackid"))
                    .path()
                    .startsWith("/org/tonaply/track/"));
        QCOMPARE(property(player, "CanGoNext").toBool(), true);
        QCOMPARE(property(player, "CanGoPrevious").toBool(), false);
        QTRY_VERIFY(announced.keys.contains("PlaybackStatus") &&
                    announced.keys.contains("Metadata") && announced.keys.contains("CanGoNext"));

        fakes.player.calls.clear();
        callPlayer("Next");
        callPlayer("Previous");
        callPlayer("PlayPause");
        callPlayer("Stop");
        // PlayPause while playing reaches the player as a pause, recorded as "paused:1".
        QCOMPARE(fakes.player.calls, QStringList({"next", "previous", "paused:1", "stop"}));
        fakes.player.raiseState(StreamPlayer::Paused);
        fakes.player.calls.clear();
        callPlayer("PlayPause");
        callPlayer("Play");
        // While paused, PlayPause and Play both reach the player as "paused:0".
        QCOMPARE(fakes.player.calls, QStringList({"paused:0", "paused:0"}));

        // A client sets the volume (0 to 1) as the player's slider does (0 to 100).
        fakes.player.calls.clear();
        QDBusMessage set = QDBusMessage::createMethodCall(
            MprisService::ServiceName, Path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Set"));
        // Set needs its value as a variant, so 0.5 is wrapped in QDBusVariant.
        set << player << QStringLiteral("Volume") << QVariant::fromValue(QDBusVariant(0.5));
        QCOMPARE(
            QDBusConnection(QStringLiteral("client")).call(set, QDBus::BlockWithGui, 5000).type(),
            QDBusMessage::ReplyMessage);
        // The 0 to 1 scale maps onto 0 to 100: 0.5 gives 50.
        QCOMPARE(fakes.player.calls, QStringList{"volume:50"});
    }

    // A client nobody here wrote (playerctl) reads and drives the player: the title and
    // artist of the clip, its length, the position and seeking (announced with Seeked), the
    // volume both ways, loop play, and the player's absence.
    void aRealClientDrivesThePlayer() {
        if (QStandardPaths::findExecutable("playerctl").isEmpty())
            QSKIP("playerctl is needed (the set-up installs it)");
        Served served(address, QStringLiteral("playerctl"));
        FakeSession &fakes = served.fakes;
        Announcements announced;
        QDBusConnection client(QStringLiteral("client"));
        QVERIFY(client.connect(MprisService::ServiceName, Path,
                               QStringLiteral("org.freedesktop.DBus.Properties"),
                               QStringLiteral("PropertiesChanged"), &announced,
                               SLOT(changed(QString, QVariantMap, QStringList))));
        QVERIFY(client.connect(MprisService::ServiceName, Path,
                               QStringLiteral("org.mpris.MediaPlayer2.Player"),
                               QStringLiteral("Seeked"), &announced, SLOT(sought(qlonglong))));
        // Runs playerctl against the private bus; "-p tonaply" picks this player. Its trimmed
        // standard output is the result.
        auto ctl = [this](const QStringList &args) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("playerctl"), QStringList{"-p", "tonaply"} + args);
            // The service answers in this process: its events must flow meanwhile.
            (void)QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 10000);
            return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        };

        // A clip names itself by its address, then by its title: one Metadata change.
        fakes.player.title = QStringLiteral("http://h/yueliang.mp3");
        // First the address is the title, then the "title - artist" text. After a 500 ms settle
        // only one Metadata announcement is expected.
        fakes.player.raiseState(StreamPlayer::Playing);
        fakes.player.title = QStringLiteral("月亮代表我的心 - 邓丽君");
        fakes.player.raiseState(StreamPlayer::Playing);
        QTRY_VERIFY(announced.keys.contains("Metadata"));
        QTest::qWait(500);
        QCOMPARE(announced.keys.count("Metadata"), 1);
        // "月亮代表我的心 - 邓丽君" comes back split at " - " into title and artist.
        QCOMPARE(ctl({"metadata", "--format", "{{title}}|{{artist}}"}),
                 QStringLiteral("月亮代表我的心|邓丽君"));
        QCOMPARE(ctl({"status"}), QStringLiteral("Playing"));

        // A length once the player knows it; seeking within the clip.
        fakes.player.raiseProgress(10, 200);
        // raiseProgress(10, 200) gives a 200 s clip, reported in microseconds: 200 × 1000000 =
        // 200000000.
        QTRY_COMPARE(ctl({"metadata", "mpris:length"}), QStringLiteral("200000000"));
        // Position is printed in seconds, so 10 s starts with "10.0".
        QVERIFY(ctl({"position"}).startsWith(QStringLiteral("10.0")));
        fakes.player.calls.clear();
        ctl({"position", "30"});
        // "5+" is relative. The fake still reports 10 s after the first seek, so the player is
        // asked to seek to 10 + 5 = 15.
        ctl({"position", "5+"});
        QCOMPARE(fakes.player.calls, QStringList({"seek:30", "seek:15"}));
        QTRY_COMPARE(announced.seeked, QList<qlonglong>({30000000, 15000000}));

        // The volume, set by the client and by the window.
        ctl({"volume", "0.5"});
        QCOMPARE(fakes.player.vol, 50);
        announced.keys.clear();
        // A change made from the window side is announced as Volume, and playerctl reads it back
        // as 80 / 100 = 0.8.
        fakes.player.setVolume(80);
        QTRY_VERIFY(announced.keys.contains("Volume"));
        QCOMPARE(ctl({"volume"}), QStringLiteral("0.800000"));

        // Loop play, as the player's menu has it.
        QCOMPARE(ctl({"loop"}), QStringLiteral("Playlist"));
        ctl({"loop", "None"});
        // Setting None reaches the session's playback and turns loop play off.
        QVERIFY(!fakes.session->playback().loopPlay());
        QCOMPARE(ctl({"loop"}), QStringLiteral("None"));

        // Without a player nothing can be played.
        emit fakes.player.unavailable();
        QTRY_VERIFY(announced.keys.contains("CanPlay"));
        const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
        // After unavailable(), both CanPlay and CanControl read false.
        QCOMPARE(property(player, "CanPlay").toBool(), false);
        QCOMPARE(property(player, "CanControl").toBool(), false);
    }

    // A path to a bus that does not exist gives a connection that never connects. The service
    // reports itself unregistered but still forwards Next to the player.
    void withoutABusTheProgramGoesOn() {
        FakeSession fakes;
        Session &session = fakes.make();
        QWidget window;
        MprisService service(
            fakes.player, session.playback(), window,
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none"));
        QVERIFY(!service.registered());
        fakes.player.title = QStringLiteral("小城故事");
        fakes.player.raiseState(StreamPlayer::Playing);
        service.Next();
        QCOMPARE(fakes.player.calls.last(), QStringLiteral("next"));
    }

    // The bus ending under the program (the session's bus restarted, or killed): what plays
    // next is announced to nobody, and the program goes on.
    void aBusThatGoesAwayLeavesTheProgramGoing() {
        // A daemon separate from the shared one, so killing it leaves the other tests' bus
        // running.
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"),
                  {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        QVERIFY(bus.waitForStarted(5000));
        QVERIFY(bus.waitForReadyRead(5000));
        const QString busAddress = QString::fromLatin1(bus.readLine()).trimmed();
        Served served(busAddress, QStringLiteral("going"));
        QVERIFY(served.service->registered());
        bus.kill();
        bus.waitForFinished();
        // Qt notices the lost bus some time later, so the check is retried.
        QTRY_VERIFY(!QDBusConnection(QStringLiteral("going")).isConnected());
        served.fakes.player.title = QStringLiteral("月亮代表我的心");
        served.fakes.player.raiseState(StreamPlayer::Playing);
        QTest::qWait(400); // the clip's announcement is sent once it settles
        served.fakes.player.raiseState(StreamPlayer::Stopped);
        served.service->Next();
        QCOMPARE(served.fakes.player.calls.last(), QStringLiteral("next"));
        // Drops "going" from Qt's registry of named connections after the test.
        QDBusConnection::disconnectFromBus(QStringLiteral("going"));
    }
};

QTEST_MAIN(TestMpris)
#include "tst_mpris.moc"
