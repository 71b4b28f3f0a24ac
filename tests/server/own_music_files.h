#pragma once

// What the own-music tests share: songs written as bytes at paths given as bytes (names need
// not be UTF-8), free ports, and the server's answers.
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
