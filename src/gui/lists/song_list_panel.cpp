/*
 * Builds one song list pane, either the playlist or the search results. It holds a heading, a live
 * song count for the playlist only, the list view, and a context menu whose actions carry their
 * ListMenuState item. Right presses, keys and double-clicks reach the panel through ListInput and
 * go on to the menu, the shared key handler and playback. While setFilling(true) is in force,
 * pages of results added within one frame are painted together by holding back the view's updates.
 */
#include "lists/song_list_panel.h"

#include "chrome/cls_button.h"
#include "chrome/skin.h"
#include "lists/list_commands.h"
#include "lists/list_input.h"
#include "lists/list_keys.h"
#include "lists/playback_controller.h"
#include "lists/playlist_commands.h"
#include "lists/song_hand_off.h"
#include "lists/song_list.h"
#include "lists/song_list_menu.h"
#include "lists/song_list_view.h"
#include "ports/dialogs.h"
#include "shell/session.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QTimer>
#include <functional>
#include <span>

using ListMenuState::Item;

namespace {
// Layout in pixels: the heading row is 18 high, and the list starts 2 below it at 20, is 206 high
// and is as wide as the panel.
constexpr int PanelWidth = 212;
constexpr int LabelHeight = 18;
constexpr int ListTop = 20;
constexpr int ListHeight = 206;

// One context-menu entry: its command, its caption with mnemonic, its object-name suffix, and
// whether a separator goes before it.
struct MenuItem {
    Item item;
    const char16_t *caption;
    const char16_t *name; // after the menu's own name: mnuPlayList + Up
    bool separatorBefore;
};

// The search results' menu: Add to playlist comes first, and it has none of the playlist's
// local-song, move or import/export entries.
constexpr MenuItem SearchListItems[] = {
    {Item::AddToPlayList, u"添加到播放列表(&A)", u"AddToPlayList", false},
    {Item::Play, u"播放(&P)...", u"Play", true},
    {Item::PlaySelectedSongs, u"播放选定歌曲(&O)", u"PlaySelectedSong", false},
    {Item::SearchSongWord, u"搜索当前歌词(&S)", u"SearchSongWord", false},
    {Item::Find, u"查找当前列表(&F)", u"Find", false},
    {Item::CopySongName, u"复制当前歌曲名称(&N)", u"CopySongName", true},
    {Item::CopySongUrl, u"复制当前歌曲地址(&A)", u"CopySongUrl", false},
    {Item::Delete, u"删除当前歌曲(&D)", u"Delete", false},
    {Item::Download, u"下载当前歌曲(&D)", u"Download", true},
    {Item::DownloadByFlashGet, u"使用网际快车下载(&F)", u"DownloadByFlashGet", false},
};

// The playlist's menu; the order here is the order on screen.
constexpr MenuItem PlayListItems[] = {
    {Item::Play, u"播放(&P)...", u"Play", false},
    {Item::PlaySelectedSongs, u"播放选定歌曲(&O)", u"PlaySelectedSong", false},
    {Item::SearchSongWord, u"搜索当前歌词(&S)", u"SearchSongWord", true},
    {Item::OpenLocalSongs, u"打开本地歌曲(&O)", u"OpenLocalSong", false},
    {Item::Find, u"查找当前列表(&F)", u"Find", false},
    {Item::MoveUp, u"当前歌曲向上一格(&U)", u"Up", true},
    {Item::MoveDown, u"当前歌曲向下一格(&D)", u"Down", false},
    {Item::CopySongName, u"复制当前歌曲名称(&N)", u"CopySongName", true},
    {Item::CopySongUrl, u"复制当前歌曲地址(&A)", u"CopySongUrl", false},
    {Item::Delete, u"删除当前歌曲(&D)", u"Delete", false},
    {Item::Import, u"导入歌曲列表(&I)", u"Open", true},
    {Item::Export, u"导出歌曲列表(&O)", u"Save", false},
    {Item::Download, u"下载当前歌曲(&D)", u"Download", true},
    {Item::DownloadByFlashGet, u"使用网际快车下载(&F)", u"DownloadByFlashGet", false},
};

QLabel *makeHeading(const QString &name, const QString &text, const QRect &at, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(at);
    SetLabelTextColour(label, Skin::HeadingText);
    // Clicks pass through the heading to what lies under it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
} // namespace

SongListPanel::SongListPanel(Kind kind, SongList &list, Session &session, QWidget *parent)
    : QWidget(parent), kind_(kind), list_(list), session_(session),
      resultsFrame_(new QTimer(this)) {
    const bool playList = kind == Kind::PlayList;
    const QString name = playList ? QStringLiteral("PlayList") : QStringLiteral("SearchList");
    makeHeading(QStringLiteral("lbl%1Caption").arg(name),
                playList ? QStringLiteral("播放列表") : QStringLiteral("搜索结果"),
                QRect(2, 0, 100, LabelHeight), this);
    if (playList) {
        // The count label exists only for the playlist; refreshCount is connected and called only
        // in this branch.
        count_ = makeHeading(QStringLiteral("lblPlayListCount"), ListCommands::PlayListCountText(0),
                             QRect(102, 0, PanelWidth - 102, LabelHeight), this);
        count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Any insert, removal or reset of the list's rows updates the count.
        connect(&list_, &QAbstractItemModel::rowsInserted, this, &SongListPanel::refreshCount);
        connect(&list_, &QAbstractItemModel::rowsRemoved, this, &SongListPanel::refreshCount);
        connect(&list_, &QAbstractItemModel::modelReset, this, &SongListPanel::refreshCount);
        refreshCount();
    }
    view_ = new SongListView(list_, this);
    view_->setObjectName(QStringLiteral("lst%1SongName").arg(name));
    view_->setToolTip(QStringLiteral("回车播放(更多功能单击鼠标右键)"));
    view_->setGeometry(0, ListTop, PanelWidth, ListHeight);
    // Focus given to the panel goes to its list view.
    setFocusProxy(view_);
    buildMenu();

    auto *input = new ListInput(view_);
    connect(input, &ListInput::rightPressed, this, &SongListPanel::MouseDown);
    connect(input, &ListInput::keyDown, this, &SongListPanel::KeyDown);
    connect(input, &ListInput::doubleClicked, this, &SongListPanel::DblClick);

    // A near server answers a page in a fraction of a millisecond, faster than a screen shows
    // it: painting the list for every page then took longer than the search itself. The first
    // page of a burst shows at once; later ones within the same frame wait for it.
    resultsFrame_->setSingleShot(true);
    resultsFrame_->setInterval(16);
    connect(resultsFrame_, &QTimer::timeout, this, [this] {
        // Runs one frame after a page showed. If later pages held updates off, they are painted
        // now and the timer restarts, so the next burst is held again; with no later page, the
        // timer just stops. Example: pages at 0, 5 and 10 ms; the first paints and starts the
        // timer, the second and third turn updates off, and at 16 ms both appear at once.
        if (!view_->updatesEnabled()) {
            view_->setUpdatesEnabled(true);
            resultsFrame_->start();
        }
    });
    connect(&list_, &QAbstractItemModel::rowsInserted, this, [this] {
        // Outside a search fill, inserted rows paint as usual.
        if (!filling_)
            return;
        if (resultsFrame_->isActive())
            view_->setUpdatesEnabled(false);
        else
            resultsFrame_->start();
    });
}

void SongListPanel::buildMenu() {
    const bool playList = kind_ == Kind::PlayList;
    const QString name = playList ? QStringLiteral("mnuPlayList") : QStringLiteral("mnuSearchList");
    menu_ = new SongListMenu(
        playList ? QStringLiteral("播放列表(&P)") : QStringLiteral("搜索列表(&S)"), this);
    menu_->setObjectName(name);
    // Adds the optional separator and the tagged action, and names it from the menu's name plus
    // the suffix: mnuPlayList with Up gives mnuPlayListUp.
    const auto add = [&](const MenuItem &entry) {
        if (entry.separatorBefore)
            menu_->addSeparator();
        QAction *action = menu_->addItem(QString::fromUtf16(entry.caption), entry.item);
        action->setObjectName(name + QString::fromUtf16(entry.name));
        return action;
    };

    // Plain pointers, captured by value below, so each action's lambda holds its own copies once
    // buildMenu's locals are gone.
    SongList *list = &list_;
    SongList *playListModel = &session_.playList();
    Dialogs *dialogs = &session_.dialogs();
    Clipboard *clipboard = &session_.clipboard();
    PlaybackController *playback = &session_.playback();
    QListView *view = view_;
    const auto command = [=, this](Item item) -> std::function<void()> {
        switch (item) {
        case Item::AddToPlayList:
            return [=] { ListCommands::AddToPlayList(*list, *playListModel); };
        case Item::Play:
            return [=] { playback->PlayFromCurrentSong(*list); };
        case Item::PlaySelectedSongs:
            return [=] { playback->PlaySelectedSongs(*list); };
        case Item::SearchSongWord:
            return [this] { SearchSongWord(); };
        case Item::OpenLocalSongs:
            return [=] { playback->OpenLocalSongs(*list); };
        case Item::Find:
            return [=] {
                ListCommands::FindInList(*list, *dialogs,
                                         [view](bool on) { view->setEnabled(on); });
            };
        case Item::MoveUp:
            return [=] { ListCommands::MoveSongUp(*list); };
        case Item::MoveDown:
            return [=] { ListCommands::MoveSongDown(*list); };
        case Item::CopySongName:
            return [=] { ListCommands::CopySongName(*list, *clipboard); };
        case Item::CopySongUrl:
            return [=] { ListCommands::CopySongUrl(*list, *clipboard); };
        case Item::Delete:
            return [=] { ListCommands::DeleteSelectedSongs(*list, *dialogs); };
        case Item::Import:
            return [=] { PlaylistCommands::ImportPlayList(*list, *dialogs); };
        case Item::Export:
            return [=] { PlaylistCommands::ExportPlayList(*list, *dialogs); };
        case Item::Download:
            return [this] { Download(); };
        case Item::DownloadByFlashGet:
            return [this] { DownloadByFlashGet(); };
        }
        // Reached only for an item value outside the switch; the action then does nothing.
        return [] {};
    };
    // The panel's kind picks the table; the other table is never added.
    for (const MenuItem &entry : playList ? std::span<const MenuItem>(PlayListItems)
                                          : std::span<const MenuItem>(SearchListItems)) {
        QAction *action = add(entry);
        connect(action, &QAction::triggered, this, command(entry.item));
        // The playlist's shortcuts work wherever the focus is in the window, while their item
        // is enabled.
        const QKeySequence key = entry.item == Item::MoveUp     ? QKeySequence(Qt::Key_F4)
                                 : entry.item == Item::MoveDown ? QKeySequence(Qt::Key_F5)
                                 : entry.item == Item::Play && playList
                                     ? QKeySequence(Qt::CTRL | Qt::Key_P)
                                     : QKeySequence();
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WindowShortcut);
            // Also added to the panel, so the shortcut fires without the menu open; its enabled
            // state is whatever the last right click set.
            addAction(action);
        }
    }
}

