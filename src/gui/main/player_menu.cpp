/*
 * Builds the player's context menu and connects its items to PlaybackController. Previous, next,
 * and two actions not in the menu (play/pause and stop) are also added to the window with
 * window-wide shortcuts, so their keys work while the menu is closed. prevNextChanged keeps
 * previous and next enabled only while the controller reports somewhere to go.
 */
#include "main/player_menu.h"

#include "lists/playback_controller.h"
#include "ports/stream_player.h"

#include <QAction>

PlayerMenu::PlayerMenu(PlaybackController &playback, StreamPlayer &player, QWidget *window)
    : QMenu(window) {
    setObjectName(QStringLiteral("mnuRealAudio"));
    // Adds an item with its caption and object name and returns it for further setup.
    const auto item = [this](const char *name, const QString &caption) {
        QAction *action = addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    QAction *playByRealOne =
        item("mnuRealAudioPlayByRealOne", QStringLiteral("使用RealOne播放(&O)"));
    addSeparator();
    QAction *loopPlay = item("mnuMoreLoopPlay", QStringLiteral("设置循环播放(&L)"));
    loopPlay->setCheckable(true);
    // Checked before the connections below exist, so the controller is not told at construction.
    // setChecked from loopPlayChanged emits toggled only on a real change, so the two connections
    // do not loop.
    loopPlay->setChecked(true);
    QAction *previous = item("mnuRealAudioDoPrevItem", QStringLiteral("播放上一首(&T)"));
    QAction *next = item("mnuRealAudioDoNextItem", QStringLiteral("播放下一首(&N)"));
    previous->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_MediaPrevious)});
    next->setShortcuts({QKeySequence(Qt::Key_F9), QKeySequence(Qt::Key_MediaNext)});
    addSeparator();
    QAction *about = item("mnuRealAudioAbout", QStringLiteral("关于 Tonaply(&A)"));
    connect(about, &QAction::triggered, this, &PlayerMenu::aboutClicked);
    for (QAction *action : {previous, next}) {
        // Disabled until the first prevNextChanged; a disabled action's shortcut does not fire, so
        // F8 and F9 do nothing without a song to go to.
        action->setEnabled(false);
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
    }

    connect(playByRealOne, &QAction::triggered, &playback, &PlaybackController::PlayByRealOne);
    connect(loopPlay, &QAction::toggled, &playback, &PlaybackController::setLoopPlay);
    connect(&playback, &PlaybackController::loopPlayChanged, loopPlay, &QAction::setChecked);
    connect(previous, &QAction::triggered, &playback, &PlaybackController::DoPrevItem);
    connect(next, &QAction::triggered, &playback, &PlaybackController::DoNextItem);
    // Play/pause and stop, as the player's buttons.
    auto *playPause = new QAction(this);
    playPause->setShortcuts({QKeySequence(Qt::Key_MediaPlay),
                             QKeySequence(Qt::Key_MediaTogglePlayPause),
                             QKeySequence(Qt::Key_MediaPause)});
    // The same rule as the play button: Playing or Buffering pauses, and any other state plays.
    connect(playPause, &QAction::triggered, &player, [&player] {
        if (player.playState() == StreamPlayer::Playing ||
            player.playState() == StreamPlayer::Buffering)
            player.setPaused(true);
        else
            player.play();
    });
    auto *stop = new QAction(this);
    stop->setShortcut(Qt::Key_MediaStop);
    connect(stop, &QAction::triggered, &player, &StreamPlayer::stop);
    for (QAction *action : {playPause, stop}) {
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
    }

    connect(&playback, &PlaybackController::prevNextChanged, this,
            [previous, next](bool hasPrevious, bool hasNext) {
                previous->setEnabled(hasPrevious);
                next->setEnabled(hasNext);
            });
}
