// The main window's player: play commands, start music, loop play, previous and next, the
// player's context menu and the title label.
#include "main/frm_search_music.h"

#include "chrome/plain_tool_tip.h"
#include "lists/playback_controller.h"
#include "ports/stream_player.h"
#include "shell/session.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "ports/dialogs.h"

// The player and the playback controller belong to the session. They are held as raw pointers so
// that the "=" lambdas below copy them. The More menu and the list menus must already exist, since
// their Play, Start Music and Open Local items are connected here.
void frmSearchMusic::buildPlayback() {
    StreamPlayer *player = &session_.player();
    PlaybackController *playback = &session_.playback();

    mnuRealAudio = new QMenu(this);
    mnuRealAudioPlayByRealOne = mnuRealAudio->addAction(QStringLiteral("使用RealOne播放(&O)"));
    mnuRealAudio->addSeparator();
    mnuMoreLoopPlay = mnuRealAudio->addAction(QStringLiteral("设置循环播放(&L)"));
    mnuMoreLoopPlay->setCheckable(true);
    // The item is checked before the toggled connection below exists, so this starting state is
    // not sent to the controller; only later toggles reach setLoopPlay.
    mnuMoreLoopPlay->setChecked(true);
    mnuRealAudioDoPrevItem = mnuRealAudio->addAction(QStringLiteral("播放上一首(&T)"));
    mnuRealAudioDoNextItem = mnuRealAudio->addAction(QStringLiteral("播放下一首(&N)"));
    mnuRealAudioDoPrevItem->setShortcut(Qt::Key_F8);
    mnuRealAudioDoNextItem->setShortcut(Qt::Key_F9);
    mnuRealAudio->addSeparator();
    mnuRealAudioAbout = mnuRealAudio->addAction(QStringLiteral("关于 Tonaply(&A)"));
    connect(mnuRealAudioAbout, &QAction::triggered, this, &frmSearchMusic::mnuRealAudioAbout_Click);
    // Previous and Next stay disabled until prevNextChanged enables them. They are added to the
    // window so that F8 and F9 work while the menu is closed.
    for (QAction *action : {mnuRealAudioDoPrevItem, mnuRealAudioDoNextItem}) {
        action->setEnabled(false);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }

    connect(mnuRealAudioPlayByRealOne, &QAction::triggered, playback,
            &PlaybackController::PlayByRealOne);
    connect(mnuMoreLoopPlay, &QAction::toggled, playback, &PlaybackController::setLoopPlay);
    connect(mnuRealAudioDoPrevItem, &QAction::triggered, playback, &PlaybackController::DoPrevItem);
    connect(mnuRealAudioDoNextItem, &QAction::triggered, playback, &PlaybackController::DoNextItem);
    connect(mnuMorePlayStartMusic, &QAction::triggered, playback,
            &PlaybackController::PlayStartMusic);
    connect(mnuMoreEditStartMusic, &QAction::triggered, playback,
            &PlaybackController::EditStartMusic);
    connect(playback, &PlaybackController::openedSongNameChanged, this,
            [this](const QString &text) {
                // The name is elided to the label's width at the time of the change, for example
                // "Some very long title" becoming "Some very…". A later resize does not elide it
                // again, and the tooltip always holds the full text.
                lblOpenedSongName->setText(lblOpenedSongName->fontMetrics().elidedText(
                    text, Qt::ElideRight, lblOpenedSongName->width()));
                lblOpenedSongName->setToolTip(PlainToolTip(text));
            });
    connect(playback, &PlaybackController::prevNextChanged, this,
            [this](bool hasPrevious, bool hasNext) {
                mnuRealAudioDoPrevItem->setEnabled(hasPrevious);
                mnuRealAudioDoNextItem->setEnabled(hasNext);
            });
    connect(player, &StreamPlayer::rightClicked, this, &frmSearchMusic::RealAudio1_RightClick);

    // playback is copied into the lambda, while searchList_ is read through this when the item
    // fires.
    connect(mnuSearchListPlay, &QAction::triggered, this,
            [=, this] { playback->PlayFromCurrentSong(*searchList_); });
    connect(mnuSearchListPlaySelectedSong, &QAction::triggered, this,
            [=, this] { playback->PlaySelectedSongs(*searchList_); });
    connect(mnuPlayListPlay, &QAction::triggered, this,
            [=, this] { playback->PlayFromCurrentSong(session_.playList()); });
    connect(mnuPlayListPlaySelectedSong, &QAction::triggered, this,
            [=, this] { playback->PlaySelectedSongs(session_.playList()); });
    connect(mnuPlayListOpenLocalSong, &QAction::triggered, this,
            [=, this] { playback->OpenLocalSongs(session_.playList()); });
}

void frmSearchMusic::RealAudio1_RightClick() {
    // Shown once the player's own event has returned, and once per right click.
    QTimer::singleShot(0, this,
                       [this] { session_.dialogs().popupMenu(mnuRealAudio, QCursor::pos()); });
}
