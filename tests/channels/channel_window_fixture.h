/*
 * Helpers for tests of the channel windows: Fixture builds ExtraWindows over a FakeSession aimed
 * at Data, opens a window as its link-bar entry would, and answers the window's catalogue fetches
 * in order through the fake network's latest transfer. catalogue() makes the texts those answers
 * carry, and the free functions count open channel windows, click a caption and read the player's
 * state line.
 */
#pragma once

// Channel windows over a session of fakes; the test answers each fetch.
#include "channels/channel_commands.h"
#include "channels/frm_net_channel.h"
#include "fakes/fake_session.h"
#include "lists/song_list.h"
#include "main/extra_windows.h"
#include "main/frm_waiting.h"
#include "ui/window_probes.h"
#include "window_controls.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using ChannelCatalogue::Kind;
Q_DECLARE_METATYPE(Kind)

const QString Data = QStringLiteral("http://data.example/");

inline QString catalogue(int n, const QString &ext, const QString &stem = QStringLiteral("台")) {
    QString text;
    for (int i = 0; i < n; ++i)
        text += stem + QString::number(i) + QStringLiteral("\r\nhttp://h/") + stem +
                QString::number(i) + ext + QStringLiteral("\r\n");
    return text;
}

inline int channelWindowsLeft() {
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<frmNetChannel *>(w))
            ++n;
    return n;
}

// A press holding the left button, then a release holding none, both at (5, 5) of the label;
// sendEvent delivers each at once, without the event loop.
inline void click(QLabel *caption) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(
            type, QPointF(5, 5), QPointF(caption->mapToGlobal(QPoint(5, 5))), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(caption, &event);
    }
}

// A session of fakes and the extra windows opened from it; the test answers each fetch.
// The player's state line of a channel window says the channel cannot be played.
inline bool saysCannotPlay(frmNetChannel *w) {
    for (QLabel *label : w->picPlayer->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("无法播放"))
            return true;
    return false;
}

struct Fixture {
    FakeSession fakes;
    std::unique_ptr<ExtraWindows> windows;
    Fixture() { windows = std::make_unique<ExtraWindows>(fakes.make(Data)); }

    frmNetChannel *open(Kind kind) {
        switch (kind) {
        case Kind::Movie:
            windows->ShowNetMovie();
            return windows->netMovie();
        case Kind::Mtv:
            windows->ShowNetMtv();
            return windows->netMtv();
        case Kind::Tv:
            windows->ShowNetTv();
            return windows->netTv();
        }
        return nullptr;
    }
    FakeTransfer *net() { return fakes.network.last(); }
    // Opens the window and answers its fetches with these texts (file 0 first).
    frmNetChannel *load(Kind kind, const QStringList &texts) {
        frmNetChannel *w = open(kind);
        // net() is looked up anew for each text, so each answer goes to whichever transfer is the
        // latest when it is given.
        for (const QString &text : texts)
            net()->answer(text);
        return w;
    }
    frmNetChannel *loadWith(Kind kind, int entries) {
        // TV windows fetch four files and need .asx entries to count as a catalogue; the others
        // fetch one file of .rm entries. For TV, file 0 holds the asked-for entries and files 1 to
        // 3 hold 2, 3 and 1 more under other stems.
        const QString ext = kind == Kind::Tv ? QStringLiteral(".asx") : QStringLiteral(".rm");
        QStringList texts{catalogue(entries, ext)};
        if (kind == Kind::Tv)
            texts << catalogue(2, ext, "国内") << catalogue(3, ext, "国外")
                  << catalogue(1, ext, "港澳");
        return load(kind, texts);
    }
};
