/*
 * Builds the texts of the information commands and carries those commands out through the
 * Session's ports. The text builders only assemble strings; ShowAboutBox passes three of them to
 * the dialogs port. The help, volume-control and home-page actions ask the shell port to open
 * something and, where they look at its result, turn a false return into an information message.
 */
#include "main/information.h"

#include "ports/dialogs.h"
#include "ports/shell.h"
#include "ports/stream_player.h"
#include "shell/mod_main.h"
#include "shell/session.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace Information {

const QString CopyrightLine =
    QStringLiteral("版权所有 © 2026 Tonaply 开发组。本程序按原样提供，欢迎自由使用和传播。");

QString UsageText() {
    return QStringLiteral("01. 双击歌曲，将从当前歌曲开始，依次播放所有歌曲。") +
           QString(23, u' ') + QStringLiteral("\r\n02. 按下F8键播放前一首，按下F9键播放下一首。") +
           QString(29, u' ') +
           QStringLiteral("\r\n03. 移动列表中的歌曲：F4键上移一行，F5键下移一行。") +
           QString(23, u' ') +
           QStringLiteral(
               "\r\n04. 如果只想播放选定的歌曲，请单击鼠标右键，弹出菜单，点 播放选定歌曲。") +
           QStringLiteral("\r\n05. 其余请自行摸索，有疑问请和我交流。联系：Tonaply 开发组") +
           QString(8, u' ');
}

QString AboutApplicationText() {
    return QStringLiteral("Tonaply") + modMain::VersionText();
}

// Two lines joined by '\n': the Qt runtime version from qVersion(), then the playback component's
// version. An empty playerVersion gives the "未载入" line instead of an empty name.
QString SystemVersionLines(const QString &playerVersion) {
    QString lines = QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion()));
    lines += QLatin1Char('\n') + (playerVersion.isEmpty()
                                      ? QStringLiteral("播放组件：未载入")
                                      : QStringLiteral("播放组件：") + playerVersion);
    return lines;
}

void ShowAboutBox(QWidget *window, Session &session) {
    session.dialogs().aboutBox(window, AboutApplicationText(),
                               SystemVersionLines(session.player().componentVersion()),
                               CopyrightLine);
}

QString HelpFile(const QString &appFolder) {
    return QDir(appFolder).filePath(QStringLiteral("help.htm"));
}

QString NoBrowserText(const QString &what) {
    return QStringLiteral("无法打开：%1\n您的电脑上可能没有安装网页浏览器。").arg(what);
}

// The path goes to the shell without an existence check, so a missing file and a missing browser
// both end in the same message naming the full path.
void ShowHelp(Session &session) {
    const QString file = HelpFile(session.appFolder());
    if (!session.shell().openFile(file))
        session.dialogs().message(NoBrowserText(file), Dialogs::Icon::Information);
}

// Unlike ShowHelp, a missing file does nothing, and the result of openFile is ignored, so a
// failure here is silent.
void ShowHelpIfThere(Session &session) {
    const QString file = HelpFile(session.appFolder());
    if (QFileInfo(file).isFile())
        session.shell().openFile(file);
}

const QString TextNoVolumeControl =
    QStringLiteral("没有找到音量控制程序（例如 pavucontrol），无法调节音量。请安装一个后再试。");

void OpenVolumeControl(Session &session) {
    if (!session.shell().openVolumeControl())
        session.dialogs().message(TextNoVolumeControl, Dialogs::Icon::Information);
}

void ShowHomePage(Session &session) {
    // A reference into the session's endpoints; the same string is both opened and quoted in the
    // message.
    const QString &page = session.endpoints().homePage;
    if (!session.shell().openUrl(page))
        session.dialogs().message(NoBrowserText(page), Dialogs::Icon::Information);
}

} // namespace Information
