#include "main/frm_search_music.h"

#include "chrome/cls_button.h"
#include "chrome/plain_tool_tip.h"
#include "chrome/skin.h"
#include "lists/music_library.h"
#include "lists/playback_controller.h"
#include "lists/playlist_autosave.h"
#include "lists/playlist_commands.h"
#include "lists/song_list.h"
#include "lists/song_list_panel.h"
#include "main/extra_windows.h"
#include "main/frm_waiting.h"
#include "main/information.h"
#include "main/link_bar.h"
#include "main/player_area.h"
#include "main/player_menu.h"
#include "main/search_bar.h"
#include "ports/dialogs.h"
#include "ports/stream_player.h"
#include "search/search_flow.h"
#include "shell/mod_main.h"
#include "shell/session.h"
#include "shell/version_check.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <utility>

namespace {
constexpr int FormWidth = 450;
constexpr int FormHeight = 486;
constexpr int CornerSize = 36;
constexpr int LabelHeight = 18;
// How often a window hidden in the notification area checks that the area is still there.
constexpr int StrandCheckMs = 1000;

// Runs a step once, when the window system first shows the window (before it is painted).
class FirstExpose : public QObject {
public:
    FirstExpose(QWindow *window, std::function<void()> step)
        : QObject(window), step_(std::move(step)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            deleteLater();
            step_();
        }
        return false;
    }

private:
    std::function<void()> step_;
};
} // namespace

frmSearchMusic::frmSearchMusic(Session &session, ExtraWindows &extraWindows, QWidget *parent)
    // The window's icon is given once the window is on its way to the screen (see
    // ActivateMainWindow): its picture took up to 3 ms before the map.
    : SkinnedWindow(QStringLiteral("Tonaply"), {FormWidth, FormHeight}, CornerSize, parent, false),
      session_(session), extraWindows_(extraWindows), searchList_(new SongList(this)),
      // Asked first: the answer travels while the window is built.
      versionRequest_(std::make_unique<VersionCheck::Request>(session.network(),
                                                              session.endpoints().dataServerUrl)) {
    buildParts();
    buildMoreMenu();
    wireParts();
    strandGuard_ = new QTimer(this);
    strandGuard_->setInterval(StrandCheckMs);
    connect(strandGuard_, &QTimer::timeout, this, [this] {
        if (isVisible() || unloaded_)
            return strandGuard_->stop();
        if (!trayIconShown_())
            BringBack();
    });
}

