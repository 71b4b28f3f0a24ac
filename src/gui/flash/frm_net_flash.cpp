#include "flash/frm_net_flash.h"

#include "chrome/cls_button.h"
#include "chrome/skin.h"
#include "chrome/wait_seconds.h"
#include "flash/flash_catalogue.h"
#include "flash/flash_commands.h"
#include "flash/flash_gallery.h"
#include "lists/list_input.h"
#include "lists/song_list.h"
#include "lists/song_list_view.h"
#include "main/frm_waiting.h"
#include "main/information.h"
#include "ports/dialogs.h"
#include "ports/download_dialog.h"
#include "ports/flash_player.h"
#include "ports/shell.h"
#include "shell/session.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStringDecoder>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
constexpr int FormWidth = 640;
constexpr int FormHeight = 440;
constexpr int CornerSize = 25;
constexpr int ListLeft = 10;
constexpr int ListWidth = 210;
constexpr int BodyTop = 38;
const QColor FlashText{0, 255, 0};

const QString TextLoading = QStringLiteral("正在载入动画……");

// A line over a player's place while its animation comes: loading takes seconds on a slow
// server, and the place is black until then.
QLabel *makeLoadingSign(QWidget *parent) {
    auto *sign = new QLabel(TextLoading, parent);
    sign->setTextFormat(Qt::PlainText);
    sign->setAlignment(Qt::AlignCenter);
    sign->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette white = sign->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    sign->setPalette(white);
    sign->hide();
    return sign;
}

// "全屏播放": the animation over the whole screen in a player of its own; Esc or a double
// click ends it, also when the web view (which takes every key and click) has the focus.
class FullScreenFlash : public QWidget {
public:
    FullScreenFlash(FlashPlayer *player) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setAttribute(Qt::WA_DeleteOnClose);
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        player->setParent(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (QWidget *view = player->view())
            layout->addWidget(view);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            setGeometry(screen->geometry());
        loading_ = makeLoadingSign(this);
        loading_->setGeometry(rect());
        loading_->show();
        loading_->raise();
        connect(player, &FlashPlayer::shown, loading_, &QWidget::hide);
        connect(player, &FlashPlayer::failed, loading_, &QWidget::hide);
        // Keys and clicks reach a player in another process, which says so; one in this
        // process is heard here.
        connect(player, &FlashPlayer::leaveAsked, this, &QWidget::close);
        qApp->installEventFilter(this);
    }

    void showOnTop() {
        showFullScreen();
        raise();
        activateWindow();
        // The keys go to the animation, which games need.
        if (QWidget *view = findChild<QWidget *>())
            view->setFocus();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const bool ends = (event->type() == QEvent::KeyPress &&
                           static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) ||
                          event->type() == QEvent::MouseButtonDblClick;
        if (ends && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == this) {
            close();
            return true;
        }
        return false;
    }

private:
    QLabel *loading_;
};
// Takes the wheel's turns from the widget it watches.
class NoWheel : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Wheel; }
};
} // namespace

frmNetFlash::frmNetFlash(Session &session, QWidget *parent)
    : LoadingWindow(QStringLiteral("精彩动漫世界"), {FormWidth, FormHeight}, CornerSize, parent),
      session_(session), flashList_(new SongList(this)),
      gallery_(new FlashGallery(*flashList_, session, this)) {
    buildControls();
    buildMenu();
    connect(gallery_, &FlashGallery::catalogueIn, this, &frmNetFlash::catalogueIn);
    connect(gallery_, &FlashGallery::updated, this, &frmNetFlash::updated);
}

frmNetFlash::~frmNetFlash() {
    delete fullScreen_;
}

QString frmNetFlash::flashFolder() const {
    return gallery_->folder();
}

