/*
 * Drives time by hand: sleep() suspends the calling coroutine on a Sleeper that enters itself in
 * the clock's list, and advance() steps from deadline to deadline, resuming one sleeper at a time.
 * A resumed coroutine runs on the caller's stack and may add or remove sleepers, so the loops here
 * look the list up afresh after each wake and hold no iterator across it. Wall time is a base plus
 * an offset, so it can be set anew without touching monotonic time or the deadlines.
 */
#include "support/FakeClock.h"

#include <QTimeZone>

#include <algorithm>
#include <coroutine>

namespace korvanel {

class FakeClock::Sleeper {
public:
    Sleeper(FakeClock* clock, MonotonicTime deadline, CancelToken token)
        : m_clock(clock)
        , m_deadline(deadline)
        , m_sequence(++clock->m_sequence)
        , m_token(std::move(token))
    {
    }
    // Moved once before use; registers nothing until await_suspend().
    Sleeper(Sleeper&&) = default;

    bool await_ready() const { return m_token.isCancelled(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        // The list holds this object's address, so the object must not move from here on; the kept
        // iterator lets wake() unlink it without a search.
        m_pos = m_clock->m_sleepers.insert(m_clock->m_sleepers.end(), this);
        m_listed = true;
        // Registered last, because the callback runs wake(), which needs both the handle and the
        // list position.
        m_registration = m_token.onCancel([this] { wake(); });
    }

    void await_resume()
    {
        m_registration.reset();
        if (m_token.isCancelled() || m_cancelledByClock)
            throw CancelledError();
    }

    MonotonicTime deadline() const { return m_deadline; }
    bool before(const Sleeper& other) const
    {
        return m_deadline != other.m_deadline ? m_deadline < other.m_deadline : m_sequence < other.m_sequence;
    }

    // Takes the sleeper off the clock and resumes it; the coroutine may free
    // this object inside resume().
    void wake()
    {
        // Unlinked before resuming: the coroutine may end this object's life or call back into the
        // clock, which must not list it any more.
        if (m_listed) {
            m_clock->m_sleepers.erase(m_pos);
            m_listed = false;
        }
        m_handle.resume();
    }

    void cancelByClock() { m_cancelledByClock = true; }

private:
    FakeClock* m_clock;
    MonotonicTime m_deadline;
    quint64 m_sequence;
    CancelToken m_token;
    CancelRegistration m_registration;
    std::coroutine_handle<> m_handle;
    std::list<Sleeper*>::iterator m_pos;
    bool m_listed = false;
    bool m_cancelledByClock = false;
};

FakeClock::FakeClock() : FakeClock(QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc())) {}

FakeClock::FakeClock(QDateTime wallStart, MonotonicTime monotonicStart)
    : m_wallBase(wallStart.toUTC())
    , m_monotonic(monotonicStart)
{
}

FakeClock::~FakeClock()
{
    m_closing = true;
    while (!m_sleepers.empty()) {
        Sleeper* sleeper = m_sleepers.front();
        sleeper->cancelByClock();
        sleeper->wake();
    }
}

QDateTime FakeClock::now() const
{
    return m_wallBase.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(m_wallOffset).count());
}

Clock::MonotonicTime FakeClock::monotonicNow() const
{
    return m_monotonic;
}

QCoro::Task<void> FakeClock::sleep(Duration duration, const CancelToken& token)
{
    CancelToken ownToken = token;
    ownToken.throwIfCancelled();
    // A coroutine woken by the destructor may try to sleep again; refusing it here keeps the
    // destructor's loop from being fed new sleepers.
    if (m_closing)
        throw CancelledError();
    if (duration <= Duration::zero())
        co_return;
    co_await Sleeper(this, m_monotonic + duration, ownToken);
}

void FakeClock::advance(Duration duration)
{
    if (duration < Duration::zero())
        return;
    const MonotonicTime target = m_monotonic + duration;
    for (;;) {
        auto earliest = std::min_element(m_sleepers.begin(), m_sleepers.end(),
                                         [](const Sleeper* a, const Sleeper* b) { return a->before(*b); });
        if (earliest == m_sleepers.end() || (*earliest)->deadline() > target)
            break;
        Sleeper* sleeper = *earliest;
        // With sleepers due in 10 s and 30 s, advance(20 s) moves 10 s, wakes the first, then
        // moves the other 10 s after the loop; the second is left with 10 s to go.
        const auto step = sleeper->deadline() - m_monotonic;
        m_wallOffset += step;
        m_monotonic = sleeper->deadline();
        sleeper->wake();
    }
    m_wallOffset += target - m_monotonic;
    m_monotonic = target;
}

void FakeClock::setNow(const QDateTime& wallTime)
{
    m_wallBase = wallTime.toUTC();
    m_wallOffset = Duration::zero();
}

int FakeClock::sleeperCount() const
{
    return int(m_sleepers.size());
}

std::optional<Clock::Duration> FakeClock::nextWakeIn() const
{
    auto earliest =
        std::min_element(m_sleepers.begin(), m_sleepers.end(), [](const Sleeper* a, const Sleeper* b) { return a->before(*b); });
    if (earliest == m_sleepers.end())
        return std::nullopt;
    return (*earliest)->deadline() - m_monotonic;
}

} // namespace korvanel
