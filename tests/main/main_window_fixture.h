/*
 * Helpers for main-window tests. gbk encodes text to GB18030 bytes for the files the window reads.
 * sendMouse and click deliver synthetic mouse events straight to a widget. enabledItems lists a
 * menu's usable actions. Fixture builds a FakeSession and optionally writes its playlist file. It
 * then creates ExtraWindows and the main window and shows it loaded. savedPlaylist reads back the
 * file, and ended counts unloads.
 */
#pragma once

// A main window over a session of fakes, and the mouse and keys a test gives it.
#include "channels/frm_net_channel.h"
#include "chrome/cls_button.h"
#include "endpoints.h"
#include "fakes/fake_session.h"
#include "flash/frm_net_flash.h"
#include "lists/frm_downloads.h"
#include "lists/frm_music_library.h"
#include "lists/song_list.h"
#include "main/extra_windows.h"
#include "main/frm_search_music.h"
#include "main/frm_waiting.h"
#include "main/information.h"
#include "main/player_area.h"
#include "main_window_loaded.h"
#include "ui/shown_tool_tip.h"
#include "window_controls.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

inline QByteArray gbk(const QString &text) {
    QStringEncoder encode("GB18030");
    return encode(text);
}

inline void sendMouse(QWidget *to, QEvent::Type type, Qt::MouseButton button, QPoint at = {5, 5}) {
    // A press carries the button in its buttons state; a release carries none, as the button is
    // already up. The point is local, and its global position comes from mapToGlobal.
    QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

inline void click(QLabel *caption) {
    sendMouse(caption, QEvent::MouseButtonPress, Qt::LeftButton);
    sendMouse(caption, QEvent::MouseButtonRelease, Qt::LeftButton);
}

// Skips separators and disabled actions; the texts keep any & shortcut markers.
inline QStringList enabledItems(QMenu *menu) {
    QStringList out;
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && a->isEnabled())
            out << a->text();
    return out;
}

// A main window over a session of fakes, with its application folder in a temporary place.
struct Fixture {
    FakeSession fakes;
    // These references bind to parts of fakes, which is declared first and so is built before
    // them.
    QTemporaryDir &folder = fakes.folder;
    FakeDialogs &dialogs = fakes.dialogs;
    FakeClipboard &clipboard = fakes.clipboard;
    FakeStreamPlayer &player = fakes.player;
    int ended = 0;
    // extra is declared before window, so window, which holds a reference to it, is destroyed
    // first.
    std::unique_ptr<ExtraWindows> extra;
    std::unique_ptr<frmSearchMusic> window;

    explicit Fixture(const QByteArray &playlist = {}) {
        // A null array, the default, writes no file; an empty non-null one writes an empty file.
        // The file must exist before the window is built so loading finds it.
        if (!playlist.isNull()) {
            QFile f(folder.filePath("播放列表.hdm"));
            f.open(QIODevice::WriteOnly);
            f.write(playlist);
        }
        extra = std::make_unique<ExtraWindows>(fakes.make());
        window = std::make_unique<frmSearchMusic>(*fakes.session, *extra);
        // Counts unloaded emissions; a close is expected to give exactly 1.
        QObject::connect(window.get(), &frmSearchMusic::unloaded, [this] { ++ended; });
        (void)ShowLoaded(*window);
    }
    QByteArray savedPlaylist() {
        QFile f(folder.filePath("播放列表.hdm"));
        // An unreadable or absent file yields "<missing>", which never equals an empty saved file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Appends one song at a time, with URLs lacking ".mp3".
    void fill(SongList &list, int n) {
        for (int i = 0; i < n; ++i)
            list.append(
                Song{QStringLiteral("MP3→歌%1").arg(i), QStringLiteral("http://h/%1").arg(i)});
    }
};
