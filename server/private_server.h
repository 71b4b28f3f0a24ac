#pragma once

#include <httplib.h>

#include <sys/types.h>

#include <chrono>
#include <optional>

// The server of one Unix user. Other users of the machine reach the same loopback ports, so
// every connection is asked of the kernel whose it is before a byte of it is read: another
// user's gets 403 and is closed. A connection must also bring each request's head whole
// within a deadline and under a size cap, so a client that drips bytes cannot hold a worker.
class PrivateServer : public httplib::Server {
public:
    // Whose is the other end of a connection to this machine (the Unix user that made the
    // client socket); nothing when the kernel cannot tell.
    static std::optional<uid_t> PeerUser(int socket);
    // Whether a connection is this user's; another user's is answered 403 and closed.
    static bool TakeOwnUserOnly(int socket);

    // How long a request's head may take from its first byte (ten seconds unless set), and
    // how large it may be.
    void setHeadDeadline(std::chrono::milliseconds deadline) { headDeadline_ = deadline; }
    static constexpr size_t MaxHeadBytes = 64 * 1024;

private:
    bool process_and_close_socket(int sock) override;

    std::chrono::milliseconds headDeadline_{10000};
};
