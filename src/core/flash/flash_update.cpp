#include "flash/flash_update.h"

#include "flash/flash_catalogue.h"
#include "net/fetch_texts.h"
#include "ports/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>
#include <algorithm>

const QString FlashUpdate::TextNoServer = QStringLiteral("无法连接上远程服务器以获取数据！");

FlashUpdate::FlashUpdate(TransferFactory &network, Dialogs &dialogs, QString dataServerUrl,
                         QString flashFolder, QObject *parent)
    : QObject(parent), network_(network), dialogs_(dialogs),
      dataServerUrl_(std::move(dataServerUrl)), folder_(std::move(flashFolder)) {}

void FlashUpdate::start(bool force) {
    if (fetch_)
        return;
    const QDir folder(folder_);
    // A set that an update killed half way, or a full disk, left without some of its files
    // is fetched again: the marker alone does not make the catalogue whole.
    const QStringList &files = FlashCatalogue::FetchOrder();
    if (!force && std::all_of(files.begin(), files.end(), [&folder](const QString &file) {
            return QFileInfo(folder.filePath(file)).isFile();
        })) {
        emit finished(true);
        return;
    }
    force_ = force;
    QDir().mkpath(folder_);
    // The connection test, then the ten files; the test's text is not reused.
    QStringList urls{FlashCatalogue::ServerFileUrl(dataServerUrl_, FlashCatalogue::MarkerFile())};
    for (const QString &file : FlashCatalogue::FetchOrder())
        urls << FlashCatalogue::ServerFileUrl(dataServerUrl_, file);
    fetch_ = new FetchTexts(network_, urls, this);
    connect(fetch_, &FetchTexts::fetched, this, &FlashUpdate::fetched);
    connect(fetch_, &FetchTexts::finished, this, [this] {
        fetch_->deleteLater();
        fetch_ = nullptr;
        emit finished(true);
    });
    fetch_->start();
}

void FlashUpdate::fetched(int index, const QString &text, bool ok) {
    if (index == 0) {
        if (!FlashCatalogue::ServerAnswered(text))
            failTest();
        return;
    }
    if (!ok)
        return; // the previous file stays as it was
    QSaveFile file(QDir(folder_).filePath(FlashCatalogue::FetchOrder().value(index - 1)));
    // Unbuffered, so a short write (a full disk) shows in write()'s count and the file is
    // not committed cut short: the previous one stays.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    QStringEncoder encode("GB18030");
    const QByteArray bytes = encode(FlashCatalogue::StoredText(text));
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

void FlashUpdate::failTest() {
    fetch_->abort();
    fetch_->deleteLater();
    fetch_ = nullptr;
    dialogs_.message(TextNoServer, Dialogs::Icon::Warning);
    // A folder made for nothing goes again; one that holds files is never touched.
    if (!force_)
        QDir().rmdir(folder_);
    emit finished(false);
}
