#include "channels/channel_commands.h"

#include "lists/song_list.h"
#include "player/asx.h"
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
    player.stop();
    if (!MayPlay(url, typed))
        return false;
    if (kind == ChannelCatalogue::Kind::Movie && !ChannelCatalogue::PlaysEmbedded(url)) {
        shell.playExternally(Spaces::Trim(url));
        return true;
    }
    player.setSource(url);
    player.play();
    return true;
}

bool NamesMetafile(const QString &url) {
    return url.contains(QStringLiteral(".asx"), Qt::CaseSensitive);
}

QStringList MetafileAddresses(const QString &metafileText) {
    const QStringList lines = ChannelCatalogue::MetafileLines(metafileText);
    QStringList entries;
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
    if (addresses.isEmpty())
        return done(true);
    const QString first = addresses.takeFirst();
    manager.AddUrl(first, QString(), name, context,
                   [&manager, addresses, name, context, done](bool ok) {
                       if (!ok)
                           return done(false);
                       HandOver(manager, addresses, name, context, done);
                   });
}

} // namespace ChannelCommands
