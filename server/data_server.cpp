#include "data_server.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include <httplib.h>

namespace DataServer {

const char DefaultHttpBase[] = "http://127.0.0.1:18143/";
const char DefaultRtspBase[] = "rtsp://127.0.0.1:18144/";

namespace {
struct Type {
    const char *extension;
    const char *mime;
};

// Text files carry no charset: the program reads them as GBK, as it always did.
constexpr Type Types[] = {
    {"txt", "text/plain"},
    {"dh", "text/plain"},
    {"hdm", "text/plain"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ram", "audio/x-pn-realaudio"},
    {"rm", "application/vnd.rn-realmedia"},
    {"rmvb", "application/vnd.rn-realmedia-vbr"},
    {"mp3", "audio/mpeg"},
    {"asx", "video/x-ms-asf"},
    {"wmv", "video/x-ms-wmv"},
    {"swf", "application/x-shockwave-flash"},
    {"exe", "application/octet-stream"},
};

// "404 找不到文件" in GBK.
const char NotFoundPage[] = "<html><head><title>404</title></head><body><h1>404 "
                            "\xD5\xD2\xB2\xBB\xB5\xBD\xCE\xC4\xBC\xFE</h1></body></html>";
} // namespace

std::string WithoutBrotli(const std::string &acceptEncoding) {
    std::string kept;
    size_t start = 0;
    while (start <= acceptEncoding.size()) {
        size_t end = acceptEncoding.find(',', start);
        if (end == std::string::npos)
            end = acceptEncoding.size();
        const std::string entry = acceptEncoding.substr(start, end - start);
        const size_t first = entry.find_first_not_of(" \t");
        size_t nameEnd = entry.find(';');
        if (nameEnd == std::string::npos)
            nameEnd = entry.size();
        std::string name =
            first == std::string::npos ? std::string() : entry.substr(first, nameEnd - first);
        name.erase(name.find_last_not_of(" \t") + 1);
        for (char &c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!name.empty() && name != "br") {
            if (!kept.empty())
                kept += ", ";
            kept += entry.substr(first);
        }
        start = end + 1;
    }
    return kept;
}

bool IsOwnHost(const std::string &host) {
    std::string name = host;
    // A port, if any, is digits after the last colon outside the brackets of an IPv6 address.
    const size_t colon = name.rfind(':');
    if (colon != std::string::npos && name.find(']', colon) == std::string::npos) {
        const std::string port = name.substr(colon + 1);
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        name.erase(colon);
    }
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host.empty() || name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

namespace {
using httplib::Request;
using httplib::Response;

// "403 禁止访问" and "413 不接受请求正文" in GBK.
const char ForbiddenPage[] = "<html><head><title>403</title></head><body><h1>403 "
                             "\xBD\xFB\xD6\xB9\xB7\xC3\xCE\xCA</h1></body></html>";
const char NoBodyPage[] =
    "<html><head><title>413</title></head><body><h1>413 "
    "\xB2\xBB\xBD\xD3\xCA\xDC\xC7\xEB\xC7\xF3\xD5\xFD\xCE\xC4</h1></body></html>";

// Whether the request says a body follows it: a length other than 0, or any transfer coding
// (the library reads a chunked body whole, whatever its size).
bool announcesBody(const Request &req) {
    if (req.has_header("Transfer-Encoding"))
        return true;
    const size_t lengths = req.get_header_value_count("Content-Length");
    for (size_t i = 0; i < lengths; ++i) {
        const std::string length = req.get_header_value("Content-Length", i);
        if (length.empty() || length.find_first_not_of('0') != std::string::npos)
            return true;
    }
    return false;
}

// Answers 413 and ends the connection without reading the body: its bytes are never read,
// neither into memory nor as the next request. The library ends a connection whose answer
// could not be written whole, so the page comes from a provider that reports a failure
// once it has written it.
void refuseBody(Request &request, Response &res) {
    request.ranges.clear();
    request.headers.erase("Connection");
    request.headers.emplace("Connection", "close");
    // A HEAD answer has no body to end the connection after.
    request.method = "GET";
    res.status = 413;
    const std::string page = NoBodyPage;
    res.set_content_provider(
        page.size(), "text/html", [page](size_t offset, size_t length, httplib::DataSink &sink) {
            if (offset < page.size())
                sink.write(page.data() + offset, std::min(length, page.size() - offset));
            return false;
        });
}

// One byte range of a Range header, as RFC 9110 reads it.
struct ByteRange {
    bool suffix = false; // "-N": the last N bytes
    unsigned long long first = 0;
    unsigned long long last = ULLONG_MAX; // none given: to the end
};

// Digits as a number; too large a number stands for the largest.
bool digitsValue(const std::string &text, unsigned long long &value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = 0;
    for (char c : text) {
        const unsigned digit = static_cast<unsigned>(c - '0');
        value = value > (ULLONG_MAX - digit) / 10 ? ULLONG_MAX : value * 10 + digit;
    }
    return true;
}

std::string trimmed(const std::string &text) {
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos
               ? std::string()
               : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The one range a Range header asks for; false when it asks for several or none, or is not
// understood: then the whole is sent, as RFC 9110 allows.
bool singleRange(const std::string &header, ByteRange &range) {
    const size_t equals = header.find('=');
    if (equals == std::string::npos)
        return false;
    std::string unit = trimmed(header.substr(0, equals));
    for (char &c : unit)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string set = trimmed(header.substr(equals + 1));
    const size_t dash = set.find('-');
    if (unit != "bytes" || set.find(',') != std::string::npos || dash == std::string::npos)
        return false;
    const std::string first = trimmed(set.substr(0, dash));
    const std::string last = trimmed(set.substr(dash + 1));
    if (first.empty()) {
        range.suffix = true;
        return digitsValue(last, range.last);
    }
    if (!digitsValue(first, range.first))
        return false;
    return last.empty() || (digitsValue(last, range.last) && range.last >= range.first);
}

void replaceHeader(Response &res, const char *name, const std::string &value) {
    res.headers.erase(name);
    res.set_header(name, value);
}

// Applies the request's byte range to a whole answer of GET. The library's own range
// handling is kept out (the pre-routing handler takes the ranges away): it answered ranges
// past the end with 206 and wrong bytes, and several ranges of a streamed file with empty
// parts. Here the answer's whole length is known, from its body or its content provider.
void applyRange(const Request &req, Response &res) {
    // The mount point marks every file asked for with a range 206; it is whole so far.
    if (res.status == 206 && !res.has_header("Content-Range"))
        res.status = 200;
    ByteRange range;
    if (req.method != "GET" || res.status != 200 || !req.has_header("Range") ||
        res.has_header("Content-Encoding") || !singleRange(req.get_header_value("Range"), range))
        return;
    const bool provided = res.body.empty() && res.content_provider_;
    // A provider of unknown length: the whole, as it comes.
    if (provided && res.content_length_ == 0)
        return;
    const unsigned long long length = provided ? res.content_length_ : res.body.size();
    unsigned long long first = range.first;
    unsigned long long last = std::min(range.last, length - 1);
    if (range.suffix) {
        // The last bytes of an empty answer: satisfiable for RFC 9110, yet no 206 can name
        // them; the whole (empty) answer goes.
        if (length == 0 && range.last > 0)
            return;
        first = length - std::min(range.last, length);
        last = length - 1;
    }
    if (length == 0 || first >= length || (range.suffix && range.last == 0)) {
        res.status = 416;
        res.body.clear();
        res.content_provider_ = nullptr;
        res.content_length_ = 0;
        res.headers.erase("Content-Type");
        replaceHeader(res, "Content-Range", "bytes */" + std::to_string(length));
        replaceHeader(res, "Content-Length", "0");
        return;
    }
    res.status = 206;
    if (provided) {
        // The library writes a provider's single range from the request's.
        const_cast<Request &>(req).ranges = {
            {static_cast<ssize_t>(first), static_cast<ssize_t>(last)}};
    } else {
        res.body = res.body.substr(first, last - first + 1);
    }
    replaceHeader(res, "Content-Range",
                  "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                      std::to_string(length));
    replaceHeader(res, "Content-Length", std::to_string(last - first + 1));
}
} // namespace

void UseRequestRules(httplib::Server &server) {
    server.set_expect_100_continue_handler([](const Request &req, Response &res) {
        // Refused before the client sends its body at all.
        if (!announcesBody(req))
            return 100;
        refuseBody(const_cast<Request &>(req), res);
        return 413;
    });
    server.set_pre_routing_handler([](const Request &req, Response &res) {
        // The request object is the server's own, not a constant: the rules below change
        // what the library does next with it.
        auto &request = const_cast<Request &>(req);
        // Ranges are applied after the route has made the whole answer (applyRange).
        request.ranges.clear();
        if (announcesBody(req)) {
            refuseBody(request, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.get_header_value_count("Host") > 1 || !IsOwnHost(req.get_header_value("Host"))) {
            res.status = 403;
            res.set_content(ForbiddenPage, "text/html");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method != "GET" && req.method != "HEAD") {
            res.status = 405;
            res.set_header("Allow", "GET, HEAD");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The library picks the encoding from the request's header. A range is of the
        // bytes themselves, never of a packed answer.
        if (req.has_header("Accept-Encoding")) {
            // On this machine packing costs time and saves none (a search reads hundreds of
            // result pages one after another); across a network it saves.
            if (req.remote_addr == "127.0.0.1" || req.remote_addr == "::1" ||
                req.has_header("Range")) {
                request.headers.erase("Accept-Encoding");
                return httplib::Server::HandlerResponse::Unhandled;
            }
            const std::string accepted = WithoutBrotli(req.get_header_value("Accept-Encoding"));
            request.headers.erase("Accept-Encoding");
            if (!accepted.empty())
                request.headers.emplace("Accept-Encoding", accepted);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_post_routing_handler([](const Request &req, Response &res) {
        // A refusal made before routing (the expect handler's) is given its length only by
        // an error handler.
        if (res.body.empty() && res.content_provider_ && res.content_length_ > 0 &&
            !res.has_header("Content-Length"))
            res.set_header("Content-Length", std::to_string(res.content_length_));
        applyRange(req, res);
    });
}

bool Serve(httplib::Server &server, const std::string &folder) {
    UseRequestRules(server);
    // The server takes no request bodies (UseRequestRules refuses them before they are read;
    // this holds should one get past).
    server.set_payload_max_length(0);
    // The library's default also sets SO_REUSEPORT: a second server on the port would then
    // bind and the kernel split the connections between the two.
    server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Players keep connections open between range requests: a short keep-alive and a large
    // pool keep one client from holding every thread.
    server.set_keep_alive_timeout(2);
    // A search reads hundreds of result pages one after another on one connection: the
    // library's default closes it after five requests, and each new one costs a round trip.
    server.set_keep_alive_max_count(10000);
    // Headers and body go out in separate writes: without this, the body waits for the
    // client's delayed acknowledgement (about 40 ms a request).
    server.set_tcp_nodelay(true);
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    for (const Type &t : Types)
        server.set_file_extension_and_mimetype_mapping(t.extension, t.mime);
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.status == 404 && res.body.empty())
            res.set_content(NotFoundPage, "text/html");
    });
    return server.set_mount_point("/", folder);
}

std::string ReplaceAll(std::string text, const std::string &from, const std::string &to) {
    if (from.empty() || from == to)
        return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

void NameOwnAddresses(httplib::Server &server, const std::string &httpBase,
                      const std::string &rtspBase) {
    server.set_file_request_handler([httpBase, rtspBase](const httplib::Request &req,
                                                         httplib::Response &res) {
        const std::string &path = req.path;
        auto endsWith = [&path](const char *suffix) {
            const size_t n = std::strlen(suffix);
            return path.size() >= n && path.compare(path.size() - n, n, suffix) == 0;
        };
        if (!endsWith(".txt") && !endsWith(".asx") && !endsWith(".dh"))
            return;
        res.body =
            ReplaceAll(ReplaceAll(res.body, DefaultHttpBase, httpBase), DefaultRtspBase, rtspBase);
    });
}

} // namespace DataServer
