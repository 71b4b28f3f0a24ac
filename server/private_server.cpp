/*
 * Lets only the server's own user talk to it over TCP, then reads requests with limits on each
 * request head. Each accepted socket's peer is looked up in the kernel's socket table, through
 * sock_diag netlink or, for IPv4, /proc/net/tcp, to learn which user owns the client end. Any
 * other user, or an unknown one, gets a 403 and a closed socket. Kept connections are read through
 * ConnectionStream, where startHead must come before each request and headRead once its head is
 * parsed, so only the head is held to a deadline and a byte cap.
 */
#include "private_server.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {
using Clock = std::chrono::steady_clock;

// Milliseconds left until when, never below 0: a deadline 250 ms past gives 0, so a poll with it
// returns at once.
int msUntil(Clock::time_point when) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

// Waits for the socket to become ready for events, at most timeoutMs; false on a time-out
// or an error.
bool waitFor(int sock, short events, int timeoutMs) {
    // A signal restarts the wait with the whole timeoutMs, so the total wait can run past it.
    pollfd p{sock, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// For a family other than IPv4 or IPv6, port is left as it was and ip becomes empty.
void addressOf(const sockaddr_storage &address, std::string &ip, int &port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto &in = reinterpret_cast<const sockaddr_in &>(address);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(address);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    ip = text;
}

// A connection as the request reader sees it: reads come from a buffer (the head is read a
// byte at a time), and until the head is whole every read counts against its deadline and
// its size cap.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(int sock, int readTimeoutMs, int writeTimeoutMs)
        : sock_(sock), readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs) {}

    // The deadline counts from now, and the byte count starts again for each request.
    void startHead(std::chrono::milliseconds deadline) {
        inHead_ = true;
        headBytes_ = 0;
        headDeadline_ = Clock::now() + deadline;
    }
    void headRead() { inHead_ = false; }
    bool hasBuffered() const { return start_ < end_; }

    // Bytes already buffered count as readable without asking the socket.
    bool is_readable() const override {
        return hasBuffered() || waitFor(sock_, POLLIN, readTimeout());
    }
    bool is_writable() const override { return waitFor(sock_, POLLOUT, writeTimeoutMs_); }

    // One recv fills the 4096-byte buffer, and later reads are served from it; a recv of 0 (peer
    // closed) or an error is passed back as it is.
    ssize_t read(char *ptr, size_t size) override {
        if (inHead_ && Clock::now() >= headDeadline_)
            return -1;
        if (!hasBuffered()) {
            if (!waitFor(sock_, POLLIN, readTimeout()))
                return -1;
            ssize_t n;
            do
                n = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0)
                return n;
            start_ = 0;
            end_ = static_cast<size_t>(n);
        }
        // A one-byte read with 4096 bytes buffered takes 1 and leaves 4095, which is how the head
        // reader's byte-at-a-time reads avoid a system call each.
        const size_t n = std::min(size, end_ - start_);
        if (inHead_) {
            headBytes_ += n;
            if (headBytes_ > PrivateServer::MaxHeadBytes)
                return -1;
        }
        std::memcpy(ptr, buffer_.data() + start_, n);
        start_ += n;
        return static_cast<ssize_t>(n);
    }

    // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE; a partial send is
    // returned for the caller to go on with.
    ssize_t write(const char *ptr, size_t size) override {
        if (!waitFor(sock_, POLLOUT, writeTimeoutMs_))
            return -1;
        ssize_t n;
        do
            n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(sock_, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            addressOf(address, ip, port);
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(sock_, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            addressOf(address, ip, port);
    }
    int socket() const override { return sock_; }

private:
    // In the head, the shorter of the read timeout and the time left: a 5000 ms timeout with 300
    // ms to the deadline waits 300.
    int readTimeout() const {
        return inHead_ ? std::min(readTimeoutMs_, msUntil(headDeadline_)) : readTimeoutMs_;
    }

    int sock_;
    int readTimeoutMs_;
    int writeTimeoutMs_;
    bool inHead_ = false;
    size_t headBytes_ = 0;
    Clock::time_point headDeadline_;
    std::array<char, 4096> buffer_{};
    size_t start_ = 0;
    size_t end_ = 0;
};

// The kernel's socket table, asked for the one socket at the other end of a loopback
// connection: its owner is the user who made it.
std::optional<uid_t> askSockDiag(const sockaddr_storage &local, const sockaddr_storage &peer) {
    // The reply is read from the same socket, which is closed on every path before returning.
    const int nl = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (nl < 0)
        return std::nullopt;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    inet_diag_req_v2 &r = message.request;
    r.sdiag_family = static_cast<__u8>(peer.ss_family);
    r.sdiag_protocol = IPPROTO_TCP;
    // All TCP states are matched, so the search goes by the addresses and ports alone.
    r.idiag_states = ~0u;
    // No cookie is known, so the kernel matches on the addresses and ports only.
    r.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    r.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    // The client's socket: its source is the connection's peer, its destination us.
    if (peer.ss_family == AF_INET) {
        const auto &p = reinterpret_cast<const sockaddr_in &>(peer);
        const auto &l = reinterpret_cast<const sockaddr_in &>(local);
        // Ports and addresses go in as stored in the sockaddr, in network order, as the request
        // wants them.
        r.id.idiag_sport = p.sin_port;
        r.id.idiag_dport = l.sin_port;
        std::memcpy(r.id.idiag_src, &p.sin_addr, sizeof p.sin_addr);
        std::memcpy(r.id.idiag_dst, &l.sin_addr, sizeof l.sin_addr);
    } else {
        const auto &p = reinterpret_cast<const sockaddr_in6 &>(peer);
        const auto &l = reinterpret_cast<const sockaddr_in6 &>(local);
        r.id.idiag_sport = p.sin6_port;
        r.id.idiag_dport = l.sin6_port;
        std::memcpy(r.id.idiag_src, &p.sin6_addr, sizeof p.sin6_addr);
        std::memcpy(r.id.idiag_dst, &l.sin6_addr, sizeof l.sin6_addr);
    }
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    std::optional<uid_t> owner;
    if (::sendto(nl, &message, sizeof message, 0, reinterpret_cast<sockaddr *>(&kernel),
                 sizeof kernel) == static_cast<ssize_t>(sizeof message) &&
        waitFor(nl, POLLIN, 1000)) {
        alignas(nlmsghdr) char answer[8192];
        const ssize_t n = ::recv(nl, answer, sizeof answer, 0);
        const auto *h = reinterpret_cast<const nlmsghdr *>(answer);
        // Only the first message is looked at; an error reply has another type, so owner stays
        // empty.
        if (n > 0 && NLMSG_OK(h, static_cast<unsigned>(n)) &&
            h->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
            h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)))
            owner = static_cast<const inet_diag_msg *>(NLMSG_DATA(h))->idiag_uid;
    }
    ::close(nl);
    return owner;
}

