/*
 * Lists the album list files of the library folder by name and appends an album's songs to the
 * session's playlist on a double-click or Enter. Form_Load reads the folder once, during
 * construction, and keeps it in folder_, which the double-click handler needs to rebuild each
 * file's path.
 */
#include "lists/frm_music_library.h"

#include "lists/list_input.h"
#include "lists/music_library.h"
#include "lists/song_list.h"
#include "shell/session.h"

#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QVBoxLayout>

frmMusicLibrary::frmMusicLibrary(Session &session, QWidget *parent)
    : SkinnedWindow(QStringLiteral("Tonaply - 歌库"), {300, 380}, 25, parent), session_(session) {
    Frame1 = new QGroupBox(QStringLiteral("歌手专集(双击添加到播放列表)"), this);
    filMusicLib = new QListWidget(Frame1);
    auto *inFrame = new QVBoxLayout(Frame1);
    inFrame->addWidget(filMusicLib);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, CaptionHeight + 4, 10, 10);
    layout->addWidget(Frame1);
    SetUpFrame();
    RoundOutline();
    connect(filMusicLib, &QListWidget::itemDoubleClicked, this,
            &frmMusicLibrary::filMusicLib_DblClick);
    // Enter takes the album as a double-click does, for a user at the keyboard.
    connect(new ListInput(filMusicLib), &ListInput::keyDown, this, [this](int key) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            filMusicLib_DblClick(filMusicLib->currentItem());
    });
    // The list is filled before row 0 is made current, so the first album starts highlighted when
    // there is one.
    Form_Load();
    filMusicLib->setCurrentRow(0);
    filMusicLib->setFocus();
}

void frmMusicLibrary::Form_Load() {
    folder_ = MusicLibrary::AlbumFolder(session_.appFolder());
    for (const QString &file : MusicLibrary::AlbumFiles(folder_)) {
        // The album's name, without the list file's ".hdm"; the file stays beside it.
        const QString name =
            file.endsWith(QLatin1String(".hdm"), Qt::CaseInsensitive) ? file.chopped(4) : file;
        // The full file name rides in UserRole, so the shown name can drop its extension;
        // "Album.HDM" shows as "Album".
        auto *item = new QListWidgetItem(name, filMusicLib);
        item->setData(Qt::UserRole, file);
        item->setToolTip(name);
    }
}

void frmMusicLibrary::filMusicLib_DblClick(QListWidgetItem *item) {
    // Enter on an empty list passes a null current item.
    if (!item)
        return;
    // The path is rebuilt from folder_ as Form_Load read it, joined with the stored file name.
    MusicLibrary::InputSong(QDir(folder_).filePath(item->data(Qt::UserRole).toString()),
                            session_.playList(), session_.StreamBaseUrl());
}
