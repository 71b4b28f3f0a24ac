/*
 * Builds and runs a channel window for one catalogue kind. The constructor lays out the channel
 * list, a black placeholder for the player and five shape-and-label buttons, builds the control
 * menu and wires the ChannelController's signals. Form_Load then shows a waiting splash, binds
 * clsButtons to the shapes and starts the catalogue fetch. The controller answers either with
 * failed, which drops the splash and unloads the window, or with cataloguesIn, which swaps the
 * placeholder for a TV VideoScreen or a stream PlayerArea and shows the window. Every user command
 * goes to the controller, which shares the SongList and its selection model with the list view.
 */
#include "channels/frm_net_channel.h"

#include "channels/channel_commands.h"
#include "channels/channel_controller.h"
#include "chrome/cls_button.h"
#include "chrome/skin.h"
#include "lists/list_input.h"
#include "lists/song_list.h"
#include "main/frm_waiting.h"
#include "main/information.h"
#include "main/player_area.h"
#include "ports/dialogs.h"
#include "ports/media_player.h"
#include "ports/shell.h"
#include "ports/stream_player.h"
#include "shell/session.h"
#include "shell/spaces.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScreen>

using ChannelCatalogue::Kind;

namespace {
// The layout is fixed in pixels: the player starts at x 218 (10 + 200 + 8) and the button row at y
// 384 (420 - 36).
constexpr int FormWidth = 640;
constexpr int FormHeight = 420;
constexpr int CornerSize = 25;
constexpr int ListLeft = 10;
constexpr int ListWidth = 200;
constexpr int PlayerLeft = ListLeft + ListWidth + 8;
constexpr int BodyTop = 38;
constexpr int ButtonTop = FormHeight - 36;
// This is the pure green used for channel names on the black list.
const QColor ChannelText{0, 255, 0};

// The plain text format keeps a caption or tip that contains markup characters from being read as
// rich text.
QLabel *makeLabel(const QString &text, QWidget *parent, const QString &tip = {}) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setToolTip(tip);
    return label;
}

// The TV player's picture on black, with a line saying what it does.
class VideoScreen : public QWidget {
public:
    // The state line starts as stopped and then follows playingChanged and errorOccurred. A player
    // without a video surface shows only that line on black.
    VideoScreen(MediaPlayer &player, QWidget *parent) : QWidget(parent), state_(new QLabel(this)) {
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        black.setColor(QPalette::WindowText, QColor(200, 210, 225));
        setPalette(black);
        state_->setTextFormat(Qt::PlainText);
        state_->setText(QStringLiteral("已停止"));
        if (QWidget *video = player.videoSurface()) {
            video_ = video;
            video->setParent(this);
            video->show();
        }
        connect(&player, &MediaPlayer::playingChanged, this, [this](bool playing) {
            state_->setText(playing ? QStringLiteral("正在播放") : QStringLiteral("已停止"));
        });
        connect(&player, &MediaPlayer::errorOccurred, this,
                [this] { state_->setText(QStringLiteral("无法播放")); });
    }
    QLabel *stateLabel() const { return state_; }

protected:
    // The video takes all but the bottom 18 pixels, where the state line sits 6 pixels in from
    // each side. A surface that has become a window of its own is left alone, and so is one that
    // has been deleted, because video_ is a QPointer.
    void resizeEvent(QResizeEvent *) override {
        constexpr int StatusHeight = 18;
        if (video_ && !video_->isWindow())
            video_->setGeometry(0, 0, width(), height() - StatusHeight);
        state_->setGeometry(6, height() - StatusHeight, width() - 12, StatusHeight);
    }

private:
    QLabel *state_;
    QPointer<QWidget> video_;
};
} // namespace

// channels_ must exist before controller_, which takes it by reference. The members are declared
// in that order, so the initialisers run in that order too.
frmNetChannel::frmNetChannel(Session &session, Kind kind, QWidget *parent)
    : LoadingWindow(ChannelCatalogue::DesignOf(kind).caption, {FormWidth, FormHeight}, CornerSize,
                    parent),
      session_(session), kind_(kind), channels_(new SongList(this)),
      controller_(new ChannelController(kind, *channels_, session, this)) {
    // The controls exist from construction, but their clsButtons are only created in Form_Load, so
    // the btn members stay null until then.
    buildControls();
    buildMenu();
    connect(controller_, &ChannelController::failed, this, &frmNetChannel::failLoading);
    connect(controller_, &ChannelController::cataloguesIn, this, &frmNetChannel::cataloguesIn);
    connect(controller_, &ChannelController::cannotPlay, this, &frmNetChannel::ShowCannotPlay);
}

