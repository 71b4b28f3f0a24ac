#pragma once

#include <QMenu>

class PlaybackController;
class StreamPlayer;

// The player's context menu: play by the external player, loop play, previous and next (F8,
// F9 anywhere in the window, while there is a song to go to), and the about box. The
// keyboard's media keys work in the window as these and the player's buttons do.
class PlayerMenu : public QMenu {
    Q_OBJECT
public:
    PlayerMenu(PlaybackController &playback, StreamPlayer &player, QWidget *window);

signals:
    void aboutClicked();
};
