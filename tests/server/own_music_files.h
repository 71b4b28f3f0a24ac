#pragma once

// What the own-music tests share: songs written as bytes at paths given as bytes (names need
// not be UTF-8), free ports, and the server's answers.
#include "audio_files.h"
#include "demo_server.h"
#include "engine_standin.h"
#include "id3_tags.h"
#include "music_index.h"
#include "net/test_http_server.h"
#include "own_music.h"
#include "search/result_parser.h"
#include "server/http_get.h"
#include "song_text.h"
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using Answer = HttpAnswer;

inline Answer get(const QString &url, const QByteArray &range = {}) {
    return HttpGet(url, range);
}

// A file of the given bytes at a path given as bytes (names need not be UTF-8).
inline void write(const QByteArray &path, const QByteArray &bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
}

inline int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

inline QByteArray gbk(const QString &text) {
    QStringEncoder encode("GB18030");
    return encode(text);
}

inline QByteArray demoSong() {
    QFile f(TONAPLY_DEMO_DATA "/media/song1.mp3");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The song with an ID3v2.3 tag whose frames are marked ISO-8859-1 but hold these bytes.
inline QByteArray withId3v2Latin1(QByteArray song, const QByteArray &title,
                                  const QByteArray &artist) {
    song = Id3Tags::WithoutId3v2(song);
    auto frame = [](const char *id, const QByteArray &text) {
        const int size = text.size() + 1;
        QByteArray f(id);
        f += char(size >> 24) + QByteArray() + char(size >> 16) + char(size >> 8) + char(size);
        f += QByteArray(2, '\0') + QByteArray(1, '\0') + text; // flags, ISO-8859-1
        return f;
    };
    const QByteArray frames = frame("TIT2", title) + frame("TPE1", artist);
    const int n = frames.size();
    QByteArray head("ID3\x03\x00\x00", 6);
    head += char((n >> 21) & 0x7f) + QByteArray() + char((n >> 14) & 0x7f) + char((n >> 7) & 0x7f) +
            char(n & 0x7f);
    return head + frames + song;
}

// The bytes after the header of an MPEG audio frame (layer III, 128 kbit/s, 44.1 kHz): what the
// server takes for audio.
inline QByteArray mp3(const QByteArray &rest) {
    return QByteArray("\xff\xfb\x90\x64", 4) + rest;
}

// An MP4 atom of this body.
inline QByteArray atom(const char *name, const QByteArray &body) {
    QByteArray size(4, '\0');
    qToBigEndian<quint32>(quint32(8 + body.size()), size.data());
    return size + QByteArray(name, 4) + body;
}
// An .m4a's start, then moov atoms each the only child of the one before, depth deep.
inline QByteArray nestedMoov(int depth) {
    QByteArray out = atom("ftyp", "M4A \0\0\0\0M4A isom");
    for (int i = 0; i < depth; ++i) {
        QByteArray header(4, '\0');
        qToBigEndian<quint32>(quint32(8 * (depth - i)), header.data());
        out += header + "moov";
    }
    return out;
}

// An ID3v2.3 frame; flags is its second flag byte (80: compressed).
inline QByteArray id3Frame(const char *id, const QByteArray &body, char flags = 0) {
    QByteArray size(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), size.data());
    return QByteArray(id, 4) + size + QByteArray(1, '\0') + QByteArray(1, flags) + body;
}
// An ID3v2.3 tag of these frames.
inline QByteArray id3Tag(const QByteArray &frames) {
    const int n = frames.size();
    QByteArray head("ID3\x03\x00\x00", 6);
    head += char((n >> 21) & 0x7f) + QByteArray() + char((n >> 14) & 0x7f) + char((n >> 7) & 0x7f) +
            char(n & 0x7f);
    return head + frames;
}
// Chapter frames each holding the next, depth deep, around a title; the innermost compressed
// when asked.
inline QByteArray nestedChapters(int depth, bool compressed = false) {
    QByteArray frames = id3Frame("TIT2", QByteArray("\0title", 6));
    for (int i = 0; i < depth; ++i)
        frames = id3Frame("CHAP", QByteArray("c\0", 2) + QByteArray(16, '\0') + frames,
                          compressed && i == 0 ? '\x80' : '\0');
    return frames;
}

// The songs an engine lists for a keyword from the server at base ("http://host:port"), as
// the program reads the page.
inline QList<Song> searchAt(const QString &base, const QString &keyword, bool mp3 = true) {
    QStringEncoder encode("GB18030");
    QByteArray query = QByteArray(encode(keyword)).toPercentEncoding();
    const Answer a = get(base + "/search?p=" + QString::fromLatin1(query) +
                         (mp3 ? "&mimetype=mp3" : "&mimetype=rm"));
    QStringDecoder decode("GB18030");
    const QString page = decode(a.body);
    return ResultParser::ParseResultPage(page, mp3 ? ".mp" : ".rm").songs;
}