frmNetChannel::~frmNetChannel() = default;

void frmNetChannel::buildControls() {
    const ChannelCatalogue::Design &design = ChannelCatalogue::DesignOf(kind_);
    int listTop = BodyTop;
    // Only TV gets the category box. It pushes the list down 30 pixels, so the list is 342 pixels
    // tall instead of 372.
    if (kind_ == Kind::Tv) {
        cboUrlType = new QComboBox(this);
        cboUrlType->addItems({QStringLiteral("→推荐电视台"), QStringLiteral("→国内电视台"),
                              QStringLiteral("→国外电视台"), QStringLiteral("→港澳台电视")});
        cboUrlType->setGeometry(ListLeft, BodyTop, ListWidth, 24);
        connect(cboUrlType, &QComboBox::activated, this, [this] { cboUrlType_Click(); });
        listTop += 30;
    }
    cboUrl = new QListView(this);
    cboUrl->setModel(channels_);
    // The view shares the SongList's selection model so the controller sees what the user picks.
    // Qt does not delete a replaced selection model, which is why the view's own model is deleted
    // here.
    QItemSelectionModel *own = cboUrl->selectionModel();
    cboUrl->setSelectionModel(channels_->selectionModel());
    delete own;
    cboUrl->setSelectionMode(QAbstractItemView::SingleSelection);
    cboUrl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cboUrl->setUniformItemSizes(true);
    cboUrl->setTextElideMode(Qt::ElideRight);
    cboUrl->setGeometry(ListLeft, listTop, ListWidth, FormHeight - 10 - listTop);
    cboUrl->setToolTip(QStringLiteral("双击播放"));
    ListInColourOnBlack(cboUrl, ChannelText);
    // Enter or Return in the list plays the selected channel, just as a double click does.
    auto *input = new ListInput(cboUrl);
    connect(input, &ListInput::doubleClicked, this, &frmNetChannel::cboUrl_DblClick);
    connect(input, &ListInput::keyDown, this, [this](int key) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            btnOpen_Click();
    });

    // The player comes with the catalogue; until then its place stays black.
    picPlayer = new QWidget(this);
    // The placeholder is 412 by 338 pixels, placed to the right of the list and above the button
    // row.
    picPlayer->setGeometry(PlayerLeft, BodyTop, FormWidth - 10 - PlayerLeft,
                           ButtonTop - 8 - BodyTop);
    picPlayer->setAutoFillBackground(true);
    QPalette black = picPlayer->palette();
    black.setColor(QPalette::Window, Qt::black);
    picPlayer->setPalette(black);
    picPlayer->setFocusPolicy(Qt::StrongFocus);

    struct Button {
        QLabel **label;
        Shape **shape;
        QString caption, tip;
        int width;
    };
    // Designs that download on the button label the fourth button as download rather than volume,
    // and btnVolume_Click reads the same flag.
    const bool download = design.downloadOnButton;
    const Button buttons[] = {
        {&lblOpen, &shpOpen, QStringLiteral("打开"), QStringLiteral("打开"), 52},
        {&lblStop, &shpStop, QStringLiteral("停止"), QStringLiteral("停止"), 52},
        {&lblFullScreen, &shpFullScreen, QStringLiteral("全屏"), QStringLiteral("全屏"), 52},
        {&lblVolume, &shpVolume, download ? QStringLiteral("下载") : QStringLiteral("音量"),
         download ? QStringLiteral("下载") : QStringLiteral("音量"), 52},
        {&lblMoreOperation, &shpMoreOperation, QStringLiteral("↓"), QStringLiteral("更多操作"), 42},
    };
    // The buttons sit 6 pixels apart from x 218: 218, 276, 334 and 392, then the narrower
    // more-operations button at 450, which ends at 492. The labels are made after their shapes,
    // and SetUpByShape later raises each label above its shape.
    int left = PlayerLeft;
    for (const Button &b : buttons) {
        *b.shape = new Shape(this);
        (*b.shape)->setGeometry(left, ButtonTop, b.width, 24);
        *b.label = makeLabel(b.caption, this, b.tip);
        left += b.width + 6;
    }
}

