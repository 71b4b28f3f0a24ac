/*
 * Gathers the libmpv property names the players observe or set, and the command names they send,
 * so each spelling lives in one place; the strings go to mpv unchanged.
 */
#pragma once

#include "platform_layer.h"

// The libmpv properties and commands the players use, in one place.
namespace MpvName {

// Properties, read back through MpvCore::propertyChanged; an unset playlist position is stored as
// -1 by the stream player.
inline constexpr char PlaylistPos[] = "playlist-pos";
inline constexpr char PlaylistCount[] = "playlist-count";
inline constexpr char IdleActive[] = "idle-active";
inline constexpr char CoreIdle[] = "core-idle";
inline constexpr char Pause[] = "pause";
inline constexpr char PausedForCache[] = "paused-for-cache";
inline constexpr char MediaTitle[] = "media-title";
inline constexpr char TimePos[] = "time-pos";
inline constexpr char Duration[] = "duration";
inline constexpr char LoopPlaylist[] = "loop-playlist";
inline constexpr char Volume[] = "volume";

// Commands: LoadList makes mpv read the source as a play list, LoadFile as a single clip.
inline constexpr char LoadFile[] = "loadfile";
inline constexpr char LoadList[] = "loadlist";
inline constexpr char Stop[] = "stop";
inline constexpr char PlaylistNext[] = "playlist-next";
inline constexpr char PlaylistPrev[] = "playlist-prev";
inline constexpr char Seek[] = "seek";

} // namespace MpvName
