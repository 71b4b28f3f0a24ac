#pragma once

#include "channels/channel_catalogue.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class FetchTexts;
class MediaPlayer;
class Session;
class SongList;
class StreamPlayer;

// What a channel window does, without its widgets: it fetches the window's catalogue files,
// lists a category's channels, makes the window's player once the catalogue is in (the TV
// window a media player; the movie and MTV windows a streaming player), and plays, stops,
// hands over and downloads the chosen channel.
class ChannelController : public QObject {
    Q_OBJECT
public:
    ChannelController(ChannelCatalogue::Kind kind, SongList &channels, Session &session,
                      QObject *parent = nullptr);

    ChannelCatalogue::Kind kind() const { return kind_; }
    // Fetches the catalogue files, one after another; cataloguesIn or failed follows.
    void LoadCatalogues();
    bool isFetching() const { return fetch_ != nullptr; }
    // ChannelData: the catalogue texts as fetched.
    const QStringList &channelData() const { return ChannelData; }
    // Lists the channels of the catalogue file at index (the TV window's categories).
    void ShowCategory(int index);

    // The window's player, there once the catalogue is in: one of the two.
    MediaPlayer *mediaPlayer() const { return WindowsMediaPlayer1; }
    StreamPlayer *streamPlayer() const { return RealAudio1; }

    // typed: the user typed the address (it may then name a file of this machine).
    void PlayChannel(const QString &url, bool typed = false);
    void PlaySelected();
    void Stop();
    void FullScreen();
    // The chosen channel to the desktop's player: a TV channel's ".asx" is fetched and its
    // first playable stream goes over.
    void OpenSelectedWithExternalPlayer();
    // The chosen channel to the download manager; its answers are taken while context lives.
    void DownloadSelected(QObject *context);

signals:
    // The catalogue is in, the player made and the first list shown.
    void cataloguesIn();
    // The first catalogue file is not there: the user has been told.
    void failed();
    // The address cannot be played (refused, or its metafile names no stream).
    void cannotPlay();

private:
    void catalogueFetched(int n, const QString &text);
    void makePlayer();

    ChannelCatalogue::Kind kind_;
    SongList &channels_;
    Session &session_;
    QStringList ChannelData;
    FetchTexts *fetch_ = nullptr;
    MediaPlayer *WindowsMediaPlayer1 = nullptr;
    StreamPlayer *RealAudio1 = nullptr;
};
