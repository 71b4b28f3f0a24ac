#pragma once

#include <QString>

class QWidget;
class Session;

// The information commands of the main window and the tray menu: the About box, the help
// file, the home page and the link bar's usage text.
namespace Information {

extern const QString CopyrightLine;
// The usage text: five lines, the first three padded with blanks to 73 GBK bytes.
QString UsageText();
// "Tonaply" and the version, without a blank: Tonaply1.43.
QString AboutApplicationText();
// The versions of the parts the program runs on, for the About box.
QString SystemVersionLines(const QString &playerVersion);
// The About box for a window (the main window, or the tray menu's).
void ShowAboutBox(QWidget *window, Session &session);
// The help file in the application folder.
QString HelpFile(const QString &appFolder);
// Help from the main window: the file is handed to the browser without looking for it first.
// The desktop's volume control ("调节音量"); without one the user is told.
extern const QString TextNoVolumeControl;
void OpenVolumeControl(Session &session);
// What is said when the desktop has nothing to open a page with.
QString NoBrowserText(const QString &what);
// Help and the home page go to the desktop's browser; without one the user is told.
void ShowHelp(Session &session);
// Help from the tray menu: only when the file is there.
void ShowHelpIfThere(Session &session);
void ShowHomePage(Session &session);

} // namespace Information
