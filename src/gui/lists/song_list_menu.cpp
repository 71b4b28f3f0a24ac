/*
 * Tags each menu action with its ListMenuState item in a dynamic property, and reads the tags back
 * to enable the actions from the list's counts.
 */
#include "lists/song_list_menu.h"

#include "lists/song_list.h"
#include "ports/dialogs.h"

namespace {
// Name of the dynamic property that holds the item as an int.
const char *const ItemProperty = "tonaplyListItem";
} // namespace

QAction *SongListMenu::addItem(const QString &caption, ListMenuState::Item item) {
    QAction *action = addAction(caption);
    action->setProperty(ItemProperty, static_cast<int>(item));
    return action;
}

void SongListMenu::setStates(const SongList &list) {
    const int entries = list.count();
    const int selected = list.selectedCount();
    for (QAction *action : actions()) {
        const QVariant item = action->property(ItemProperty);
        // Untagged actions, such as separators, keep their state.
        if (item.isValid())
            action->setEnabled(ListMenuState::isEnabled(
                static_cast<ListMenuState::Item>(item.toInt()), entries, selected));
    }
}

void SongListMenu::popUp(Dialogs &dialogs, const SongList &list, const QPoint &globalPos) {
    setStates(list);
    dialogs.popupMenu(this, globalPos);
}