void frmSearchMusic::BringBack() {
    strandGuard_->stop();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

frmSearchMusic::~frmSearchMusic() = default;

SongList &frmSearchMusic::playList() {
    return session_.playList();
}

void frmSearchMusic::buildParts() {
    searchBar_ = new SearchBar(this);
    searchBar_->setGeometry(10, 40, 430, 24);
    searchPanel_ = new SongListPanel(SongListPanel::Kind::SearchList, *searchList_, session_, this);
    searchPanel_->setGeometry(10, 72, 212, 226);
    playPanel_ =
        new SongListPanel(SongListPanel::Kind::PlayList, session_.playList(), session_, this);
    playPanel_->setGeometry(228, 72, 212, 226);

    lblOpenedSongName = new QLabel(this);
    lblOpenedSongName->setObjectName(QStringLiteral("lblOpenedSongName"));
    lblOpenedSongName->setTextFormat(Qt::PlainText);
    lblOpenedSongName->setGeometry(12, 300, 426, LabelHeight);
    SetLabelTextColour(lblOpenedSongName, Skin::CaptionText);
    lblOpenedSongName->setAttribute(Qt::WA_TransparentForMouseEvents);

    linkBar_ = new LinkBar(this);
    linkBar_->setGeometry(10, 318, 430, 16);

    // The player: the picture on black, its control panel and status bar.
    picPlayer = new PlayerArea(session_.player(), this);
    picPlayer->setObjectName(QStringLiteral("picPlayer"));
    picPlayer->setGeometry(10, 338, 430, 136);
    mnuRealAudio = new PlayerMenu(session_.playback(), session_.player(), this);
}

void frmSearchMusic::buildMoreMenu() {
    mnuMoreOperation = new QMenu(QStringLiteral("更多操作(&M)"), this);
    mnuMoreOperation->setObjectName(QStringLiteral("mnuMoreOperation"));
    const auto item = [this](const char *name, const QString &caption) {
        QAction *action = mnuMoreOperation->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    mnuMoreSearcher[0] = item("mnuMoreSearcher_0", QStringLiteral("网络搜索引擎Ⅰ(&F)"));
    mnuMoreSearcher[1] = item("mnuMoreSearcher_1", QStringLiteral("网络搜索引擎Ⅱ(&S)"));
    for (int i = 0; i < 2; ++i) {
        mnuMoreSearcher[i]->setCheckable(true);
        connect(mnuMoreSearcher[i], &QAction::triggered, this,
                [this, i] { mnuMoreSearcher_Click(i); });
    }
    mnuMoreSearcher[0]->setChecked(true);
    mnuMoreOperation->addSeparator();
    PlaybackController *playback = &session_.playback();
    connect(item("mnuMorePlayStartMusic", QStringLiteral("播放开始歌曲(&S)")), &QAction::triggered,
            playback, &PlaybackController::PlayStartMusic);
    connect(item("mnuMoreEditStartMusic", QStringLiteral("编辑开始歌曲(&E)")), &QAction::triggered,
            playback, &PlaybackController::EditStartMusic);
    mnuMoreOperation->addSeparator();
    // The downloads handed over, at any time, not only right after a new one.
    connect(item("mnuMoreDownloads", QStringLiteral("下载管理(&D)")), &QAction::triggered, this,
            &frmSearchMusic::showDownloads);
    mnuMoreOperation->addSeparator();
    connect(item("mnuMoreHelp", QStringLiteral("软件说明(&H)")), &QAction::triggered, this,
            &frmSearchMusic::mnuMoreHelp_Click);
    connect(item("mnuMoreHomePage", QStringLiteral("软件主页(&P)")), &QAction::triggered, this,
            &frmSearchMusic::mnuMoreHomePage_Click);
    connect(item("mnuMoreAbout", QStringLiteral("关于 Tonaply(&A)")), &QAction::triggered, this,
            &frmSearchMusic::mnuMoreAbout_Click);
    mnuMoreOperation->addSeparator();
    connect(item("mnuMoreExit", QStringLiteral("退出(&X)")), &QAction::triggered, this,
            &frmSearchMusic::mnuMoreExit_Click);
}

void frmSearchMusic::wireParts() {
    connect(searchBar_, &SearchBar::searchClicked, this, &frmSearchMusic::btnSearch_Click);
    connect(searchBar_, &SearchBar::stopClicked, this, &frmSearchMusic::btnStop_Click);
    connect(searchBar_, &SearchBar::moreClicked, this, &frmSearchMusic::btnMoreOperation_Click);
    connect(searchBar_, &SearchBar::enterPressed, this, [this] { Combo1_KeyPress(13); });

    searchFlow_ = new SearchFlow(*searchList_, session_.network(), session_.endpoints().engines,
                                 session_.dialogs(), this);
    const auto lock = [this](bool locked) {
        searchPanel_->setFilling(locked);
        searchBar_->lock(locked);
    };
    connect(searchFlow_, &SearchFlow::locked, this, [=] { lock(true); });
    connect(searchFlow_, &SearchFlow::unlocked, this, [=] { lock(false); });
    connect(searchFlow_, &SearchFlow::fallback, this, [this](int engine) {
        mnuMoreSearcher_Click(engine);
        btnSearch_Click();
    });

    for (SongListPanel *panel : {searchPanel_, playPanel_})
        connect(panel, &SongListPanel::handedOver, this, &frmSearchMusic::showDownloads);
    connect(linkBar_, &LinkBar::pressed, this, &frmSearchMusic::Label2_MouseDown);
    connect(linkBar_, &LinkBar::released, this, &frmSearchMusic::Label2_MouseUp);

    connect(mnuRealAudio, &PlayerMenu::aboutClicked, this,
            &frmSearchMusic::mnuRealAudioAbout_Click);
    connect(&session_.player(), &StreamPlayer::rightClicked, this,
            &frmSearchMusic::RealAudio1_RightClick);
    connect(&session_.playback(), &PlaybackController::openedSongNameChanged, this,
            [this](const QString &text) {
                lblOpenedSongName->setText(lblOpenedSongName->fontMetrics().elidedText(
                    text, Qt::ElideRight, lblOpenedSongName->width()));
                lblOpenedSongName->setToolTip(PlainToolTip(text));
            });
}

void frmSearchMusic::Show() {
    Form_Load();
}

void frmSearchMusic::Form_Load() {
    // Every step runs even when an earlier one failed.
    SetUpFrame();
    searchBar_->setUpButtons();
    // The keyboard goes through the keyword box, the type, the two lists, then the buttons
    // and the links; the keyword box has the focus first.
    QList<QWidget *> chain = searchBar_->inputChain();
    chain << searchPanel_->view() << playPanel_->view() << searchBar_->buttonChain()
          << linkBar_->chain() << lblMinButton << lblCloseButton;
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain[i], chain[i + 1]);
    searchBar_->focusKeywordBox();

    waiting_ = std::make_unique<frmWaiting>();
    waiting_->show();

    // The streaming base is asked for now, beside the version file already on its way: a
    // data server that does not answer costs one wait, not one after the other.
    session_.LoadStreamBaseUrl();
    GetNewVersion();
}

void frmSearchMusic::GetNewVersion() {
    // No address an update may come from: no check.
    if (session_.endpoints().updateInstallerUrl.isEmpty())
        return loadAfterVersionCheck();
    if (!versionRequest_)
        versionRequest_ = std::make_unique<VersionCheck::Request>(
            session_.network(), session_.endpoints().dataServerUrl);
    // The load goes on when the answer is in; the event loop runs meanwhile.
    if (!versionRequest_->isAnswered()) {
        connect(versionRequest_.get(), &VersionCheck::Request::answered, this,
                &frmSearchMusic::GetNewVersion, Qt::SingleShotConnection);
        return;
    }
    if (unloaded_)
        return;
    // A newer version on the data server: its installer comes and the process ends then.
    if (VersionCheck::GetNewVersion(*versionRequest_, session_.dialogs(), session_.installer(),
                                    session_.endpoints().updateInstallerUrl, modMain::VersionText(),
                                    this, [this] {
                                        // The playlist file is not loaded yet: what was added
                                        // meanwhile goes after its songs.
                                        PlaylistCommands::SaveSongsAddedBeforeLoading(
                                            session_.playList(), session_.appFolder());
                                    }))
        return;
    // This may run in the request's own signal: it goes once that is over.
    versionRequest_.release()->deleteLater();
    loadAfterVersionCheck();
}

void frmSearchMusic::loadAfterVersionCheck() {
    if (unloaded_)
        return;
    RoundOutline();
    LoadSingerList();
    const QString keptCopy = PlaylistCommands::LoadPlayList(
        session_.playList(), session_.appFolder(), &playListSavePath_);
    // From now on the file follows the list while the program runs, not only at its end.
    autosave_ = std::make_unique<PlaylistAutosave>(session_.playList(), playListSavePath_);
    connect(autosave_.get(), &PlaylistAutosave::writeFailed, this, [this](const QString &path) {
        session_.dialogs().message(PlaylistCommands::WriteFailedText(path), Dialogs::Icon::Warning);
    });
    session_.playback().PlayStartMusic();
    ActivateMainWindow();
    // The window system shows the window now; the rest follows once it has.
    QMetaObject::invokeMethod(
        this, [this, keptCopy] { loadAfterShowing(keptCopy); }, Qt::QueuedConnection);
}

void frmSearchMusic::loadAfterShowing(const QString &keptCopy) {
    if (unloaded_)
        return;
    searchBar_->makeKeywordBoxEditable(); // also where the window is never exposed
    // Said over the main window, once it is there.
    if (!keptCopy.isEmpty())
        session_.dialogs().message(PlaylistCommands::KeptCopyText(keptCopy),
                                   Dialogs::Icon::Information);
    const QString defaultPath = PlaylistCommands::DefaultPlayListPath(session_.appFolder());
    if (playListSavePath_ != defaultPath)
        session_.dialogs().message(PlaylistCommands::UnreadableText(defaultPath, playListSavePath_),
                                   Dialogs::Icon::Warning);
    // The splash goes once the streaming base is in too.
    if (session_.isLoadingStreamBaseUrl())
        connect(&session_, &Session::streamBaseUrlLoaded, this, &frmSearchMusic::endLoading,
                Qt::SingleShotConnection);
    else
        endLoading();
}

void frmSearchMusic::endLoading() {
    waiting_.reset();
    loaded_ = true;
    emit loaded();
}

void frmSearchMusic::ActivateMainWindow() {
    // Brings the window to the front with the keyboard focus inside it.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    // The window system gets the map now, ahead of the painting that the events queued while
    // the window was built are about to do.
    emit shown();
    if (windowIcon().isNull())
        setWindowIcon(Skin::ProgramIconSet());
    if (QWindow *window = windowHandle())
        window->installEventFilter(
            new FirstExpose(window, [this] { searchBar_->makeKeywordBoxEditable(); }));
    raise();
    activateWindow();
    focusNextChild();
    focusPreviousChild();
}

void frmSearchMusic::LoadSingerList() {
    // Read in its place in the load sequence; the keyword box takes the names once the
    // window is on the screen: a combo box with items measures their text when first shown,
    // which would load every font before the window maps, and the list cannot be opened
    // before then anyway.
    searchBar_->offerNames(MusicLibrary::LoadSingerList(session_.appFolder()));
}

void frmSearchMusic::Form_Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    // Closed before the playlist was loaded (while the start waits for the data server): the
    // file's songs are not in the list, so what was added goes after them.
    if (playListSavePath_.isEmpty()) {
        PlaylistCommands::SaveSongsAddedBeforeLoading(session_.playList(), session_.appFolder());
        emit unloaded();
        return;
    }
    const QString path = playListSavePath_;
    // The last write follows at once.
    autosave_.reset();
    if (!PlaylistCommands::SavePlayListTo(session_.playList(), path)) {
        // The old file is still whole; say that this session's changes were not kept.
        session_.dialogs().message(PlaylistCommands::WriteFailedText(path), Dialogs::Icon::Warning);
    }
    emit unloaded();
}

