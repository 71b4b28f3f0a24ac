/*
 * Makes each side window on first request and brings it to the front on later ones. The windows
 * are held through QPointer, so one destroyed on its own (the music library deletes itself on
 * close) reads as null, and the next request builds a fresh one. Windows still alive when this
 * object goes are deleted here.
 */
#include "main/extra_windows.h"

#include "channels/frm_net_channel.h"
#include "flash/frm_net_flash.h"
#include "lists/frm_downloads.h"
#include "lists/frm_music_library.h"
#include "shell/session.h"

ExtraWindows::ExtraWindows(Session &session, QObject *parent)
    : QObject(parent), session_(session) {}

// A pointer already null from a closed window makes its delete do nothing.
ExtraWindows::~ExtraWindows() {
    delete musicLibrary_;
    delete netTv_;
    delete netMovie_;
    delete netMtv_;
    delete netFlash_;
    delete downloads_;
}

namespace {
void bringUp(QWidget *window) {
    // Clears only the minimised bit, so a maximised window stays maximised when restored.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

void ExtraWindows::ShowMusicLibrary() {
    if (!musicLibrary_) {
        musicLibrary_ = new frmMusicLibrary(session_);
        musicLibrary_->setAttribute(Qt::WA_DeleteOnClose);
    }
    bringUp(musicLibrary_);
}

template <typename Window, typename Held> void ExtraWindows::showLoading(QPointer<Held> &window) {
    if (window) {
        if (!window->isLoading())
            bringUp(window);
        return;
    }
    // The new window starts its own load and is not raised here.
    window = new Window(session_);
    window->Form_Load();
}

void ExtraWindows::ShowNetTv() {
    showLoading<frmNetTv>(netTv_);
}

void ExtraWindows::ShowNetMovie() {
    showLoading<frmNetMovie>(netMovie_);
}

void ExtraWindows::ShowNetMtv() {
    showLoading<frmNetMtv>(netMtv_);
}

void ExtraWindows::ShowNetFlash() {
    showLoading<frmNetFlash>(netFlash_);
}

void ExtraWindows::ShowDownloads() {
    if (!downloads_)
        downloads_ = new frmDownloads(session_.downloadManager(), session_.shell());
    bringUp(downloads_);
    downloads_->refresh();
}

frmDownloads *ExtraWindows::downloads() const {
    return downloads_;
}

frmMusicLibrary *ExtraWindows::musicLibrary() const {
    return musicLibrary_;
}

frmNetChannel *ExtraWindows::netTv() const {
    return netTv_;
}

frmNetChannel *ExtraWindows::netMovie() const {
    return netMovie_;
}

frmNetChannel *ExtraWindows::netMtv() const {
    return netMtv_;
}

frmNetFlash *ExtraWindows::netFlash() const {
    return netFlash_;
}