void frmNetChannel::buildMenu() {
    mnuControl = new QMenu(QStringLiteral("控制菜单(&C)"), this);
    mnuOpenByPlayer = new QAction(QStringLiteral("使用关联播放器打开(&O)"), mnuControl);
    mnuControlOpenUrl = new QAction(QStringLiteral("打开指定的URL(&U)"), mnuControl);
    // The menu item does whatever the fourth button does not: it adjusts the volume when the
    // button downloads, and downloads otherwise.
    mnuControlDownloadByFlashGet = new QAction(ChannelCatalogue::DesignOf(kind_).downloadOnButton
                                                   ? QStringLiteral("调节音量(&V)")
                                                   : QStringLiteral("使用网际快车下载(&F)"),
                                               mnuControl);
    mnuControlExit = new QAction(QStringLiteral("退出(&X)"), mnuControl);
    mnuControl->addAction(mnuOpenByPlayer);
    mnuControl->addSeparator();
    // TV lists this item before the URL item, while the other kinds list it after.
    if (kind_ == Kind::Tv) {
        mnuControl->addAction(mnuControlDownloadByFlashGet);
        mnuControl->addAction(mnuControlOpenUrl);
    } else {
        mnuControl->addAction(mnuControlOpenUrl);
        mnuControl->addAction(mnuControlDownloadByFlashGet);
    }
    mnuControl->addSeparator();
    mnuControl->addAction(mnuControlExit);
    connect(mnuOpenByPlayer, &QAction::triggered, this, &frmNetChannel::mnuOpenByPlayer_Click);
    connect(mnuControlOpenUrl, &QAction::triggered, this, &frmNetChannel::mnuControlOpenUrl_Click);
    connect(mnuControlDownloadByFlashGet, &QAction::triggered, this,
            &frmNetChannel::mnuControlDownloadByFlashGet_Click);
    connect(mnuControlExit, &QAction::triggered, this, &frmNetChannel::mnuControlExit_Click);
}

void frmNetChannel::Form_Load() {
    // A second call does nothing while the splash is up or a fetch is running.
    if (isLoading() || controller_->isFetching())
        return;
    setLoading(true);
    waiting_ = std::make_unique<frmWaiting>();
    waiting_->show();
    SetUpFrame();

    // Creates a clsButton in the given member, connects its Click to the handler and returns it,
    // so the label and shape can be attached in the same statement.
    auto bind = [this](clsButton *&button, void (frmNetChannel::*handler)()) {
        button = new clsButton(this);
        connect(button, &clsButton::Click, this, handler);
        return button;
    };
    bind(btnOpen, &frmNetChannel::btnOpen_Click)->SetUpByShape(lblOpen, shpOpen);
    bind(btnStop, &frmNetChannel::btnStop_Click)->SetUpByShape(lblStop, shpStop);
    bind(btnFullScreen, &frmNetChannel::btnFullScreen_Click)
        ->SetUpByShape(lblFullScreen, shpFullScreen);
    bind(btnVolume, &frmNetChannel::btnVolume_Click)->SetUpByShape(lblVolume, shpVolume);
    bind(btnMoreOperation, &frmNetChannel::btnMoreOperation_Click)
        ->SetUpByShape(lblMoreOperation, shpMoreOperation);

    // The catalogue files are fetched one after another while the splash paints and the
    // other windows go on working.
    controller_->LoadCatalogues();
}

// Runs on the controller's failed signal. The splash goes before the window unloads.
void frmNetChannel::failLoading() {
    waiting_.reset();
    unload();
}

