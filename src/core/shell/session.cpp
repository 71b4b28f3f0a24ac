/*
 * Builds the state shared by the windows. The playlist and playback controller are children of the
 * session, so Qt deletes them with it. The stream base URL is fetched asynchronously, and the
 * pending request pointer blocks a second load until the callback clears it.
 */
#include "shell/session.h"

#include "lists/playback_controller.h"
#include "lists/song_list.h"
#include "ports/dialogs.h"
#include "ports/http_transfer.h"
#include "ports/stream_player.h"
#include "shell/stream_base_url.h"

namespace {
// The message for a player component that is not installed.
const QString TextNoPlayer = QStringLiteral("错误！您的电脑上可能没有安装RealOne软件。");
} // namespace

Session::Session(Ports ports, ServerEndpoints endpoints, QString appFolder, QString metafileFolder,
                 QObject *parent)
    : QObject(parent), ports_(ports), endpoints_(std::move(endpoints)),
      appFolder_(std::move(appFolder)), playList_(new SongList(this)),
      playback_(new PlaybackController(ports.realAudio1, ports.shell, ports.dialogs, appFolder_,
                                       std::move(metafileFolder), this)) {
    // The value is 0 when the endpoints stay on the built-in server.
    playback_->setOwnServerPort(endpoints_.ownServerPort);
    // Said once the windows have turned their player controls off.
    connect(&ports_.realAudio1, &StreamPlayer::unavailable, this, &Session::playerUnavailable,
            Qt::QueuedConnection);
}

Session::~Session() = default;

void Session::LoadStreamBaseUrl() {
    if (streamBaseRequest_)
        return;
    // The current base goes along, so a failed fetch passes it through FromText again: an empty or
    // non-rtsp current base becomes FallbackUrl.
    streamBaseRequest_ =
        StreamBase::LoadStreamBaseUrl(ports_.network, endpoints_.dataServerUrl, streamBaseUrl_,
                                      this, [this](const QString &base) {
                                          streamBaseUrl_ = base;
                                          // Cleared before the signal, so a handler may start
                                          // another load.
                                          streamBaseRequest_ = nullptr;
                                          emit streamBaseUrlLoaded();
                                      });
}

void Session::playerUnavailable() {
    // However often the player reports that it is unavailable, the message appears once per
    // session.
    if (unavailableSaid_)
        return;
    unavailableSaid_ = true;
    ports_.dialogs.message(TextNoPlayer, Dialogs::Icon::Critical);
}
