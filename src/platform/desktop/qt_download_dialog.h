#pragma once

#include "platform_layer.h"

#include "ports/download_dialog.h"
#include "ports/download_manager.h"

#include <QList>
#include <QSet>
#include <QString>
#include <memory>

class Dialogs;
class QNetworkAccessManager;
class QWidget;

// The download dialog: a Save dialog opened on the download folder with the song's file name,
// then a small window per download with its progress (bytes, speed, time left) and a cancel
// button. Several downloads may run at once, never two to the same file.
class QtDownloadDialog : public DownloadDialog {
public:
    // folder: where the Save dialog opens (empty: the desktop's download folder).
    explicit QtDownloadDialog(Dialogs &dialogs, QString folder = {});
    ~QtDownloadDialog() override;

    void download(const QString &url, const QString &title) override;

    // The downloads under way.
    int running() const { return static_cast<int>(paths_.size()); }
    // This session's downloads, under way and ended, for the downloads window ("own-…" ids).
    QList<DownloadManager::Entry> downloads() const;
    // Takes one from that list, cancelling it when it runs; false when there is none.
    bool forget(const QString &id);

    static QString DefaultFolder();
    static QString CannotFetchText(const QString &url);
    static QString ReplaceQuestion(const QString &path);
    static QString AlreadyRunningText(const QString &path);
    static QString FailedText(const QString &reason, const QString &url);

private:
    // How long the server may take to say the file's name before the Save dialog opens.
    static constexpr int NameWaitMs = 3000;
    void save(const QString &url, const QString &title, const QString &named);

    Dialogs &dialogs_;
    QString folder_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QSet<QString> paths_;
    QList<QWidget *> windows_;
    QList<DownloadManager::Entry> downloads_;
    int made_ = 0;
    DownloadManager::Entry *entry(const QString &id);
};
