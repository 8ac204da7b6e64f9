/*
 * Awaits a task inside a detached coroutine and keeps its value or exception in a shared record
 * that plain test code can read. `watch` makes the record and starts `recordOutcome`, which sets
 * `finished` last, so a reader that sees it set also finds the value or error in place.
 */
#pragma once
// Runs a task to its end on its own and records how it ended, so a test can
// look at it between steps: watch(task) returns at the task's first
// suspension.

#include "base/Errors.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace korvanel {

template<typename T>
struct TaskOutcome {
    bool finished = false;
    // A `void` task has no result to store, so the type falls back to a bool that turns true on
    // normal completion.
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;

    bool succeeded() const { return finished && !error; }
    bool cancelled() const { return failedWith<CancelledError>(); }

    template<typename E>
    bool failedWith() const
    {
        if (!finished || !error)
            return false;
        // An `exception_ptr` can't be inspected directly; rethrowing it lets the catch clause
        // match `E` and types derived from it.
        try {
            std::rethrow_exception(error);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }

    QString errorText() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
        }
        return {};
    }
};

template<typename T>
QCoro::Task<void> recordOutcome(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = true;
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
}

template<typename T>
std::shared_ptr<TaskOutcome<T>> watch(QCoro::Task<T>&& task)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    // The returned task is dropped, yet the coroutine runs on, and its own copy of the pointer
    // keeps the record alive.
    recordOutcome<T>(std::move(task), outcome);
    return outcome;
}

} // namespace korvanel
