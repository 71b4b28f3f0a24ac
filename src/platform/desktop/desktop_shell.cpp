/*
 * Starts desktop programs for the shell port: a text editor, an external media player, the
 * desktop's opener for web addresses, files and folders, and a volume control. Each method checks
 * its argument first (an absolute local path, a web address or a playable source) and then tries
 * candidates in list order with QProcess::startDetached and an argument list. For text, the
 * desktop's default for text/plain comes first. That default is found through xdg-mime and the
 * Exec line of its desktop file, and the fixed editor list follows it.
 */
#include "desktop/desktop_shell.h"

#include "net/wire_url.h"
#include "shell/outside_address.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

// Each player but SMPlayer reads "--" as the end of its options. SMPlayer takes the address
// alone, which is safe only because what reaches it is a URL with a scheme or an absolute path.
const QList<DesktopShell::ExternalPlayer> DesktopShell::ExternalPlayers = {
    {QStringLiteral("mpv"), true},
    {QStringLiteral("vlc"), true},
    {QStringLiteral("celluloid"), true},
    {QStringLiteral("smplayer"), false}};

// Tried in this order by editText. A listed editor that is installed but fails to start lets the
// next one be tried.
const QStringList DesktopShell::TextEditors = {QStringLiteral("gnome-text-editor"),
                                               QStringLiteral("gedit"),
                                               QStringLiteral("kate"),
                                               QStringLiteral("kwrite"),
                                               QStringLiteral("mousepad"),
                                               QStringLiteral("pluma"),
                                               QStringLiteral("xed"),
                                               QStringLiteral("featherpad")};

// The first element is the program and the rest are its arguments. The first one installed is
// started, and its result is returned even if it fails.
const QList<QStringList> DesktopShell::VolumeControls = {
    {QStringLiteral("pavucontrol")},
    {QStringLiteral("pavucontrol-qt")},
    {QStringLiteral("gnome-control-center"), QStringLiteral("sound")},
    {QStringLiteral("kcmshell6"), QStringLiteral("kcm_pulseaudio")},
    {QStringLiteral("kcmshell5"), QStringLiteral("kcm_pulseaudio")},
    {QStringLiteral("systemsettings"), QStringLiteral("kcm_pulseaudio")},
};

namespace {
// The desktop file the desktop names for plain text, if any.
QString defaultTextEditorEntry() {
    // Without xdg-mime there is no default, and editText goes straight to its list.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return {};
    QProcess query;
    query.start(xdgMime,
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
    // A query that runs past 3 s counts as no default.
    if (!query.waitForFinished(3000))
        return {};
    const QString id = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    if (id.isEmpty())
        return {};
    // Empty when no applications directory has that desktop file.
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
}

// Only Exec in the [Desktop Entry] group counts. A later group header, such as a desktop action,
// ends it, and the first Exec found there is returned.
QString execLine(const QString &desktopFile) {
    QFile f(desktopFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return {};
}
} // namespace

// Field codes for files or URLs become the path, and other two-character codes are dropped. "gedit
// %U" gives ["gedit", path]. "kate -b" has no code, so the path is appended: ["kate", "-b", path].
// An empty Exec gives an empty list.
QStringList DesktopShell::ExecCommand(const QString &exec, const QString &path) {
    QStringList args = QProcess::splitCommand(exec);
    QStringList out;
    bool placed = false;
    for (const QString &a : args) {
        if (a == QLatin1String("%f") || a == QLatin1String("%F") || a == QLatin1String("%u") ||
            a == QLatin1String("%U")) {
            out << path;
            placed = true;
        } else if (a.size() == 2 && a.startsWith(QLatin1Char('%'))) {
            continue; // %i, %c, %k: nothing to give
        } else {
            out << a;
        }
    }
    if (!placed && !out.isEmpty())
        out << path;
    return out;
}

bool DesktopShell::editText(const QString &path) {
    // Only an absolute path: it cannot be read as one of the editor's options.
    if (!QFileInfo(path).isAbsolute() || !OutsideAddress::IsLocalFile(path))
        return false;
    const QString entry = defaultTextEditorEntry();
    if (!entry.isEmpty()) {
        const QStringList command = ExecCommand(execLine(entry), path);
        // A default editor whose command is empty or fails to start falls back to the fixed list.
        if (!command.isEmpty() && QProcess::startDetached(command.first(), command.mid(1)))
            return true;
    }
    for (const QString &editor : TextEditors) {
        const QString program = QStandardPaths::findExecutable(editor);
        if (!program.isEmpty() && QProcess::startDetached(program, {path}))
            return true;
    }
    return false;
}

std::optional<QStringList> DesktopShell::PlayerArguments(const ExternalPlayer &player,
                                                         const QString &source) {
    if (source.isEmpty())
        return QStringList();
    if (!OutsideAddress::IsPlayable(source))
        return std::nullopt;
    if (player.endsOptions)
        return QStringList{QStringLiteral("--"), source};
    return QStringList{source};
}

bool DesktopShell::playExternally(const QString &source) {
    // Only the first installed player is tried. If the source is refused or the start fails, the
    // result is false and later players are not tried.
    for (const ExternalPlayer &player : ExternalPlayers) {
        const QString program = QStandardPaths::findExecutable(player.program);
        if (program.isEmpty())
            continue;
        const std::optional<QStringList> arguments = PlayerArguments(player, source);
        return arguments && QProcess::startDetached(program, *arguments);
    }
    return false;
}

bool DesktopShell::openUrl(const QString &url) {
    // A web address only: the desktop's opener would take anything else as an option or a
    // local program to run.
    if (!OutsideAddress::IsWebPage(url))
        return false;
    // The address is encoded by WireUrl::encode and parsed strictly, and an invalid result is not
    // opened.
    const QUrl address = QUrl::fromEncoded(WireUrl::encode(url), QUrl::StrictMode);
    return address.isValid() && QDesktopServices::openUrl(address);
}

bool DesktopShell::openFile(const QString &path) {
    // A relative path is refused before the desktop opener is asked.
    return QFileInfo(path).isAbsolute() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopShell::openFolder(const QString &path) {
    // Opening the folder's own address gives it to the desktop's file manager.
    return QFileInfo(path).isAbsolute() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopShell::openVolumeControl() {
    for (const QStringList &command : VolumeControls) {
        const QString program = QStandardPaths::findExecutable(command.first());
        if (!program.isEmpty())
            return QProcess::startDetached(program, command.mid(1));
    }
    return false;
}
