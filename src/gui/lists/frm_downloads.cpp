/*
 * Shows the download manager's list in a skinned window and drives it. A one-second timer runs
 * only while the window is shown and calls refresh, which asks the manager for its entries. listed
 * merges each answer into the tree by download id. fill writes one row's text and keeps the
 * entry's id, state, path and flags in item roles, and updateButtons enables the buttons from
 * those roles of the selected row. asking_ and askAgain_ keep at most one question open, and the
 * buttons send the selected id to the manager and refresh on its answer.
 */
#include "lists/frm_downloads.h"

#include "chrome/cls_button.h"
#include "chrome/skin.h"
#include "lists/download_name.h"
#include "lists/download_states.h"
#include "ports/shell.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Size of the window and of its rounded corners, as given to SkinnedWindow.
constexpr int FormWidth = 560;
constexpr int FormHeight = 340;
constexpr int CornerSize = 25;
// How often the list is asked for while the window is shown, in milliseconds.
constexpr int RefreshMs = 1000;
// Column order of the tree; the Name column also carries every per-row value in the roles below.
enum Column { Name, Progress, Speed, State };
// Data roles kept on the Name column, counted on from Qt::UserRole so they do not meet Qt's own
// roles. updateButtons and the button handlers read them instead of asking the manager.
enum Role { IdRole = Qt::UserRole, StateRole, PathRole, PausableRole, RetryableRole };

} // namespace

// Shown in lblStatus when an answer comes without a list; the rows stay as the last answer left
// them.
const QString frmDownloads::TextNoAnswer =
    QStringLiteral("下载管理程序没有回答，列表暂时没有更新。");

frmDownloads::frmDownloads(DownloadManager &manager, Shell &shell, QWidget *parent)
    : SkinnedWindow(QStringLiteral("Tonaply - 下载管理"), {FormWidth, FormHeight}, CornerSize,
                    parent),
      manager_(manager), shell_(shell), tick_(new QTimer(this)) {
    lstDownloads = new QTreeWidget(this);
    lstDownloads->setObjectName(QStringLiteral("lstDownloads"));
    lstDownloads->setRootIsDecorated(false);
    lstDownloads->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("进度"),
                                   QStringLiteral("速度"), QStringLiteral("状态")});
    // Only the name column takes the spare width; progress, speed and state keep their own size.
    lstDownloads->header()->setSectionResizeMode(Name, QHeaderView::Stretch);
    lstDownloads->header()->setStretchLastSection(false);
    btnPause = new QPushButton(QStringLiteral("暂停"), this);
    btnResume = new QPushButton(QStringLiteral("继续"), this);
    btnRetry = new QPushButton(QStringLiteral("重试"), this);
    btnRemove = new QPushButton(QStringLiteral("删除"), this);
    btnOpen = new QPushButton(QStringLiteral("打开"), this);
    btnOpenFolder = new QPushButton(QStringLiteral("打开文件夹"), this);
    lblStatus = new QLabel(this);
    lblStatus->setTextFormat(Qt::PlainText);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnPause, btnResume, btnRetry, btnRemove})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnOpenFolder);
    auto *layout = new QVBoxLayout(this);
    // The top margin leaves the skinned caption bar free.
    layout->setContentsMargins(10, CaptionHeight + 4, 10, 10);
    layout->addWidget(lstDownloads);
    layout->addWidget(lblStatus);
    layout->addLayout(buttons);
    SetLabelTextColour(lblStatus, Skin::CaptionText);
    SetUpFrame();
    RoundOutline();
    // The keyboard starts in the list, not on the caption's "-".
    lstDownloads->setFocus();

    tick_->setInterval(RefreshMs);
    connect(tick_, &QTimer::timeout, this, &frmDownloads::refresh);
    connect(lstDownloads, &QTreeWidget::itemSelectionChanged, this, &frmDownloads::updateButtons);
    using Command = void (DownloadManager::*)(const QString &, QObject *, DownloadManager::Done);
    auto act = [this](Command command) {
        const QString id = selectedId();
        if (id.isEmpty())
            return;
        // The answer to the next question shows what the command changed.
        (manager_.*command)(id, this, [this](bool) { refresh(); });
    };
    connect(btnPause, &QPushButton::clicked, this, [=] { act(&DownloadManager::pause); });
    connect(btnResume, &QPushButton::clicked, this, [=] { act(&DownloadManager::resume); });
    connect(btnRetry, &QPushButton::clicked, this, [=] { act(&DownloadManager::retry); });
    connect(btnRemove, &QPushButton::clicked, this, [=] { act(&DownloadManager::remove); });
    connect(btnOpen, &QPushButton::clicked, this, [this] {
        if (const QTreeWidgetItem *item = selectedItem())
            shell_.openFile(item->data(Name, PathRole).toString());
    });
    connect(btnOpenFolder, &QPushButton::clicked, this, [this] {
        // The folder of the chosen download's file, else where the downloads land.
        const QTreeWidgetItem *item = selectedItem();
        const QString path = item ? item->data(Name, PathRole).toString() : QString();
        shell_.openFolder(path.isEmpty() ? manager_.folder() : QFileInfo(path).absolutePath());
    });
    // Sets the buttons for the empty list before the first answer: all but the folder button start
    // disabled, since updateButtons never touches that one.
    updateButtons();
}

void frmDownloads::refresh() {
    // One question at a time: a manager that is slow to answer is not asked again and again;
    // a refresh asked for meanwhile follows the answer.
    if (asking_) {
        askAgain_ = true;
        return;
    }
    // Set before asking, so an answer delivered at once still clears it in listed.
    asking_ = true;
    askAgain_ = false;
    manager_.listDownloads(this, [this](const auto &entries) { listed(entries); });
}

