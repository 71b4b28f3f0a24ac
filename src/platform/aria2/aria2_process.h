#pragma once

#include "platform_layer.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class Aria2Rpc;
class QTimer;

// The aria2c process the program talks to: the one this user's earlier session started (found
// again through a file only this user can read), or one it starts itself (a random port and
// secret, detached, so downloads go on after Tonaply ends). The secret is sent only to a port
// that the recorded aria2c of this user is listening on. Nothing here waits: each step runs
// when the process or its answer is there.
class Aria2Process : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString program;        // a name on PATH or a path
        QString stateFile;      // where the running aria2c is recorded
        QString downloadFolder; // where it puts the files
        int startTimeoutMs = 5000;
    };
    // ready(true) once the RPC endpoint is set up and aria2 answers.
    using Ready = std::function<void(bool reached)>;

    Aria2Process(Options options, Aria2Rpc &rpc, QObject *parent = nullptr);

    // Reaches aria2: the one of an earlier call or the recorded one, and, when start is true
    // (a hand-off), a new one when neither answers. The downloads window does not start one.
    void reach(bool start, QObject *context, Ready ready);
    qint64 pid() const { return pid_; }
    // Whether the process of this user listens on 127.0.0.1:port.
    static bool Listens(qint64 pid, int port);

private:
    void recorded(bool start, const Ready &ready);
    void startOwn(const Ready &ready);
    void probe();
    void started(bool ok);

    Options options_;
    Aria2Rpc &rpc_;
    qint64 pid_ = 0;
    // A start under way: who waits for it, and its probe.
    QList<Ready> waiting_;
    QTimer *probe_;
    QElapsedTimer startClock_;
    bool asking_ = false;
};
