// Every hand-off to another program of the desktop, for real: recording stand-ins first in
// PATH show the argument list each program got. An address from outside reaches a program only
// after "--" or in a form that cannot be an option, or not at all.
#include "aria2/aria2_download_manager.h"
#include "aria2_waits.h"
#include "desktop/desktop_shell.h"
#include "net/test_http_server.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <optional>

namespace {
// Writes its arguments, each ended by a NUL byte, to $TONAPLY_RECORD/<its name>; with a real
// program named after it, goes on as that program.
const QByteArray StandIn = R"(#!/bin/sh
name=$(basename "$0")
for a in "$@"; do printf '%s\0' "$a"; done > "$TONAPLY_RECORD/$name.part"
mv "$TONAPLY_RECORD/$name.part" "$TONAPLY_RECORD/$name"
if [ -n "$TONAPLY_REAL" ]; then exec "$TONAPLY_REAL" "$@"; fi
)";

enum class HandOff { Player, Editor, Browser, VolumeControl };
} // namespace
Q_DECLARE_METATYPE(HandOff)

class TestHandOffs : public QObject {
    Q_OBJECT
    QTemporaryDir bin;
    QTemporaryDir record;
    QByteArray path;

    // Writes the StandIn script under bin with the given name and makes it owner-executable. A
    // PATH search only picks a file that is executable.
    void standIn(const QString &name) {
        QFile f(bin.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(StandIn);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The arguments the stand-in got, once it has written them; nullopt when it never ran.
    std::optional<QStringList> arguments(const QString &name, int waitMs = 5000) {
        // The script writes to "<name>.part" and then renames it. If the final name exists, the
        // whole argument list is already in it and no half-written list is ever read.
        QFile f(record.filePath(name));
        // qWaitFor keeps the event loop running while it polls, for up to waitMs. If the wait
        // times out or the file will not open, the result is nullopt, which means the program
        // never ran.
        if (!QTest::qWaitFor([&] { return f.exists(); }, waitMs) || !f.open(QIODevice::ReadOnly))
            return std::nullopt;
        QStringList out;
        // Each argument ends in a NUL byte. So "a\0b\0" splits into "a", "b" and a trailing "",
        // and the trailing piece is dropped below. A run with no arguments leaves an empty file:
        // it splits into one "", which leaves an empty list.
        for (const QByteArray &a : f.readAll().split('\0'))
            out << QString::fromUtf8(a);
        out.removeLast(); // after the last NUL
        // The record is deleted once read, so the next row that uses the same program never sees
        // this run's list.
        f.remove();
        return out;
    }
    // Checks only that the final record exists, without waiting. Refused rows call it after a
    // fixed pause.
    bool ran(const QString &name) { return QFile::exists(record.filePath(name)); }

private slots:
    void initTestCase() {
        for (const char *name : {"mpv", "gnome-text-editor", "xdg-open", "pavucontrol"})
            standIn(QString::fromLatin1(name));
        // The desktop names no editor for plain text: the program's own list is tried.
        QFile mime(bin.filePath("xdg-mime"));
        QVERIFY(mime.open(QIODevice::WriteOnly));
        mime.write("#!/bin/sh\nexit 0\n");
        mime.close();
        mime.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        path = bin.path().toLocal8Bit() + ":" + qgetenv("PATH");
        qputenv("PATH", path);
        qputenv("TONAPLY_RECORD", record.path().toLocal8Bit());
        // Both variables are cleared so that the browser rows do not depend on the environment the
        // test runs in.
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }

    void everyHandOffToAnotherProgram_data() {
        QTest::addColumn<HandOff>("handOff");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("got"); // empty: refused, the program never starts
        const QString dir = QDir::tempPath();
        const QStringList none;
        // The player is expected to get "--" and then the address, so an address that starts with
        // a dash cannot be read as an option.
        auto player = [](const QString &a) { return QStringList{"--", a}; };
        struct Hostile {
            const char *row;
            QString address;
        };
        // What a hostile catalogue, page or playlist may name.
        const Hostile streams[] = {
            {"spaces", "http://h/a b.rm"},
            {"quotes", "http://h/\"a'.rm"},
            {"semicolon", "http://h/a;rm -rf ~.rm"},
            {"command substitution", "http://h/$(touch x).rm"},
            {"back quotes", "rtsp://h/`id`.rm"},
            {"non-ASCII", "mms://h/月亮代表我的心.wmv"},
            {"a local file", "file:///home/u/歌.mp3"},
        };
        // The expected list is exactly {"--", address}, so quotes, semicolons, "$( )" and back
        // quotes must reach the player unchanged.
        for (const Hostile &h : streams)
            QTest::addRow("player, %s", h.row) << HandOff::Player << h.address << player(h.address);
        // These rows pair a non-empty address with an empty list. The test body treats that
        // pairing as a refusal.
        const Hostile refused[] = {
            {"an option", "--log-file=/tmp/x.log"},
            {"a script option", "--script=/tmp/evil.lua"},
            {"a lone dash", "-"},
            {"a relative name", "a.rm"},
            {"javascript", "javascript:alert(1)"},
            {"a device of the player", "av://lavfi:sine"},
            {"a newline", "http://h/a.rm\n--log-file=/tmp/x"},
            {"a line separator", QStringLiteral("http://h/a.rm") + QChar(0x2028) + "b"},
            {"no host", "http:///etc/passwd"},
        };
        for (const Hostile &h : refused)
            QTest::addRow("player refuses %s", h.row) << HandOff::Player << h.address << none;
        // Nothing to play starts the player alone.
        QTest::newRow("player, nothing") << HandOff::Player << "" << QStringList();

        // The file name starts with "-" and holds shell characters, but the path is absolute. It
        // is expected unchanged, with no "--" before it.
        QTest::newRow("editor, an absolute path")
            << HandOff::Editor << dir + "/-a b;$(id).ram" << QStringList{dir + "/-a b;$(id).ram"};
        QTest::newRow("editor refuses a relative name")
            << HandOff::Editor << "--new-window" << none;

        // The expected argument shows the query percent-encoded: the space becomes "%20" and
        // "$(id)" is kept as it is.
        QTest::newRow("browser, a web address")
            << HandOff::Browser << "http://h/m?word=月亮 $(id)"
            << QStringList{"http://h/m?word=%D4%C2%C1%C1%20$(id)"};
        QTest::newRow("browser refuses an option") << HandOff::Browser << "--help" << none;
        QTest::newRow("browser refuses a file") << HandOff::Browser << "file:///etc/passwd" << none;
        QTest::newRow("browser refuses javascript")
            << HandOff::Browser << "javascript:alert(1)" << none;

        // The address and the list are both empty, but refusedRow excludes VolumeControl. So this
        // row expects pavucontrol to start with no arguments.
        QTest::newRow("volume control") << HandOff::VolumeControl << "" << QStringList();
    }
    void everyHandOffToAnotherProgram() {
        QFETCH(HandOff, handOff);
        QFETCH(QString, address);
        QFETCH(QStringList, got);
        // A row counts as refused only if its list is empty, its address is not and it is not the
        // volume control. "player, nothing" has an empty address, so it expects mpv to start with
        // an empty list.
        const bool refusedRow =
            got.isEmpty() && !address.isEmpty() && handOff != HandOff::VolumeControl;
        DesktopShell shell;
        QString program;
        bool started = false;
        switch (handOff) {
        case HandOff::Player:
            program = "mpv";
            started = shell.playExternally(address);
            break;
        case HandOff::Editor:
            program = "gnome-text-editor";
            started = shell.editText(address);
            break;
        case HandOff::Browser:
            program = "xdg-open";
            started = shell.openUrl(address);
            break;
        case HandOff::VolumeControl:
            program = "pavucontrol";
            started = shell.openVolumeControl();
            break;
        }
        // The call reports false exactly on refused rows and true on every other row.
        QCOMPARE(started, !refusedRow);
        if (refusedRow) {
            QTest::qWait(300);
            QVERIFY(!ran(program));
            return;
        }
        const std::optional<QStringList> args = arguments(program);
        QVERIFY(args);
        QCOMPARE(*args, got);
    }

    // aria2 itself, for real behind a recording stand-in: its own command line carries nothing
    // from outside, and only web addresses reach it, under names that are not options.
    void theDownloadManagerTakesOnlyWebAddresses() {
        const QString real = QStandardPaths::findExecutable("aria2c", {"/usr/bin", "/bin"});
        if (real.isEmpty())
            QSKIP("aria2c is not installed");
        standIn("aria2c");
        qputenv("TONAPLY_REAL", real.toLocal8Bit());
        TestHttpServer http;
        http.server.Get("/song.mp3", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("the song", "audio/mpeg");
        });
        http.start();
        QTemporaryDir folder;
        Aria2DownloadManager::Options options;
        options.stateFile = folder.filePath("aria2.json");
        options.downloadFolder = folder.filePath("downloads");
        Aria2DownloadManager manager(options);
        QVERIFY(Aria2Waits::reached(manager));
        qunsetenv("TONAPLY_REAL");
        const std::optional<QStringList> args = arguments("aria2c");
        QVERIFY(args);
        // Every argument is an option, and none holds the test server's address. So no address
        // reaches aria2 through its command line.
        for (const QString &a : *args)
            QVERIFY2(a.startsWith("--") && !a.contains(http.url("/")), qPrintable(a));
        QVERIFY(args->contains("--follow-torrent=false"));
        QVERIFY(args->contains("--enable-dht=false"));

        for (const QString &refused :
             {QStringLiteral("--out=/tmp/x"), QStringLiteral("magnet:?xt=urn:btih:abcdef"),
              QStringLiteral("file:///etc/passwd"), QStringLiteral("-"), QString()})
            QVERIFY2(!Aria2Waits::added(manager, refused, QString(), "歌"), qPrintable(refused));
        // One magnet link in the list is enough to refuse the whole list.
        QVERIFY(!Aria2Waits::addedList(manager,
                                       {"maker", http.url("/song.mp3"), "a", "magnet:?xt=1", "b"}));
        // A title that looks like an option is still accepted. The file name it produces is
        // checked below.
        QVERIFY(Aria2Waits::added(manager, http.url("/song.mp3"), QString(),
                                  "--input-file=/etc/passwd"));
        QVERIFY(Aria2Waits::added(manager, http.url("/song.mp3"), QString(), ". .bashrc"));
        // The names show the title cleaned: "--input-file=/etc/passwd" becomes
        // "input-file=_etc_passwd.mp3" and ". .bashrc" becomes "bashrc.mp3". Leading dashes, dots
        // and spaces are gone, and "/" is replaced by "_".
        QTRY_COMPARE_WITH_TIMEOUT(
            QDir(options.downloadFolder).entryList(QDir::Files | QDir::Hidden),
            QStringList({"bashrc.mp3", "input-file=_etc_passwd.mp3"}), 10000);
        QCOMPARE(Aria2Waits::downloads(manager).size(), 2);
        for (const DownloadManager::Entry &e : Aria2Waits::downloads(manager))
            Aria2Waits::done(manager, &DownloadManager::remove, e.id);
        // The aria2 this test started goes with it.
        QFile state(options.stateFile);
        QVERIFY(state.open(QIODevice::ReadOnly));
        // The pid comes from the state file that the manager wrote, because the manager object
        // itself is never asked here.
        const qint64 pid = QJsonDocument::fromJson(state.readAll())["pid"].toInteger();
        QVERIFY(pid > 0);
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
};

// Builds main(), which creates the application object and runs every private slot in order.
QTEST_MAIN(TestHandOffs)
#include "tst_hand_offs.moc"
