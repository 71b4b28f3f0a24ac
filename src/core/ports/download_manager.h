#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The download manager that songs are handed to. Every call returns at once; its answer comes
// later, exactly once, on the thread of the context object, and not at all when that object
// is gone by then. No call waits for the manager, so a manager that hangs never stops the
// windows.
class DownloadManager {
public:
    // One download the manager knows of, under way, waiting or ended.
    struct Entry {
        QString id;
        QString name;
        // "active", "waiting", "paused", "complete", "error", "removed"; a stream being
        // recorded is "recording" until it is stopped (then "complete").
        QString state;
        qint64 total = 0;
        qint64 done = 0;
        qint64 speed = 0;  // bytes a second
        QString path = {}; // the file, once the manager has named it
        int failureCode = 0;
        QString failure = {}; // the manager's own words for why it failed ("error" only)
        // What can be done with it besides removing it from the list: the program's own
        // downloads (the download dialog's) are neither paused nor fetched again here.
        bool pausable = true;
        bool retryable = true;
    };
    // True when the manager took what it was asked to do.
    using Done = std::function<void(bool ok)>;
    // The manager's list; nothing when the manager did not answer in time (a running manager
    // that is not reached lists nothing: it is not started for this).
    using Listed = std::function<void(const std::optional<QList<Entry>> &entries)>;

    virtual ~DownloadManager() = default;
    // Reaches the manager, starting it when it is not running; false when there is none.
    virtual void open(QObject *context, Done done) = 0;
    // One song: its address, the page it came from (may be empty) and its name. The manager
    // is reached first and started when it is not running; false when there is none, or it
    // did not take the song.
    virtual void AddUrl(const QString &url, const QString &referrer, const QString &name,
                        QObject *context, Done done) = 0;
    // Many songs: element 0 the maker's address, then address and name of each song in turn.
    // All or none go over.
    virtual void AddUrlList(const QStringList &list, QObject *context, Done done) = 0;

    // What the manager is fetching, waiting for and has finished, for the downloads window.
    virtual void listDownloads(QObject *context, Listed listed) = 0;
    // Pauses a download; stops a recording, keeping what it recorded.
    virtual void pause(const QString &id, QObject *context, Done done) = 0;
    virtual void resume(const QString &id, QObject *context, Done done) = 0;
    // Removes a download from the list (stopping it first when it runs).
    virtual void remove(const QString &id, QObject *context, Done done) = 0;
    // Fetches a failed or removed download again, from the start, under its name.
    virtual void retry(const QString &id, QObject *context, Done done) = 0;
    // Where the downloads land.
    virtual QString folder() const = 0;
};