void frmNetChannel::cataloguesIn() {
    // The player's picture takes the black place kept for it.
    if (MediaPlayer *tv = controller_->mediaPlayer()) {
        // Only one player is taken: the media player if the controller has one, otherwise the
        // stream player. With neither, the black placeholder stays.
        WindowsMediaPlayer1 = tv;
        auto *screen = new VideoScreen(*tv, this);
        screen->setGeometry(picPlayer->geometry());
        // The replacement copies the placeholder's geometry before the placeholder is deleted.
        delete picPlayer;
        picPlayer = screen;
    } else if (StreamPlayer *stream = controller_->streamPlayer()) {
        RealAudio1 = stream;
        auto *area = new PlayerArea(*stream, this);
        area->setGeometry(picPlayer->geometry());
        delete picPlayer;
        picPlayer = area;
        connect(RealAudio1, &StreamPlayer::rightClicked, this,
                &frmNetChannel::RealAudio1_RightClick);
    }
    picPlayer->setFocusPolicy(Qt::StrongFocus);
    picPlayer->show();
    // setCurrentIndex does not emit activated, so this resets the box to the first category
    // without calling cboUrlType_Click.
    if (cboUrlType)
        cboUrlType->setCurrentIndex(0);
    picPlayer->setFocus();
    RoundOutline();
    // The splash goes and the loading flag clears only once the player is in place. After that the
    // window is shown, brought to the front, and loaded is emitted.
    waiting_.reset();
    setLoading(false);
    show();
    raise();
    activateWindow();
    emit loaded();
}

void frmNetChannel::cboUrlType_Click() {
    // Does nothing outside TV, where the box does not exist. Otherwise the box's index, 0 to 3, is
    // passed on as the category.
    if (!cboUrlType)
        return;
    picPlayer->setFocus();
    controller_->ShowCategory(cboUrlType->currentIndex());
}

void frmNetChannel::btnOpen_Click() {
    controller_->PlaySelected();
}

void frmNetChannel::cboUrl_DblClick() {
    btnOpen_Click();
}

void frmNetChannel::ShowCannotPlay() {
    // VideoScreen declares no Q_OBJECT, so it is recognised with dynamic_cast. While the
    // placeholder is still in place neither cast matches and nothing is shown.
    if (auto *screen = dynamic_cast<VideoScreen *>(picPlayer))
        screen->stateLabel()->setText(QStringLiteral("无法播放"));
    else if (auto *area = qobject_cast<PlayerArea *>(picPlayer))
        area->showCannotPlay();
}

void frmNetChannel::btnStop_Click() {
    controller_->Stop();
}

void frmNetChannel::btnFullScreen_Click() {
    controller_->FullScreen();
}

void frmNetChannel::btnVolume_Click() {
    // This handler and mnuControlDownloadByFlashGet_Click map the same flag to opposite actions,
    // so both downloading and the volume control stay reachable.
    if (ChannelCatalogue::DesignOf(kind_).downloadOnButton)
        DownloadByFlashGet();
    else
        OpenVolumeControl();
}

void frmNetChannel::mnuControlDownloadByFlashGet_Click() {
    if (ChannelCatalogue::DesignOf(kind_).downloadOnButton)
        OpenVolumeControl();
    else
        DownloadByFlashGet();
}

void frmNetChannel::OpenVolumeControl() {
    Information::OpenVolumeControl(session_);
}

void frmNetChannel::DownloadByFlashGet() {
    controller_->DownloadSelected(this);
}

void frmNetChannel::btnMoreOperation_Click() {
    session_.dialogs().popupMenu(mnuControl, QCursor::pos());
}

void frmNetChannel::mnuControlExit_Click() {
    close();
}

void frmNetChannel::mnuOpenByPlayer_Click() {
    controller_->OpenSelectedWithExternalPlayer();
}

void frmNetChannel::mnuControlOpenUrl_Click() {
    const QString answer = session_.dialogs().inputBox(ChannelCommands::TextOpenUrlPrompt);
    // An answer that Spaces::IsBlank judges blank plays nothing. Any other text goes to the
    // controller exactly as typed.
    if (Spaces::IsBlank(answer))
        return;
    controller_->PlayChannel(answer, true);
}

void frmNetChannel::RealAudio1_RightClick() {
    session_.dialogs().message(ChannelCommands::TextNoRightButton, Dialogs::Icon::Information);
}

void frmNetChannel::closeEvent(QCloseEvent *event) {
    // The movie and MTV windows leave the screen before their player ends.
    if (kind_ != Kind::Tv)
        hide();
    LoadingWindow::closeEvent(event);
}

// Returns the controller's list by reference, so the reference stays valid only as long as the
// controller, which this window parents.
const QStringList &frmNetChannel::channelData() const {
    return controller_->channelData();
}
