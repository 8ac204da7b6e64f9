#pragma once
// A playback backend whose time the test sets, for ticks at chosen times;
// it records the seeks it was asked for and lands them when told.

#include "video/PlaybackBackend.h"

#include <QList>

namespace korvanel::test {

class ScriptedBackend : public PlaybackBackend {
public:
    struct Seek {
        double seconds;
        SeekMode mode;
    };

    quint64 load(const QString&, double startTime) override
    {
        time = startTime;
        item = true;
        paused = true;
        return ++loads;
    }
    void unload() override { item = false; }
    bool hasItem() const override { return item; }
    void setPaused(bool value) override { paused = value; }
    void seek(double seconds, SeekMode mode) override
    {
        seeks.append({seconds, mode});
        time = seconds;
    }
    void setVolume(double value) override { gain = value; }
    std::optional<double> position() const override { return time; }
    bool isPaused() const override { return paused; }
    std::optional<double> duration() const override { return length; }

    // Reports of the latest load.
    void becomeReady() { Q_EMIT ready(loads); }
    void land() { Q_EMIT seekLanded(loads); }
    void fail(Failure failure) { Q_EMIT failed(loads, failure); }

    quint64 loads = 0;
    double time = 0;
    std::optional<double> length = 12.0;
    bool item = false;
    bool paused = true;
    double gain = -1;
    QList<Seek> seeks;
};

} // namespace korvanel::test
