#pragma once

#include "platform_layer.h"

#include "mpv/mpv_core.h"
#include "ports/media_player.h"

#include <QPointer>
#include <memory>

class MpvVideoWidget;
class QNetworkAccessManager;
class QtHttpRequest;

// The TV window's player on libmpv. mpv does not read ".asx" files: they are fetched and
// read here, and their entries handed to mpv as its play list.
class MpvMediaPlayer : public MediaPlayer {
    Q_OBJECT
public:
    explicit MpvMediaPlayer(bool withVideo, MpvCore::Options extraOptions = {},
                            QObject *parent = nullptr);
    ~MpvMediaPlayer() override;

    void setUrl(const QString &url) override;
    QString url() const override { return url_; }
    void close() override;
    void setFullScreen(bool on) override;
    bool isPlaying() const override { return playing_; }
    QWidget *videoSurface() override;

    static bool isAsx(const QString &url);
    // The longest wait for a metafile, from its request to its end.
    void setFetchTimeout(int ms);
    // The largest metafile read: longer than any list of channels.
    static constexpr qint64 MaxAsxBytes = 1024 * 1024;

private:
    // Plays the metafile's entries in order; fromNetwork: only network streams are taken.
    void playEntries(const QStringList &entries, bool fromNetwork);
    void setPlaying(bool playing);

    MpvCore core_;
    QPointer<MpvVideoWidget> video_;
    // Drops the metafile still on its way, unheard.
    void dropFetch();

    // The metafile's fetch, one request with an overall deadline and a size cap.
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QtHttpRequest> fetch_;
    int fetchTimeoutMs_ = 10000;
    QString url_;
    bool playing_ = false;
};
