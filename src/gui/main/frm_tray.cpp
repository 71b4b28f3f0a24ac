/*
 * Puts the program's icon in the desktop's notification area and gives it a control menu.
 * frmTrayIcon creates the icon in Form_Load and removes it in Form_Unload or on destruction; its
 * menu lives in a frmTrayMenu, which is created the first time the icon is added and kept until
 * the frmTrayIcon is destroyed. The menu's items open the extra windows, help, the home page and
 * the about box, or close the main window to exit. Clicks on the icon come from Qt's activated
 * signal or, on X11, from an application-wide event filter, and both pass through iconClicked.
 * That drops a second toggle within the double-click interval and otherwise hides or shows the
 * main window through openOrHide, then wakes its keyboard focus.
 */
#include "main/frm_tray.h"

#include "chrome/skin.h"
#include "main/extra_windows.h"
#include "main/information.h"
#include "shell/mod_main.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSystemTrayIcon>

namespace {
// Hides the main window as minimising to the tray does, or shows it in its normal size.
void openOrHide(QWidget &window) {
    // Adding the minimised flag before hiding leaves the window in the same state as minimising it
    // would; clearing the flag before showing brings it back in its normal size.
    if (window.isVisible()) {
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
        window.hide();
    } else {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
    }
}
} // namespace

// A parentless Qt::Tool widget. The control menu is its child, and so is every connection's
// context.
frmTrayMenu::frmTrayMenu(Session &session, ExtraWindows &extraWindows, QWidget &mainWindow)
    : QWidget(nullptr, Qt::Tool), session_(session), mainWindow_(mainWindow) {
    setWindowTitle(QStringLiteral("Tonaply"));
    setWindowIcon(Skin::ProgramIconSet());
    mnuControl = new QMenu(QStringLiteral("控制菜单(&C)"), this);
    // Adds an item and connects it with the menu widget as the context, so each handler is
    // disconnected when the widget is destroyed.
    auto item = [this](const QString &caption, auto handler) {
        QAction *a = mnuControl->addAction(caption);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    mnuControlOpenOrHide =
        item(QStringLiteral("打开/隐藏Tonaply(&O)"), [this] { mnuControlOpenOrHide_Click(); });
    mnuControl->addSeparator();
    mnuControlNetTv =
        item(QStringLiteral("网络电视直播(&T)"), [&extraWindows] { extraWindows.ShowNetTv(); });
    mnuControlNetMovie =
        item(QStringLiteral("在线宽带影院(&M)"), [&extraWindows] { extraWindows.ShowNetMovie(); });
    mnuControlNetFlash =
        item(QStringLiteral("精彩动漫世界(&F)"), [&extraWindows] { extraWindows.ShowNetFlash(); });
    mnuControlNetMtv =
        item(QStringLiteral("在线视频选放(&M)"), [&extraWindows] { extraWindows.ShowNetMtv(); });
    mnuControlDownloads =
        item(QStringLiteral("下载管理(&D)"), [&extraWindows] { extraWindows.ShowDownloads(); });
    mnuControl->addSeparator();
    mnuControlHelp = item(QStringLiteral("软件说明(&H)"), [this] { mnuControlHelp_Click(); });
    mnuControlHomePage =
        item(QStringLiteral("软件主页(&W)"), [this] { mnuControlHomePage_Click(); });
    mnuControlAbout = item(QStringLiteral("关于 Tonaply(&A)"), [this] { mnuControlAbout_Click(); });
    mnuControl->addSeparator();
    mnuControlExit = item(QStringLiteral("退出(&X)"), [this] { mnuControlExit_Click(); });
}

void frmTrayMenu::mnuControlOpenOrHide_Click() {
    openOrHide(mainWindow_);
}

void frmTrayMenu::mnuControlHelp_Click() {
    Information::ShowHelpIfThere(session_);
}

void frmTrayMenu::mnuControlHomePage_Click() {
    Information::ShowHomePage(session_);
}

void frmTrayMenu::mnuControlAbout_Click() {
    Information::ShowAboutBox(this, session_);
}

void frmTrayMenu::mnuControlExit_Click() {
    // Closing the main window unloads it, which ends the program.
    mainWindow_.close();
}

frmTrayIcon::frmTrayIcon(Session &session, ExtraWindows &extraWindows, QWidget &mainWindow,
                         QObject *parent)
    : QObject(parent), session_(session), extraWindows_(extraWindows), mainWindow_(mainWindow) {}

// The menu widget has no parent, so only this delete frees it; removing the icon first also
// removes the application-wide event filter.
frmTrayIcon::~frmTrayIcon() {
    RemoveTrayIcon();
    delete trayMenu_;
}

QString frmTrayIcon::TipText() {
    return QStringLiteral("Tonaply ") + modMain::VersionText();
}

frmTrayMenu *frmTrayIcon::trayMenu() {
    // Created on the first AddTrayIcon and reused afterwards, so re-adding the icon keeps the same
    // menu.
    if (!trayMenu_)
        trayMenu_ = new frmTrayMenu(session_, extraWindows_, mainWindow_);
    return trayMenu_;
}

void frmTrayIcon::Form_Load() {
    AddTrayIcon(TipText());
}

void frmTrayIcon::Form_Unload() {
    RemoveTrayIcon();
}

void frmTrayIcon::AddTrayIcon(const QString &tip) {
    // A second Form_Load makes no second icon.
    if (icon_)
        return;
    icon_ = new QSystemTrayIcon(Skin::ProgramIconSet(), this);
    icon_->setToolTip(tip);
    // The desktop's notification area opens the menu on the right button itself.
    icon_->setContextMenu(trayMenu()->mnuControl);
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // A double click can report Trigger and then DoubleClick; iconClicked collapses
                // the pair into one toggle.
                if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick)
                    iconClicked();
            });
    qApp->installEventFilter(this);
    icon_->show();
}