void frmSearchMusic::closeEvent(QCloseEvent *event) {
    Form_Unload();
    event->accept();
}

void frmSearchMusic::btnCloseButton_Click() {
    close();
}

void frmSearchMusic::btnMinButton_Click() {
    // Without a tray icon a hidden window could never come back: minimise normally then.
    if (trayIconShown_()) {
        setWindowState(windowState() | Qt::WindowMinimized);
        hide();
        strandGuard_->start();
    } else {
        showMinimized();
    }
}

void frmSearchMusic::Form_Resize() {
    if (isMinimized() && trayIconShown_()) {
        hide();
        strandGuard_->start();
    }
}

void frmSearchMusic::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void frmSearchMusic::btnMoreOperation_Click() {
    session_.dialogs().popupMenu(mnuMoreOperation, QCursor::pos());
}

void frmSearchMusic::mnuMoreSearcher_Click(int index) {
    for (QAction *item : mnuMoreSearcher)
        item->setChecked(false);
    if (index >= 0 && index < static_cast<int>(mnuMoreSearcher.size()))
        mnuMoreSearcher[index]->setChecked(true);
}

int frmSearchMusic::checkedEngine() const {
    for (int i = 0; i < static_cast<int>(mnuMoreSearcher.size()); ++i)
        if (mnuMoreSearcher[i]->isChecked())
            return i;
    return -1;
}

