/*
 * Carries out the channel windows' commands on a SongList and the ports. It picks the selected
 * channel, decides whether an address may play, plays it, and hands a channel to the download
 * manager. DownloadByFlashGet checks the address and reaches the manager with open before any
 * metafile is fetched. It then turns the metafile's text into addresses with MetafileAddresses and
 * passes them to HandOver, which chains one AddUrl per address through its own callback. The
 * callbacks hold manager and dialogs by reference, so both must outlive the answers.
 */
#include "channels/channel_commands.h"

#include "lists/download_name.h"
#include "lists/song_list.h"
#include "net/fetch_texts.h"
#include "player/asx.h"
#include "ports/dialogs.h"
#include "ports/download_manager.h"
#include "ports/shell.h"
#include "ports/stream_player.h"
#include "shell/outside_address.h"
#include "shell/spaces.h"

namespace ChannelCommands {

const QString TextNoServer = QStringLiteral("无法连接上远程服务器以获取数据！");
const QString TextNoDownloadManager = QStringLiteral("您的电脑可能还没有安装网际快车！");
const QString TextNothingChosen = QStringLiteral("请先在列表中选择要下载的节目。");
const QString TextNoRightButton = QStringLiteral("不可以使用鼠标右键哦！");
const QString TextOpenUrlPrompt = QStringLiteral("请输入您指定的影音文件URL：");

int SelectedIndex(const SongList &list) {
    const QList<int> selected = list.selectedEntries();
    // With several entries selected, only the first of selectedEntries counts.
    return selected.isEmpty() ? -1 : selected.first();
}

QString SelectedUrl(const SongList &list) {
    const int i = SelectedIndex(list);
    return i < 0 ? QString() : list.url(i);
}

QString SelectedName(const SongList &list) {
    const int i = SelectedIndex(list);
    return i < 0 ? QString() : list.name(i);
}

bool MayPlay(const QString &url, bool typed) {
    const QString address = Spaces::Trim(url);
    return typed ? OutsideAddress::IsPlayable(address) : OutsideAddress::IsStream(address);
}

bool PlayChannel(ChannelCatalogue::Kind kind, const QString &url, StreamPlayer &player,
                 Shell &shell, bool typed) {
    // The player stops before the check, so a refused address leaves nothing playing.
    player.stop();
    if (!MayPlay(url, typed))
        return false;
    if (kind == ChannelCatalogue::Kind::Movie && !ChannelCatalogue::PlaysEmbedded(url)) {
        // The external player gets the trimmed address, while the embedded player below gets url
        // as given.
        shell.playExternally(Spaces::Trim(url));
        return true;
    }
    player.setSource(url);
    player.play();
    return true;
}

bool NamesMetafile(const QString &url) {
    // Case-sensitive, unlike the player's own test: "X.ASX" does not name a metafile here.
    return url.contains(QStringLiteral(".asx"), Qt::CaseSensitive);
}

QStringList MetafileAddresses(const QString &metafileText) {
    const QStringList lines = ChannelCatalogue::MetafileLines(metafileText);
    QStringList entries;
    // The kept lines are rejoined with CR LF for the parser; when it finds no entries, as in a
    // plain list of addresses, the lines themselves are returned.
    for (QString entry : Asx::entries(lines.join(QStringLiteral("\r\n")))) {
        // An address broken over lines is one address; an empty one is none.
        entry.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        if (!Spaces::IsBlank(entry))
            entries << entry;
    }
    return entries.isEmpty() ? lines : entries;
}

void HandOver(DownloadManager &manager, QStringList addresses, const QString &name,
              QObject *context, const std::function<void(bool)> &done) {
    // An empty list, including the one left after the last address, counts as success.
    if (addresses.isEmpty())
        return done(true);
    const QString first = addresses.takeFirst();
    // The rest of the list is captured by value after takeFirst, so each answer starts the next
    // AddUrl and the chain advances one address per answer.
    manager.AddUrl(first, QString(), name, context,
                   [&manager, addresses, name, context, done](bool ok) {
                       if (!ok)
                           return done(false);
                       HandOver(manager, addresses, name, context, done);
                   });
}

void DownloadByFlashGet(const QString &name, const QString &url, DownloadManager &manager,
                        TransferFactory &network, Dialogs &dialogs, QObject *context) {
    // Every failure after the two checks below ends in this one warning.
    auto fail = [&dialogs] { dialogs.message(TextNoDownloadManager, Dialogs::Icon::Warning); };
    // Nothing chosen, or an address the manager cannot take: said as it is, not as a missing
    // manager.
    if (Spaces::IsBlank(url))
        return dialogs.message(TextNothingChosen, Dialogs::Icon::Information);
    // A non-empty refusal text means the manager cannot take this address, and that text is shown
    // instead.
    if (const QString why = DownloadName::RefusalText(Spaces::Trim(url)); !why.isEmpty())
        return dialogs.message(why, Dialogs::Icon::Information);
    auto handOver = [&manager, name, context, fail](const QStringList &addresses) {
        HandOver(manager, addresses, name, context, [fail](bool ok) {
            if (!ok)
                fail();
        });
    };
    // A plain address goes over as the only entry, untrimmed.
    if (!NamesMetafile(url))
        return handOver({url});
    // The manager is reached first: with none, the metafile is not fetched at all. The
    // metafile comes on a transfer of its own, so the window stays usable meanwhile.
    manager.open(context, [&network, &dialogs, url, context, fail, handOver](bool reached) {
        if (!reached)
            return fail();
        auto *fetch = new FetchTexts(network, {url}, context);
        // The answer is taken while context lives, or, with no context, while the fetch itself
        // lives.
        QObject::connect(fetch, &FetchTexts::fetched, context ? context : fetch,
                         [&dialogs, fetch, fail, handOver](int, const QString &text, bool ok) {
                             // The fetch is released whether or not its text came.
                             fetch->deleteLater();
                             if (!ok)
                                 return fail();
                             // One refused address stops the whole hand-over, and nothing of the
                             // metafile goes over.
                             const QStringList addresses = MetafileAddresses(text);
                             // A live channel's streams are no files the manager fetches.
                             for (const QString &address : addresses)
                                 if (const QString why =
                                         DownloadName::RefusalText(Spaces::Trim(address));
                                     !why.isEmpty())
                                     return dialogs.message(why, Dialogs::Icon::Information);
                             handOver(addresses);
                         });
        // Started only after the connection is made, so no answer is missed.
        fetch->start();
    });
}

} // namespace ChannelCommands
