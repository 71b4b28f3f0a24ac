// tonaply-server: the program's data server and a stand-in for the two search engines, on
// this machine only.
#include "data_server.h"
#include "demo_server.h"
#include "fault_front.h"
#include "music_index.h"
#include "own_music.h"
#include "rtsp_albums.h"

#include <httplib.h>
#include <malloc.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {
httplib::Server *running = nullptr;

void stop(int) {
    if (running)
        running->stop();
}

// Tells systemd (a Type=notify unit) that the port answers: the door before it may now pass
// the first request on.
void notifyReady() {
    const char *path = std::getenv("NOTIFY_SOCKET");
    if (!path || !*path)
        return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t length = std::min(std::strlen(path), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path, path, length);
    if (address.sun_path[0] == '@') // an abstract socket
        address.sun_path[0] = '\0';
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    static const char ready[] = "READY=1";
    ::sendto(fd, ready, sizeof ready - 1, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&address),
             static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length));
    ::close(fd);
}

std::string faultNames() {
    std::string names;
    for (Fault::Kind kind : Fault::All())
        names += std::string(names.empty() ? "" : ", ") + Fault::Name(kind);
    return names;
}

void usage(const char *self) {
    std::fprintf(stderr,
                 "usage: %s [--port N] [--rtsp-port N] [--data DIR] [--music DIR]\n"
                 "  --port N     port on 127.0.0.1 (default 18143; 0 picks a free one)\n"
                 "  --rtsp-port N  the album songs over RTSP (default the port after --port)\n"
                 "  --data DIR   the data server's folder (default data/server)\n"
                 "  --music DIR  a folder of your own music, searchable as well (again for more;\n"
                 "               besides the desktop's music folder and the music= lines of\n"
                 "               ~/.config/tonaply/server.conf)\n"
                 "  --no-desktop-music  leave the desktop's music folder out\n"
                 "  --no-music-index    keep no index of the songs in ~/.cache/tonaply\n"
                 "  --public-port N     the port its addresses name (a door before it)\n"
                 "  --fault KIND  every HTTP answer misbehaves: %s\n"
                 "  --fault-interval-ms N  the pause between bytes for --fault drip (1000)\n",
                 self, faultNames().c_str());
}
} // namespace

int main(int argc, char *argv[]) {
    // One heap for every thread: a collection's song lists are made on the watching thread
    // and its tag readers and dropped later, and a heap per thread keeps what it once held
    // (100,000 songs: 115 MB held after a restart instead of 96 MB).
    mallopt(M_ARENA_MAX, 1);
    int port = 18143;
    int rtspPort = -1;
    std::string data = "data/server";
    std::vector<std::string> music;
    const char *homeEnv = std::getenv("HOME");
    const std::string home = homeEnv ? homeEnv : "";
    const char *configEnv = std::getenv("XDG_CONFIG_HOME");
    const std::string config = configEnv && *configEnv ? configEnv : home + "/.config";
    bool desktopMusic = true;
    bool noIndex = false;
    int publicPort = 0;
    bool faulty = false;
    Fault::Kind fault = Fault::Kind::Hang;
    int dripIntervalMs = 1000;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--port") && hasValue) {
            port = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--rtsp-port") && hasValue) {
            rtspPort = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--data") && hasValue) {
            data = argv[++i];
        } else if (!std::strcmp(argv[i], "--music") && hasValue) {
            music.push_back(OwnMusic::ExpandHome(argv[++i], home));
        } else if (!std::strcmp(argv[i], "--no-desktop-music")) {
            desktopMusic = false;
        } else if (!std::strcmp(argv[i], "--no-music-index")) {
            noIndex = true;
        } else if (!std::strcmp(argv[i], "--public-port") && hasValue) {
            publicPort = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--fault") && hasValue &&
                   Fault::FromName(argv[i + 1], fault)) {
            faulty = true;
            ++i;
        } else if (!std::strcmp(argv[i], "--fault-interval-ms") && hasValue) {
            dripIntervalMs = std::atoi(argv[++i]);
        } else {
            usage(argv[0]);
            return 2;
        }
    }
    // The folders named on the command line, then in the settings file, then the desktop's
    // music folder; each once.
    for (const std::string &folder :
         OwnMusic::FoldersFromSettings(config + "/tonaply/server.conf", home))
        music.push_back(folder);
    if (desktopMusic) {
        const std::string desktop = OwnMusic::DesktopMusicFolder(home, config);
        if (!desktop.empty())
            music.push_back(desktop);
    }
    std::vector<std::string> folders;
    for (const std::string &folder : music)
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    httplib::Server server;
    std::string error;
    std::vector<std::string> unreadable;
    // The songs found are kept in the cache folder: the next start lists them at once.
    const char *cacheEnv = std::getenv("XDG_CACHE_HOME");
    const std::string index =
        noIndex ? std::string() : MusicIndex::DefaultPath(home, cacheEnv ? cacheEnv : "");
    const long songCount =
        DemoServer::ServeEverything(server, data, folders, &error, &unreadable, index);
    if (songCount < 0) {
        std::fprintf(stderr, "tonaply-server: %s\n", error.c_str());
        return 1;
    }
    // The rest is served all the same: the demo data and the folders that could be read.
    for (const std::string &folder : unreadable)
        std::fprintf(stderr, "tonaply-server: cannot read the music folder %s, skipped\n",
                     folder.c_str());
    running = &server;
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    // With a fault the real server hides behind the front, on a port of its own.
    const int own = faulty ? 0 : port;
    const int served = own == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", own) ? own : -1);
    std::unique_ptr<FaultFront> front;
    if (served >= 0 && faulty)
        front = std::make_unique<FaultFront>(fault, served, dripIntervalMs);
    const int bound = front ? front->start(port) : served;
    if (bound < 0) {
        std::fprintf(stderr, "tonaply-server: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // The album songs stream from here, where feifa_url.txt points.
    RtspAlbums albums;
    if (rtspPort < 0)
        rtspPort = port == 0 ? 0 : port + 1;
    // Without it the rest still serves; only the albums do not play.
    if (!albums.start(data + "/music", rtspPort))
        std::fprintf(stderr, "tonaply-server: cannot stream albums on 127.0.0.1:%d\n", rtspPort);
    DataServer::NameOwnAddresses(
        server, "http://127.0.0.1:" + std::to_string(publicPort > 0 ? publicPort : bound) + "/",
        "rtsp://127.0.0.1:" + std::to_string(albums.port()) + "/");
    std::printf("tonaply-server: http://127.0.0.1:%d/ serving %s, %ld demo songs to search%s\n",
                bound, data.c_str(), songCount, folders.empty() ? "" : " after your own");
    if (albums.port() > 0)
        std::printf("tonaply-server: rtsp://127.0.0.1:%d/realmusicll/ streaming the albums\n",
                    albums.port());
    if (front)
        std::printf("tonaply-server: every answer misbehaves: %s\n", Fault::Name(fault));
    std::fflush(stdout);
    notifyReady();
    return server.listen_after_bind() ? 0 : 1;
}
