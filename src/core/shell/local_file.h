#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The program's own files on disk (playlists, the singer list, catalogues), read so that
// whatever stands in their place cannot hang or swamp the program: only a regular file is
// read (a FIFO, a device or a folder is not), and no more than a given size of it.
namespace LocalFile {

// Up to maxBytes of the file; nullopt when it is not a regular file or cannot be read. cut,
// if given, says whether the file went on beyond maxBytes.
std::optional<QByteArray> Read(const QString &path, qint64 maxBytes, bool *cut = nullptr);

} // namespace LocalFile
