#pragma once
// A clock that tests move by hand. Wall and monotonic time stand still until
// advance() moves both; sleepers wake inside advance(), synchronously, in
// deadline order (equal deadlines in the order they went to sleep), each
// seeing the clock at its own deadline, so a sleeper that goes back to sleep
// inside the advanced span wakes in the same call. Cancelling a sleeper's
// token wakes it at once, inside cancel(), with CancelledError, as with the
// real clock. A sleep of zero or less returns at once. Destroying the clock
// wakes the remaining sleepers with CancelledError.

#include "base/Cancellation.h"
#include "base/Clock.h"

#include <list>
#include <optional>

namespace korvanel {

class FakeClock final : public Clock {
public:
    // Starts at 2025-01-01 00:00 UTC and at one hour of monotonic time.
    FakeClock();
    explicit FakeClock(QDateTime wallStart, MonotonicTime monotonicStart = std::chrono::hours(1));
    ~FakeClock() override;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    QDateTime now() const override;
    MonotonicTime monotonicNow() const override;
    QCoro::Task<void> sleep(Duration duration, const CancelToken& token) override;

    // Moves wall and monotonic time forward by `duration` (negative: no
    // move) and wakes every sleeper whose deadline has come.
    void advance(Duration duration);
    // Sets the wall time alone, as when the system clock is adjusted;
    // monotonic time and sleepers are unaffected.
    void setNow(const QDateTime& wallTime);

    // Coroutines suspended in sleep() right now.
    int sleeperCount() const;
    // Time from now to the earliest sleeper's deadline; none without sleepers.
    std::optional<Duration> nextWakeIn() const;

    class Sleeper;

private:
    friend class Sleeper;
    QDateTime m_wallBase;
    Duration m_wallOffset{0};
    MonotonicTime m_monotonic;
    quint64 m_sequence = 0;
    bool m_closing = false;
    std::list<Sleeper*> m_sleepers;
};

} // namespace korvanel
