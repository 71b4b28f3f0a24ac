#include "lists/song_hand_off.h"

#include "lists/download_name.h"
#include "lists/list_commands.h"
#include "lists/song_list.h"
#include "ports/clipboard.h"
#include "ports/dialogs.h"
#include "ports/download_dialog.h"
#include "ports/download_manager.h"
#include "ports/shell.h"
#include "shell/spaces.h"

#include <QStringList>
#include <optional>

namespace SongHandOff {

const QString TextNoDownloadManager = QStringLiteral("错误！您的电脑上可能没有安装网际快车。");
const QString TextLyricsPrompt = QStringLiteral("对搜索关键字做点修改可以提高搜索命中率：");

namespace {
const QString LyricsPath = QStringLiteral("/m?rn=10&tn=baidump3lyric&ct=150994944&word=");
constexpr int TypePrefixLength = 4;

// A name handed out loses its type marker; one too short to have one cannot be handed out.
std::optional<QString> titleOf(const SongList &list, int i) {
    if (i < 0 || i >= list.count() || list.name(i).size() < TypePrefixLength)
        return std::nullopt;
    return list.name(i).mid(TypePrefixLength);
}
} // namespace

void DownloadSong(const SongList &list, DownloadDialog &dialog) {
    // The current entry decides, even when another entry is the one selected.
    const int i = list.currentEntry();
    if (i < 0 || i >= list.count())
        return;
    dialog.download(list.url(i), list.name(i).mid(TypePrefixLength));
}

void DownloadByFlashGet(const SongList &list, DownloadManager &manager, Dialogs &dialogs,
                        const QString &makerAddress, QObject *context,
                        const std::function<void()> &handedOver) {
    const QList<int> selected = list.selectedEntries();
    if (selected.isEmpty())
        return;
    // An address the manager cannot take is said as it is, not as a missing manager; nothing
    // of the list goes over then.
    // (With one entry selected, the current entry is the one that goes.)
    const QList<int> going = selected.size() == 1 ? QList<int>{list.currentEntry()} : selected;
    // An address is taken as the list plays it: spaces around it are no part of it.
    auto addressOf = [&list](int i) { return Spaces::Trim(list.url(i)); };
    for (int i : going) {
        const QString why =
            i >= 0 && i < list.count() ? DownloadName::RefusalText(addressOf(i)) : QString();
        if (!why.isEmpty())
            return dialogs.message(why, Dialogs::Icon::Information);
    }
    auto answered = [&dialogs, handedOver](bool ok) {
        if (!ok)
            return dialogs.message(TextNoDownloadManager, Dialogs::Icon::Information);
        if (handedOver)
            handedOver();
    };
    if (selected.size() == 1) {
        const int i = list.currentEntry();
        const std::optional<QString> title = titleOf(list, i);
        if (!title)
            return answered(false);
        return manager.AddUrl(addressOf(i), QString(), *title, context, answered);
    }
    QStringList handed{makerAddress};
    for (int i : selected) {
        const std::optional<QString> title = titleOf(list, i);
        if (!title)
            return answered(false);
        handed << addressOf(i) << *title;
    }
    manager.AddUrlList(handed, context, answered);
}

void SearchSongWord(const SongList &list, Clipboard &clipboard, Dialogs &dialogs, Shell &shell,
                    const QString &lyricsSite) {
    ListCommands::CopySongName(list, clipboard);
    const int c = list.currentEntry();
    const QString title =
        c < 0 || c >= list.count() ? QString() : list.name(c).mid(TypePrefixLength);
    const QString keyword = dialogs.inputBox(TextLyricsPrompt, title);
    if (Spaces::IsBlank(keyword))
        return;
    shell.openUrl(LyricsUrl(lyricsSite, keyword));
}

QString LyricsUrl(const QString &lyricsSite, const QString &keyword) {
    QString site = lyricsSite;
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + LyricsPath + keyword;
}

} // namespace SongHandOff
