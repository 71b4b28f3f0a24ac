#include "main/player_menu.h"

#include "lists/playback_controller.h"

#include <QAction>

PlayerMenu::PlayerMenu(PlaybackController &playback, QWidget *window) : QMenu(window) {
    setObjectName(QStringLiteral("mnuRealAudio"));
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
    loopPlay->setChecked(true);
    QAction *previous = item("mnuRealAudioDoPrevItem", QStringLiteral("播放上一首(&T)"));
    QAction *next = item("mnuRealAudioDoNextItem", QStringLiteral("播放下一首(&N)"));
    previous->setShortcut(Qt::Key_F8);
    next->setShortcut(Qt::Key_F9);
    addSeparator();
    QAction *about = item("mnuRealAudioAbout", QStringLiteral("关于 Tonaply(&A)"));
    connect(about, &QAction::triggered, this, &PlayerMenu::aboutClicked);
    for (QAction *action : {previous, next}) {
        action->setEnabled(false);
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
    }

    connect(playByRealOne, &QAction::triggered, &playback, &PlaybackController::PlayByRealOne);
    connect(loopPlay, &QAction::toggled, &playback, &PlaybackController::setLoopPlay);
    connect(previous, &QAction::triggered, &playback, &PlaybackController::DoPrevItem);
    connect(next, &QAction::triggered, &playback, &PlaybackController::DoNextItem);
    connect(&playback, &PlaybackController::prevNextChanged, this,
            [previous, next](bool hasPrevious, bool hasNext) {
                previous->setEnabled(hasPrevious);
                next->setEnabled(hasNext);
            });
}
