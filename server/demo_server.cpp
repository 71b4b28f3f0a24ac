#include "demo_server.h"

#include "data_server.h"
#include "engine_standin.h"
#include "own_music.h"

#include <httplib.h>

namespace DemoServer {

namespace {
constexpr int WatchIntervalMs = 1000;
}

long ServeEverything(httplib::Server &server, const std::string &data,
                     const std::vector<std::string> &music, std::string *error,
                     std::vector<std::string> *unreadable, const std::string &musicIndex) {
    auto missing = [error](const std::string &folder) {
        if (error)
            *error = "no folder " + folder;
        return -1L;
    };
    if (!DataServer::Serve(server, data))
        return missing(data);
    // Both engines answer from the user's own music first, then the demo songs and the demo
    // catalogue (many more songs, sharing the demo clips).
    std::vector<EngineStandIn::Song> demo = EngineStandIn::Scan(data + "/music", "/music");
    auto listed = EngineStandIn::ReadCatalogue(data + "/catalogue.txt", "/catalogue");
    demo.insert(demo.end(), listed.begin(), listed.end());
    EngineStandIn::ServeCatalogueClips(server, "/catalogue", data + "/media");
    const long count = static_cast<long>(demo.size());
    auto library =
        std::make_shared<OwnMusic::Library>(music, std::move(demo), "/mymusic", musicIndex);
    if (unreadable)
        *unreadable = library->unreadable();
    OwnMusic::Serve(server, library, "/mymusic");
    // A song copied in is found, a deleted one gone, within about two seconds.
    library->watch(WatchIntervalMs);
    EngineStandIn::Serve(
        server, [library] { return library->songs(); }, data + "/lyrics");
    return count;
}

} // namespace DemoServer
