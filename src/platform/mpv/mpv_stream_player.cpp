/*
 * Drives one MpvCore as a StreamPlayer: commands go out through the core, and all state comes back
 * only through the core's property and file signals. onProperty and the constructor's lambdas
 * store that state in fields, and updateState folds them into one PlayState. The picture surface
 * is made either at construction (PicturesFromStart, with the core's gate shut until the render
 * context exists) or when the first loaded clip has a real picture track, switching mpv's output
 * from null to libmpv. Setters such as setVolume and setLoop store their value at once and also
 * take mpv's echo, so both paths keep the fields in step.
 */
#include "mpv/mpv_stream_player.h"

#include "mpv/mpv_api.h"
#include "mpv/mpv_names.h"
#include "mpv/mpv_video_widget.h"

#include "shell/outside_address.h"
#include "shell/spaces.h"

#include <QUrl>

// With withVideo the output starts as "null" and withVideo_ lets fileLoaded make the surface
// later; otherwise "" is passed and extraOptions decide the output.
MpvStreamPlayer::MpvStreamPlayer(bool withVideo, MpvCore::Options extraOptions, bool startNow,
                                 QObject *parent)
    : StreamPlayer(parent),
      core_(
          // Pictures are decoded and dropped until a clip with one opens: then the surface
          // is made and the output switched to it (mpv fails a clip whose output has no
          // surface yet).
          MpvCore::PlayerOptions(withVideo ? "null" : "", extraOptions), startNow) {
    connect(&core_, &MpvCore::propertyChanged, this, &MpvStreamPlayer::onProperty);
    connect(&core_, &MpvCore::unavailable, this, &StreamPlayer::unavailable);
    // started_ keeps the state out of Stopped while idle-active may still read true, and the old
    // clip's error is dropped so lastError speaks of the new one.
    connect(&core_, &MpvCore::fileStarted, this, [this] {
        started_ = true;
        error_.clear();
        updateState();
    });
    connect(&core_, &MpvCore::fileLoaded, this, [this] {
        // The surface is made at most once, and only for a clip with a picture track other than
        // cover art; an audio-only clip leaves video_ null, so a later clip can still make it.
        if (withVideo_ && !video_) {
            if (!videoTrack().isEmpty())
                createVideoSurface(true);
        }
        updateState();
        emit clipOpened(0, 0);
    });
    connect(&core_, &MpvCore::fileEnded, this,
            [this](const QByteArray &reason, const QString &msg) {
                // Only an "error" end is recorded; any other reason leaves error_ as it was.
                if (reason == "error") {
                    error_ = msg;
                    emit errorOccurred(msg);
                }
            });
    // The picture's surface (OpenGL) is made when the first clip with a picture opens:
    // most songs have none, and the surface costs time and memory.
    withVideo_ = withVideo;
}

MpvStreamPlayer::MpvStreamPlayer(PicturesFromStart, MpvCore::Options extraOptions, QObject *parent)
    : MpvStreamPlayer(
          false,
          [&extraOptions] {
              // Set after the caller's options, which may only add to them.
              extraOptions.append(qMakePair(QByteArray("vo"), QByteArray("libmpv")));
              return extraOptions;
          }(),
          true, parent) {
    // The delegated constructor ran with withVideo false so the output stays libmpv, not "null";
    // the surface is made here instead.
    withVideo_ = true;
    // The gate is shut before the surface exists, so nothing plays until the render context is
    // ready and reopens it; no output switch is needed because vo is already libmpv.
    core_.setGateOpen(false);
    createVideoSurface(false);
    connect(video_, &MpvVideoWidget::renderContextReady, this, [this] { core_.setGateOpen(true); });
}

// The surface is made without a parent, so the player deletes it; the QPointer is null if the
// widget is already gone, and deleting null does nothing.
MpvStreamPlayer::~MpvStreamPlayer() {
    delete video_;
}

QWidget *MpvStreamPlayer::videoSurface() {
    return video_;
}