void frmNetFlash::buildControls() {
    cboFlashType = new QComboBox(this);
    for (const FlashCatalogue::Category &c : FlashCatalogue::Categories())
        cboFlashType->addItem(c.text);
    cboFlashType->setGeometry(ListLeft, BodyTop, ListWidth, 24);
    connect(cboFlashType, &QComboBox::activated, this, [this] { cboFlashType_Click(); });
    // Each category chosen goes below the list: a wheel turning over the box would append
    // one at every notch. The box changes by a click or the keys only.
    cboFlashType->installEventFilter(new NoWheel(cboFlashType));

    lstFlashName = new SongListView(*flashList_, this);
    lstFlashName->setGeometry(ListLeft, BodyTop + 30, ListWidth, FormHeight - 10 - BodyTop - 30);
    lstFlashName->setToolTip(QStringLiteral("双击播放(更多功能单击鼠标右键)"));
    ListInColourOnBlack(lstFlashName, FlashText);
    auto *input = new ListInput(lstFlashName);
    connect(input, &ListInput::doubleClicked, this, &frmNetFlash::lstFlashName_DblClick);
    connect(input, &ListInput::keyDown, this, &frmNetFlash::lstFlashName_KeyPress);
    connect(input, &ListInput::rightPressed, this, [this](const QPoint &globalPos) {
        // The menu acts on the animation under the pointer: a right click picks it first.
        const int row =
            lstFlashName->indexAt(lstFlashName->viewport()->mapFromGlobal(globalPos)).row();
        if (row >= 0) {
            flashList_->clearSelection();
            flashList_->setSelected(row, true);
            flashList_->setCurrentEntry(row);
        }
        lstFlashName_MouseDown(globalPos);
    });

    picShockwaveFlash = new QWidget(this);
    const int left = ListLeft + ListWidth + 8;
    picShockwaveFlash->setGeometry(left, BodyTop, FormWidth - 10 - left, FormHeight - 10 - BodyTop);
    picShockwaveFlash->setAutoFillBackground(true);
    QPalette black = picShockwaveFlash->palette();
    black.setColor(QPalette::Window, Qt::black);
    picShockwaveFlash->setPalette(black);
    picShockwaveFlash->setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(picShockwaveFlash);
    layout->setContentsMargins(0, 0, 0, 0);
    lblLoading = makeLoadingSign(this);
    lblLoading->setObjectName(QStringLiteral("lblLoading"));
    lblLoading->setGeometry(picShockwaveFlash->geometry());
}

