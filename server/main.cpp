// tonaply-server: the program's data server and a stand-in for the two search engines, on
// this machine only.
#include "data_server.h"
#include "demo_server.h"
#include "fault_front.h"
#include "music_index.h"
#include "own_music.h"
#include "private_server.h"
#include "rtsp_albums.h"
#include "user_port.h"

#include <httplib.h>
#include <malloc.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {
// The signals that end the server, held back from every thread from the start, so that one
// that comes while the server is still getting ready waits for it instead of being lost.
sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// Ends the server when one of the signals comes: asked again until the server has stopped,
// since a server not yet listening takes no stop.
void stopOnSignal(httplib::Server &server, const std::atomic<bool> &ended) {
    std::thread([&server, &ended] {
        const sigset_t set = endingSignals();
        int signal = 0;
        if (sigwait(&set, &signal) != 0)
            return;
        while (!ended) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }).detach();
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

// The data folder of an installed server (beside its program), else the source tree's.
std::string defaultDataFolder(const char *self) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path installed =
        (error ? std::filesystem::path(self) : program).parent_path() /
        TONAPLY_SERVER_DATA_FROM_BIN;
    if (std::filesystem::is_directory(installed, error))
        return installed.lexically_normal().string();
    return "data/server";
}

void usage(std::FILE *to, const char *self, const std::string &data) {
    std::fprintf(to,
                 "usage: %s [--port N|auto] [--rtsp-port N] [--data DIR] [--music DIR]\n"
                 "  --port N     port on 127.0.0.1 (default 18143; 0 picks a free one)\n"
                 "  --port auto  this user's own port: the one it had last time (kept in\n"
                 "               ~/.local/state/tonaply/server-port) or a free one, told to\n"
                 "               the program in $XDG_RUNTIME_DIR/tonaply/server-port\n"
                 "  --rtsp-port N  the album songs over RTSP (default the port after --port,\n"
                 "               a free one with --port auto)\n"
                 "  --data DIR   the data server's folder (default %s)\n"
                 "  --music DIR  a folder of your own music, searchable as well (again for more;\n"
                 "               besides the desktop's music folder and the music= lines of\n"
                 "               ~/.config/tonaply/server.conf)\n"
                 "  --no-desktop-music  leave the desktop's music folder out\n"
                 "  --no-music-index    keep no index of the songs in ~/.cache/tonaply\n"
                 "  --public-port N     the port its addresses name (a door before it)\n"
                 "  --fault KIND  every HTTP answer misbehaves: %s\n"
                 "  --fault-interval-ms N  the pause between bytes for --fault drip (1000)\n"
                 "  --help       this text\n"
                 "Only this Unix user is answered: another user's requests get 403.\n",
                 self, data.c_str(), faultNames().c_str());
}

// A port number as given, -1 when it is none.
int portOf(const char *text) {
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno || end == text || *end || value < 0 || value > 65535)
        return -1;
    return static_cast<int>(value);
}
} // namespace

int main(int argc, char *argv[]) {
    // One heap for every thread: a collection's song lists are made on the watching thread
    // and its tag readers and dropped later, and a heap per thread keeps what it once held
    // (100,000 songs: 115 MB held after a restart instead of 96 MB).
    mallopt(M_ARENA_MAX, 1);
    const sigset_t ending = endingSignals();
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    int port = 18143;
    bool portAuto = false;
    int rtspPort = -1;
    std::string data = defaultDataFolder(argv[0]);
    const std::string defaultData = data;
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
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            usage(stdout, argv[0], defaultData);
            return 0;
        } else if (!std::strcmp(argv[i], "--port") && hasValue &&
                   !std::strcmp(argv[i + 1], "auto")) {
            portAuto = true;
            ++i;
        } else if (!std::strcmp(argv[i], "--port") && hasValue && portOf(argv[i + 1]) >= 0) {
            port = portOf(argv[++i]);
        } else if (!std::strcmp(argv[i], "--rtsp-port") && hasValue && portOf(argv[i + 1]) >= 0) {
            rtspPort = portOf(argv[++i]);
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
            usage(stderr, argv[0], defaultData);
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
    PrivateServer server;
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
    static std::atomic<bool> listenEnded{false};
    stopOnSignal(server, listenEnded);
    // This user's own port: the one it had last time when it is free.
    const char *stateEnv = std::getenv("XDG_STATE_HOME");
    const char *runtimeEnv = std::getenv("XDG_RUNTIME_DIR");
    const std::string keptPort = UserPort::KeptFile(home, stateEnv ? stateEnv : "");
    const std::string toldPort = UserPort::RuntimeFile(runtimeEnv ? runtimeEnv : "");
    if (portAuto)
        port = UserPort::Read(keptPort);
    // With a fault the real server hides behind the front, on a port of its own.
    const int own = faulty ? 0 : port;
    int served = own == 0 ? server.bind_to_any_port("127.0.0.1")
                          : (server.bind_to_port("127.0.0.1", own) ? own : -1);
    if (served < 0 && portAuto && !faulty && own > 0) {
        std::fprintf(stderr, "tonaply-server: port %d is taken, choosing another\n", own);
        served = server.bind_to_any_port("127.0.0.1");
    }
    std::unique_ptr<FaultFront> front;
    if (served >= 0 && faulty)
        front = std::make_unique<FaultFront>(fault, served, dripIntervalMs);
    const int bound = front ? front->start(port) : served;
    if (bound < 0) {
        std::fprintf(stderr,
                     "tonaply-server: cannot listen on 127.0.0.1:%d (another server there?)\n",
                     port);
        return 1;
    }
    if (portAuto) {
        std::string why;
        if (!UserPort::Write(keptPort, bound, &why))
            std::fprintf(stderr, "tonaply-server: the port is not kept for next time: %s\n",
                         why.c_str());
        if (!UserPort::Write(toldPort, bound, &why))
            std::fprintf(stderr, "tonaply-server: the program cannot be told the port: %s\n",
                         why.c_str());
    }
    // The album songs stream from here, where feifa_url.txt points.
    RtspAlbums albums;
    if (rtspPort < 0)
        rtspPort = port == 0 || portAuto ? 0 : port + 1;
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
    const bool ended = server.listen_after_bind();
    listenEnded = true;
    if (portAuto)
        UserPort::Remove(toldPort, bound);
    return ended ? 0 : 1;
}
