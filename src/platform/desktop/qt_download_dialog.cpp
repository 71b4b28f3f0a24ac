/*
 * Fetches an http or https address into a file the user picks, with one small window per download.
 * download() checks the address, then sends a HEAD request limited to NameWaitMs to learn a name
 * the server gives. Its answer, or its failure, leads to save(), which opens the Save dialog,
 * refuses a path already being fetched, asks before replacing a file and starts a DownloadWindow.
 * paths_, windows_ and downloads_ are shared by these steps: the download's signals update its
 * entry by id and free its path, and the window's destruction removes it from windows_.
 */
#include "desktop/qt_download_dialog.h"

#include "net/network_access.h"

#include "lists/download_name.h"
#include "net/file_download.h"
#include "net/wire_url.h"
#include "ports/dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace {
// Progress is drawn at most this often, however fast the pieces arrive.
constexpr qint64 RedrawMs = 200;

// Minutes and seconds, each padded to two digits: 125 gives "02:05"; minutes never wrap into
// hours, so 3725 gives "62:05".
QString timeText(qint64 seconds) {
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Plain text, so a file name or server text with markup characters is shown as it is.
QLabel *plainLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// One download's window: what is fetched, how far it is, and cancel; it closes itself when
// the download fails or is cancelled, and offers the folder once the file is complete.
class DownloadWindow : public QWidget {
public:
    // failed is called only when the download ends unsuccessfully with a non-empty reason.
    DownloadWindow(QNetworkAccessManager &network, const QUrl &url, const QString &path,
                   std::function<void(const QString &reason)> failed)
        : QWidget(nullptr, Qt::Window), path_(path), failed_(std::move(failed)) {
        // Closing deletes the window; its destroyed signal is what frees the path and takes it out
        // of windows_.
        setAttribute(Qt::WA_DeleteOnClose);
        // forget() finds a download's window by this property.
        setProperty("tonaplyPath", path);
        setWindowTitle(QStringLiteral("Tonaply - 下载"));
        name_ = plainLabel(this);
        name_->setText(QStringLiteral("正在下载：%1").arg(QFileInfo(path).fileName()));
        status_ = plainLabel(this);
        status_->setText(QStringLiteral("正在连接服务器……"));
        bar_ = new QProgressBar(this);
        // A range of 0..0 shows a busy bar until showProgress learns a positive total.
        bar_->setRange(0, 0);
        folder_ = new QPushButton(QStringLiteral("打开文件夹"), this);
        folder_->setEnabled(false);
        button_ = new QPushButton(QStringLiteral("取消"), this);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(folder_);
        buttons->addWidget(button_);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(name_);
        layout->addWidget(bar_);
        layout->addWidget(status_);
        layout->addLayout(buttons);
        resize(420, sizeHint().height());

        // The download is the window's child and goes with it; the clock starts now, so speed
        // counts from the request.
        download_ = new FileDownload(network, url, path, this);
        clock_.start();
        connect(download_, &FileDownload::progress, this, &DownloadWindow::showProgress);
        connect(download_, &FileDownload::finished, this, &DownloadWindow::ended);
        // Cancel only closes the window; closeEvent cancels the download. After a success the same
        // button reads "关闭".
        connect(button_, &QPushButton::clicked, this, &QWidget::close);
        connect(folder_, &QPushButton::clicked, this, [this] {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path_).absolutePath()));
        });
    }

    FileDownload *download() const { return download_; }

protected:
    // Every close cancels first, whether by the button, by forget() or after a failure.
    void closeEvent(QCloseEvent *event) override {
        download_->cancel();
        QWidget::closeEvent(event);
    }