void frmNetFlash::buildMenu() {
    mnuControl = new QMenu(QStringLiteral("控制菜单(&C)"), this);
    auto item = [this](const QString &caption, void (frmNetFlash::*handler)()) {
        QAction *a = mnuControl->addAction(caption);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    mnuControlOpen =
        item(QStringLiteral("打开当前动漫文件(&O)"), &frmNetFlash::mnuControlOpen_Click);
    mnuControl->addSeparator();
    mnuControlDownload =
        item(QStringLiteral("下载当前动漫文件(&D)"), &frmNetFlash::mnuControlDownload_Click);
    mnuControlFind = item(QStringLiteral("查找当前列表(&F)"), &frmNetFlash::mnuControlFind_Click);
    mnuControlClear = item(QStringLiteral("清空当前列表(&C)"), &frmNetFlash::mnuControlClear_Click);
    mnuControlUpdateData =
        item(QStringLiteral("更新动漫数据(&U)"), &frmNetFlash::mnuControlUpdateData_Click);
    mnuControl->addSeparator();
    mnuControlFullScreen =
        item(QStringLiteral("全屏播放(&F)..."), &frmNetFlash::mnuControlFullScreen_Click);
    mnuControlVolume =
        item(QStringLiteral("调节音量(&V)..."), &frmNetFlash::mnuControlVolume_Click);
    mnuControl->addSeparator();
    mnuControlExit = item(QStringLiteral("退出(&X)"), &frmNetFlash::mnuControlExit_Click);
}

void frmNetFlash::Form_Load() {
    if (isLoading() || gallery_->isLoadStarted())
        return;
    setLoading(true);
    waiting_ = std::make_unique<frmWaiting>();
    waiting_->show();
    // The player starts during the pause and while the catalogue comes, once the sign is
    // drawn: the first animation picked then waits for itself alone. A player that cannot be
    // made is said when one is asked to play.
    QTimer::singleShot(50, this, [this] { player(false); });
    // The designed pause, without holding the other windows: the load goes on when it ends.
    const double now = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    QTimer::singleShot(static_cast<int>(std::lround(WaitSecondsDuration(now, 1) * 1000.0)), this,
                       &frmNetFlash::afterPause);
}

void frmNetFlash::afterPause() {
    SetUpFrame();
    RoundOutline();
    gallery_->Load();
}

void frmNetFlash::catalogueIn() {
    selectCategory(FlashCatalogue::FirstShownCategory);
    gallery_->ChooseFirst();
    waiting_.reset();
    if (!gallery_->hasCatalogue()) {
        unload();
        return;
    }
    setLoading(false);
    show();
    raise();
    activateWindow();
    emit loaded();
}

void frmNetFlash::selectCategory(int index) {
    cboFlashType->setCurrentIndex(index);
    cboFlashType_Click();
}

void frmNetFlash::cboFlashType_Click() {
    picShockwaveFlash->setFocus();
    gallery_->LoadCategory(cboFlashType->currentText());
}

FlashPlayer *frmNetFlash::player(bool sayWhyNot) {
    if (ShockwaveFlash1)
        return ShockwaveFlash1;
    QString reason;
    ShockwaveFlash1 = session_.flash().newFlashPlayer(this, &reason);
    if (!ShockwaveFlash1) {
        if (sayWhyNot)
            session_.dialogs().message(reason, Dialogs::Icon::Warning);
        return nullptr;
    }
    if (QWidget *view = ShockwaveFlash1->view())
        picShockwaveFlash->layout()->addWidget(view);
    connect(ShockwaveFlash1, &FlashPlayer::failed, this, [this](const QString &why) {
        lblLoading->hide();
        session_.dialogs().message(why, Dialogs::Icon::Warning);
    });
    connect(ShockwaveFlash1, &FlashPlayer::shown, lblLoading, &QWidget::hide);
    return ShockwaveFlash1;
}

void frmNetFlash::Play() {
    const QString url = gallery_->movieToPlay();
    if (url.isEmpty())
        return;
    if (FlashPlayer *p = player()) {
        p->setMovie(url);
        p->play();
        lblLoading->show();
        lblLoading->raise();
    }
}

void frmNetFlash::lstFlashName_DblClick() {
    Play();
}

void frmNetFlash::lstFlashName_KeyPress(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        Play();
}

void frmNetFlash::lstFlashName_MouseDown(const QPoint &globalPos) {
    const bool selected = FlashCommands::HasSelection(*flashList_);
    for (QAction *a : {mnuControlOpen, mnuControlDownload, mnuControlFullScreen})
        a->setEnabled(selected);
    session_.dialogs().popupMenu(mnuControl, globalPos);
}

void frmNetFlash::mnuControlOpen_Click() {
    Play();
}

void frmNetFlash::mnuControlDownload_Click() {
    gallery_->DownloadCurrent();
}

void frmNetFlash::mnuControlFind_Click() {
    FlashCommands::Find(*flashList_, session_.dialogs(), [this](bool locked) {
        cboFlashType->setEnabled(!locked);
        lstFlashName->setEnabled(!locked);
    });
}

void frmNetFlash::mnuControlClear_Click() {
    gallery_->Clear();
}

void frmNetFlash::lockControls(bool locked) {
    for (QWidget *w : {static_cast<QWidget *>(cboFlashType), static_cast<QWidget *>(lstFlashName),
                       picShockwaveFlash})
        w->setEnabled(!locked);
}

void frmNetFlash::mnuControlUpdateData_Click() {
    if (!gallery_->isLoadStarted() || gallery_->isUpdating())
        return;
    lockControls(true);
    gallery_->Update();
}

void frmNetFlash::updated() {
    selectCategory(FlashCatalogue::FirstShownCategory);
    lockControls(false);
}

void frmNetFlash::mnuControlFullScreen_Click() {
    const QString url = FlashCommands::CurrentUrl(*flashList_);
    if (ShockwaveFlash1)
        ShockwaveFlash1->stop();
    // Browsers no longer play animations: a full-screen player of ours shows it instead.
    QString reason;
    FlashPlayer *big = session_.flash().newFlashPlayer(nullptr, &reason);
    if (!big) {
        session_.dialogs().message(reason, Dialogs::Icon::Warning);
        return;
    }
    delete fullScreen_;
    auto *window = new FullScreenFlash(big);
    fullScreen_ = window;
    // Back from the whole screen, the window's own player goes on where it stood (it would
    // otherwise wait under the player's big play button).
    QPointer<FlashPlayer> small = ShockwaveFlash1;
    connect(window, &QObject::destroyed, this, [small] {
        if (small && !small->movie().isEmpty())
            small->resume();
    });
    // An animation that cannot be shown is said over the window, the whole screen given back.
    connect(big, &FlashPlayer::failed, this, [this, window](const QString &why) {
        window->close();
        session_.dialogs().message(why, Dialogs::Icon::Warning);
    });
    big->setMovie(url);
    big->play();
    window->showOnTop();
}

void frmNetFlash::mnuControlVolume_Click() {
    Information::OpenVolumeControl(session_);
}

void frmNetFlash::mnuControlExit_Click() {
    close();
}
