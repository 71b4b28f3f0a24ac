#pragma once

#include "chrome/skinned_window.h"
#include "ports/download_manager.h"

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class Shell;

// The downloads window: what the download manager is fetching, waiting for and has finished,
// with name, progress, speed and why one failed, refreshed about once a second while it is
// shown; pause, resume, retry, remove, open a finished file, and the folder it is in. The rows
// are updated in place from each answer of the manager: a manager that is slow to answer
// leaves them as they were (the window says so), never an empty list. It wears the program's
// skin; "-" minimises and "×" hides it (it comes back from
// the menus and the tray).
class frmDownloads : public SkinnedWindow {
    Q_OBJECT
public:
    frmDownloads(DownloadManager &manager, Shell &shell, QWidget *parent = nullptr);

    // Asks the manager for its list now (unless an answer is still awaited).
    void refresh();

    QTreeWidget *lstDownloads;
    QPushButton *btnPause, *btnResume, *btnRetry, *btnRemove, *btnOpen, *btnOpenFolder;
    QLabel *lblStatus;

    static const QString TextNoAnswer;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void listed(const std::optional<QList<DownloadManager::Entry>> &entries);
    static void fill(QTreeWidgetItem *item, const DownloadManager::Entry &e);
    QTreeWidgetItem *selectedItem() const;
    QString selectedId() const;
    void updateButtons();

    DownloadManager &manager_;
    Shell &shell_;
    QTimer *tick_;
    bool asking_ = false;
    bool askAgain_ = false;
};