private:
    // A piece arriving under RedrawMs after the last draw is skipped, except the last one
    // (received == total), so the end is always drawn.
    void showProgress(qint64 received, qint64 total) {
        if (lastDrawn_ >= 0 && clock_.elapsed() - lastDrawn_ < RedrawMs && received != total)
            return;
        lastDrawn_ = clock_.elapsed();
        // Average speed since the start, with at least 1 ms to avoid dividing by zero: 3 000 000
        // bytes after 1500 ms gives 2 000 000 bytes a second.
        const double seconds = std::max<qint64>(clock_.elapsed(), 1) / 1000.0;
        const double speed = received / seconds;
        // A negative total means an unknown size: only the amount received is shown.
        QString text =
            total >= 0 ? QStringLiteral("已下载 %1 / %2")
                             .arg(DownloadName::SizeText(received), DownloadName::SizeText(total))
                       : QStringLiteral("已下载 %1").arg(DownloadName::SizeText(received));
        text +=
            QStringLiteral("，速度 %1/秒").arg(DownloadName::SizeText(static_cast<qint64>(speed)));
        // Only with a positive total, so nothing divides by zero. Per mille: 250 of 1000 bytes
        // gives 250; time left is remaining / speed, e.g. 6 000 000 bytes at 2 000 000 a second
        // gives "00:03".
        if (total > 0) {
            bar_->setRange(0, 1000);
            bar_->setValue(static_cast<int>(received * 1000 / total));
            if (speed > 0)
                text += QStringLiteral("，剩余 %1")
                            .arg(timeText(static_cast<qint64>((total - received) / speed)));
        }
        status_->setText(text);
    }

    // Success keeps the window open with the full path, the total and the folder button. Otherwise
    // the window is hidden before any message shows, then closed, which deletes it.
    void ended(bool ok, const QString &reason) {
        if (ok) {
            bar_->setRange(0, 1);
            bar_->setValue(1);
            name_->setText(QStringLiteral("下载完成：%1").arg(path_));
            status_->setText(
                QStringLiteral("共 %1").arg(DownloadName::SizeText(download_->received())));
            button_->setText(QStringLiteral("关闭"));
            folder_->setEnabled(true);
            return;
        }
        hide();
        if (!reason.isEmpty())
            failed_(reason);
        close();
    }

    QString path_;
    std::function<void(const QString &)> failed_;
    QLabel *name_, *status_;
    QProgressBar *bar_;
    QPushButton *folder_, *button_;
    FileDownload *download_;
    QElapsedTimer clock_;
    qint64 lastDrawn_ = -1;
};
} // namespace

// An empty folder stands for DefaultFolder().
QtDownloadDialog::QtDownloadDialog(Dialogs &dialogs, QString folder)
    : dialogs_(dialogs), folder_(folder.isEmpty() ? DefaultFolder() : std::move(folder)) {}

// A copy of windows_ is deleted from, because each window's destroyed handler removes it from
// windows_ during the loop.
QtDownloadDialog::~QtDownloadDialog() {
    // The windows call back into this dialog: they go first.
    qDeleteAll(QList<QWidget *>(windows_));
}

// The platform's download folder, else the home folder when it names none.
QString QtDownloadDialog::DefaultFolder() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QDir::homePath() : downloads;
}

QString QtDownloadDialog::CannotFetchText(const QString &url) {
    return QStringLiteral("这个地址无法用下载对话框下载：\n%1\n只能下载以 http:// 或 https:// "
                          "开头的地址，流媒体地址请使用网际快车下载。")
        .arg(url);
}

QString QtDownloadDialog::ReplaceQuestion(const QString &path) {
    return QStringLiteral("文件已经存在，要替换它吗？\n%1").arg(path);
}

QString QtDownloadDialog::AlreadyRunningText(const QString &path) {
    return QStringLiteral("这个文件正在下载中：\n%1").arg(path);
}

QString QtDownloadDialog::FailedText(const QString &reason, const QString &url) {
    return QStringLiteral("下载失败：%1\n%2").arg(reason, url);
}

// Entries marked "removed" stay in downloads_ but are left out here.
QList<DownloadManager::Entry> QtDownloadDialog::downloads() const {
    QList<DownloadManager::Entry> out;
    for (const DownloadManager::Entry &e : downloads_)
        if (e.state != QLatin1String("removed"))
            out << e;
    return out;
}

// A pointer into downloads_, valid only until the list changes; null once the entry was forgotten,
// so late progress or finish signals change nothing.
DownloadManager::Entry *QtDownloadDialog::entry(const QString &id) {
    for (DownloadManager::Entry &e : downloads_)
        if (e.id == id)
            return &e;
    return nullptr;
}

// i equals the size when no entry has the id. Only a path still in paths_ has its window closed: a
// finished download's window stays open.
bool QtDownloadDialog::forget(const QString &id) {
    const qsizetype i = std::find_if(downloads_.cbegin(), downloads_.cend(),
                                     [&id](const auto &e) { return e.id == id; }) -
                        downloads_.cbegin();
    if (i >= downloads_.size())
        return false;
    const QString path = downloads_[i].path;
    downloads_.removeAt(i);
    // A download still under way is cancelled with its window.
    for (QWidget *window : QList<QWidget *>(windows_))
        if (paths_.contains(path) && window->property("tonaplyPath").toString() == path)
            window->close();
    return true;
}

