#pragma once

#include "platform_layer.h"

#include "ports/download_manager.h"

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <utility>

class Aria2Process;
class Aria2Rpc;
class QNetworkAccessManager;
class QNetworkReply;

// The download manager is aria2 (its process in Aria2Process, its calls in Aria2Rpc); this
// maps the program's requests onto aria2's methods.
class Aria2DownloadManager : public DownloadManager {
public:
    struct Options {
        QString program = QStringLiteral("aria2c"); // a name on PATH or a path
        QString stateFile;      // empty: "tonaply-aria2" in the user's runtime folder
        QString downloadFolder; // empty: the desktop's download folder
        int rpcTimeoutMs = 5000;
        int startTimeoutMs = 5000;
    };
    Aria2DownloadManager();
    explicit Aria2DownloadManager(Options options);
    ~Aria2DownloadManager() override;

    void open(QObject *context, Done done) override;
    void AddUrl(const QString &url, const QString &referrer, const QString &name, QObject *context,
                Done done) override;
    void AddUrlList(const QStringList &list, QObject *context, Done done) override;
    void listDownloads(QObject *context, Listed listed) override;
    void pause(const QString &id, QObject *context, Done done) override;
    void resume(const QString &id, QObject *context, Done done) override;
    void remove(const QString &id, QObject *context, Done done) override;
    void retry(const QString &id, QObject *context, Done done) override;
    QString folder() const override { return options_.downloadFolder; }

    // The running aria2c's RPC port (0 before it is reached) and process.
    int port() const;
    qint64 pid() const;
    const QString &downloadFolder() const { return options_.downloadFolder; }
    Aria2Rpc &rpc() { return *rpc_; }

private:
    // Runs then once aria2 is reached (started too when start is true); done(false) else.
    void whenReached(bool start, QObject *context, const Done &done,
                     std::function<void(const Done &)> then);
    void addPaused(const QJsonArray &calls, const QList<std::pair<QString, QString>> &songs,
                   const Done &done);
    // Asks the servers of downloads just added (paused) for their files' names, renames
    // those that are given one, and lets them go.
    struct Naming {
        QString gid, url, title;
    };
    void nameFromServer(const QList<Naming> &batch);
    static constexpr int NameWaitMs = 3000;

    Options options_;
    // Owns the calls under way: they end with it.
    std::unique_ptr<QObject> home_;
    Aria2Rpc *rpc_;
    Aria2Process *process_;
    std::unique_ptr<QNetworkAccessManager> network_;
    // The name requests under way and the downloads they hold back.
    QList<std::pair<QPointer<QNetworkReply>, QString>> namings_;
};
