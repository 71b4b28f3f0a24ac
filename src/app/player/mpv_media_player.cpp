/*
 * Plays a channel address through an embedded mpv core. setUrl either hands the address straight
 * to playEntries or reads an ".asx" metafile, from a local file or over the network, and queues
 * the entries it names. The core's idle property drives the playing flag, and its error ends
 * become errorOccurred. fetching_ holds the one outstanding network read, and a later setUrl or
 * close aborts it.
 */
#include "mpv_media_player.h"

#include "app/net/body_text.h"
#include "app/net/http_transfer.h"
#include "app/net/wire_url.h"
#include "app/outside_address.h"
#include "app/spaces.h"
#include "asx.h"
#include "mpv_names.h"
#include "mpv_video_widget.h"
#include "stream_player.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

// The core gets "libmpv" in its options only when video is wanted, and an empty name otherwise.
MpvMediaPlayer::MpvMediaPlayer(bool withVideo, MpvCore::Options extraOptions, QObject *parent)
    : MediaPlayer(parent), core_(MpvCore::PlayerOptions(withVideo ? "libmpv" : "", extraOptions)),
      net_(new QNetworkAccessManager(this)) {
    net_->setTransferTimeout(HttpTransfer::DefaultTimeoutMs);
    net_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    connect(&core_, &MpvCore::propertyChanged, this,
            [this](const QByteArray &name, const QVariant &value) {
                // Idle means nothing is loaded, so playing is its negation; setPlaying drops
                // repeated values.
                if (name == MpvName::IdleActive)
                    setPlaying(!value.toBool());
            });
    connect(&core_, &MpvCore::fileEnded, this, [this](const QByteArray &reason, const QString &m) {
        // Only the "error" end reason is reported; every other reason ends quietly.
        if (reason == "error")
            emit errorOccurred(m);
    });
    if (withVideo) {
        // The TV window opens with its picture: the surface is made with the window.
        video_ = new MpvVideoWidget(&core_);
        // The gate is shut here and opened only from renderContextReady, so it stays shut from
        // construction until the widget's render context exists.
        core_.setGateOpen(false);
        connect(video_, &MpvVideoWidget::renderContextReady, this,
                [this] { core_.setGateOpen(true); });
    }
}

MpvMediaPlayer::~MpvMediaPlayer() {
    // video_ has no parent, so it is deleted here; without video it is null and the delete does
    // nothing.
    delete video_;
}

QWidget *MpvMediaPlayer::videoSurface() {
    // Null when the player was made without video.
    return video_;
}

bool MpvMediaPlayer::isAsx(const QString &url) {
    return url.contains(QStringLiteral(".asx"), Qt::CaseInsensitive);
}

void MpvMediaPlayer::setUrl(const QString &given) {
    // url_ keeps the address exactly as given; only the trimmed copy is checked and played.
    url_ = given;
    if (fetching_) {
        // With fetching_ cleared, the old reply's finished handler finds it is no longer current
        // and plays nothing.
        fetching_->abort();
        fetching_ = nullptr;
    }
    // Spaces around an address are never part of it.
    const QString url = Spaces::Trim(given);
    // A refused address also stops whatever was playing before it.
    if (!OutsideAddress::IsPlayable(url)) {
        core_.command({MpvName::Stop});
        emit errorOccurred(OutsideAddress::TextNotPlayable);
        return;
    }
    if (!isAsx(url)) {
        // A plain address goes through playEntries as a local one, so IsPlayable's rules apply
        // again.
        playEntries({url}, false);
        return;
    }
    if (OutsideAddress::IsLocalFile(url)) {
        // At most 1024 * 1024 bytes are read, and they are decoded with no content-type hint.
        QFile file(StreamPlayer::OpenTarget(url));
        if (file.open(QIODevice::ReadOnly))
            playEntries(Asx::entries(BodyText::decode(file.read(1024 * 1024), {})), false);
        else
            emit errorOccurred(file.errorString());
        return;
    }
    QNetworkReply *reply =
        net_->get(QNetworkRequest(QUrl::fromEncoded(WireUrl::encode(url), QUrl::StrictMode)));
    fetching_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Every reply is released, stale or current.
        reply->deleteLater();
        // A reply superseded by a later setUrl or close ends here without a word.
        if (fetching_ != reply)
            return;
        fetching_ = nullptr;
        if (reply->error() != QNetworkReply::NoError) {
            emit errorOccurred(reply->errorString());
            return;
        }
        // The Content-Type header gives the decoder its charset hint; the body is capped at 1 MiB
        // like a local file.
        const QString text = BodyText::decode(
            reply->read(1024 * 1024),
            reply->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1());
        // fromNetwork is true, so only network streams among the entries survive.
        playEntries(Asx::entries(text), true);
    });
}

void MpvMediaPlayer::playEntries(const QStringList &entries, bool fromNetwork) {
    // A metafile from the network names only network streams: never a file of this machine
    // or a device or filter graph of the player's own.
    QStringList urls;
    for (const QString &entry : entries) {
        const QString url = Spaces::Trim(entry);
        // Local and plain addresses pass by IsPlayable, network metafile entries only by IsStream.
        if (fromNetwork ? OutsideAddress::IsStream(url) : OutsideAddress::IsPlayable(url))
            urls << StreamPlayer::OpenTarget(url);
    }
    // When every entry is refused, the player stops and reports rather than keep the old stream.
    if (urls.isEmpty()) {
        core_.command({MpvName::Stop});
        emit errorOccurred(OutsideAddress::TextNotPlayable);
        return;
    }
    // For three URLs: the first "replace", the other two "append", so the core plays them in
    // order.
    for (int i = 0; i < urls.size(); ++i)
        core_.command({MpvName::LoadFile, urls[i],
                       i == 0 ? QStringLiteral("replace") : QStringLiteral("append")});
}

// Aborts a pending metafile read first, so its answer cannot start playback after the stop.
void MpvMediaPlayer::close() {
    if (fetching_) {
        fetching_->abort();
        fetching_ = nullptr;
    }
    core_.command({MpvName::Stop});
}

void MpvMediaPlayer::setFullScreen(bool on) {
    if (video_)
        video_->setFullScreen(on);
}

void MpvMediaPlayer::setPlaying(bool playing) {
    // Repeated idle changes with the same value emit nothing.
    if (playing == playing_)
        return;
    playing_ = playing;
    emit playingChanged(playing);
}
