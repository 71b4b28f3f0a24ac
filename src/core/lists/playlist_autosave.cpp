/*
 * Delays writes of the playlist until its changes pause. Each model signal restarts a single-shot
 * timer of DelayMs, and the timeout saves the whole list through SavePlayListTo. flush writes at
 * once, but only while a save is waiting. failing_ limits writeFailed to one emission for each run
 * of failed writes.
 */
#include "lists/playlist_autosave.h"

#include "lists/playlist_commands.h"
#include "lists/song_list.h"

PlaylistAutosave::PlaylistAutosave(const SongList &playList, QString path, QObject *parent)
    : QObject(parent), playList_(playList), path_(std::move(path)) {
    // A restart on every change means edits that keep coming less than DelayMs apart put the save
    // off until they stop.
    timer_.setSingleShot(true);
    timer_.setInterval(DelayMs);
    connect(&timer_, &QTimer::timeout, this, &PlaylistAutosave::write);
    // Every change of the songs; the marks and the current entry are not kept in the file.
    auto changed = [this] { timer_.start(); };
    connect(&playList_, &QAbstractItemModel::rowsInserted, this, changed);
    connect(&playList_, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(&playList_, &QAbstractItemModel::rowsMoved, this, changed);
    connect(&playList_, &QAbstractItemModel::dataChanged, this, changed);
    connect(&playList_, &QAbstractItemModel::modelReset, this, changed);
    connect(&playList_, &QAbstractItemModel::layoutChanged, this, changed);
}

void PlaylistAutosave::flush() {
    if (timer_.isActive()) {
        timer_.stop();
        write();
    }
}

void PlaylistAutosave::write() {
    if (PlaylistCommands::SavePlayListTo(playList_, path_)) {
        failing_ = false;
        return;
    }
    if (!failing_) {
        failing_ = true;
        emit writeFailed(path_);
    }
}
