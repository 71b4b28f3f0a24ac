#pragma once

#include "platform_layer.h"

#include "ports/flash_player.h"

#include <QPointer>

class QProcess;
class QWidget;

// A Flash player whose web engine runs in the viewer's own process (the "tonaply-flash-viewer"
// beside the plugin), its window taken into view(). The process starts with the player, so the
// engine is warm by the time an animation is picked, and ends with it, giving its memory back.
// A process that dies is said once (as a player that ended); the next play starts another.
class FlashViewerProcess : public FlashPlayer {
    Q_OBJECT
public:
    FlashViewerProcess(QString program, QObject *parent);
    ~FlashViewerProcess() override;

    void setMovie(const QString &url) override;
    QString movie() const override { return movie_; }
    void play() override;
    void stop() override;
    void resume() override;
    QWidget *view() override;

    // The viewer's process, 0 when none runs.
    qint64 processId() const;

    static const QString TextViewerEnded;
    static const QString TextViewerNotStarted;

private:
    void start();
    void send(const QByteArray &line);
    void heard();
    void take(const QByteArray &line);
    void ended(const QString &why);
    void embed(quintptr windowId);

    QString program_;
    QString movie_;
    QProcess *process_ = nullptr;
    QByteArray heard_;
    bool going_ = false;   // the viewer's window came
    bool saidWhy_ = false; // the viewer said why something failed
    QPointer<QWidget> view_;
    QPointer<QWidget> embedded_;
};
