#include "aria2/aria2_download_manager.h"
#include "chrome/skin.h"
#include "dbus/mpris_service.h"
#include "desktop/desktop_shell.h"
#include "desktop/font_warm_up.h"
#include "desktop/memory_tuning.h"
#include "desktop/qt_clipboard.h"
#include "desktop/qt_dialogs.h"
#include "desktop/qt_download_dialog.h"
#include "desktop/quit_signals.h"
#include "desktop/single_instance.h"
#include "desktop/window_system.h"
#include "flash/flash_plugin_loader.h"
#include "installer/private_installer.h"
#include "lists/playback_controller.h"
#include "main/extra_windows.h"
#include "main/frm_search_music.h"
#include "main/frm_tray.h"
#include "mpv/mpv_player_factory.h"
#include "mpv/mpv_stream_player.h"
#include "net/qt_http_transfer.h"
#include "recorder/recording_download_manager.h"
#include "shell/app_folder.h"
#include "shell/mod_main.h"
#include "shell/server_port.h"
#include "shell/session.h"
#include "shell/version_check.h"

#include <QApplication>
#include <QDir>
#include <memory>

int main(int argc, char *argv[]) {
    MemoryTuning::ForThePlayer();
    QApplication app(argc, argv);
    MemoryTuning::ForTheWindows();
    QApplication::setApplicationName(QStringLiteral("Tonaply"));
    // The desktop ties the windows to the entry and icon by this (the Wayland app id).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tonaply.Tonaply"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Chinese in Chinese glyphs, from before the first text is drawn.
    FontWarmUp fonts(QApplication::font().family(), [](const FontWarmUp::Face &desktop) {
        Skin::UseChineseGlyphs(desktop.family, desktop.hasHan);
    });

    SingleInstance instance;
    QtDialogs dialogs;
    QtClipboard clipboard;
    DesktopShell shell;
    QtDownloadDialog downloadDialog(dialogs);
    Aria2DownloadManager files;
    // Streams are recorded beside what aria2 fetches.
    RecordingDownloadManager downloadManager(files);
    // The download dialog's own downloads are listed in the downloads window too.
    downloadManager.alsoList(
        {[&downloadDialog] { return downloadDialog.downloads(); },
         [&downloadDialog](const QString &id) { return downloadDialog.forget(id); }});
    MpvPlayerFactory players;
    FlashPluginLoader flash;
    PrivateInstaller installer;
    // Created only once this copy is known to be the only one; they go in reverse order,
    // the window before the player whose picture it shows.
    std::unique_ptr<QtTransferFactory> network;
    std::unique_ptr<MpvStreamPlayer> realAudio1;
    std::unique_ptr<Session> session;
    std::unique_ptr<ExtraWindows> extraWindows;
    std::unique_ptr<frmSearchMusic> window;
    std::unique_ptr<frmTrayIcon> trayIcon;
    std::unique_ptr<MprisService> mpris;
    std::unique_ptr<QuitSignals> quitSignals;
    bool ending = false;

    modMain::StartSteps steps;
    steps.otherCopyRunning = [&] {
        if (!instance.otherCopyRunning())
            return false;
        // The window of the copy that runs comes to the front instead.
        instance.askToShow();
        return true;
    };
    steps.showMainWindow = [&] {
        network = std::make_unique<QtTransferFactory>();
        realAudio1 = std::make_unique<MpvStreamPlayer>(true, MpvCore::Options{}, false);
        const QString appFolder = AppFolder::Locate();
        const bool ownFolder = QDir(appFolder) == QDir(QCoreApplication::applicationDirPath());
        ServerEndpoints endpoints{
            modMain::DataServerUrl(),
            VersionCheck::InstallerUrlInUse(modMain::UpdateInstallerUrl(), ownFolder),
            SearchQuery::Hosts::BuiltIn()};
        // An installed copy talks to the user's own server; the build tree and a portable
        // copy to the demo server on the port they were built with.
        if (!ownFolder)
            endpoints = ServerPort::OnTheUsersServer(std::move(endpoints));
        session = std::make_unique<Session>(
            Session::Ports{dialogs, clipboard, shell, *realAudio1, *network, downloadDialog,
                           downloadManager, players, flash, installer},
            std::move(endpoints), appFolder, PlaybackController::DefaultMetafileFolder());
        extraWindows = std::make_unique<ExtraWindows>(*session);
        window = std::make_unique<frmSearchMusic>(*session, *extraWindows);
        // The window may close while it is still loading (a slow data server): exit() then
        // has no event loop to end, and the program must not go on to run one.
        QObject::connect(window.get(), &frmSearchMusic::unloaded, [&ending, &trayIcon] {
            ending = true;
            if (trayIcon)
                trayIcon->Form_Unload();
            QApplication::exit(0);
        });
        // The player's core loads once the window is on the screen; until then the
        // player queues what it is asked to do.
        QObject::connect(window.get(), &frmSearchMusic::firstPainted, realAudio1.get(),
                         &MpvStreamPlayer::startCore);
        // On the media bus once the window is on the screen (the bus may not be there).
        QObject::connect(window.get(), &frmSearchMusic::firstPainted, [&] {
            if (!mpris)
                mpris = std::make_unique<MprisService>(*realAudio1, session->playback(), *window);
        });
        // Qt's texts are needed only by the dialogs that come later.
        QObject::connect(window.get(), &frmSearchMusic::firstPainted, &QtDialogs::UseChineseTexts);
        // The window maps now, not after the events queued while it was built.
        QObject::connect(window.get(), &frmSearchMusic::shown, &WindowSystem::SendPendingRequests);
        // The fonts are looked up while the window system shows the window.
        QObject::connect(window.get(), &frmSearchMusic::shown, &fonts, &FontWarmUp::start);
        dialogs.setParent(window.get());
        // Logout, shutdown or Ctrl+C end the program as its close button does.
        quitSignals = std::make_unique<QuitSignals>();
        QObject::connect(quitSignals.get(), &QuitSignals::quitRequested, window.get(),
                         &QWidget::close);
        window->Show();
        // A later start brings this window back, hidden or not.
        instance.listen([&window] {
            if (window)
                window->BringBack();
        });
    };
    steps.loadTrayWindow = [&] {
        // The tray icon comes once the main window has loaded, as it always has.
        auto loadTray = [&] {
            trayIcon = std::make_unique<frmTrayIcon>(*session, *extraWindows, *window);
            trayIcon->Form_Load();
        };
        window->setTrayIconShown([&trayIcon] { return trayIcon && trayIcon->shownInTray(); });
        if (window->isLoaded())
            loadTray();
        else
            QObject::connect(window.get(), &frmSearchMusic::loaded, loadTray);
    };
    if (!modMain::Main(dialogs, steps) || ending)
        return 0;
    return app.exec();
}
