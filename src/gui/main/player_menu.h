#pragma once

#include <QMenu>

class PlaybackController;

// The player's context menu: play by the external player, loop play, previous and next (F8,
// F9 anywhere in the window, while there is a song to go to), and the about box.
class PlayerMenu : public QMenu {
    Q_OBJECT
public:
    PlayerMenu(PlaybackController &playback, QWidget *window);

signals:
    void aboutClicked();
};