void frmSearchMusic::btnSearch_Click() {
    searchFlow_->btnSearch_Click(searchBar_->keyword(), checkedEngine(),
                                 searchBar_->selectedOption());
}

void frmSearchMusic::btnStop_Click() {
    searchFlow_->btnStop_Click();
}

void frmSearchMusic::Combo1_KeyPress(int keyAscii) {
    if (keyAscii == 13)
        btnSearch_Click();
}

void frmSearchMusic::mnuMoreHelp_Click() {
    Information::ShowHelp(session_);
}

void frmSearchMusic::mnuMoreHomePage_Click() {
    Information::ShowHomePage(session_);
}

void frmSearchMusic::mnuMoreAbout_Click() {
    Information::ShowAboutBox(this, session_);
}

void frmSearchMusic::mnuRealAudioAbout_Click() {
    Information::ShowAboutBox(this, session_);
}

void frmSearchMusic::mnuMoreExit_Click() {
    close();
}

void frmSearchMusic::lstSearchListSongName_MouseDown(const QPoint &globalPos) {
    searchPanel_->MouseDown(globalPos);
}

void frmSearchMusic::lstPlayListSongName_MouseDown(const QPoint &globalPos) {
    playPanel_->MouseDown(globalPos);
}

void frmSearchMusic::lstSearchListSongName_KeyDown(int key) {
    searchPanel_->KeyDown(key);
}

void frmSearchMusic::lstPlayListSongName_KeyDown(int key) {
    playPanel_->KeyDown(key);
}

void frmSearchMusic::lstSearchListSongName_DblClick() {
    searchPanel_->DblClick();
}

void frmSearchMusic::lstPlayListSongName_DblClick() {
    playPanel_->DblClick();
}

void frmSearchMusic::RealAudio1_RightClick() {
    // Shown once the player's own event has returned, and once per right click.
    QTimer::singleShot(0, this,
                       [this] { session_.dialogs().popupMenu(mnuRealAudio, QCursor::pos()); });
}

void frmSearchMusic::Label2_MouseDown(int index) {
    linkBar_->press(index);
}

void frmSearchMusic::Label2_MouseUp(int index) {
    linkBar_->release(index);
    switch (index) {
    case 0:
        extraWindows_.ShowMusicLibrary();
        break;
    case 1:
        extraWindows_.ShowNetTv();
        break;
    case 2:
        extraWindows_.ShowNetMovie();
        break;
    case 3:
        extraWindows_.ShowNetMtv();
        break;
    case 4:
        extraWindows_.ShowNetFlash();
        break;
    case 5:
        session_.dialogs().message(Information::UsageText(), Dialogs::Icon::Information);
        break;
    default:
        Information::ShowAboutBox(this, session_);
        break;
    }
}

void frmSearchMusic::showDownloads() {
    extraWindows_.ShowDownloads();
}

void frmSearchMusic::paintEvent(QPaintEvent *event) {
    SkinnedWindow::paintEvent(event);
    if (!painted_) {
        painted_ = true;
        QMetaObject::invokeMethod(this, &frmSearchMusic::firstPainted, Qt::QueuedConnection);
    }
}
