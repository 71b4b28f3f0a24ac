/*
 * Tests the local HTTP server the demo runs on, all on one TestHttpServer set up once in
 * initTestCase. That server carries DataServer's demo folder, EngineStandIn's search, lyrics and
 * catalogue routes, and OwnMusic's provided files. Most tests ask through HttpGet. Tests on what
 * the server must refuse write raw bytes to a socket through exchange and take the answer apart
 * with parsed, so malformed, doubled or unfinished requests go out exactly as written. Other tests
 * cover page numbers, lyric lookup by title, the search cache's budget and peak memory while a
 * huge body is offered.
 */
#include "data_server.h"
#include "engine_standin.h"
#include "fault_front.h"
#include "net/test_http_server.h"
#include "own_music.h"
#include "server/http_get.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace {
using Answer = HttpAnswer;

Answer get(const QString &url, const QByteArray &range = {}) {
    return HttpGet(url, range);
}

// Empty when the file cannot be opened.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString gbkText(const QByteArray &bytes) {
    QStringDecoder gbk("GB18030");
    return gbk(bytes);
}

// Gives -1 when the connection is refused, closing the socket first; the caller closes a
// descriptor that connected.
int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Everything the server sends back to the bytes of request, until it ends the connection;
// closed: whether it did within the time.
QByteArray exchange(int port, const QByteArray &request, bool *closed = nullptr) {
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    // MSG_NOSIGNAL keeps a server that has already closed from raising SIGPIPE and ending the test
    // process.
    send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    // Polls in 100 ms steps until recv gives 0 or an error, which means the server ended the
    // connection, or until 30 s pass; closed reports which of the two stopped the loop.
    while (!ended && clock.elapsed() < 30000) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            ended = true;
        else
            answer.append(buffer, n);
    }
    close(fd);
    if (closed)
        *closed = ended;
    return answer;
}

// An answer of HTTP/1.1 taken apart: header names in lower case.
struct RawAnswer {
    int status = 0;
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

// Splits head from body at the first blank line. The status is the second word of the first line,
// for example 413 from HTTP/1.1 413 Payload Too Large. Lines split on \n are trimmed, which drops
// each \r, and a repeated header keeps its last value in the map. An answer with no blank line
// gives status 0.
RawAnswer parsed(const QByteArray &bytes) {
    RawAnswer a;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return a;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    a.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        a.headers.insert(lines[i].left(colon).trimmed().toLower(),
                         lines[i].mid(colon + 1).trimmed());
    }
    // The body is kept as sent, with no chunked framing undone, so it can be checked against
    // content-length.
    a.body = bytes.mid(end + 4);
    return a;
}

// Connection: close makes the server end the connection after answering, which is what exchange
// waits for.
QByteArray request(const QByteArray &target, const QByteArray &headers = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           "Connection: close\r\n\r\n";
}

// The largest this process has been since the last call, in kB.
long peakResidentKb() {
    // VmHWM is the process's peak resident size in kB, and writing 5 to clear_refs resets that
    // peak, so the next call measures from here. Gives -1 when no VmHWM line is read.
    QFile status("/proc/self/status");
    long peak = -1;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0).toLong();
    QFile reset("/proc/self/clear_refs");
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    return peak;
}
} // namespace

class TestDataServer : public QObject {
    Q_OBJECT
    QString folder = QStringLiteral(TONAPLY_DEMO_DATA);
    // One server for the whole test case; initTestCase adds every route before starting it.
    TestHttpServer http;
    // A song of the household's own music, whose bytes come from a content provider.
    QTemporaryDir ownMusicFolder;
    // Kept by the test as well, for the provided song's path in the range tests.
    std::shared_ptr<OwnMusic::Library> ownMusic;

private slots:
    void initTestCase() {
        QVERIFY(DataServer::Serve(http.server, folder.toStdString()));
        EngineStandIn::Serve(http.server,
                             EngineStandIn::Scan(folder.toStdString() + "/music", "/music"),
                             folder.toStdString() + "/lyrics");
        EngineStandIn::ServeCatalogueClips(http.server, "/catalogue",
                                           folder.toStdString() + "/media");
        // The own-music copy is the demo song itself, so both routes of the range tests compare
        // against the same bytes.
        QVERIFY(QFile::copy(QDir(folder).filePath("media/song1.mp3"),
                            ownMusicFolder.filePath("a.mp3")));
        ownMusic = std::make_shared<OwnMusic::Library>(
            std::vector<std::string>{ownMusicFolder.path().toStdString()},
            std::vector<EngineStandIn::Song>{}, "/mymusic");
        // Exactly one song, so front() in the range tests is this copy.
        QCOMPARE(ownMusic->songs()->size(), size_t(1));
        OwnMusic::Serve(http.server, ownMusic, "/mymusic");
        http.start();
    }

