#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// How one request ended: the body, or why there is none.
struct HttpResult {
    enum class Failure {
        None,
        Refused,    // nothing listens there
        TimedOut,   // the overall deadline passed
        TooLarge,   // the body is over the request's size cap
        HttpStatus, // the server answered with an error status (400 or more)
        Cancelled,  // the caller ended it
        Network,    // any other failure of the connection or the address
    };
    Failure failure = Failure::None;
    int status = 0;   // the HTTP status, when an answer came
    QByteArray bytes; // the body as it came
    QString text;     // the body as text, read by its charset (or its page's)
    QString reason;   // what went wrong, in words, for a failure
    bool ok() const { return failure == Failure::None; }
};
Q_DECLARE_METATYPE(HttpResult)

// One GET, made for one call: it ends exactly once, by its deadline at the latest, with its
// result. It reports later, never inside the call that made it; cancel() reports at once.
class HttpRequest : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Ends the request now, reported as Cancelled; nothing once it has ended.
    virtual void cancel() = 0;

signals:
    void finished(const HttpResult &result);
};

struct HttpOptions {
    int timeoutMs = 10000;             // from start to end, whatever arrives meanwhile
    qint64 sizeCap = 16 * 1024 * 1024; // the largest body taken
};

// One user's HTTP transfer component (each search, each start-up fetch, each window has its
// own): an asynchronous GET whose body is then read in pieces. Nothing here waits. Every request
// ends with exactly one report, also when it is cancelled or superseded by the next request of the
// same transfer, so no listener waits forever. Every request has an overall deadline: a server that
// drips its answer cannot hold it open.
class HttpTransfer : public QObject {
    Q_OBJECT
public:
    // The states the program acts on.
    enum State { Failed = 11, Complete = 12 };
    static constexpr int DefaultTimeoutMs = 10000;
    static constexpr int PieceSize = 1024;

    using QObject::QObject;

    // Starts a GET and returns at once; stateChanged follows once. A request of this transfer
    // still under way ends first, reported as Failed.
    virtual void startRequest(const QString &url) = 0;
    // The next piece (at most size characters) of the completed body; empty at its end.
    virtual QString readPiece(int size = PieceSize) = 0;
    // The rest of the completed body.
    QString readAll() {
        QString text;
        for (QString piece; !(piece = readPiece()).isEmpty();)
            text += piece;
        return text;
    }
    // Ends the request under way, reported as Failed; nothing when none is.
    virtual void cancel() = 0;
    // Longest wait for a request from start to end, in milliseconds.
    virtual void setTimeout(int ms) = 0;
    // Largest body taken, in bytes; a longer one fails the request.
    virtual void setSizeCap(qint64 bytes) = 0;
    // Why the last request failed, in words ("" after one that completed).
    const QString &failureReason() const { return failureReason_; }

signals:
    void stateChanged(int state);

protected:
    QString failureReason_;
};

// Makes the network's users their requests and transfers, all configured alike (redirect
// limit, time-outs, proxies); one never disturbs another.
class TransferFactory {
public:
    virtual ~TransferFactory() = default;
    // A new transfer, owned by parent.
    virtual HttpTransfer *newTransfer(QObject *parent) = 0;
    // A GET of url, started now, owned by parent.
    virtual HttpRequest *get(const QString &url, const HttpOptions &options, QObject *parent) = 0;
};
