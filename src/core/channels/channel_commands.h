#pragma once

#include "channels/channel_catalogue.h"

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

class Dialogs;
class DownloadManager;
class Shell;
class TransferFactory;
class SongList;
class StreamPlayer;

// What the channel windows' commands do, on the channel list and the ports.
namespace ChannelCommands {

extern const QString TextNoServer;
extern const QString TextNoDownloadManager;
// A download asked for with no channel chosen.
extern const QString TextNothingChosen;
extern const QString TextNoRightButton;
extern const QString TextOpenUrlPrompt;

// The selected channel's index, or -1 when none is selected.
int SelectedIndex(const SongList &list);
// Its URL and shown name; empty texts when none is selected.
QString SelectedUrl(const SongList &list);
QString SelectedName(const SongList &list);

// Whether a channel's address may be played: a catalogue names network streams only; an
// address the user typed may also be a file of this machine.
bool MayPlay(const QString &url, bool typed);

// PlayChannel of the movie and MTV windows. The movie window plays RealMedia itself and hands
// anything else to the external player, its own player stopped. False, with the player
// stopped and nothing handed out, when the address may not be played (MayPlay).
bool PlayChannel(ChannelCatalogue::Kind kind, const QString &url, StreamPlayer &player,
                 Shell &shell, bool typed = false);

// A channel URL names a metafile when it holds ".asx": its lines are handed over, not it.
bool NamesMetafile(const QString &url);
// The addresses a download of a metafile hands over. Its lines up to the first blank one; an
// XML metafile's lines are tags, not addresses, so its entries go instead.
QStringList MetafileAddresses(const QString &metafileText);
// Hands the addresses to the download manager under the channel's name, one AddUrl after
// another; done(false) at the first refusal (those before it stay handed over), done(true)
// once all went over.
void HandOver(DownloadManager &manager, QStringList addresses, const QString &name,
              QObject *context, const std::function<void(bool)> &done);

// The channel (its shown name and address) to the download manager: nothing chosen, or an
// address the manager cannot take, is said as it is; a metafile is fetched (once the manager
// is there) and its addresses go over. Any other failure says the manager may be missing.
// The answers are taken while context (the window that asked) lives.
void DownloadByFlashGet(const QString &name, const QString &url, DownloadManager &manager,
                        TransferFactory &network, Dialogs &dialogs, QObject *context);

} // namespace ChannelCommands
