#pragma once

#include <QObject>
#include <QString>

class FlashUpdate;
class Session;
class SongList;

// What the Flash gallery does, without its widgets: it brings the catalogue files into the
// Flash folder (fetched on the first opening, or when the user asks), appends a category's
// animations to the list, and says which animation plays, and under which name one is saved.
class FlashGallery : public QObject {
    Q_OBJECT
public:
    FlashGallery(SongList &list, Session &session, QObject *parent = nullptr);

    QString folder() const;
    // Fetches what is missing of the catalogue; catalogueIn follows.
    void Load();
    bool isLoadStarted() const { return update_ != nullptr; }
    // The list's first animation becomes the chosen one.
    void ChooseFirst();
    // Whether there is any catalogue to show (the gallery goes without one).
    bool hasCatalogue() const;
    // Appends the category shown under that text (from its local file; a missing or
    // unreadable file adds nothing).
    void LoadCategory(const QString &categoryText);
    // Fetches every catalogue file again; updated follows, the list emptied for the new files.
    void Update();
    bool isUpdating() const;
    void Clear();

    // The animation to play: the current one's address, "" when there is none (nothing to
    // play then).
    QString movieToPlay() const;
    // The current animation to the download dialog, named after it without the list's arrow.
    void DownloadCurrent();

signals:
    void catalogueIn();
    // connected: the server passed the connection test (the user has been told of the update).
    void updated(bool connected);

private:
    SongList &list_;
    Session &session_;
    FlashUpdate *update_ = nullptr;
    bool loaded_ = false;
};
