#pragma once
// One piece of work whose outcome several callers await. A QCoro Task has a
// single awaiter and hands its result over by moving it out, so shared work
// runs as a task of its own and every caller waits on the flight instead.
//
//   auto flight = SharedFlight<QByteArray>::start(load);   // load(CancelToken)
//   QByteArray body = co_await flight.wait(callerToken);   // from any number of callers
//
// - The work starts at once, inside start(), and runs until its first
//   suspension there; it belongs to no waiter and runs on while the flight
//   has no waiters. Only cancel() cancels it (through the token it receives).
// - Every waiter receives a copy of the result, or the work's exception
//   rethrown (the same exception object for all of them).
// - A finished flight keeps its outcome; later waiters get it at once.
// - A waiter whose token is cancelled gives up its place at once. With
//   CancelledWaiter::leaves (the default) it resumes at once with
//   CancelledError; with CancelledWaiter::waitsForEnd it stays suspended until
//   the work ends and then fails with the work's error, or with
//   CancelledError when the work succeeded. A waiter whose token is cancelled
//   when it arrives fails with CancelledError without taking a place, even
//   on a finished flight.
// - waiterCount() counts the waiters that hold a place. The idle handler
//   runs each time that count falls to zero: when the last holder is
//   cancelled (before it resumes), and after the work ended and every waiter
//   has been resumed. A wait on a finished flight holds a place for the
//   moment it takes, so it also ends with the handler. Keep the handler
//   idempotent; let it capture its owner weakly (a handler that holds the
//   flight keeps it alive for ever).
//
// Waiters resume synchronously: inside the work's completion, and inside
// CancelSource::cancel() of their token. Main thread only.

#include "base/Cancellation.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace korvanel {

enum class CancelledWaiter {
    leaves,      // resumes at once with CancelledError
    waitsForEnd, // gives up its place at once, resumes when the work ends
};

namespace detail {

template<typename T>
struct FlightState;

template<typename T>
class FlightAwaiter {
public:
    FlightAwaiter(std::shared_ptr<FlightState<T>> state, CancelToken token, CancelledWaiter mode)
        : m_state(std::move(state))
        , m_token(std::move(token))
        , m_mode(mode)
    {
    }
    // Moved once before use (see docs/ARCHITECTURE.md); registers nothing
    // until await_suspend().
    FlightAwaiter(FlightAwaiter&&) = default;

    bool await_ready() const { return m_state->finished; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        m_pos = m_state->waiters.insert(m_state->waiters.end(), this);
        m_holdsPlace = true;
        ++m_state->holders;
        m_registration = m_token.onCancel([this] { onCancel(); });
    }

    auto await_resume()
    {
        m_registration.reset();
        if (!m_handle) {
            // Arrived after the end: holds a place only for this moment.
            auto state = m_state;
            ++state->holders;
            state->release();
        }
        if (m_left)
            throw CancelledError();
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        if (m_cancelled || m_token.isCancelled())
            throw CancelledError();
        if constexpr (!std::is_void_v<T>)
            return T(*m_state->result);
    }

private:
    friend struct FlightState<T>;

    // Inside the token's cancel(): the handler and the resumption may free
    // this awaiter, so everything they need is copied first.
    void onCancel()
    {
        auto state = m_state;
        m_cancelled = true;
        m_holdsPlace = false;
        if (m_mode == CancelledWaiter::waitsForEnd) {
            state->release();
            return;
        }
        state->waiters.erase(m_pos);
        m_left = true;
        const auto handle = m_handle;
        state->release();
        handle.resume();
    }

    std::shared_ptr<FlightState<T>> m_state;
    CancelToken m_token;
    CancelledWaiter m_mode;
    CancelRegistration m_registration;
    std::coroutine_handle<> m_handle;
    typename std::list<FlightAwaiter*>::iterator m_pos;
    bool m_holdsPlace = false;
    bool m_cancelled = false;
    bool m_left = false;
};

template<typename T>
struct FlightState {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    CancelSource source;
    bool finished = false;
    std::optional<Stored> result;
    std::exception_ptr error;
    std::list<FlightAwaiter<T>*> waiters; // suspended, in arrival order
    int holders = 0;
    std::function<void()> idleHandler;

    // One holder gives up its place.
    void release()
    {
        if (--holders == 0 && idleHandler) {
            auto handler = idleHandler; // the handler may replace itself
            handler();
        }
    }

    void complete()
    {
        finished = true;
        std::list<FlightAwaiter<T>*> resuming;
        resuming.swap(waiters);
        // No cancel callback may touch a waiter once it is due to resume.
        for (auto* waiter : resuming)
            waiter->m_registration.reset();
        std::vector<std::coroutine_handle<>> handles;
        handles.reserve(resuming.size());
        int leaving = 0;
        for (auto* waiter : resuming) {
            if (waiter->m_holdsPlace) {
                waiter->m_holdsPlace = false;
                ++leaving;
            }
            handles.push_back(waiter->m_handle);
        }
        holders -= leaving;
        for (const auto& handle : handles)
            handle.resume();
        if (leaving > 0) {
            ++holders;
            release();
        }
    }
};

template<typename T, typename Work>
QCoro::Task<void> runFlight(std::shared_ptr<FlightState<T>> state, Work work)
{
    // `work` lives in this frame for the whole run, so a lambda with
    // captures that is itself a coroutine stays valid.
    try {
        auto task = work(state->source.token());
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->result.emplace();
        } else {
            state->result.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->complete();
}

template<typename T>
QCoro::Task<T> waitOnFlight(std::shared_ptr<FlightState<T>> state, CancelToken token, CancelledWaiter mode)
{
    token.throwIfCancelled();
    if constexpr (std::is_void_v<T>)
        co_await FlightAwaiter<T>(std::move(state), std::move(token), mode);
    else
        co_return co_await FlightAwaiter<T>(std::move(state), std::move(token), mode);
}

} // namespace detail

template<typename T>
class SharedFlight {
public:
    using Work = std::function<QCoro::Task<T>(CancelToken)>;

    // An empty handle; only start() makes a flight.
    SharedFlight() = default;

    // Starts `work` at once with the flight's own cancel token.
    static SharedFlight start(Work work)
    {
        SharedFlight flight;
        flight.m_state = std::make_shared<detail::FlightState<T>>();
        detail::runFlight<T>(flight.m_state, std::move(work));
        return flight;
    }

    bool isValid() const { return m_state != nullptr; }

    // Suspends until the work ends; see the top of this file for cancellation.
    QCoro::Task<T> wait(CancelToken token = {}, CancelledWaiter mode = CancelledWaiter::leaves) const
    {
        return detail::waitOnFlight<T>(m_state, std::move(token), mode);
    }

    // Cancels the work (its token fires); waiters get whatever it ends with.
    void cancel() const { m_state->source.cancel(); }
    bool isCancelled() const { return m_state->source.isCancelled(); }
    bool isFinished() const { return m_state->finished; }
    bool hasFailed() const { return m_state->finished && m_state->error != nullptr; }
    int waiterCount() const { return m_state->holders; }

    void setIdleHandler(std::function<void()> handler) const { m_state->idleHandler = std::move(handler); }

    // Two handles of one flight compare equal.
    friend bool operator==(const SharedFlight& a, const SharedFlight& b) { return a.m_state == b.m_state; }

private:
    std::shared_ptr<detail::FlightState<T>> m_state;
};

} // namespace korvanel
