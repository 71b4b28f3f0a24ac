#pragma once

#include <QString>
#include <QStringView>

// Addresses that came from outside (result pages, catalogues, playlist files, the data
// server) before they are handed to a player or another program: only the kinds the receiver
// is meant to take, and never a text that a program could read as one of its options.
namespace OutsideAddress {

// Why a player did not take a source.
inline const QString TextNotPlayable = QStringLiteral("这不是可以播放的地址");

// A network stream the players play: http, https, rtsp, rtsps, rtspt (RTSP over TCP), mms,
// mmsh, mmst, with a host; no control characters or line breaks anywhere.
bool IsStream(QStringView address);
// A local file: an absolute path, or "file://" followed by one.
bool IsLocalFile(QStringView address);
// What a player may be given: a stream or a local file.
bool IsPlayable(QStringView address);
// What the download manager may be given: http, https or ftp with a host.
bool IsDownloadable(QStringView address);
// A stream that is saved by recording it, not fetched as a file: rtsp, rtsps, rtspt, mms,
// mmsh, mmst with a host.
bool IsRecordable(QStringView address);
// What the browser may be given: an http or https address with a host.
bool IsWebPage(QStringView address);

} // namespace OutsideAddress