void QtDownloadDialog::download(const QString &url, const QString &title) {
    // Strict parsing makes a malformed address invalid rather than repaired; an invalid or
    // non-http(s) one gets only an information box.
    const QUrl address = QUrl::fromEncoded(WireUrl::encode(url), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return dialogs_.message(CannotFetchText(url), Dialogs::Icon::Information);

    // One network manager, made on the first download and shared by all later ones.
    if (!network_)
        network_ = NetworkAccess::NewManager();
    // The server may say the file's real name and format (a song of the household's own
    // music is often no MP3 at all): asked first, for a moment only.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    // The deadline timer is the reply's child and is deleted with it. On timeout abort ends the
    // reply with an error, so save() still runs, without a server name.
    QNetworkReply *head = network_->head(QNetworkRequest(address));
    auto *deadline = new QTimer(head);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, head, &QNetworkReply::abort);
    deadline->start(NameWaitMs);
    QObject::connect(head, &QNetworkReply::finished, network_.get(), [this, head, url, title] {
        QGuiApplication::restoreOverrideCursor();
        head->deleteLater();
        // Only an error-free reply gives a name; otherwise it is empty and FileNameFor works from
        // the title and the address.
        const QString named =
            head->error() == QNetworkReply::NoError
                ? DownloadName::FromContentDisposition(head->rawHeader("Content-Disposition"))
                : QString();
        save(url, title, named);
    });
}

void QtDownloadDialog::save(const QString &url, const QString &title, const QString &named) {
    // The same parsing as download(), which already checked the address.
    const QUrl address = QUrl::fromEncoded(WireUrl::encode(url), QUrl::StrictMode);
    // The desktop's download folder may not exist yet; the Save dialog should open in it.
    QDir().mkpath(folder_);
    const QString suggested = QDir(folder_).filePath(DownloadName::FileNameFor(title, url, named));
    const QString chosen = dialogs_.saveFileAs(suggested);
    if (chosen.isEmpty())
        return;
    // Compared as an absolute path, so one file is fetched by at most one download.
    const QString path = QFileInfo(chosen).absoluteFilePath();
    if (paths_.contains(path))
        return dialogs_.message(AlreadyRunningText(path), Dialogs::Icon::Information);
    if (QFileInfo::exists(path) && !dialogs_.confirm(ReplaceQuestion(path)))
        return;

    // The path is taken before the window exists; a second choice of it meets the message above.
    paths_.insert(path);
    // Listed in the downloads window too, beside the download manager's.
    DownloadManager::Entry listed;
    // Ids run "own-1", "own-2", … in this session and are never reused after forget().
    listed.id = QStringLiteral("own-%1").arg(++made_);
    listed.name = QFileInfo(path).fileName();
    listed.state = QStringLiteral("active");
    listed.path = path;
    listed.pausable = false;
    listed.retryable = false;
    downloads_.append(listed);
    const QString id = listed.id;
    // The failure message names the address as the caller gave it.
    auto *window = new DownloadWindow(*network_, address, path, [this, url](const QString &why) {
        dialogs_.message(FailedText(why, url), Dialogs::Icon::Warning);
    });
    // Shared by copies of the lambda. Bytes a second: 500 000 bytes after 250 ms gives 2 000 000.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(window->download(), &FileDownload::progress, window,
                     [this, id, clock](qint64 received, qint64 total) {
                         if (DownloadManager::Entry *e = entry(id)) {
                             e->done = received;
                             // An unknown (negative) total is listed as 0.
                             e->total = std::max<qint64>(total, 0);
                             e->speed = received * 1000 / std::max<qint64>(clock->elapsed(), 1);
                         }
                     });
    QObject::connect(window->download(), &FileDownload::finished, window,
                     [this, id](bool ok, const QString &reason) {
                         if (DownloadManager::Entry *e = entry(id)) {
                             e->speed = 0;
                             // A failure without a reason is listed as "removed", which
                             // downloads() hides.
                             e->state = ok                 ? QStringLiteral("complete")
                                        : reason.isEmpty() ? QStringLiteral("removed")
                                                           : QStringLiteral("error");
                             e->failure = reason;
                         }
                     });
    // The file is free again once its download has ended, even while its window still shows
    // the result.
    QObject::connect(window->download(), &FileDownload::finished, window,
                     [this, path] { paths_.remove(path); });
    // No context object, and this is captured: the destructor deletes the windows first. The path
    // is freed here too, so it is free however the window goes.
    QObject::connect(window, &QObject::destroyed, [this, path, window] {
        paths_.remove(path);
        windows_.removeOne(window);
    });
    windows_.append(window);
    window->show();
}
