#pragma once
// Runs a function on the application's thread pool and awaits it from a
// coroutine on the main thread: its value comes back, or its exception is
// thrown again on the main thread, whatever its type. Header-only: a
// library that uses it links Qt Concurrent itself.

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvanel {

template<typename T>
struct ThreadPoolOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

// `work` is taken by value and must not touch main-thread state.
template<typename Work>
auto onThreadPool(Work work) -> QCoro::Task<std::invoke_result_t<Work&>>
{
    using T = std::invoke_result_t<Work&>;
    const auto run = [work = std::move(work)]() mutable {
        ThreadPoolOutcome<T> outcome;
        try {
            outcome.value.emplace(work());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    };
    QFuture<ThreadPoolOutcome<T>> future = QtConcurrent::run(run);
    ThreadPoolOutcome<T> outcome = co_await std::move(future);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

} // namespace korvanel
