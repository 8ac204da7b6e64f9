#pragma once
// A group of child tasks on the main thread whose outcomes are taken one at
// a time, in the order the children finish. Children get the group's token
// (a child of the parent token given at construction); the owner starts
// them with spawn(), takes outcomes with `co_await group.next()` and, before
// it returns or fails, ends the group with `co_await group.cancelAndDrain()`,
// so no child outlives it.
//
//   TaskGroup<int> group(token);
//   group.spawn(work(1, group.token()));
//   while (std::optional<int> value = co_await group.next()) { ... }
//
// One consumer only. A child's exception is rethrown by the next() that
// takes its outcome.

#include "base/Cancellation.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace korvanel {

template<class R>
class TaskGroup {
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr error;
    };
    struct State {
        std::deque<Outcome> ready;
        std::coroutine_handle<> waiter;
        int running = 0;
    };

public:
    explicit TaskGroup(const CancelToken& parent = {}) : m_cancel(parent), m_state(std::make_shared<State>()) {}
    // The owner drains the group before it goes; a child left running is
    // cancelled here and ends on its own.
    ~TaskGroup() { m_cancel.cancel(); }
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    CancelToken token() const { return m_cancel.token(); }
    bool isCancelled() const { return m_cancel.isCancelled(); }

    // Adds a started child (QCoro tasks start at once).
    void spawn(QCoro::Task<R> task)
    {
        ++m_state->running;
        QCoro::Task<void> driver = drive(m_state, std::move(task));
        Q_UNUSED(driver); // runs on by itself and frees itself at its end
    }

    // Children that have not finished yet.
    int running() const { return m_state->running; }
    // No child running and no outcome waiting.
    bool isEmpty() const { return m_state->running == 0 && m_state->ready.empty(); }

    // Awaits the next outcome: the value of the next child to finish, its
    // exception rethrown, or nothing when no child is left.
    class NextAwaiter {
    public:
        explicit NextAwaiter(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        NextAwaiter(NextAwaiter&&) = default;
        bool await_ready() const { return !m_state->ready.empty() || m_state->running == 0; }
        void await_suspend(std::coroutine_handle<> handle) { m_state->waiter = handle; }
        std::optional<R> await_resume()
        {
            if (m_state->ready.empty())
                return std::nullopt;
            Outcome outcome = std::move(m_state->ready.front());
            m_state->ready.pop_front();
            if (outcome.error)
                std::rethrow_exception(outcome.error);
            return std::move(outcome.value);
        }

    private:
        std::shared_ptr<State> m_state;
    };
    NextAwaiter next() { return NextAwaiter(m_state); }

    // Cancels the children still running, awaits each to its end and drops
    // every outcome not taken yet.
    QCoro::Task<void> cancelAndDrain()
    {
        m_cancel.cancel();
        const std::shared_ptr<State> state = m_state;
        while (state->running > 0) {
            try {
                co_await NextAwaiter(state);
            } catch (...) {
            }
        }
        state->ready.clear();
    }

private:
    static QCoro::Task<void> drive(std::shared_ptr<State> state, QCoro::Task<R> task)
    {
        Outcome outcome;
        try {
            outcome.value.emplace(co_await std::move(task));
        } catch (...) {
            outcome.error = std::current_exception();
        }
        state->ready.push_back(std::move(outcome));
        --state->running;
        // The consumer may end (and drop the group) inside resume(): only
        // this frame's own copy of the state is touched before it.
        if (std::coroutine_handle<> waiter = std::exchange(state->waiter, {}))
            waiter.resume();
    }

    CancelSource m_cancel;
    std::shared_ptr<State> m_state;
};

} // namespace korvanel
