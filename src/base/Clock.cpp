#include "base/Clock.h"

#include "base/Cancellation.h"

#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <limits>
#include <memory>

namespace korvanel {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Suspends until a monotonic deadline on one single-shot precise timer, or
// until the token fires. The timer is rounded up to whole milliseconds, so
// the sleeper never wakes before its deadline; should the timer still fire
// early (or the wait exceed QTimer's range), it is armed again for the rest.
class SleepAwaiter {
public:
    SleepAwaiter(steady_clock::time_point deadline, CancelToken token) : m_deadline(deadline), m_token(std::move(token)) {}
    // Moved once before use (see docs/ARCHITECTURE.md); holds nothing that
    // cares until await_suspend().
    SleepAwaiter(SleepAwaiter&&) = default;

    bool await_ready() const { return m_token.isCancelled() || steady_clock::now() >= m_deadline; }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        if (m_token.isCancelled())
            return false;
        m_handle = handle;
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { onTimeout(); });
        m_registration = m_token.onCancel([this] { onCancel(); });
        arm();
        return true;
    }

    void await_resume()
    {
        m_registration.reset();
        m_timer.reset();
        if (m_token.isCancelled())
            throw CancelledError();
    }

private:
    void arm()
    {
        const auto left = m_deadline - steady_clock::now();
        auto ms = std::chrono::ceil<milliseconds>(left);
        ms = std::clamp(ms, milliseconds(0), milliseconds(std::numeric_limits<int>::max()));
        m_timer->start(ms);
    }

    void onTimeout()
    {
        if (steady_clock::now() < m_deadline) {
            arm();
            return;
        }
        resume();
    }

    void onCancel()
    {
        m_timer->stop();
        resume();
    }

    // The coroutine may finish and free this awaiter inside resume(): touch
    // nothing after it.
    void resume()
    {
        m_timer->disconnect();
        auto handle = std::exchange(m_handle, nullptr);
        if (handle)
            handle.resume();
    }

    steady_clock::time_point m_deadline;
    CancelToken m_token;
    std::unique_ptr<QTimer> m_timer;
    CancelRegistration m_registration;
    std::coroutine_handle<> m_handle;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    MonotonicTime monotonicNow() const override
    {
        return std::chrono::duration_cast<MonotonicTime>(steady_clock::now().time_since_epoch());
    }

    QCoro::Task<void> sleep(Duration duration, const CancelToken& token) override
    {
        // Copied before the first suspension: the caller's token may be a
        // temporary.
        CancelToken ownToken = token;
        ownToken.throwIfCancelled();
        if (duration <= Duration::zero())
            co_return;
        // A century is "forever" and keeps the deadline from overflowing.
        duration = std::min<Duration>(duration, std::chrono::hours(24 * 365 * 100));
        const auto deadline = steady_clock::now() + std::chrono::duration_cast<steady_clock::duration>(duration);
        co_await SleepAwaiter(deadline, ownToken);
    }
};

} // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

} // namespace korvanel
