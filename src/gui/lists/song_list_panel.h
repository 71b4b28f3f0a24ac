#pragma once

#include <QWidget>

class QLabel;
class QListView;
class QTimer;
class Session;
class SongList;
class SongListMenu;

// One of the main window's two song lists: its caption, the name list, its context menu with
// what the menu's commands do, and its keys and double click. The search list and the playlist
// are the same panel; the playlist's menu has the commands that reorder, open and save it, and
// a count of its songs beside the caption.
class SongListPanel : public QWidget {
    Q_OBJECT
public:
    enum class Kind { SearchList, PlayList };
    SongListPanel(Kind kind, SongList &list, Session &session, QWidget *parent);

    SongList &list() { return list_; }
    QListView *view() const { return view_; }

    // The handlers, as the list's events call them.
    void MouseDown(const QPoint &globalPos);
    void KeyDown(int key);
    void DblClick();
    void Download();
    void DownloadByFlashGet();
    void SearchSongWord();

    // While a search fills the list, it repaints at most once a frame.
    void setFilling(bool filling);

signals:
    // Songs went to the download manager.
    void handedOver();

private:
    void buildMenu();
    void refreshCount();

    Kind kind_;
    SongList &list_;
    Session &session_;
    QListView *view_;
    QLabel *count_ = nullptr;
    SongListMenu *menu_;
    QTimer *resultsFrame_;
    bool filling_ = false;
};
