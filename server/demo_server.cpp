#include "demo_server.h"

#include "data_server.h"
#include "engine_standin.h"
#include "own_music.h"

#include <httplib.h>

namespace DemoServer {

long ServeEverything(httplib::Server &server, const std::string &data,
                     const std::vector<std::string> &music, std::string *error,
                     std::vector<std::string> *unreadable) {
    auto missing = [error](const std::string &folder) {
        if (error)
            *error = "no folder " + folder;
        return -1L;
    };
    if (!DataServer::Serve(server, data))
        return missing(data);
    // Both engines answer from the user's own music first, then the demo songs.
    auto tracks =
        std::make_shared<const std::vector<OwnMusic::Track>>(OwnMusic::Scan(music, unreadable));
    std::vector<EngineStandIn::Song> songs = OwnMusic::Songs(*tracks, "/mymusic");
    OwnMusic::Serve(server, tracks, "/mymusic");
    auto demo = EngineStandIn::Scan(data + "/music", "/music");
    songs.insert(songs.end(), demo.begin(), demo.end());
    // The demo catalogue: many more songs, sharing the demo clips.
    auto listed = EngineStandIn::ReadCatalogue(data + "/catalogue.txt", "/catalogue");
    songs.insert(songs.end(), listed.begin(), listed.end());
    EngineStandIn::ServeCatalogueClips(server, "/catalogue", data + "/media");
    const long count = static_cast<long>(songs.size());
    EngineStandIn::Serve(server, std::move(songs), data + "/lyrics");
    return count;
}

} // namespace DemoServer
