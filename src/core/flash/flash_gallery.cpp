#include "flash/flash_gallery.h"

#include "flash/flash_catalogue.h"
#include "flash/flash_commands.h"
#include "flash/flash_update.h"
#include "lists/song_list.h"
#include "ports/dialogs.h"
#include "ports/download_dialog.h"
#include "shell/local_file.h"
#include "shell/session.h"

#include <QDir>
#include <QStringDecoder>

namespace {
// A catalogue file larger than this is read only this far.
constexpr qint64 MaxCatalogueBytes = 16 * 1024 * 1024;
} // namespace

FlashGallery::FlashGallery(SongList &list, Session &session, QObject *parent)
    : QObject(parent), list_(list), session_(session) {}

QString FlashGallery::folder() const {
    return FlashCatalogue::FlashFolder(session_.appFolder());
}

void FlashGallery::Load() {
    if (update_)
        return;
    update_ = new FlashUpdate(session_.network(), session_.dialogs(),
                              session_.endpoints().dataServerUrl, folder(), this);
    connect(update_, &FlashUpdate::finished, this, [this](bool connected) {
        if (!loaded_) {
            loaded_ = true;
            emit catalogueIn();
            return;
        }
        // The list is filled again from the new files.
        Clear();
        emit updated(connected);
        if (connected)
            session_.dialogs().message(FlashCommands::TextUpdated, Dialogs::Icon::Information);
    });
    update_->start(false);
}

bool FlashGallery::hasCatalogue() const {
    const QDir dir(folder());
    return dir.exists() && !dir.isEmpty(QDir::Files);
}

void FlashGallery::LoadCategory(const QString &categoryText) {
    const QString file = FlashCatalogue::FileOf(categoryText);
    if (file.isEmpty())
        return;
    const std::optional<QByteArray> bytes =
        LocalFile::Read(QDir(folder()).filePath(file), MaxCatalogueBytes);
    if (!bytes)
        return;
    QStringDecoder decode("GB18030");
    FlashCatalogue::AppendCategory(decode(*bytes), list_);
}

void FlashGallery::ChooseFirst() {
    if (list_.count() == 0)
        return;
    list_.clearSelection();
    list_.setSelected(0, true);
    list_.setCurrentEntry(0);
    list_.makeVisible(0);
}

void FlashGallery::Update() {
    if (!update_ || update_->isRunning())
        return;
    update_->start(true);
}

bool FlashGallery::isUpdating() const {
    return update_ && update_->isRunning();
}

void FlashGallery::Clear() {
    list_.replaceAll({});
}

QString FlashGallery::movieToPlay() const {
    const QString url = FlashCommands::CurrentUrl(list_);
    // With no animation chosen (Enter on an empty list) there is nothing to play: the player
    // would only say it cannot fetch "".
    return url.trimmed().isEmpty() ? QString() : url;
}

void FlashGallery::DownloadCurrent() {
    const int i = list_.currentEntry();
    if (i < 0 || i >= list_.count())
        return;
    // The file is named after the animation, without the list's arrow.
    session_.downloadDialog().download(list_.url(i), list_.name(i).mid(1));
}
