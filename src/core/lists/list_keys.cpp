/*
 * Routes a song list's key presses: either Enter key plays from the current song, and Delete asks,
 * then removes the selected songs.
 */
#include "lists/list_keys.h"

#include "lists/list_commands.h"
#include "lists/playback_controller.h"

namespace ListKeys {

void KeyDown(int key, SongList &list, PlaybackController &playback, Dialogs &dialogs) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        playback.PlayFromCurrentSong(list);
    else if (key == Qt::Key_Delete)
        ListCommands::DeleteSelectedSongs(list, dialogs);
}

} // namespace ListKeys
