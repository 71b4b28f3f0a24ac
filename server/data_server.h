#pragma once

#include <string>

namespace httplib {
class Server;
}

// Serves a folder as the program's data server: files as bytes with their content types,
// byte ranges for media, and a small error page for files that are not there.
namespace DataServer {

// The addresses the demo files name: the data server and its RTSP side on their default ports.
extern const char DefaultHttpBase[];
extern const char DefaultRtspBase[];

// False when the folder does not exist. Also sets the server's limits: no request bodies, and
// its port its own (a second server on it fails to bind instead of sharing its connections).
bool Serve(httplib::Server &server, const std::string &folder);
// A server on other ports hands out its text files (catalogues, metafiles) naming its own
// addresses in place of the default ones, so their links lead back to it.
void NameOwnAddresses(httplib::Server &server, const std::string &httpBase,
                      const std::string &rtspBase);
// Every occurrence of from in text replaced by to.
std::string ReplaceAll(std::string text, const std::string &from, const std::string &to);

// The rules every answer keeps, whatever route makes it:
// - a request whose Host is not one of this machine's own names gets 403: a web page whose
//   name is made to lead to 127.0.0.1 reads nothing (IsOwnHost);
// - a request with a body gets 413 and its connection ends unread: the server takes none;
//   a method other than GET and HEAD gets 405;
// - byte ranges as RFC 9110 has them, on every route that answers with bytes: one range is
//   answered with 206 or, past the end, 416 with "Content-Range: bytes */LENGTH"; several are
//   answered with the whole (200);
// - text goes out gzip-compressed, never brotli: pages are made per request, and brotli at
//   the library's quality took milliseconds for each one.
void UseRequestRules(httplib::Server &server);
inline void UseQuickCompression(httplib::Server &server) {
    UseRequestRules(server);
}
// Whether a Host header names this server as its own addresses do: 127.0.0.1, localhost or
// [::1], with or without a port; an empty one (HTTP/1.0 sends none) too.
bool IsOwnHost(const std::string &host);
// An Accept-Encoding value without its "br" entries.
std::string WithoutBrotli(const std::string &acceptEncoding);

} // namespace DataServer
