#pragma once

#include <QString>

// The file name a downloaded song is saved under: its title plus the extension of its
// address, made safe for a Linux folder.
namespace DownloadName {

// Never empty, never "." or "..", no "/" or NUL, no leading dot, at most 255 bytes in UTF-8
// (the extension is kept when the title has to be shortened).
QString FileNameFor(const QString &title, const QString &url);
// The same for the name the server gave the file (its real name and format), by the same
// rules; the title and the address's extension where the server gave none.
QString FileNameFor(const QString &title, const QString &url, const QString &serverName);
// The file name a Content-Disposition header gives ("filename*=UTF-8''…" before
// "filename=…"), without any folder part; empty for none.
QString FromContentDisposition(const QByteArray &header);
// The extension of the address's last path segment with its dot (".mp3"), or empty.
QString ExtensionOf(const QString &url);

// Why the download manager cannot take an address, in the user's words; empty when it can
// (http, https, ftp, which it fetches; rtsp and mms streams, which it records). A song on this
// machine needs no download.
QString RefusalText(const QString &url);

// A size as the download windows show it: "512 字节", "12.5 KB", "3.4 MB".
QString SizeText(qint64 bytes);

} // namespace DownloadName
