#pragma once
// Awaiting the rest of a group of child tasks after one of them failed: each
// is awaited to its end and its outcome dropped, so no child outlives the
// operation that started it.

#include <QCoro/QCoroTask>

#include <utility>

namespace korvanel {

template<class T>
QCoro::Task<void> drained(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace korvanel
