/*
 * Finds a window's child controls by object name and stops the whole test run, printing the
 * missing name, as soon as any lookup fails. Controls fetches a numbered family of same-named
 * controls into a fixed-size array. MainWindowControls resolves the main window's controls once,
 * in its constructor, so a missing name aborts as soon as ui() is called. The struct keeps only a
 * reference to the window, so the window must outlive it.
 */
#pragma once

// The windows keep their controls to themselves; a test reaches them by their names in the
// window design, as a user reaches them by what they show.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdio>
#include <cstdlib>

// findChild searches all descendants, not just direct children, and returns the first object of
// type T with this name.
template <typename T> T *Control(const QObject &window, const QString &name) {
    T *found = window.findChild<T *>(name);
    if (!found) {
        // A renamed control is a broken test, not a failed behaviour: say which at once.
        std::fprintf(stderr, "no control named %s\n", qPrintable(name));
        std::abort();
    }
    return found;
}

// Names are suffixed from 0: Controls<QLabel, 7>(w, "Label2") looks up Label2_0 through Label2_6,
// and each lookup aborts on its own if missing.
template <typename T, std::size_t N>
std::array<T *, N> Controls(const QObject &window, const QString &name) {
    std::array<T *, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = Control<T>(window, QStringLiteral("%1_%2").arg(name).arg(i));
    return out;
}

// The main window's controls.
struct MainWindowControls {
    explicit MainWindowControls(const QWidget &w)
        : Combo1(Control<QComboBox>(w, "Combo1")),
          optMusicFileType(Controls<QRadioButton, 2>(w, "optMusicFileType")),
          lblFormCaption(Control<QLabel>(w, "lblFormCaption")),
          lblSearch(Control<QLabel>(w, "lblSearch")), lblStop(Control<QLabel>(w, "lblStop")),
          lblMoreOperation(Control<QLabel>(w, "lblMoreOperation")),
          lblMinButton(Control<QLabel>(w, "lblMinButton")),
          lblCloseButton(Control<QLabel>(w, "lblCloseButton")),
          lblSearchListCaption(Control<QLabel>(w, "lblSearchListCaption")),
          lblPlayListCaption(Control<QLabel>(w, "lblPlayListCaption")),
          lblPlayListCount(Control<QLabel>(w, "lblPlayListCount")),
          lblOpenedSongName(Control<QLabel>(w, "lblOpenedSongName")),
          lstSearchListSongName(Control<QListView>(w, "lstSearchListSongName")),
          lstPlayListSongName(Control<QListView>(w, "lstPlayListSongName")),
          picPlayer(Control<QWidget>(w, "picPlayer")), Label2(Controls<QLabel, 7>(w, "Label2")),
          Shape5(Control<QWidget>(w, "Shape5")),
          mnuMoreOperation(Control<QMenu>(w, "mnuMoreOperation")),
          mnuMoreSearcher(Controls<QAction, 2>(w, "mnuMoreSearcher")),
          mnuRealAudio(Control<QMenu>(w, "mnuRealAudio")),
          mnuSearchList(Control<QMenu>(w, "mnuSearchList")),
          mnuPlayList(Control<QMenu>(w, "mnuPlayList")), window_(w) {}

    // Looked up on every call rather than stored, so only the actions a test asks for must exist.
    QAction *action(const char *name) const { return Control<QAction>(window_, name); }

    QComboBox *Combo1;
    std::array<QRadioButton *, 2> optMusicFileType;
    QLabel *lblFormCaption, *lblSearch, *lblStop, *lblMoreOperation, *lblMinButton, *lblCloseButton,
        *lblSearchListCaption, *lblPlayListCaption, *lblPlayListCount, *lblOpenedSongName;
    QListView *lstSearchListSongName, *lstPlayListSongName;
    QWidget *picPlayer;
    std::array<QLabel *, 7> Label2;
    QWidget *Shape5;
    QMenu *mnuMoreOperation;
    std::array<QAction *, 2> mnuMoreSearcher;
    QMenu *mnuRealAudio, *mnuSearchList, *mnuPlayList;

private:
    // Held by reference for action(): a MainWindowControls used after its window is destroyed
    // reads a dangling reference.
    const QWidget &window_;
};

// Each call builds a new struct and repeats every lookup.
inline MainWindowControls ui(const QWidget &window) {
    return MainWindowControls(window);
}