    // A server on another port: its catalogues and metafiles lead back to it, media bytes
    // are left alone.
    void aServerOnOtherPortsNamesItsOwnAddresses() {
        TestHttpServer other;
        QVERIFY(DataServer::Serve(other.server, folder.toStdString()));
        other.start();
        DataServer::NameOwnAddresses(other.server, other.url("/").toStdString(),
                                     "rtsp://127.0.0.1:9/");
        const QByteArray movies = get(other.url("/netmovie/file0.txt")).body;
        QVERIFY(movies.contains(other.url("/media/").toLatin1()));
        QVERIFY(!movies.contains("127.0.0.1:18143"));
        const QByteArray metafile = get(other.url("/tv/channel1.asx")).body;
        QVERIFY(metafile.contains("rtsp://127.0.0.1:9/live/channel1"));
        QCOMPARE(get(other.url("/media/movie2.rm")).body, fileBytes(folder + "/media/movie2.rm"));
        // Every occurrence is replaced and the inserted text is not searched again: a-b-a with a →
        // aa gives aa-b-aa.
        QCOMPARE(DataServer::ReplaceAll("a-b-a", "a", "aa"), std::string("aa-b-aa"));
    }

    void servesTheFilesAsBytesWithTheirTypes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("version") << "tnplversion.txt" << QByteArray("text/plain");
        QTest::newRow("stream base") << "feifa_url.txt" << QByteArray("text/plain");
        QTest::newRow("movie catalogue") << "netmovie/file0.txt" << QByteArray("text/plain");
        QTest::newRow("TV metafile") << "tv/channel1.asx" << QByteArray("video/x-ms-asf");
        QTest::newRow("Flash catalogue") << "flash/zhuanji.dh" << QByteArray("text/plain");
        QTest::newRow("Flash animation")
            << "flash/swf/youxi1.swf" << QByteArray("application/x-shockwave-flash");
        QTest::newRow("MP3") << "media/song1.mp3" << QByteArray("audio/mpeg");
        QTest::newRow("RealMedia")
            << "media/clip1.rm" << QByteArray("application/vnd.rn-realmedia");
    }
    void servesTheFilesAsBytesWithTheirTypes() {
        QFETCH(QString, path);
        QFETCH(QByteArray, type);
        const Answer a = get(http.url("/" + path));
        QCOMPARE(a.status, 200);
        QCOMPARE(a.type, type);
        // Compared byte for byte with the file, so no text conversion or line-ending change
        // happens on the way.
        QCOMPARE(a.body, fileBytes(QDir(folder).filePath(path)));
    }

    void textIsCompressedWithGzipNotBrotli_data() {
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("kept");
        // kept is the Accept-Encoding left by WithoutBrotli. br entries go whatever their case or
        // weight, along with the comma and space joining them, while names that merely begin with
        // br stay. For example, BR;q=1.0, gzip;q=0.5 keeps gzip;q=0.5.
        QTest::newRow("browser") << "gzip, deflate, br"
                                 << "gzip, deflate";
        QTest::newRow("only br") << "br"
                                 << "";
        QTest::newRow("weights and case") << "BR;q=1.0, gzip;q=0.5"
                                          << "gzip;q=0.5";
        QTest::newRow("no br") << "identity"
                               << "identity";
        QTest::newRow("names that merely start so") << "bro, brx"
                                                    << "bro, brx";
    }
    void textIsCompressedWithGzipNotBrotli() {
        QFETCH(QString, accepted);
        QFETCH(QString, kept);
        QCOMPARE(QString::fromStdString(DataServer::WithoutBrotli(accepted.toStdString())), kept);
        // The program's own requests offer brotli; the catalogues come back whole all the same,
        // and unpacked on this machine, where packing saves nothing.
        const Answer a = get(http.url("/netmovie/file0.txt"));
        QCOMPARE(a.status, 200);
        // The raw Content-Encoding header is empty, so the server sent the catalogue unpacked.
        QCOMPARE(a.encoding, QByteArray());
        QCOMPARE(a.body, fileBytes(QDir(folder).filePath("netmovie/file0.txt")));
    }

    // The lyrics search answers in GBK with the song's lyrics, the songs it has none for, or
    // an honest page saying nothing was found; blanks around the keyword do not matter.
    void theLyricsSearchAnswersFromTheDemoLyrics_data() {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QString>("contains");
        // Keywords go in as percent-encoded GBK bytes, as the lyrics route receives them; only
        // word differs from row to row.
        QTest::newRow("lyrics") << QByteArray("%20%D4%C2%C1%C1%D6%AA%B5%C0%20") // " 月亮知道 "
                                << QStringLiteral("月亮知道 月亮知道");
        QTest::newRow("songs without lyrics") << QByteArray("%C0%B6%C9%AB") // 蓝色
                                              << QStringLiteral("还没有它们的歌词");
        QTest::newRow("nothing") << QByteArray("%CE%DE") // 无
                                 << QStringLiteral("没有找到与“无”有关的歌词");
    }
    void theLyricsSearchAnswersFromTheDemoLyrics() {
        QFETCH(QByteArray, word);
        QFETCH(QString, contains);
        const Answer a = get(http.url("/m?rn=10&tn=baidump3lyric&ct=150994944&word=") +
                             QString::fromLatin1(word));
        QCOMPARE(a.status, 200);
        QStringDecoder gbk("GB18030");
        const QString page = gbk(a.body);
        QVERIFY2(page.contains(contains), qPrintable(page));
    }

    // The demo catalogue is large enough that a common keyword spans several result pages of
    // both engines (20 and 10 a page), and each of its songs plays one of the demo clips.
    void theDemoCatalogueSpansSeveralPages() {
        // Read with paths under /catalogue, the prefix initTestCase serves the clips at, so the
        // first song's path can be fetched from the server.
        const auto songs =
            EngineStandIn::ReadCatalogue(folder.toStdString() + "/catalogue.txt", "/catalogue");
        QVERIFY(songs.size() > 500);
        // More than 40 hits is more than two of engine I's 20-song pages and more than four of
        // engine II's 10-song pages.
        QVERIFY(EngineStandIn::Match(songs, "月", true).size() > 40);
        QVERIFY(EngineStandIn::Match(songs, "月", false).size() > 40);
        QVERIFY(EngineStandIn::Match(songs, "moon", true).size() > 20);
        const Answer a = get(http.url(QString::fromStdString(songs.front().path)));
        QCOMPARE(a.status, 200);
        QVERIFY(a.body.size() > 1000);
    }

    void aMissingFileGetsAnErrorPage() {
        const Answer a = get(http.url("/netmovie/file9.txt"));
        QCOMPARE(a.status, 404);
        QVERIFY(a.body.contains("404"));
        // Percent-encoded dot segments that climb two folders must get an error and not the
        // contents of the CMakeLists.txt found there.
        const Answer outside = get(http.url("/%2E%2E/%2E%2E/CMakeLists.txt"));
        QVERIFY(outside.status >= 400);
        QVERIFY(!outside.body.contains("cmake_minimum_required"));
    }

    void mediaIsServedInRanges() {
        const QByteArray whole = fileBytes(QDir(folder).filePath("media/song1.mp3"));
        // Range ends are inclusive: 100-199 is 100 bytes from offset 100, answered as 206.
        const Answer a = get(http.url("/media/song1.mp3"), "bytes=100-199");
        QCOMPARE(a.status, 206);
        QCOMPARE(a.body, whole.mid(100, 100));
    }

    // A page number the engines cannot take as an int, negative or no number at all: the first
    // page for no number or one below 1, the ordinary "nothing found" page past the end.
    void pageNumbersOfAnySizeGetTheirPage_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<bool>("found");
        const QByteArray two = "/zsmp3?ty=1&word=%D4%C2&class=mp3&bg="; // 月
        const QByteArray one = "/search?p=%D4%C2&mimetype=mp3&b=";
        // Forty nines, far beyond any 64-bit integer.
        const QByteArray forty(40, '9');
        for (const QByteArray &engine : {one, two}) {
            const char *name = engine == one ? "I " : "II ";
            // Each positive number too big for an int lands past the end, on the nothing-found
            // page. Each negative number, a non-number or an empty value lands on the first page.
            QTest::addRow("%slargest int", name) << engine + "2147483647" << false;
            QTest::addRow("%slargest int and one", name) << engine + "2147483648" << false;
            QTest::addRow("%s40 digits", name) << engine + forty << false;
            QTest::addRow("%snegative 40 digits", name) << engine + "-" + forty << true;
            QTest::addRow("%ssmallest int", name) << engine + "-2147483648" << true;
            QTest::addRow("%snot a number", name) << engine + "abc" << true;
            QTest::addRow("%sempty", name) << engine << true;
        }
        // For 月 among the demo music folder's songs, both of these are already past the last page.
        QTest::newRow("II second page") << two + "2" << false;
        QTest::newRow("I past the end") << one + "21" << false;
    }
    void pageNumbersOfAnySizeGetTheirPage() {
        QFETCH(QByteArray, query);
        QFETCH(bool, found);
        const Answer a = get(http.url(QString::fromLatin1(query)));
        QCOMPARE(a.status, 200);
        const QString page = gbkText(a.body);
        // Found pages hold /music/ song links and no 没有找到, while nothing-found pages are the
        // reverse, so each row checks both.
        QVERIFY2(page.contains("/music/") == found, qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral("没有找到")) == !found, qPrintable(page));
    }

    // Lyrics are found by the song: its title is looked up among the lyrics folder's own
    // files, so a title that reads as a path reaches nothing outside it, nor below it.
    void lyricsAreFoundByTitleNeverByPath_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lyrics of the folder") << "a"
                                              << "LYRICS-A";
        QTest::newRow("a folder up") << "../secret"
                                     << "";
        QTest::newRow("a whole path") << "ROOT/secret"
                                      << "";
        QTest::newRow("a folder within") << "sub/inner"
                                         << "";
    }
    void lyricsAreFoundByTitleNeverByPath() {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QTemporaryDir root;
        // The layout puts lyrics/a.txt and lyrics/sub/inner.txt inside the lyrics folder and
        // secret.txt beside it; only the title a may show lyrics.
        QVERIFY(QDir(root.path()).mkpath("lyrics/sub"));
        auto write = [&root](const QString &name, const QByteArray &text) {
            QFile f(root.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write("lyrics/a.txt", "LYRICS-A");
        write("lyrics/sub/inner.txt", "INNER");
        write("secret.txt", "SECRET");
        // ROOT turns into the temporary folder's absolute path, so the title becomes a whole path
        // to secret.
        title.replace("ROOT", root.path());
        const std::vector<EngineStandIn::Song> songs{
            EngineStandIn::MakeSong(title.toStdString(), "xyz", "/music/x.mp3", true)};
        const QString page = gbkText(QByteArray::fromStdString(
            EngineStandIn::LyricsPage(songs, "xyz", root.filePath("lyrics").toStdString())));
        // Each text shows only when it is the row's expected one: LYRICS-A for a, and none of the
        // three for the other rows.
        for (const char *text : {"LYRICS-A", "INNER", "SECRET"})
            QVERIFY2(page.contains(text) == (shown == text), qPrintable(page));
        if (shown.isEmpty())
            QVERIFY2(page.contains(QStringLiteral("还没有它们的歌词")), qPrintable(page));
    }

    // The hit lists are kept for the pages that follow, but never the song list they point
    // into: a list the source no longer gives goes at the next search. The hit lists stay
    // within their budget, the newest kept.
    void theSearchCacheLetsOldSongListsGo() {
        const std::string music = folder.toStdString() + "/music";
        std::mutex mutex;
        auto songs = std::make_shared<const std::vector<EngineStandIn::Song>>(
            EngineStandIn::Scan(music, "/music"));
        TestHttpServer engines;
        // The engines fetch their song list through this function under the mutex, so the test can
        // swap the list while the server runs.
        EngineStandIn::Serve(engines.server, [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return songs;
        });
        engines.start();
        const QString search = engines.url("/zsmp3?ty=1&word=%D4%C2&class=mp3&bg=1");
        QVERIFY(gbkText(get(search).body).contains(QStringLiteral("月")));
        // A weak_ptr tells whether anything still holds the first list once the test lets go of
        // it.
        const std::weak_ptr<const std::vector<EngineStandIn::Song>> old = songs;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Replaced by one folder's songs; the search after this must use the new list and drop
            // the old one.
            songs = std::make_shared<const std::vector<EngineStandIn::Song>>(
                EngineStandIn::Scan(music + "/林小雨", "/music/林小雨"));
        }
        const QString page = gbkText(get(search).body);
        // Expired right after the next search, so no cache or page kept a hold on the list that
        // was replaced.
        QVERIFY(old.expired());
        QVERIFY2(page.contains(QStringLiteral("光下的约定")), qPrintable(page));
        QVERIFY2(!page.contains(QStringLiteral("小城")), qPrintable(page));

        std::vector<EngineStandIn::Song> many;
        for (int i = 0; i < 2000; ++i)
            many.push_back(EngineStandIn::MakeSong("song " + std::to_string(i),
                                                   "song " + std::to_string(i), "/x", true));
        const auto list = std::make_shared<const std::vector<EngineStandIn::Song>>(many);
        EngineStandIn::MatchCache cache(40 * 1024); // about two lists of every song
        // Twenty keywords that differ only in trailing blanks, each matching all 2000 songs,
        // together need far more than the 40 KiB budget.
        for (int i = 0; i < 20; ++i)
            cache.hits(list, "song" + std::string(static_cast<size_t>(i), ' '), true);
        // Within budget yet above 16 KiB: older lists were dropped, while at least one whole list
        // is kept.
        QVERIFY(cache.bytes() <= 40 * 1024);
        QVERIFY(cache.bytes() > 16 * 1024);
        const auto newest = cache.hits(list, "song" + std::string(19, ' '), true);
        QCOMPARE(newest->size(), size_t(2000));
        // The same pointer again, so the newest list was kept and not matched anew.
        QCOMPARE(cache.hits(list, "song" + std::string(19, ' '), true), newest);
        // A budget smaller than one list still keeps that list for the next call with the same
        // keyword.
        EngineStandIn::MatchCache tiny(1024);
        const auto large = tiny.hits(list, "song", true);
        QCOMPARE(tiny.hits(list, "song", true), large);
    }

    // Only requests addressed to the server by its own names are answered: a web page whose
    // name is made to lead to this machine gets nothing from it.
    void onlyItsOwnNamesAreAnswered_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("status");
        QTest::newRow("address") << QByteArray("HTTP/1.1\r\nHost: 127.0.0.1") << 200;
        QTest::newRow("address and port") << QByteArray("HTTP/1.1\r\nHost: 127.0.0.1:18143") << 200;
        QTest::newRow("localhost") << QByteArray("HTTP/1.1\r\nHost: localhost:80") << 200;
        QTest::newRow("localhost in capitals") << QByteArray("HTTP/1.1\r\nHost: LocalHost") << 200;
        QTest::newRow("IPv6") << QByteArray("HTTP/1.1\r\nHost: [::1]") << 200;
        QTest::newRow("IPv6 and port") << QByteArray("HTTP/1.1\r\nHost: [::1]:18143") << 200;
        QTest::newRow("none, HTTP/1.0") << QByteArray("HTTP/1.0") << 200;
        QTest::newRow("another name")
            << QByteArray("HTTP/1.1\r\nHost: rebind.example:18143") << 403;
        QTest::newRow("ours as a prefix")
            << QByteArray("HTTP/1.1\r\nHost: 127.0.0.1.rebind.example") << 403;
        QTest::newRow("localhost as a prefix")
            << QByteArray("HTTP/1.1\r\nHost: localhost.rebind.example") << 403;
        QTest::newRow("another loopback address")
            << QByteArray("HTTP/1.1\r\nHost: 127.0.0.2") << 403;
        QTest::newRow("a port that is not one")
            << QByteArray("HTTP/1.1\r\nHost: 127.0.0.1:80.rebind.example") << 403;
        QTest::newRow("IPv6 unbracketed") << QByteArray("HTTP/1.1\r\nHost: ::1") << 403;
        // Two Host headers, ours first, still get 403.
        QTest::newRow("ours, then another")
            << QByteArray("HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: rebind.example") << 403;
        QTest::newRow("HTTP/1.0 naming another")
            << QByteArray("HTTP/1.0\r\nHost: rebind.example") << 403;
    }
    void onlyItsOwnNamesAreAnswered() {
        QFETCH(QByteArray, head);
        QFETCH(int, status);
        // Both a data file and an engine search are asked for, sent raw so the Host lines go out
        // exactly as written.
        for (const QByteArray target : {"/tnplversion.txt", "/search?p=moon&mimetype=mp3"}) {
            const RawAnswer a = parsed(exchange(http.port(), "GET " + target + " " + head +
                                                                 "\r\nConnection: close\r\n\r\n"));
            QCOMPARE(a.status, status);
            // 1.43 is the version file's text and /music/ marks search results; a 403 answer must
            // carry neither.
            QCOMPARE(a.body.contains("1.43") || a.body.contains("/music/"), status == 200);
        }
    }

    // The server takes no request bodies: one announced is refused and the connection ends
    // unread, so its bytes are never taken in nor read as another request.
    void requestBodiesAreRefusedUnread_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        // A whole second request sent as the body; a server that read it as a request would send a
        // second HTTP/1.1 answer.
        const QByteArray smuggled = "GET /tnplversion.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        const QByteArray length = "Content-Length: " + QByteArray::number(smuggled.size());
        QTest::newRow("POST") << "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + length + "\r\n\r\n" +
                                     smuggled
                              << 413;
        QTest::newRow("GET with a body") << "GET /tnplversion.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                                length + "\r\n\r\n" + smuggled
                                         << 413;
        QTest::newRow("HEAD with a body")
            << "HEAD /tnplversion.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n" + length + "\r\n\r\n" +
                   smuggled
            << 413;
        QTest::newRow("chunked PUT")
            << "PUT /x HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
                   QByteArray::number(smuggled.size(), 16) + "\r\n" + smuggled + "\r\n0\r\n\r\n"
            << 413;
        QTest::newRow("a length that is not a number")
            << "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: x\r\n\r\n" + smuggled << 413;
        // Expect: 100-continue with three gigabytes announced: the refusal must come at once,
        // without inviting the body.
        QTest::newRow("waiting to send three gigabytes")
            << QByteArray("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3000000000\r\n"
                          "Expect: 100-continue\r\n\r\n")
            << 413;
        // No body and no length, so the refusal is for the method: 405, not 413.
        QTest::newRow("POST without a body, nor a length")
            << QByteArray("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 405;
    }
    void requestBodiesAreRefusedUnread() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        // The whole server, and the engines alone (no error page of the data server's).
        TestHttpServer engines;
        EngineStandIn::Serve(engines.server, std::vector<EngineStandIn::Song>{});
        engines.start();
        for (const int port : {http.port(), engines.port()}) {
            bool closed = false;
            const QByteArray answer = exchange(port, bytes, &closed);
            const RawAnswer a = parsed(answer);
            QCOMPARE(a.status, status);
            // The refusal is itself well framed, with a content-length equal to the body received.
            QCOMPARE(a.headers.value("content-length").toLongLong(), a.body.size());
            QVERIFY(closed);
            // A single status line shows the request carried in the body got no answer of its own.
            QCOMPARE(answer.count("HTTP/1.1 "), 1);
            QVERIFY(!answer.contains("100 Continue"));
        }
    }

    // A chunked body the size of a film is refused as it starts, not read whole into memory.
    void aHugeChunkedBodyEndsEarly() {
        // This call also resets the peak, so the later call measures only this test.
        const long before = peakResidentKb();
        QVERIFY(before > 0);
        const int fd = connectTo(http.port());
        QVERIFY(fd >= 0);
        const QByteArray head =
            "POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
        // One chunk is the hex size 100000, that is 0x100000 bytes of a, then CRLF; 200 of them
        // come to about 200 MiB.
        const QByteArray chunk = "100000\r\n" + QByteArray(0x100000, 'a') + "\r\n";
        const qint64 total = 200 * chunk.size();
        QVERIFY(send(fd, head.constData(), static_cast<size_t>(head.size()), MSG_NOSIGNAL) > 0);
        qint64 sent = 0;
        QElapsedTimer clock;
        clock.start();
        QByteArray answer;
        while (sent < total && clock.elapsed() < 60000) {
            // Sends without blocking and stops at the first sign of an answer, an end or an error
            // from the server.
            pollfd p{fd, POLLOUT | POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0)
                    answer.append(buffer, n);
                break;
            }
            // Every chunk holds the same bytes, so sent modulo the chunk size resumes a partly
            // sent chunk where the last send stopped.
            const qsizetype at = static_cast<qsizetype>(sent % chunk.size());
            const ssize_t n =
                send(fd, chunk.constData() + at, static_cast<size_t>(chunk.size() - at),
                     MSG_NOSIGNAL | MSG_DONTWAIT);
            // Any send error besides EAGAIN and EINTR ends the sending, as the server closing
            // would.
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            if (n > 0)
                sent += n;
        }
        close(fd);
        // Fewer than 50 of the 200 chunks went out, so the server stopped taking bytes early.
        QVERIFY2(sent < total / 4, qPrintable(QString::number(sent)));
        QVERIFY(answer.isEmpty() || answer.startsWith("HTTP/1.1 413"));
        const long grown = peakResidentKb() - before;
        // Peak growth under 48 MiB, far below the body's size, shows the body was not held in
        // memory.
        QVERIFY2(grown < 48 * 1024, qPrintable(QString::number(grown)));
    }

    // Byte ranges as RFC 9110 has them, alike from the data folder and from a route whose
    // bytes come from a content provider (the household's own music).
    void rangesAreAnsweredAsTheRfcSays_data() {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("first"); // below 0: from the end
        QTest::addColumn<qint64>("count"); // -1: to the end
        for (const char *route : {"file", "provided"}) {
            QTest::addRow("%s: a middle", route)
                << QByteArray("bytes=100-199") << 206 << 100LL << 100LL;
            QTest::addRow("%s: from an offset", route)
                << QByteArray("bytes=100-") << 206 << 100LL << -1LL;
            QTest::addRow("%s: the last byte", route)
                << QByteArray("bytes=LAST-") << 206 << -1LL << 1LL;
            // An end past the file is cut to its last byte.
            QTest::addRow("%s: past the end", route)
                << QByteArray("bytes=LAST-99999") << 206 << -1LL << 1LL;
            QTest::addRow("%s: the last 100", route)
                << QByteArray("bytes=-100") << 206 << -100LL << 100LL;
            // A suffix longer than the file gives the whole file, still as 206.
            QTest::addRow("%s: more than all from the end", route)
                << QByteArray("bytes=-99999999") << 206 << 0LL << -1LL;
            QTest::addRow("%s: none from the end", route)
                << QByteArray("bytes=-0") << 416 << 0LL << 0LL;
            QTest::addRow("%s: starting at the end", route)
                << QByteArray("bytes=LENGTH-") << 416 << 0LL << 0LL;
            QTest::addRow("%s: starting far past it", route)
                << QByteArray("bytes=9999999999-") << 416 << 0LL << 0LL;
            // More than one range gets the whole file as 200, with no content-range.
            QTest::addRow("%s: two ranges", route)
                << QByteArray("bytes=0-9,100-109") << 200 << 0LL << -1LL;
            QTest::addRow("%s: the whole twice", route)
                << QByteArray("bytes=0-,0-") << 200 << 0LL << -1LL;
        }
    }
    void rangesAreAnsweredAsTheRfcSays() {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(qint64, first);
        QFETCH(qint64, count);
        const QByteArray whole = fileBytes(QDir(folder).filePath("media/song1.mp3"));
        const qint64 length = whole.size();
        // LAST becomes the song's length minus 1 and LENGTH its length.
        range.replace("LAST", QByteArray::number(length - 1));
        range.replace("LENGTH", QByteArray::number(length));
        // The data tag's route prefix picks the target: provided rows ask for the own-music copy's
        // path.
        const QByteArray target = QByteArray(QTest::currentDataTag()).startsWith("provided")
                                      ? QByteArray::fromStdString(ownMusic->songs()->front().path)
                                      : QByteArray("/media/song1.mp3");
        const RawAnswer a =
            parsed(exchange(http.port(), request(target, "Range: " + range + "\r\n")));
        QCOMPARE(a.status, status);
        QCOMPARE(a.headers.value("content-length").toLongLong(), a.body.size());
        if (status == 416) {
            QCOMPARE(a.headers.value("content-range"), "bytes */" + QByteArray::number(length));
            QVERIFY(a.body.isEmpty());
            return;
        }
        // A negative first counts from the end, and a count of -1 means to the end. For the last
        // 100 of a file of length L, first becomes L-100 and count stays 100, so Content-Range
        // must read bytes L-100-(L-1)/L.
        if (first < 0)
            first += length;
        if (count < 0)
            count = length - first;
        QCOMPARE(a.body, whole.mid(first, count));
        if (status == 200)
            QVERIFY(!a.headers.contains("content-range"));
        else
            QCOMPARE(a.headers.value("content-range"), "bytes " + QByteArray::number(first) + "-" +
                                                           QByteArray::number(first + count - 1) +
                                                           "/" + QByteArray::number(length));
    }

    // A port that is served cannot be taken by a second server or fault front: without
    // this, both would bind and the kernel split the connections between them.
    void aServedPortCannotBeTakenAgain() {
        httplib::Server second;
        QVERIFY(DataServer::Serve(second, folder.toStdString()));
        // The served port is held exclusively: a second httplib server cannot bind it.
        QVERIFY(!second.bind_to_port("127.0.0.1", http.port()));
        FaultFront front(Fault::Kind::Hang, http.port());
        QCOMPARE(front.start(http.port()), -1);
        // start without a port finds one of its own, which is then just as exclusive.
        const int port = front.start();
        QVERIFY(port > 0);
        FaultFront another(Fault::Kind::Hang, http.port());
        QCOMPARE(another.start(port), -1);
        QVERIFY(!second.bind_to_port("127.0.0.1", port));
    }

    void theDemoTextFilesAreGbkWithCrLf() {
        const QByteArray version = fileBytes(QDir(folder).filePath("tnplversion.txt"));
        // Exactly 1.43, with no line end after it.
        QCOMPARE(version, QByteArray("1.43"));
        const QByteArray movies = fileBytes(QDir(folder).filePath("netmovie/file0.txt"));
        QVERIFY(movies.contains(".rm\r\n"));
        // With .rm followed by CRLF and no LF pairs anywhere, lines end in CRLF.
        QVERIFY(!movies.contains("\n\n"));
        QVERIFY(movies.startsWith("\xBD\xAD")); // 江 in GBK
    }
};

QTEST_GUILESS_MAIN(TestDataServer)
#include "tst_data_server.moc"
