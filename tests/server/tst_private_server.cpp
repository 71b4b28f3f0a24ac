// The server of one user: another user's connection is refused before it is read, and no
// client holds the server's workers by sending a request's head slowly or without end.
#include "private_server.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray &bytes) {
    return ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) ==
           bytes.size();
}

// Everything the server sends until it closes the connection.
QByteArray readToEnd(int fd) {
    QByteArray all;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        all.append(buffer, n);
    return all;
}

QByteArray ask(int port, const QByteArray &request) {
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    sendAll(fd, request);
    QByteArray answer = readToEnd(fd);
    ::close(fd);
    return answer;
}

const QByteArray Plain = "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
} // namespace

class tst_PrivateServer : public QObject {
    Q_OBJECT

    PrivateServer server_;
    std::thread thread_;
    int port_ = 0;

private slots:
    void initTestCase() {
        server_.Get("/hello", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("hello", "text/plain");
        });
        server_.setHeadDeadline(std::chrono::milliseconds(1000));
        // Few workers, so that a few slow clients would hold them all.
        server_.new_task_queue = [] { return new httplib::ThreadPool(4); };
        port_ = server_.bind_to_any_port("127.0.0.1");
        QVERIFY(port_ > 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    void cleanupTestCase() {
        server_.stop();
        thread_.join();
    }

    void answersItsOwnUser() {
        const QByteArray answer = ask(port_, Plain);
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
        QVERIFY(answer.endsWith("hello"));
    }

    void refusesAnotherUserBeforeReadingARequest() {
        if (::getuid() != 0)
            QSKIP("needs root to act as another user");
        const pid_t child = ::fork();
        if (child == 0) {
            // Another user of the machine, asking the same address.
            if (::setgid(60001) != 0 || ::setuid(60001) != 0)
                ::_exit(3);
            const QByteArray answer = ask(port_, Plain);
            ::_exit(answer.startsWith("HTTP/1.1 403") && !answer.contains("hello") ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // Clients that drip their heads a byte at a time, more of them than there are workers:
    // each is cut at the deadline and an ordinary request is still answered.
    void slowHeadsDoNotHoldTheWorkers() {
        std::vector<int> drippers;
        for (int i = 0; i < 12; ++i) {
            const int fd = connectTo(port_);
            QVERIFY(fd >= 0);
            sendAll(fd, "GET /hello HTTP/1.1\r\n");
            drippers.push_back(fd);
        }
        std::atomic<bool> dripping{true};
        std::thread drip([&] {
            while (dripping) {
                for (int fd : drippers)
                    ::send(fd, "X", 1, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        QByteArray answer;
        std::thread asker([&] { answer = ask(port_, Plain); });
        asker.join();
        dripping = false;
        drip.join();
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
        // Every dripper was closed by the server.
        for (int fd : drippers) {
            timeval wait{30, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            QVERIFY(!readToEnd(fd).contains("hello"));
            char byte;
            QCOMPARE(::recv(fd, &byte, 1, 0), ssize_t(0));
            ::close(fd);
        }
    }

    void refusesAHeadOverItsCap() {
        QByteArray request = "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        const QByteArray line = "X-Filler: " + QByteArray(100, 'a') + "\r\n";
        while (request.size() < 4 * int(PrivateServer::MaxHeadBytes))
            request += line;
        request += "\r\n";
        const QByteArray answer = ask(port_, request);
        QVERIFY2(!answer.contains("hello"), answer.left(200).constData());
        // The server is fine after it.
        QVERIFY(ask(port_, Plain).startsWith("HTTP/1.1 200"));
    }
};

QTEST_GUILESS_MAIN(tst_PrivateServer)
#include "tst_private_server.moc"