void frmTrayIcon::RemoveTrayIcon() {
    if (!icon_)
        return;
    // The filter is removed before the icon is deleted, so no click on Qt's icon widget reaches
    // iconClicked once icon_ is null.
    qApp->removeEventFilter(this);
    icon_->hide();
    delete icon_;
    icon_ = nullptr;
}

bool frmTrayIcon::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    // Qt's icon window in an X11 notification area; the others report clicks themselves.
    if (!watched->isWidgetType() || watched->objectName() != QLatin1String("QSystemTrayIconSys"))
        return false;
    if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return false;
    // Press, release and double click on the icon widget are all consumed, but only a left release
    // inside its rectangle toggles, so dragging off the icon before releasing does nothing.
    if (type == QEvent::MouseButtonRelease &&
        static_cast<QWidget *>(watched)->rect().contains(
            static_cast<QMouseEvent *>(event)->position().toPoint()))
        iconClicked();
    return true;
}

void frmTrayIcon::iconClicked() {
    const int interval = QApplication::doubleClickInterval();
    // With a 400 ms interval, a click at 0 ms toggles and starts the clock, a second at 250 ms is
    // ignored, and one at 500 ms toggles again.
    if (lastToggle_.isValid() && lastToggle_.elapsed() < interval)
        return;
    lastToggle_.start();
    ToggleMainWindow();
}

bool frmTrayIcon::shownInTray() const {
    // All three are needed: an icon that exists but is hidden, or a notification area that has
    // gone, cannot bring the window back.
    return icon_ && icon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void frmTrayIcon::ToggleMainWindow() {
    openOrHide(mainWindow_);
    if (!mainWindow_.isVisible())
        return;
    mainWindow_.raise();
    mainWindow_.activateWindow();
    // Tab and then Shift+Tab, without sending keys: the focus one control forward and back
    // again, once the window system has taken the activation, which wakes the window's
    // keyboard focus after it comes back.
    QPointer<QWidget> window(&mainWindow_);
    // Queued, so it runs after the window system has handled the activation; the QPointer skips
    // the work if the window has been deleted by then.
    QMetaObject::invokeMethod(
        this,
        [window] {
            if (!window || !window->isVisible())
                return;
            QPointer<QWidget> start = window->focusWidget();
            QWidget *next = start ? start->nextInFocusChain() : window->nextInFocusChain();
            // Walks the focus chain, skipping controls that take no Tab focus, are not visible or
            // are disabled, and stops on wrapping back to the start or the window.
            while (next && next != start && next != window &&
                   !((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(window) &&
                     next->isEnabled()))
                next = next->nextInFocusChain();
            if (next && next != window && next != start)
                next->setFocus(Qt::TabFocusReason);
            // A second queued step returns the focus to where it began; if no control had focus at
            // the start, nothing is restored.
            QMetaObject::invokeMethod(
                window,
                [start] {
                    if (start)
                        start->setFocus(Qt::BacktabFocusReason);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