void frmDownloads::fill(QTreeWidgetItem *item, const DownloadManager::Entry &e) {
    item->setText(Name, e.name);
    item->setToolTip(Name, e.path.isEmpty() ? e.name : e.path);
    item->setData(Name, IdRole, e.id);
    item->setData(Name, StateRole, e.state);
    item->setData(Name, PathRole, e.path);
    item->setData(Name, PausableRole, e.pausable);
    item->setData(Name, RetryableRole, e.retryable);
    // Progress is a whole percentage, truncated: 512 of 2048 bytes gives 51200 / 2048 = 25, shown
    // as "25%". With no known total, the bytes fetched so far are shown as a size instead.
    item->setText(Progress, e.total > 0 ? QStringLiteral("%1%").arg(e.done * 100 / e.total)
                                        : DownloadName::SizeText(e.done));
    // Speed is shown only for an active or recording download; other states leave the column
    // empty.
    item->setText(Speed, e.state == QLatin1String("active") || e.state == QLatin1String("recording")
                             ? QStringLiteral("%1/秒").arg(DownloadName::SizeText(e.speed))
                             : QString());
    // An error shows the failure text built from its code and message; any other state shows its
    // own text.
    const QString state =
        e.state == QLatin1String("error")
            ? QStringLiteral("出错：%1").arg(DownloadStates::FailureText(e.failureCode, e.failure))
            : DownloadStates::StateText(e.state);
    item->setText(State, state);
    item->setToolTip(State, state);
}

void frmDownloads::listed(const std::optional<QList<DownloadManager::Entry>> &entries) {
    // Cleared first so the queued refresh below is not turned back as another open question; the
    // zero-delay timer runs it after this answer has been applied.
    asking_ = false;
    if (askAgain_)
        QTimer::singleShot(0, this, &frmDownloads::refresh);
    // No list means the manager did not answer; the rows are left as they were.
    if (!entries) {
        lblStatus->setText(TextNoAnswer);
        return;
    }
    lblStatus->clear();
    // Rows are kept, changed, added and taken away by the download's id, so the selection,
    // the scroll position and the rows the manager still lists stay as they are.
    QHash<QString, QTreeWidgetItem *> rows;
    // Indexes the current rows by their download id.
    for (int i = 0; i < lstDownloads->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstDownloads->topLevelItem(i);
        rows.insert(item->data(Name, IdRole).toString(), item);
    }
    int at = 0;
    for (const DownloadManager::Entry &e : *entries) {
        // Entries reported as removed are skipped, so their rows stay among the leftovers deleted
        // below.
        if (e.state == QLatin1String("removed"))
            continue;
        // take drops the id from the index, so an id that appears twice in one answer gets a fresh
        // row the second time.
        QTreeWidgetItem *item = rows.take(e.id);
        if (!item) {
            item = new QTreeWidgetItem;
            lstDownloads->insertTopLevelItem(at, item);
        } else if (lstDownloads->indexOfTopLevelItem(item) != at) {
            const bool selected = item->isSelected();
            lstDownloads->takeTopLevelItem(lstDownloads->indexOfTopLevelItem(item));
            lstDownloads->insertTopLevelItem(at, item);
            item->setSelected(selected);
        }
        fill(item, e);
        ++at;
    }
    // What is left in the index are rows the manager no longer lists; deleting a QTreeWidgetItem
    // also takes it out of the tree.
    qDeleteAll(rows);
    // The buttons follow the selected row's new state even when the selection itself did not
    // change.
    updateButtons();
}

QTreeWidgetItem *frmDownloads::selectedItem() const {
    const QList<QTreeWidgetItem *> picked = lstDownloads->selectedItems();
    // The first of the selected rows stands for the selection.
    return picked.isEmpty() ? nullptr : picked.first();
}

QString frmDownloads::selectedId() const {
    const QTreeWidgetItem *item = selectedItem();
    return item ? item->data(Name, IdRole).toString() : QString();
}

void frmDownloads::updateButtons() {
    const QTreeWidgetItem *item = selectedItem();
    // The state is empty when nothing is selected, so every state test below is false and item is
    // only read when a row is selected.
    const QString state = item ? item->data(Name, StateRole).toString() : QString();
    const bool recording = state == QLatin1String("recording");
    // A live stream is not paused: its recording is stopped, what it recorded kept.
    btnPause->setText(recording ? QStringLiteral("停止录制") : QStringLiteral("暂停"));
    const bool pausable = item && item->data(Name, PausableRole).toBool();
    // Pause, or stop recording, needs the pausable flag and an active, waiting or recording
    // download; resume needs the flag and a paused one.
    btnPause->setEnabled(pausable && (state == QLatin1String("active") ||
                                      state == QLatin1String("waiting") || recording));
    btnResume->setEnabled(pausable && state == QLatin1String("paused"));
    btnRetry->setEnabled(state == QLatin1String("error") &&
                         item->data(Name, RetryableRole).toBool());
    btnRemove->setEnabled(item != nullptr);
    // Open needs a complete download with a known file path.
    btnOpen->setEnabled(state == QLatin1String("complete") &&
                        !item->data(Name, PathRole).toString().isEmpty());
}

void frmDownloads::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Asks at once on showing rather than waiting a full second for the first tick.
    refresh();
    tick_->start();
}

void frmDownloads::hideEvent(QHideEvent *event) {
    // No polling while hidden; the next show asks again.
    tick_->stop();
    QWidget::hideEvent(event);
}
