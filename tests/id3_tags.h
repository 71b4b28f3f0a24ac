#pragma once

#include <QByteArray>

// MP3 files with the tags old players wrote, for tests: the bytes given go in as they are
// (GBK, Latin-1), as those players put them.
namespace Id3Tags {

// The song without its ID3v2 tag, if it has one (that tag would win over an ID3v1 one).
inline QByteArray WithoutId3v2(QByteArray song) {
    if (song.startsWith("ID3") && song.size() >= 10) {
        const auto b = [&song](int i) { return static_cast<unsigned char>(song[i]) & 0x7f; };
        song.remove(0, 10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9)));
    }
    return song;
}

// The song with an ID3v1 tag of these fields.
inline QByteArray WithId3v1(const QByteArray &song, const QByteArray &title,
                            const QByteArray &artist = {}, const QByteArray &album = {}) {
    auto field = [](QByteArray text, int size) {
        text.resize(size, '\0');
        return text;
    };
    return WithoutId3v2(song) + "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) +
           "2003" + field({}, 30) + QByteArray(1, '\xff');
}

} // namespace Id3Tags
