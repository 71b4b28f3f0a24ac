/*
 * Tests the program's start-up. modMain::Main runs the StartSteps callbacks in order and reports
 * problems through FakeDialogs, which records each message instead of showing it. QuitSignals
 * turns quit signals into a Qt signal. SingleInstance holds a per-user lock file, picks the folder
 * for it and passes show requests from a later start to the running one. AppFolder::Choose picks
 * the data folder and seeds or upgrades the user's copy. Environment and UnwritableFolder change
 * process state and undo it in their destructors. main doubles as a lock-holding child process for
 * the test of a killed copy.
 */
#include "desktop/quit_signals.h"
#include "desktop/single_instance.h"
#include "fakes/fake_dialogs.h"
#include "full_disk.h"
#include "shell/app_folder.h"
#include "shell/mod_main.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A relative path; the tests join it to a temporary folder passed as the file system root.
const QString PluginPath = QStringLiteral("Program Files/Common Files/Real/Plugins/pnxr3260.dll");

// Creates missing parent folders first. A failed QVERIFY here records the failure but returns only
// from this helper, so the calling test keeps running.
void touch(const QString &path, const QByteArray &content = "x") {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Returns "<missing>" for an unreadable file, so a comparison against an empty expected content
// still fails.
QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A user other than this process's.
constexpr uid_t OtherUid = 65534;

// lchown changes the entry itself, even when it is a link. It fails without privilege, and callers
// then skip the test.
bool giveToOtherUser(const QString &path) {
    return ::lchown(QFile::encodeName(path).constData(), OtherUid, OtherUid) == 0;
}

// lstat reports a link's own mode rather than its target's; only the permission bits 07777 are
// kept, and 0 means the entry is absent.
mode_t modeOf(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What a call writes on standard error.
QByteArray standardErrorOf(const std::function<void()> &call) {
    // stderr is flushed before fd 2 is swapped, so output buffered earlier is not captured, and
    // flushed again after the call, so the call's output reaches the file before fd 2 is restored.
    QTemporaryFile out;
    if (!out.open())
        return "<no file>";
    std::fflush(stderr);
    // A copy of the real standard error, put back on fd 2 afterwards.
    const int saved = ::dup(2);
    ::dup2(out.handle(), 2);
    call();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // Rewinds before reading, since the call's writes leave the position at the end.
    out.seek(0);
    return out.readAll();
}

// Sets environment variables for as long as this lives.
class Environment {
public:
    // Each variable goes back to the value it had before its first set, or is unset if it had
    // none.
    ~Environment() {
        for (auto it = saved_.begin(); it != saved_.end(); ++it) {
            if (it.value())
                qputenv(it.key(), *it.value());
            else
                qunsetenv(it.key());
        }
    }
    // A null value unsets the variable; an empty but non-null value sets it to an empty string.
    void set(const char *name, const QString &value) {
        save(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }

private:
    // Only the first save of a name is kept, so setting one variable twice still restores its
    // original value.
    void save(const char *name) {
        if (!saved_.contains(name))
            saved_.insert(name, qEnvironmentVariableIsSet(name)
                                    ? std::optional<QByteArray>(qgetenv(name))
                                    : std::nullopt);
    }
    QMap<QByteArray, std::optional<QByteArray>> saved_;
};

// Files of a data folder by their paths inside it.
using Files = QMap<QString, QByteArray>;

// Keys may include subfolders; touch creates them.
void putFiles(const QString &dir, const Files &files) {
    for (auto it = files.begin(); it != files.end(); ++it)
        touch(QDir(dir).filePath(it.key()), it.value());
}

// Installs a version's shipped data in place of the one before.
void install(const QString &dir, const Files &files) {
    // Removes the old tree first, so files shipped before but not by the new version do not
    // linger.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    putFiles(dir, files);
}

// Changes the mode of the folder and every folder below it; files keep their modes.
void setModeOfTree(const QString &dir, QFile::Permissions folderMode) {
    QFile::setPermissions(dir, folderMode);
    QDirIterator it(dir, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::setPermissions(it.next(), folderMode);
}

// A folder this process may not write, for as long as this lives. Root may write any folder,
// so root acts as another user meanwhile (base, above the folder, is opened to others).
class UnwritableFolder {
public:
    // base is left writable by its owner only, and readable and enterable by everyone, so the
    // other user can reach dir. dir and its subfolders lose all write bits.
    UnwritableFolder(const QString &base, const QString &dir) : dir_(dir) {
        const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(base, readOnly | QFile::WriteOwner);
        setModeOfTree(dir, readOnly);
        // Only the effective uid changes, so the destructor can switch back to root.
        if (::geteuid() == 0)
            asOther_ = ::seteuid(OtherUid) == 0;
    }
    // Root is regained before the modes are restored, because the other user cannot change the
    // modes of folders it does not own. If switching back fails, the process aborts.
    ~UnwritableFolder() {
        if (asOther_ && ::seteuid(0) != 0)
            std::abort(); // the tests cannot go on as another user
        // Owner-only read, write and enter, so the temporary folder can be removed afterwards.
        setModeOfTree(dir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;

private:
    QString dir_;
    bool asOther_ = false;
};
} // namespace

class TestStartUp : public QObject {
    Q_OBJECT
private slots:
    void pluginFileIsRemovedBelowTheRoot() {
        QTemporaryDir root;
        FakeDialogs dialogs;
        // No plugin file at all also counts as success and shows no message.
        QVERIFY(modMain::RemoveRealPlugin(dialogs, root.path())); // absent
        touch(root.filePath(PluginPath));
        QVERIFY(modMain::RemoveRealPlugin(dialogs, root.path()));
        QVERIFY(!QFile::exists(root.filePath(PluginPath)));
        QVERIFY(dialogs.messages.isEmpty());
    }

    void aPluginThatCannotBeRemovedStopsTheStart() {
        QTemporaryDir root;
        // A folder in the file's place makes removal fail, which is the failure this test needs.
        QDir().mkpath(root.filePath(PluginPath)); // a folder by that name cannot be deleted
        FakeDialogs dialogs;
        bool shown = false;
        modMain::StartSteps steps;
        steps.fileSystemRoot = root.path();
        steps.showMainWindow = [&] { shown = true; };
        // Main returns false, never calls the window step and shows exactly one critical message.
        QVERIFY(!modMain::Main(dialogs, steps));
        QVERIFY(!shown);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text,
                 QStringLiteral("删除文件pnxr3260.dll出错，请搜索并手工删除！"));
        QCOMPARE(dialogs.messages[0].icon, Dialogs::Icon::Critical);
    }

    void aQuitSignalAsksTheProgramToEnd_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("logout or shutdown") << int(SIGTERM);
        QTest::newRow("terminal gone") << int(SIGHUP);
        QTest::newRow("Ctrl+C") << int(SIGINT);
    }
    // raise delivers the signal to this process. QTRY_COMPARE runs the event loop until the spy
    // records the emission, or times out.
    void aQuitSignalAsksTheProgramToEnd() {
        QFETCH(int, signalNumber);
        QuitSignals quit;
        QSignalSpy asked(&quit, &QuitSignals::quitRequested);
        QCOMPARE(raise(signalNumber), 0);
        QTRY_COMPARE(asked.count(), 1);
        // The emission's first argument is the number of the signal that was received.
        QCOMPARE(asked[0][0].toInt(), signalNumber);
        // Another one while ending asks again instead of killing the program mid-save.
        QCOMPARE(raise(signalNumber), 0);
        QTRY_COMPARE(asked.count(), 2);
    }

    void aSecondCopyEndsSilently() {
        QTemporaryDir root;
        FakeDialogs dialogs;
        int shown = 0;
        modMain::StartSteps steps;
        steps.fileSystemRoot = root.path();
        // A running copy makes Main return false with no window and no message.
        steps.otherCopyRunning = [] { return true; };
        steps.showMainWindow = [&] { ++shown; };
        QVERIFY(!modMain::Main(dialogs, steps));
        QCOMPARE(shown, 0);
        QVERIFY(dialogs.messages.isEmpty());
    }

    // Each callback appends to order, so the test sees both the order of the steps and that the
    // data server address is already set when the window step runs.
    void startRunsItsStepsInOrderWithTheServerSettings() {
        QTemporaryDir root;
        FakeDialogs dialogs;
        QStringList order;
        modMain::StartSteps steps;
        steps.fileSystemRoot = root.path();
        steps.otherCopyRunning = [&] {
            order << "test";
            return false;
        };
        steps.showMainWindow = [&] { order << "window:" + modMain::DataServerUrl(); };
        steps.loadTrayWindow = [&] { order << "tray"; };
        QVERIFY(modMain::Main(dialogs, steps));
        // Exactly three steps ran: the copy check, the window, then the tray.
        QCOMPARE(order.size(), 3);
        QCOMPARE(order[0], "test");
        QVERIFY(order[1].startsWith("window:http://"));
        QVERIFY(order[1].endsWith("/"));
        QCOMPARE(order[2], "tray");
        QVERIFY(modMain::UpdateInstallerUrl().startsWith("http://"));
        QCOMPARE(modMain::VersionText(), QStringLiteral("1.43"));
    }

    void aWindowThatCannotBeCreatedIsReported() {
        QTemporaryDir root;
        FakeDialogs dialogs;
        modMain::StartSteps steps;
        steps.fileSystemRoot = root.path();
        // An exception from the window step is caught by Main and turned into one critical
        // message, and Main returns false.
        steps.showMainWindow = [] { throw std::runtime_error("no player"); };
        QVERIFY(!modMain::Main(dialogs, steps));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text,
                 QStringLiteral("错误！您的电脑上可能没有安装RealOne软件。"));
        QCOMPARE(dialogs.messages[0].icon, Dialogs::Icon::Critical);
    }

    void onlyOneCopyHoldsTheLock() {
        QTemporaryDir dir;
        const QString lock = dir.filePath("tonaply.lock");
        {
            // The second instance, in the same process and on the same path, must see the first
            // one's lock as held. When the block ends both are destroyed and the lock is free for
            // the third.
            SingleInstance first(lock);
            QVERIFY(!first.otherCopyRunning());
            SingleInstance second(lock);
            QVERIFY(second.otherCopyRunning());
        }
        SingleInstance third(lock);
        QVERIFY(!third.otherCopyRunning());
    }

    // A later start asks the running copy to show its window; with no copy listening (one
    // that crashed) the asking start is told so at once.
    void aLaterStartAsksForTheWindow() {
        QTemporaryDir dir;
        const QString lock = dir.filePath("tonaply.lock");
        SingleInstance first(lock);
        QVERIFY(!first.otherCopyRunning());
        SingleInstance second(lock);
        QVERIFY(second.otherCopyRunning());
        // No copy is listening yet, so askToShow returns false at once rather than waiting.
        QVERIFY(!second.askToShow());
        int asked = 0;
        // listen runs the callback once for each request; QTRY_COMPARE runs the event loop until
        // the request arrives.
        first.listen([&asked] { ++asked; });
        QVERIFY(second.askToShow());
        QTRY_COMPARE(asked, 1);
        QVERIFY(second.askToShow());
        QTRY_COMPARE(asked, 2);
    }

    void aKilledCopyNeverBlocksTheNextStart() {
        QTemporaryDir dir;
        const QString lock = dir.filePath("tonaply.lock");
        // Another process takes the lock (this test program, started again as a holder).
        QProcess holder;
        // The child runs this program's main with --hold-lock. It prints "held" once it holds the
        // lock, then waits until it is killed; the parent waits up to 10 s for that line.
        holder.start(QCoreApplication::applicationFilePath(), {"--hold-lock", lock});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAll().trimmed(), QByteArray("held"));
        QVERIFY(SingleInstance(lock).otherCopyRunning());
        // On Unix QProcess::kill sends SIGKILL, so the holder runs no cleanup and the lock must be
        // released by the process's exit alone.
        holder.kill();
        QVERIFY(holder.waitForFinished());
        SingleInstance next(lock);
        QVERIFY(!next.otherCopyRunning());
    }

    // A file in the lock's place that is not the user's own (another user made it first and
    // holds a lock on it) never keeps the program from starting, and is never followed.
    void aLockFileNotTheUsersOwnIsNotObeyed_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("another user's file") << "file";
        QTest::newRow("link to another user's file") << "link";
        QTest::newRow("link to nowhere") << "dangling";
    }
    void aLockFileNotTheUsersOwnIsNotObeyed() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString lock = dir.filePath("tonaply.lock");
        const QString elsewhere = dir.filePath("elsewhere");
        // Stays -1 for the dangling row, where no file is made or locked.
        int held = -1;
        if (kind != "dangling") {
            const QString made = kind == "file" ? lock : elsewhere;
            touch(made, "theirs");
            // The file is made world-writable and held under a non-blocking exclusive flock, so
            // any lock attempt on it would fail at once instead of waiting.
            if (!giveToOtherUser(made))
                QSKIP("acting as another user needs root");
            QVERIFY(::chmod(QFile::encodeName(made).constData(), 0666) == 0);
            held = ::open(QFile::encodeName(made).constData(), O_RDWR | O_CLOEXEC);
            QVERIFY(held >= 0);
            QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        }
        // The link and dangling rows put a symbolic link at the lock path, pointing at
        // "elsewhere".
        if (kind != "file")
            QVERIFY(QFile::link(elsewhere, lock));
        {
            SingleInstance first(lock);
            QVERIFY(!first.otherCopyRunning());
            // After construction the lock path must be a regular file owned by this user, so the
            // foreign entry has been replaced, not used.
            const QFileInfo info(lock);
            QVERIFY(!info.isSymLink());
            QCOMPARE(info.ownerId(), ::geteuid());
            // The user's own lock keeps a second copy out as ever.
            QVERIFY(SingleInstance(lock).otherCopyRunning());
        }
        // The dangling link was not followed to create "elsewhere", and the other user's linked
        // file kept its owner and contents.
        if (kind == "dangling") {
            QVERIFY(!QFileInfo::exists(elsewhere));
        } else if (kind == "link") {
            QCOMPARE(QFileInfo(elsewhere).ownerId(), OtherUid);
            QCOMPARE(contents(elsewhere), QByteArray("theirs"));
        }
        // Closing the descriptor releases the flock taken above.
        if (held >= 0)
            ::close(held);
    }

    // Where the lock goes: the runtime folder only when it is the user's alone, else a folder
    // of the user's alone in the cache; with neither, no lock, said on standard error.
    void lockFolder_data() {
        // runtime and cache say how each folder is prepared: private is 0700, open is 0755, other
        // is handed to another user, link is a symbolic link to a private folder, and unset or
        // empty means no folder. expected names the folder that must hold the lock, and empty
        // means no lock path.
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("cache");
        QTest::addColumn<QString>("expected");
        QTest::newRow("runtime folder of the user's alone") << "private"
                                                            << ""
                                                            << "runtime";
        QTest::newRow("no runtime folder") << "unset"
                                           << ""
                                           << "cache";
        QTest::newRow("runtime folder others may enter") << "open"
                                                         << ""
                                                         << "cache";
        QTest::newRow("runtime folder of another user") << "other"
                                                        << ""
                                                        << "cache";
        QTest::newRow("runtime folder a link") << "link"
                                               << ""
                                               << "cache";
        // A cache folder left at 0755 is still used; the mode check below requires it to be 0700
        // once the lock path is chosen.
        QTest::newRow("cache folder made open before") << "unset"
                                                       << "open"
                                                       << "cache";
        QTest::newRow("cache folder of another user") << "unset"
                                                      << "other"
                                                      << "";
        QTest::newRow("cache folder a link") << "unset"
                                             << "link"
                                             << "";
    }
    void lockFolder() {
        QFETCH(QString, runtime);
        QFETCH(QString, cache);
        QFETCH(QString, expected);
        QTemporaryDir base;
        const QString runtimeDir = base.filePath("run");
        const QString cacheDir = base.filePath("cache/tonaply");
        const QString linked = base.filePath("linked");
        QVERIFY(QDir().mkpath(linked));
        QFile::setPermissions(linked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // make returns false when a step fails. Handing the folder to another user is the step
        // that needs root, which is why callers skip on false.
        auto make = [&](const QString &dir, const QString &how) {
            if (how == "link")
                return QDir().mkpath(QFileInfo(dir).path()) && QFile::link(linked, dir);
            if (!QDir().mkpath(dir) ||
                ::chmod(QFile::encodeName(dir).constData(), how == "open" ? 0755 : 0700) != 0)
                return false;
            return how != "other" || giveToOtherUser(dir);
        };
        Environment env;
        env.set("XDG_CACHE_HOME", base.filePath("cache"));
        env.set("XDG_RUNTIME_DIR", runtime == "unset" ? QString() : runtimeDir);
        if (runtime != "unset" && !make(runtimeDir, runtime))
            QSKIP("acting as another user needs root");
        if (!cache.isEmpty() && !make(cacheDir, cache))
            QSKIP("acting as another user needs root");

        // The lock path is derived from XDG_RUNTIME_DIR and XDG_CACHE_HOME as set above.
        const QString lock = SingleInstance::DefaultLockPath();
        if (expected.isEmpty()) {
            QVERIFY(lock.isEmpty());
            bool running = true;
            // With an empty path, otherCopyRunning must report no other copy, so the program still
            // starts, and must say "lock file" on standard error.
            const QByteArray said =
                standardErrorOf([&] { running = SingleInstance(lock).otherCopyRunning(); });
            QVERIFY(!running);
            QVERIFY2(said.contains("lock file"), said.constData());
            return;
        }
        const QString folder = expected == "runtime" ? runtimeDir : cacheDir;
        QCOMPARE(QFileInfo(lock).path(), folder);
        // modeOf uses lstat, so the chosen folder must be a real folder with mode 0700 owned by
        // the effective user.
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(QFileInfo(folder).ownerId(), ::geteuid());
        SingleInstance first(lock);
        QVERIFY(!first.otherCopyRunning());
        QVERIFY(SingleInstance(lock).otherCopyRunning());
    }

    void applicationFolder() {
        QTemporaryDir base;
        const QString exe = base.filePath("bin");
        const QString user = base.filePath("user");
        const QString installed = base.filePath("share");
        QDir().mkpath(exe);
        // A build tree or portable copy: its own folder.
        touch(exe + "/start.ram", "exe");
        // The flag is true and the executable's folder holds start.ram, so that folder itself is
        // chosen.
        QCOMPARE(AppFolder::Choose(exe, true, user, installed), QDir::cleanPath(exe));
        // An installed copy that cannot write its folder: the user's folder, seeded once.
        touch(exe + "/music/歌手/专辑.hdm", "album");
        touch(user + "/start.ram", "edited by the user");
        // With the flag false the user's folder is chosen. The user's edited start.ram is kept,
        // and the album is copied in from the executable's folder, since no installed folder
        // exists yet.
        QCOMPARE(AppFolder::Choose(exe, false, user, installed), QDir::cleanPath(user));
        QCOMPARE(contents(user + "/start.ram"), QByteArray("edited by the user"));
        QCOMPARE(contents(user + "/music/歌手/专辑.hdm"), QByteArray("album"));
    }

    // The user's folder of an installed copy across two versions: "before" is seeded by the
    // first (none: a folder of a version that kept no record), "user" is written by the user
    // (or the program for them) between the two, "after" is the newer version's data.
    void userFolderFollowsTheInstalledData_data() {
        QTest::addColumn<Files>("before");
        QTest::addColumn<Files>("user");
        QTest::addColumn<Files>("after");
        QTest::addColumn<Files>("expected");
        const Files first{
            {"help.htm", "help 1"}, {"singer.txt", "singers 1"}, {"music/a.hdm", "album a 1"}};
        const Files second{{"help.htm", "help 2"},
                           {"singer.txt", "singers 2"},
                           {"music/a.hdm", "album a 2"},
                           {"music/b.hdm", "album b 2"}};
        // A first start has no earlier version and no user files; the user's folder ends up as the
        // second version.
        QTest::newRow("first start") << Files{} << Files{} << second << second;
        QTest::newRow("upgrade: files as shipped follow, new ones appear")
            << first << Files{} << second << second;
        Files edited = second;
        edited["singer.txt"] = "my singers";
        edited["music/a.hdm"] = "my album a";
        QTest::newRow("upgrade: the user's changes stay")
            << first << Files{{"singer.txt", "my singers"}, {"music/a.hdm", "my album a"}} << second
            << edited;
        Files own = second;
        own["music/b.hdm"] = "exported by the user";
        QTest::newRow("upgrade: a user's file where a new one is shipped stays")
            << first << Files{{"music/b.hdm", "exported by the user"}} << second << own;
        QTest::newRow("upgrade: playlist, start music and Flash catalogues are the user's")
            << Files{{"播放列表.hdm", "list 1"}, {"start.ram", "start 1"}, {"flash/a.dh", "a 1"}}
            << Files{{"播放列表.hdm", "saved by the program"}}
            << Files{{"播放列表.hdm", "list 2"},
                     {"start.ram", "start 2"},
                     {"flash/a.dh", "a 2"},
                     {"flash/b.dh", "b 2"}}
            << Files{{"播放列表.hdm", "saved by the program"},
                     {"start.ram", "start 1"},
                     {"flash/a.dh", "a 1"},
                     {"flash/b.dh", "b 2"}};
        // Whether the old help is as shipped or the user's cannot be told: it stays.
        QTest::newRow("upgrade of a folder kept without a record")
            << Files{} << Files{{"help.htm", "help 1"}, {"singer.txt", "singers 2"}} << second
            << Files{{"help.htm", "help 1"},
                     {"singer.txt", "singers 2"},
                     {"music/a.hdm", "album a 2"},
                     {"music/b.hdm", "album b 2"}};
    }
    // When before is empty, no earlier Choose is run, so the user's folder has no record of
    // shipped files; this covers both the first start and a folder kept without a record.
    void userFolderFollowsTheInstalledData() {
        QFETCH(Files, before);
        QFETCH(Files, user);
        QFETCH(Files, after);
        QFETCH(Files, expected);
        QTemporaryDir base;
        const QString exe = base.filePath("bin"), home = base.filePath("user"),
                      installed = base.filePath("share");
        QDir().mkpath(exe);
        if (!before.isEmpty()) {
            install(installed, before);
            QCOMPARE(AppFolder::Choose(exe, false, home, installed), QDir::cleanPath(home));
        }
        // The user's files are written over the seeded ones, standing in for edits made between
        // the two versions.
        putFiles(home, user);
        install(installed, after);
        // The second Choose applies the new installed data to the user's folder.
        QCOMPARE(AppFolder::Choose(exe, false, home, installed), QDir::cleanPath(home));
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(contents(QDir(home).filePath(it.key())), it.value());
        // A start with nothing new changes nothing.
        QCOMPARE(AppFolder::Choose(exe, false, home, installed), QDir::cleanPath(home));
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(contents(QDir(home).filePath(it.key())), it.value());
    }

    // An upgrade that cannot be written leaves every file as it was, and comes whole with
    // the next start that can write.
    void aFailedUpgradeLeavesTheFilesWhole_data() {
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("folder that cannot be written") << false;
        QTest::newRow("full disk") << true;
    }
    void aFailedUpgradeLeavesTheFilesWhole() {
        QFETCH(bool, diskFull);
        QTemporaryDir base;
        const QString exe = base.filePath("bin"), home = base.filePath("user"),
                      installed = base.filePath("share");
        QDir().mkpath(exe);
        const Files first{{"help.htm", "help 1"}, {"music/a.hdm", "album a 1"}};
        // Every file of the second version is longer than the first version's, and one is new, so
        // the upgrade has to write more data.
        const Files second{{"help.htm", "help, the second version, longer than a full disk"},
                           {"music/a.hdm", "album a, the second version, longer too"},
                           {"music/b.hdm", "album b, new in the second version"}};
        install(installed, first);
        // Seeds the user's folder from the first version before the second is installed.
        AppFolder::Choose(exe, false, home, installed);
        install(installed, second);
        {
            std::unique_ptr<FullDisk> full;
            std::unique_ptr<UnwritableFolder> locked;
            if (diskFull) {
                full = std::make_unique<FullDisk>(8);
                QVERIFY(full->isSet());
            } else {
                locked = std::make_unique<UnwritableFolder>(base.path(), home);
                // Writing a probe file must fail, which confirms the folder really cannot be
                // written.
                QVERIFY(!QFile(home + "/probe").open(QIODevice::WriteOnly));
            }
            // Choose still returns the user's folder even though the upgrade cannot be written.
            // FullDisk or UnwritableFolder is released when this block ends.
            QCOMPARE(AppFolder::Choose(exe, false, home, installed), QDir::cleanPath(home));
        }
        QCOMPARE(contents(home + "/help.htm"), QByteArray("help 1"));
        QCOMPARE(contents(home + "/music/a.hdm"), QByteArray("album a 1"));
        // Hidden entries are listed too, so nothing partly written or left over may remain beside
        // a.hdm.
        QCOMPARE(
            QDir(home + "/music").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"a.hdm"});
        // The next start, with writing possible again, must bring in the whole second version.
        AppFolder::Choose(exe, false, home, installed);
        for (auto it = second.begin(); it != second.end(); ++it)
            QCOMPARE(contents(QDir(home).filePath(it.key())), it.value());
    }

    void applicationFolderOfAnInstalledCopy() {
        QTemporaryDir base;
        const QString exe = base.filePath("bin");
        const QString user = base.filePath("user");
        const QString installed = base.filePath("share");
        QDir().mkpath(exe);
        touch(installed + "/start.ram", "shipped");
        // The flag is true but start.ram is missing from the executable's folder, so the user's
        // folder is chosen and seeded from the installed folder.
        QCOMPARE(AppFolder::Choose(exe, true, user, installed), QDir::cleanPath(user));
        QCOMPARE(contents(user + "/start.ram"), QByteArray("shipped"));
    }
};

int main(int argc, char *argv[]) {
    // Started as "--hold-lock <path>", the program acts as the lock holder for
    // aKilledCopyNeverBlocksTheNextStart. It exits with 1 if the lock is already held, and
    // otherwise prints "held", flushing so the parent sees it at once.
    if (argc == 3 && QByteArray(argv[1]) == "--hold-lock") {
        SingleInstance instance(QString::fromLocal8Bit(argv[2]));
        if (instance.otherCopyRunning())
            return 1;
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        // pause returns after any caught signal, so the loop keeps the holder waiting until it is
        // killed.
        for (;;)
            ::pause();
    }
    // A QCoreApplication supplies the event loop that QTRY_COMPARE and QSignalSpy rely on.
    QCoreApplication app(argc, argv);
    TestStartUp test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_start_up.moc"
