/*
 * Builds the mpv players for the windows: each stream player shows pictures from its first clip,
 * each media player is made with video, and every player gets the same stored extra options.
 */
#include "mpv/mpv_player_factory.h"

#include "mpv/mpv_media_player.h"
#include "mpv/mpv_stream_player.h"

MpvPlayerFactory::MpvPlayerFactory(MpvCore::Options extraOptions)
    : extra_(std::move(extraOptions)) {}

StreamPlayer *MpvPlayerFactory::newStreamPlayer(QObject *parent) {
    return new MpvStreamPlayer(MpvStreamPlayer::PicturesFromStart{}, extra_, parent);
}

MediaPlayer *MpvPlayerFactory::newMediaPlayer(QObject *parent) {
    return new MpvMediaPlayer(true, extra_, parent);
}