// Empty when libmpv is not loaded or the core has no handle yet; the string mpv returns is freed
// with mpv's own free.
QString MpvStreamPlayer::componentVersion() const {
    const MpvApi *mpv = MpvApi::get();
    mpv_handle *h = core_.handle();
    if (!mpv || !h)
        return {};
    char *value = mpv->get_property_string(h, "mpv-version");
    const QString text = QString::fromUtf8(value ? value : "");
    if (value)
        mpv->free(value);
    return text;
}

// Walks mpv's track list by index, e.g. count 3 with track 0 audio, track 1 video marked albumart,
// track 2 video: track 2's id is returned.
QByteArray MpvStreamPlayer::videoTrack() const {
    const MpvApi *mpv = MpvApi::get();
    mpv_handle *h = core_.handle();
    if (!mpv || !h)
        return {};
    auto get = [&](const QByteArray &name) {
        char *value = mpv->get_property_string(h, name.constData());
        const QByteArray text(value ? value : "");
        if (value)
            mpv->free(value);
        return text;
    };
    const int count = get("track-list/count").toInt();
    for (int i = 0; i < count; ++i) {
        const QByteArray prefix = "track-list/" + QByteArray::number(i) + "/";
        if (get(prefix + "type") == "video" && get(prefix + "albumart") != "yes")
            return get(prefix + "id");
    }
    return {};
}

// With switchOutput, vo turns to libmpv only once the render context exists, since mpv fails a
// clip whose output has no surface; videoSurfaceCreated lets the owner place the new widget.
void MpvStreamPlayer::createVideoSurface(bool switchOutput) {
    video_ = new MpvVideoWidget(&core_);
    if (switchOutput)
        connect(video_, &MpvVideoWidget::renderContextReady, this,
                [this] { core_.setProperty("vo", QStringLiteral("libmpv")); });
    // Presses on the picture reach its own native window, not the player area.
    connect(video_, &MpvVideoWidget::rightPressed, this,
            [this](const QPoint &at) { reportRightClick(at.x(), at.y()); });
    emit videoSurfaceCreated(video_);
}

bool MpvStreamPlayer::isMetafile(const QString &source) {
    const QString path = QUrl(source).path().isEmpty() ? source : QUrl(source).path();
    return path.endsWith(QStringLiteral(".ram"), Qt::CaseInsensitive) ||
           source.endsWith(QStringLiteral(".ram"), Qt::CaseInsensitive);
}

// Only records the source; nothing loads until play(), except that an empty source stops at once.
void MpvStreamPlayer::setSource(const QString &source) {
    source_ = source;
    sourceChanged_ = true;
    if (source.isEmpty())
        stop();
}

void MpvStreamPlayer::play() {
    if (source_.isEmpty())
        return;
    // Play on a paused clip resumes it; on a new source it opens that source, although the
    // stop that went before it has not reached the player yet.
    if (state_ == Paused && started_ && !sourceChanged_) {
        setPaused(false);
        return;
    }
    sourceChanged_ = false;
    // A source is a stream or a local file; anything else (an option's shape, a device or a
    // filter graph of the player's own) is refused here, before the player could read it.
    // Spaces around an address are never part of it.
    const QString source = Spaces::Trim(source_);
    if (!OutsideAddress::IsPlayable(source)) {
        error_ = OutsideAddress::TextNotPlayable;
        // The stop ends the previous clip, so a refused source never leaves the old one playing.
        core_.command({MpvName::Stop});
        emit errorOccurred(error_);
        return;
    }
    error_.clear();
    // mpv keeps pause across files, so it is cleared first or the new source would open paused.
    core_.setProperty(MpvName::Pause, false);
    const QString target = OpenTarget(source);
    // "replace" drops mpv's current play list before the new source is loaded.
    core_.command({isMetafile(source) ? MpvName::LoadList : MpvName::LoadFile, target,
                   QStringLiteral("replace")});
}

void MpvStreamPlayer::stop() {
    core_.command({MpvName::Stop});
}

void MpvStreamPlayer::nextClip() {
    // "weak" keeps mpv on the last clip instead of stopping when there is no next one.
    core_.command({MpvName::PlaylistNext, QStringLiteral("weak")});
}

void MpvStreamPlayer::previousClip() {
    core_.command({MpvName::PlaylistPrev, QStringLiteral("weak")});
}