// The same from /proc/net/tcp, where the kernel has no socket diagnostics.
std::optional<uid_t> askProcNet(const sockaddr_storage &local, const sockaddr_storage &peer) {
    // Only IPv4: /proc/net/tcp lists no IPv6 sockets.
    if (peer.ss_family != AF_INET)
        return std::nullopt;
    const auto &p = reinterpret_cast<const sockaddr_in &>(peer);
    const auto &l = reinterpret_cast<const sockaddr_in &>(local);
    char wanted[64];
    // The table prints the address as the raw 32-bit value and the port in host order, both in
    // hex: port 8080 appears as 1F90.
    std::snprintf(wanted, sizeof wanted, "%08X:%04X %08X:%04X", p.sin_addr.s_addr,
                  ntohs(p.sin_port), l.sin_addr.s_addr, ntohs(l.sin_port));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
        const size_t at = line.find(wanted);
        if (at == std::string::npos)
            continue;
        // sl local remote st tx:rx tr:when retrnsmt uid
        unsigned long uid = 0;
        char state[8], queues[32], timer[32], retransmits[16];
        // After the matched addresses come state, tx:rx queues, timer, retransmits, then the uid
        // as the fifth field.
        if (std::sscanf(line.c_str() + at + std::strlen(wanted), " %7s %31s %31s %15s %lu", state,
                        queues, timer, retransmits, &uid) == 5)
            return static_cast<uid_t>(uid);
    }
    return std::nullopt;
}

} // namespace

// Sockets other than IPv4 or IPv6 have no owner to look up.
std::optional<uid_t> PrivateServer::PeerUser(int socket) {
    sockaddr_storage local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    if (::getsockname(socket, reinterpret_cast<sockaddr *>(&local), &localLength) != 0 ||
        ::getpeername(socket, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0 ||
        (peer.ss_family != AF_INET && peer.ss_family != AF_INET6))
        return std::nullopt;
    if (auto owner = askSockDiag(local, peer))
        return owner;
    return askProcNet(local, peer);
}

// The owner is compared with the real user id. On refusal the socket is closed here, so the caller
// must not touch it again.
bool PrivateServer::TakeOwnUserOnly(int socket) {
    const std::optional<uid_t> user = PeerUser(socket);
    if (user && *user == ::getuid())
        return true;
    static const char refused[] =
        "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    ::send(socket, refused, sizeof refused - 1, MSG_NOSIGNAL);
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return false;
}

bool PrivateServer::process_and_close_socket(int sock) {
    if (!TakeOwnUserOnly(sock))
        return false;
    // Seconds and microseconds to milliseconds, capped at 2^30 so the int cannot overflow: 5 s and
    // 0 µs give 5000.
    const auto ms = [](time_t sec, time_t usec) {
        return static_cast<int>(std::min<long long>(sec * 1000LL + usec / 1000, 1 << 30));
    };
    ConnectionStream stream(sock, ms(read_timeout_sec_, read_timeout_usec_),
                            ms(write_timeout_sec_, write_timeout_usec_));
    bool ok = false;
    // At most keep_alive_max_count_ requests; an invalid listening socket means the server is
    // stopping.
    for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        // Between requests the connection may wait for the next one as long as keep-alive
        // allows, looking now and then whether the server is stopping.
        const auto idleUntil = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
        bool ready = stream.hasBuffered();
        while (!ready && svr_sock_ != INVALID_SOCKET) {
            // The wait goes in steps of 100 ms; a shorter step coming back empty means the
            // keep-alive time is spent.
            const int wait = std::min(100, msUntil(idleUntil));
            ready = waitFor(sock, POLLIN, wait);
            if (!ready && wait < 100)
                break;
        }
        if (!ready || svr_sock_ == INVALID_SOCKET)
            break;
        // The head's deadline starts when its first bytes are ready, not when the connection came.
        stream.startHead(headDeadline_);
        bool closed = false;
        // The last allowed request or a stopping server asks for the connection to close; the
        // callback ends the head's limits once it is parsed, so a body is not held to them.
        ok = process_request(stream, left == 1 || svr_sock_ == INVALID_SOCKET, closed,
                             [&stream](httplib::Request &) { stream.headRead(); });
        if (!ok || closed)
            break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}