void SongListPanel::MouseDown(const QPoint &globalPos) {
    // The states are set from the list as it stands at the moment of the press.
    menu_->popUp(session_.dialogs(), list_, globalPos);
}

void SongListPanel::KeyDown(int key) {
    // Keys go to the shared list-key handler with this panel's list.
    ListKeys::KeyDown(key, list_, session_.playback(), session_.dialogs());
}

void SongListPanel::DblClick() {
    session_.playback().PlayFromCurrentSong(list_);
}

void SongListPanel::Download() {
    SongHandOff::DownloadSong(list_, session_.downloadDialog());
}

void SongListPanel::DownloadByFlashGet() {
    // handedOver is emitted from the completion the hand-off calls, with this panel as its
    // context.
    SongHandOff::DownloadByFlashGet(list_, session_.downloadManager(), session_.dialogs(),
                                    session_.endpoints().dataServerUrl, this,
                                    [this] { emit handedOver(); });
}

void SongListPanel::SearchSongWord() {
    SongHandOff::SearchSongWord(list_, session_.clipboard(), session_.dialogs(), session_.shell(),
                                session_.endpoints().lyricsSite);
}

void SongListPanel::setFilling(bool filling) {
    // Switching on only arms the batching in the rowsInserted handler; nothing changes until a
    // page arrives.
    filling_ = filling;
    if (filling)
        return;
    // The last results show at once.
    resultsFrame_->stop();
    view_->setUpdatesEnabled(true);
}

void SongListPanel::refreshCount() {
    // Reached only for the playlist, where count_ exists.
    count_->setText(ListCommands::PlayListCountText(list_.count()));
}