bool MpvStreamPlayer::hasNextClip() const {
    if (idle_ || pos_ < 0)
        return false;
    // E.g. pos 2, count 3: no next clip without loop; with loop any list of two or more clips has
    // one, and a single clip never does.
    return loop_ ? count_ > 1 : pos_ + 1 < count_;
}

bool MpvStreamPlayer::hasPreviousClip() const {
    if (idle_ || pos_ < 0)
        return false;
    return loop_ ? count_ > 1 : pos_ > 0;
}

void MpvStreamPlayer::setLoop(bool on) {
    // loop_ is set at once so loop() answers before mpv echoes; onProperty later rewrites it from
    // mpv's own value.
    loop_ = on;
    core_.setProperty(MpvName::LoopPlaylist, on ? QStringLiteral("inf") : QStringLiteral("no"));
}

void MpvStreamPlayer::setVolume(int volume) {
    const int was = volume_;
    // E.g. 150 becomes 100; mpv's later echo of the same value raises no second volumeChanged.
    volume_ = std::clamp(volume, 0, 100);
    core_.setProperty(MpvName::Volume, volume_);
    if (volume_ != was)
        emit volumeChanged(volume_);
}

void MpvStreamPlayer::fullScreen() {
    if (video_)
        video_->setFullScreen(true);
}

void MpvStreamPlayer::setPaused(bool paused) {
    // paused_ and the play state change only when mpv reports the new pause value back.
    core_.setProperty(MpvName::Pause, paused);
}

void MpvStreamPlayer::seek(double seconds) {
    // Sent as absolute seconds to three decimals, e.g. 12.5 becomes "12.500".
    core_.command({MpvName::Seek, QString::number(seconds, 'f', 3), QStringLiteral("absolute")});
}

// Stores each observed property; those that bear on the play state fall through to updateState,
// while progress, loop and volume return early.
void MpvStreamPlayer::onProperty(const QByteArray &name, const QVariant &value) {
    if (name == MpvName::PlaylistPos) {
        // An invalid value (no clip chosen) is kept as -1, which makes hasNextClip and
        // hasPreviousClip false.
        pos_ = value.isValid() ? value.toLongLong() : -1;
    } else if (name == MpvName::PlaylistCount) {
        count_ = value.toLongLong();
    } else if (name == MpvName::IdleActive) {
        idle_ = value.toBool();
        // Going idle clears started_ so the state can fall to Stopped, and zeroes the progress
        // shown.
        if (idle_) {
            started_ = false;
            position_ = duration_ = 0;
            emit progressChanged(0, 0);
        }
    } else if (name == MpvName::CoreIdle) {
        coreIdle_ = value.toBool();
    } else if (name == MpvName::Pause) {
        paused_ = value.toBool();
    } else if (name == MpvName::PausedForCache) {
        buffering_ = value.toBool();
    } else if (name == MpvName::MediaTitle) {
        title_ = value.toString();
        emit titleChanged(title_);
    } else if (name == MpvName::TimePos || name == MpvName::Duration) {
        (name == MpvName::TimePos ? position_ : duration_) = value.toDouble();
        emit progressChanged(position_, duration_);
        return;
    } else if (name == MpvName::LoopPlaylist) {
        // Any value other than "no" or empty counts as looping, e.g. "inf".
        loop_ = value.toString() != QStringLiteral("no") && value.toString() != QStringLiteral("");
        return;
    } else if (name == MpvName::Volume) {
        // Rounded to the nearest whole number, e.g. 49.6 becomes 50.
        const int volume = static_cast<int>(value.toDouble() + 0.5);
        if (volume != volume_) {
            volume_ = volume;
            emit volumeChanged(volume_);
        }
        return;
    }
    updateState();
}

void MpvStreamPlayer::updateState() {
    PlayState next;
    // Checked in priority order: Stopped only while idle with no clip started, then Paused,
    // Buffering and Contacting; e.g. paused while filling the cache reads as Paused. The signal
    // goes out only on a change.
    if (idle_ && !started_)
        next = Stopped;
    else if (paused_)
        next = Paused;
    else if (buffering_)
        next = Buffering;
    else if (coreIdle_)
        next = Contacting;
    else
        next = Playing;
    if (next != state_) {
        state_ = next;
        emit playStateChanged(state_);
    }
}
