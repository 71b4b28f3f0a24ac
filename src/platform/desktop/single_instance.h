#pragma once

#include "platform_layer.h"

#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

// Tells whether another copy of the program is running. The first copy holds an exclusive
// lock on a file in a folder only this user may write (the user's runtime folder, else a
// private folder in the user's cache); the system releases it when that copy ends, even by a
// crash, so a dead copy never blocks the next start. A second start asks the first copy to
// show its window (it may be hidden in a notification area that went away), then ends.
// Without such a folder there is no lock: a second copy is better than no program.
class SingleInstance {
public:
    explicit SingleInstance(QString lockPath = DefaultLockPath());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Takes the lock if it is free; true when another copy of this user's holds it. A file in
    // the lock's place that is not this user's own (one another user made, a symbolic link)
    // is replaced, never followed.
    bool otherCopyRunning();
    // The copy holding the lock: show runs when a later start asks for the window.
    void listen(std::function<void()> show);
    // A later start: asks the running copy to show its window (waits a moment at most);
    // false when it could not be asked.
    bool askToShow() const;

    // The lock in this user's private folder; empty when there is none to be had (the lock
    // is then not taken, and otherCopyRunning says so on standard error).
    static QString DefaultLockPath();

private:
    QString path_;
    int fd_ = -1;
    std::unique_ptr<QLocalServer> server_;
};
