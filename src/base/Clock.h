#pragma once
// The one source of time for code that waits or measures: wall time,
// monotonic time and a cancellable sleep. Tests inject a fake that they
// advance by hand (tests/support/FakeClock.h).

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <chrono>

namespace korvanel {

class CancelToken;

class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using MonotonicTime = std::chrono::nanoseconds; // since an arbitrary epoch

    virtual ~Clock() = default;

    // Wall-clock time in UTC.
    virtual QDateTime now() const = 0;
    // Monotonic time; never goes back.
    virtual MonotonicTime monotonicNow() const = 0;
    // Suspends the calling coroutine for `duration` of monotonic time.
    // Throws CancelledError as soon as `token` is cancelled.
    // The real clock wakes once, on a precise single-shot timer, never before
    // the duration has passed; a cancel resumes the sleeper inside
    // CancelSource::cancel() and leaves no timer behind. A duration of zero
    // or less returns at once (a cancelled token still throws). The token is
    // copied, so a temporary one is fine.
    virtual QCoro::Task<void> sleep(Duration duration, const CancelToken& token) = 0;

    // The real clock of the process.
    static Clock& system();
};

} // namespace korvanel
