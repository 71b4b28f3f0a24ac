/*
 * Plays an address through an MpvCore, unpacking .asx metafiles into a playlist first. setUrl()
 * rejects unplayable addresses, plays a plain address directly, reads a local metafile at once, or
 * fetches a network one with QtHttpRequest. Either way playEntries() filters the entries and loads
 * them as one playlist. Playing state follows mpv's idle-active property, and files that end in
 * error are reported through errorOccurred. With video, the core's gate stays shut, and queued
 * commands wait, until the video surface has its render context.
 */
#include "mpv/mpv_media_player.h"

#include "mpv/mpv_names.h"
#include "mpv/mpv_video_widget.h"
#include "net/body_text.h"
#include "net/network_access.h"
#include "net/qt_http_request.h"
#include "player/asx.h"
#include "ports/stream_player.h"
#include "shell/local_file.h"
#include "shell/outside_address.h"
#include "shell/spaces.h"

#include <QFile>
#include <QNetworkAccessManager>

namespace {
// Said when a channel's metafile cannot be had (fetched or read).
const QString TextNoMetafile = QStringLiteral("无法读取节目单");
} // namespace

// "libmpv" becomes the vo option only with video; an empty output adds no vo option at all.
MpvMediaPlayer::MpvMediaPlayer(bool withVideo, MpvCore::Options extraOptions, QObject *parent)
    : MediaPlayer(parent), core_(MpvCore::PlayerOptions(withVideo ? "libmpv" : "", extraOptions)) {
    connect(&core_, &MpvCore::propertyChanged, this,
            [this](const QByteArray &name, const QVariant &value) {
                // mpv idle means nothing is playing, so the flag is inverted.
                if (name == MpvName::IdleActive)
                    setPlaying(!value.toBool());
            });
    connect(&core_, &MpvCore::fileEnded, this, [this](const QByteArray &reason, const QString &m) {
        if (reason == "error")
            emit errorOccurred(m);
    });
    if (withVideo) {
        // The TV window opens with its picture: the surface is made with the window.
        video_ = new MpvVideoWidget(&core_);
        // Shut before the connect below, so any command given before the render context exists is
        // queued in the core rather than run.
        core_.setGateOpen(false);
        connect(video_, &MpvVideoWidget::renderContextReady, this,
                [this] { core_.setGateOpen(true); });
    }
}

// The pending request is deleted first, so its finished handler can no longer run into this
// object.
MpvMediaPlayer::~MpvMediaPlayer() {
    dropFetch();
    delete video_;
}

// Deleting null does nothing, so this is harmless when no fetch is pending.
void MpvMediaPlayer::dropFetch() {
    delete fetch_.data();
}

QWidget *MpvMediaPlayer::videoSurface() {
    return video_;
}

bool MpvMediaPlayer::isAsx(const QString &url) {
    return url.contains(QStringLiteral(".asx"), Qt::CaseInsensitive);
}

// Applies to the next fetch only.
void MpvMediaPlayer::setFetchTimeout(int ms) {
    fetchTimeoutMs_ = ms;
}

void MpvMediaPlayer::setUrl(const QString &given) {
    // Kept exactly as given, untrimmed.
    url_ = given;
    // A metafile still on its way is not played.
    dropFetch();
    // Spaces around an address are never part of it.
    const QString url = Spaces::Trim(given);
    if (!OutsideAddress::IsPlayable(url)) {
        // Whatever was playing stops, so an old stream does not go on under the error.
        core_.command({MpvName::Stop});
        emit errorOccurred(OutsideAddress::TextNotPlayable);
        return;
    }
    if (!isAsx(url)) {
        playEntries({url}, false);
        return;
    }
    // A local metafile is read at once, capped at MaxAsxBytes, and decoded with no named charset.
    if (OutsideAddress::IsLocalFile(url)) {
        const std::optional<QByteArray> bytes =
            LocalFile::Read(StreamPlayer::OpenTarget(url), MaxAsxBytes);
        if (bytes)
            playEntries(Asx::entries(BodyText::decode(*bytes, {})), false);
        else
            emit errorOccurred(TextNoMetafile);
        return;
    }
    if (!network_)
        network_ = NetworkAccess::NewManager();
    // Limited in time and size. The finished handler clears fetch_ before playing, so a later
    // setUrl() finds no fetch to drop.
    fetch_ = new QtHttpRequest(*network_, url, {fetchTimeoutMs_, MaxAsxBytes}, this);
    connect(fetch_, &HttpRequest::finished, this, [this](const HttpResult &result) {
        // deleteLater, because the request is still emitting this signal.
        fetch_->deleteLater();
        fetch_ = nullptr;
        if (result.ok())
            playEntries(Asx::entries(result.text), true);
        else
            emit errorOccurred(TextNoMetafile);
    });
}

void MpvMediaPlayer::playEntries(const QStringList &entries, bool fromNetwork) {
    // A metafile from the network names only network streams: never a file of this machine
    // or a device or filter graph of the player's own.
    QStringList urls;
    for (const QString &entry : entries) {
        const QString url = Spaces::Trim(entry);
        // Local or typed addresses need only be playable; entries of a fetched metafile must be
        // network streams.
        if (fromNetwork ? OutsideAddress::IsStream(url) : OutsideAddress::IsPlayable(url))
            urls << StreamPlayer::OpenTarget(url);
    }
    if (urls.isEmpty()) {
        core_.command({MpvName::Stop});
        emit errorOccurred(OutsideAddress::TextNotPlayable);
        return;
    }
    // The first entry replaces the playlist and the rest are appended. Example: three entries give
    // replace, append, append.
    for (int i = 0; i < urls.size(); ++i)
        core_.command({MpvName::LoadFile, urls[i],
                       i == 0 ? QStringLiteral("replace") : QStringLiteral("append")});
}

void MpvMediaPlayer::close() {
    dropFetch();
    core_.command({MpvName::Stop});
}

void MpvMediaPlayer::setFullScreen(bool on) {
    if (video_)
        video_->setFullScreen(on);
}

// Emits only on a real change, so repeated idle-active values with the same state stay silent.
void MpvMediaPlayer::setPlaying(bool playing) {
    if (playing == playing_)
        return;
    playing_ = playing;
    emit playingChanged(playing);
}
