#pragma once

#include <string>
#include <vector>

namespace httplib {
class Server;
}

// Everything tonaply-server answers: the data server's folder and both search engines, from
// the user's own music folders first, then the demo songs and catalogue of that folder.
namespace DemoServer {

// The number of demo songs to search (the user's own are still being read), or -1 when the
// data folder is missing (error names it). A music folder that is missing or cannot be read
// is named in unreadable and skipped.
long ServeEverything(httplib::Server &server, const std::string &data,
                     const std::vector<std::string> &music = {}, std::string *error = nullptr,
                     std::vector<std::string> *unreadable = nullptr,
                     const std::string &musicIndex = {});

} // namespace DemoServer
