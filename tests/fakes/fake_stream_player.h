/*
 * Stands in for the stream player in tests. Each command appends a short entry to calls in the
 * order it was given, setters also keep the value their getter returns, and the test may set
 * state, the clip flags and the position fields directly. Events come only from setVolume and from
 * the raiseProgress and raiseState helpers, which store the new values before emitting, so a
 * handler that reads the getters sees the same numbers the signal carries.
 */
#pragma once

#include "ports/stream_player.h"

#include <QStringList>

// Records what the program asks of the player; tests raise its events by hand.
class FakeStreamPlayer : public StreamPlayer {
public:
    QStringList calls;
    QString src;
    bool looping = false;
    bool reporting = false;
    int vol = 100;
    PlayState state = Stopped;
    bool next = false;
    bool previous = false;
    QString title;

    QString source() const override { return src; }
    void setSource(const QString &s) override {
        src = s;
        calls << "source:" + s;
    }
    void play() override { calls << "play"; }
    void stop() override { calls << "stop"; }
    void nextClip() override { calls << "next"; }
    void previousClip() override { calls << "previous"; }
    bool hasNextClip() const override { return next; }
    bool hasPreviousClip() const override { return previous; }
    bool loop() const override { return looping; }
    void setLoop(bool on) override {
        looping = on;
        calls << QStringLiteral("loop:%1").arg(on);
    }
    QString clipTitle() const override { return title; }
    QString componentVersion() const override { return QStringLiteral("mpv 0.0.0"); }
    int volume() const override { return vol; }
    void setVolume(int v) override {
        // With vol at 100, setVolume(100) records the call but emits nothing, while setVolume(40)
        // records it and emits volumeChanged(40).
        const bool moved = v != vol;
        vol = v;
        calls << QStringLiteral("volume:%1").arg(v);
        if (moved)
            emit volumeChanged(v);
    }
    void fullScreen() override { calls << "fullscreen"; }
    // Only stored and never added to calls, so a test reads it through mouseEventReporting, as the
    // window test does after a movie or MTV load.
    void setMouseEventReporting(bool on) override { reporting = on; }
    bool mouseEventReporting() const override { return reporting; }
    void setFurtherOption(bool on) override { calls << QStringLiteral("further:%1").arg(on); }
    PlayState playState() const override { return state; }
    void setPaused(bool p) override { calls << QStringLiteral("paused:%1").arg(p); }
    double pos = 0;
    double length = 0;
    double position() const override { return pos; }
    double duration() const override { return length; }
    void seek(double s) override { calls << QStringLiteral("seek:%1").arg(s); }
    // Raises the progress event as the player would.
    void raiseProgress(double position, double duration) {
        pos = position;
        length = duration;
        emit progressChanged(position, duration);
    }
    QString lastError() const override { return {}; }
    QWidget *videoSurface() override { return nullptr; }

    // Raises the play-state event as the player would.
    void raiseState(PlayState s) {
        state = s;
        emit playStateChanged(s);
    }
};
