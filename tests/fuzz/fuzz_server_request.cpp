// Bytes sent to tonaply-server on one connection: the requests in them are read and answered
// one after another, as long as the server keeps the connection, by the demo server's routes
// (the data folder, both engines, the lyrics search) and the rules every answer keeps. Every
// answer is HTTP, and none carries a file from outside the data folder.
#include "data_server.h"
#include "demo_server.h"
#include "fuzz_check.h"

#include <httplib.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {
// A connection in memory: the input as what the client sent, the answers kept.
class MemoryStream : public httplib::Stream {
public:
    MemoryStream(const char *data, size_t size) : data_(data), size_(size) {}
    using httplib::Stream::write;

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char *ptr, size_t size) override {
        const size_t n = std::min(size, size_ - at_);
        std::memcpy(ptr, data_ + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char *ptr, size_t size) override {
        written.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string &ip, int &port) const override {
        ip = "127.0.0.1";
        port = 40000;
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override {
        ip = "127.0.0.1";
        port = 18143;
    }
    socket_t socket() const override { return INVALID_SOCKET; }
    bool atEnd() const { return at_ == size_; }

    std::string written;

private:
    const char *data_;
    size_t size_;
    size_t at_ = 0;
};

class FuzzedServer : public httplib::Server {
public:
    FuzzedServer() {
        DemoServer::ServeEverything(*this, TONAPLY_DEMO_DATA);
        DataServer::NameOwnAddresses(*this, "http://127.0.0.1:28143/", "rtsp://127.0.0.1:28144/");
        // Content providers write only while the server has its listening socket.
        svr_sock_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    // False when the server ends the connection.
    bool answer(MemoryStream &stream, bool last) {
        bool closed = false;
        return process_request(stream, last, closed, nullptr) && !closed;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static FuzzedServer *server = new FuzzedServer;
    MemoryStream stream(reinterpret_cast<const char *>(data), size);
    constexpr int KeepAliveRequests = 8;
    for (int i = 0; i < KeepAliveRequests && !stream.atEnd(); ++i)
        if (!server->answer(stream, i == KeepAliveRequests - 1))
            break;
    FUZZ_CHECK(stream.written.empty() || stream.written.rfind("HTTP/1.1 ", 0) == 0);
    // The first line of /etc/passwd, unless the request itself brought it (pages quote the
    // keyword).
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    FUZZ_CHECK(input.find("root:x:0:0:") != std::string_view::npos ||
               stream.written.find("root:x:0:0:") == std::string::npos);
    return 0;
}
