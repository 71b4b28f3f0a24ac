/*
 * Drives a channel window without its widgets. LoadCatalogues fetches the window's files into
 * ChannelData through FetchTexts, and catalogueFetched gives up when file 0 lacks the marker. When
 * the fetch finishes, the player is made and category 0 is shown. Exactly one of
 * WindowsMediaPlayer1 (TV) or RealAudio1 (movie, MTV) is made, and play, stop and full screen act
 * on whichever exists. Before the catalogues are in, both are null and these three commands do
 * nothing.
 */
#include "channels/channel_controller.h"

#include "channels/channel_commands.h"
#include "lists/song_list.h"
#include "net/fetch_texts.h"
#include "ports/dialogs.h"
#include "ports/media_player.h"
#include "ports/player_factory.h"
#include "ports/shell.h"
#include "ports/stream_player.h"
#include "shell/session.h"
#include "shell/spaces.h"

using ChannelCatalogue::Kind;

ChannelController::ChannelController(Kind kind, SongList &channels, Session &session,
                                     QObject *parent)
    : QObject(parent), kind_(kind), channels_(channels), session_(session) {}

void ChannelController::LoadCatalogues() {
    // fetch_ is never cleared here, so catalogues load at most once per controller.
    if (fetch_)
        return;
    QStringList urls;
    // The TV design has 4 files, so n runs from 0 to 3; movie and MTV fetch only file 0.
    for (int n = 0; n < ChannelCatalogue::DesignOf(kind_).files; ++n)
        urls << ChannelCatalogue::FileUrl(session_.endpoints().dataServerUrl, kind_, n);
    fetch_ = new FetchTexts(session_.network(), urls, this);
    connect(fetch_, &FetchTexts::fetched, this,
            [this](int n, const QString &text, bool) { catalogueFetched(n, text); });
    connect(fetch_, &FetchTexts::finished, this, [this] {
        makePlayer();
        ShowCategory(0);
        emit cataloguesIn();
    });
    fetch_->start();
}

void ChannelController::catalogueFetched(int n, const QString &text) {
    // Texts are appended as they arrive, so ShowCategory's index counts them in arrival order.
    ChannelData << text;
    // Only file 0 is tested for the marker; the others are taken as they come.
    if (n == 0 && !ChannelCatalogue::IsCatalogue(text, kind_)) {
        fetch_->abort();
        session_.dialogs().message(ChannelCommands::TextNoServer, Dialogs::Icon::Warning);
        emit failed();
    }
}

void ChannelController::makePlayer() {
    // The player is made with the list it plays from, and lives as long as the window.
    PlayerFactory &players = session_.players();
    if (kind_ == Kind::Tv) {
        // Both players are children of the controller, so they live as long as it does.
        WindowsMediaPlayer1 = players.newMediaPlayer(this);
    } else {
        RealAudio1 = players.newStreamPlayer(this);
        RealAudio1->setMouseEventReporting(true);
    }
}

void ChannelController::ShowCategory(int index) {
    // An index with no text yields an empty string, which empties the list.
    ChannelCatalogue::LoadChannelList(ChannelData.value(index), channels_, kind_);
}

void ChannelController::PlayChannel(const QString &url, bool typed) {
    if (WindowsMediaPlayer1) {
        // The TV path checks the address itself; a refusal closes the player rather than leaving
        // the old channel running.
        if (!ChannelCommands::MayPlay(url, typed)) {
            WindowsMediaPlayer1->close();
            emit cannotPlay();
            return;
        }
        WindowsMediaPlayer1->setUrl(url);
    } else if (RealAudio1) {
        // The movie and MTV path leaves stopping and the external hand-over to
        // ChannelCommands::PlayChannel.
        if (!ChannelCommands::PlayChannel(kind_, url, *RealAudio1, session_.shell(), typed))
            emit cannotPlay();
    }
}

void ChannelController::PlaySelected() {
    // Played as untyped, so a selected catalogue address must be a network stream.
    PlayChannel(ChannelCommands::SelectedUrl(channels_));
}

void ChannelController::Stop() {
    if (WindowsMediaPlayer1)
        WindowsMediaPlayer1->close();
    else if (RealAudio1)
        RealAudio1->stop();
}

void ChannelController::FullScreen() {
    if (WindowsMediaPlayer1)
        WindowsMediaPlayer1->setFullScreen(true);
    else if (RealAudio1)
        RealAudio1->fullScreen();
}

void ChannelController::OpenSelectedWithExternalPlayer() {
    const QString url = ChannelCommands::SelectedUrl(channels_);
    // A catalogue's address reaches the external player only as a network stream.
    if (!ChannelCommands::MayPlay(url, false)) {
        emit cannotPlay();
        return;
    }
    if (!ChannelCommands::NamesMetafile(url)) {
        // A plain stream goes to the desktop player trimmed, with no fetch.
        session_.shell().playExternally(Spaces::Trim(url));
        return;
    }
    // A TV channel's ".asx" is no stream the player reads: the metafile is fetched on a
    // transfer of its own and the player gets the stream it names (its first one; the others
    // are alternatives).
    auto *fetch = new FetchTexts(session_.network(), {Spaces::Trim(url)}, this);
    // The fetch is a child of the controller, and so is its answer's connection.
    connect(fetch, &FetchTexts::fetched, this, [this, fetch](int, const QString &text, bool ok) {
        fetch->deleteLater();
        // A failed fetch gives no addresses and ends in cannotPlay.
        const QStringList addresses = ok ? ChannelCommands::MetafileAddresses(text) : QStringList();
        // Refused addresses are skipped and the first playable one wins, unlike a download, which
        // stops at the first refusal.
        for (const QString &address : addresses)
            if (ChannelCommands::MayPlay(address, false)) {
                session_.shell().playExternally(Spaces::Trim(address));
                return;
            }
        emit cannotPlay();
    });
    fetch->start();
}

void ChannelController::DownloadSelected(QObject *context) {
    // An empty selection passes empty name and URL, which DownloadByFlashGet answers with
    // TextNothingChosen.
    ChannelCommands::DownloadByFlashGet(
        ChannelCommands::SelectedName(channels_), ChannelCommands::SelectedUrl(channels_),
        session_.downloadManager(), session_.network(), session_.dialogs(), context);
}
