#pragma once

#include <QListView>
#include <QTimer>

class SongList;

// The visible name list of a song list: shows the model with its own selection marks and
// current entry, selects in the extended way, and scrolls to an entry the list asks for.
class SongListView : public QListView {
    Q_OBJECT
public:
    SongListView(SongList &list, QWidget *parent);

    void doItemsLayout() override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void scrollToEntry(int entry);

    SongList &list_;
    // An entry asked for while the view was hidden or being shown: laying the list out then
    // would measure its text before the window is on the screen.
    int pendingEntry_ = -1;
    // Scrolling lays every entry out: a search that appends a page every millisecond scrolls
    // once a frame, to the newest entry, not once a page.
    QTimer scrollFrame_;
    // Laying the entries out goes over all of them: while the window holds back its updates
    // (a burst of result pages within one frame) it waits for the next paint.
    bool layoutDue_ = false;
};
