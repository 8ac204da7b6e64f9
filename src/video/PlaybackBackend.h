#pragma once
// The platform player under `LocalVideoPlayerState`: loads one local file at
// a time, seeks, pauses and reports what happened. Every report names the
// load it belongs to (the number `load` returned), so the state can drop
// reports of a load it has replaced. Reports arrive on the main thread,
// never inside the call that caused them.

#include <QObject>
#include <QString>

#include <optional>

namespace korvanel {

class PlaybackBackend : public QObject {
    Q_OBJECT
public:
    enum class SeekMode { exact, keyframes };
    // Why a load failed: the file is not something the player can play (an
    // unknown format, no video or audio track, a playlist), or mpv's error
    // code for anything else.
    struct Failure {
        bool unsupported = false;
        int errorCode = 0;
    };

    using QObject::QObject;

    // Replaces the current file with `path`, paused, its first picture at
    // `startTime` (an exact seek); returns the new load's number.
    virtual quint64 load(const QString& path, double startTime) = 0;
    // Removes the current file; the player has no item afterwards.
    virtual void unload() = 0;
    virtual bool hasItem() const = 0;
    virtual void setPaused(bool paused) = 0;
    virtual void seek(double seconds, SeekMode mode) = 0;
    // The gain as a factor of 0…1, linear in the output level.
    virtual void setVolume(double gain) = 0;

    // Read by the 100 ms tick.
    virtual std::optional<double> position() const = 0;
    virtual bool isPaused() const = 0;
    virtual std::optional<double> duration() const = 0;

Q_SIGNALS:
    // The file of `load` is open and ready to play.
    void ready(quint64 load);
    void failed(quint64 load, korvanel::PlaybackBackend::Failure failure);
    // A seek of `load` (the start seek included) has landed and playback
    // can go on from there.
    void seekLanded(quint64 load);
};

} // namespace korvanel
