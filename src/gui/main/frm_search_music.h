#pragma once

#include "chrome/skinned_window.h"

#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class ExtraWindows;
class LinkBar;
class PlayerArea;
class PlayerMenu;
class PlaylistAutosave;
class SearchBar;
class SearchFlow;
class Session;
class SongList;
class SongListPanel;
class frmWaiting;
namespace VersionCheck {
class Request;
}

// The main window, built from its parts: the search bar, the search list and the playlist
// panels, the link bar and the player area, on a skinned captionless window. The playlist, the
// player and the network are the session's, which other windows share; the windows of the link
// bar are opened through extraWindows. Its controls are its own: tests find them by their
// names in the window design.
class frmSearchMusic : public SkinnedWindow {
    Q_OBJECT
public:
    frmSearchMusic(Session &session, ExtraWindows &extraWindows, QWidget *parent = nullptr);
    ~frmSearchMusic() override;

    // Starts the window's load sequence, which shows it; loaded follows at its end. Nothing
    // in it waits: each step runs when what it needs is in.
    void Show();
    bool isLoaded() const { return loaded_; }
    // Whether the tray icon is there to bring a hidden window back.
    void setTrayIconShown(bool shown) {
        trayIconShown_ = [shown] { return shown; };
    }
    // The same, asked each time: the desktop's notification area may come and go.
    void setTrayIconShown(std::function<bool()> shown) { trayIconShown_ = std::move(shown); }
    // Shows the window in its normal size at the front (a later start of the program, or a
    // notification area that went away while it was hidden there).
    void BringBack();

    SongList &searchList() { return *searchList_; }
    SongList &playList();
    SearchFlow *searchFlow() const { return searchFlow_; }

    // Handlers, as the window's events call them.
    void btnSearch_Click();
    void btnStop_Click();
    void Combo1_KeyPress(int keyAscii);
    void btnMinButton_Click() override;
    void btnCloseButton_Click() override;
    void btnMoreOperation_Click();
    void mnuMoreSearcher_Click(int index);
    void mnuMoreHelp_Click();
    void mnuMoreHomePage_Click();
    void mnuMoreAbout_Click();
    void mnuMoreExit_Click();
    void mnuRealAudioAbout_Click();
    void lstSearchListSongName_MouseDown(const QPoint &globalPos);
    void lstPlayListSongName_MouseDown(const QPoint &globalPos);
    void lstSearchListSongName_KeyDown(int key);
    void lstPlayListSongName_KeyDown(int key);
    void lstSearchListSongName_DblClick();
    void lstPlayListSongName_DblClick();
    void RealAudio1_RightClick();
    void Label2_MouseDown(int index);
    void Label2_MouseUp(int index);

signals:
    // The window has just been shown by its load sequence (before its first paint).
    void shown();
    // The window has been painted on the screen for the first time.
    void firstPainted();
    // The window has been unloaded (the playlist saved): the program ends.
    void unloaded();
    // The load sequence has ended: the window is on the screen, the splash gone.
    void loaded();

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildParts();
    void buildMoreMenu();
    void wireParts();
    int checkedEngine() const;
    void Form_Load();
    void Form_Unload();
    void Form_Resize();
    void ActivateMainWindow();
    // Asks the data server for a newer version (once its answer is in); when there is one,
    // its installer comes and the process ends; otherwise the load sequence goes on.
    void GetNewVersion();
    void loadAfterVersionCheck();
    void loadAfterShowing(const QString &keptCopy);
    void endLoading();
    void LoadSingerList();
    void showDownloads();

    Session &session_;
    ExtraWindows &extraWindows_;
    SongList *searchList_;

    SearchBar *searchBar_;
    SongListPanel *searchPanel_, *playPanel_;
    QLabel *lblOpenedSongName;
    LinkBar *linkBar_;
    PlayerArea *picPlayer;
    QMenu *mnuMoreOperation;
    std::array<QAction *, 2> mnuMoreSearcher;
    PlayerMenu *mnuRealAudio;

    std::unique_ptr<frmWaiting> waiting_;
    std::unique_ptr<VersionCheck::Request> versionRequest_;
    std::function<bool()> trayIconShown_ = [] { return false; };
    bool unloaded_ = false;
    bool loaded_ = false;
    // Where the playlist is saved at exit; "" until it is loaded.
    QString playListSavePath_;
    std::unique_ptr<PlaylistAutosave> autosave_;
    bool painted_ = false;
    SearchFlow *searchFlow_ = nullptr;
    // While the window is hidden in the notification area: checks that the area is still
    // there to bring it back.
    QTimer *strandGuard_;
};
