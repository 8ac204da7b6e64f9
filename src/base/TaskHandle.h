#pragma once
// Owns one running task of an object: starting a new one cancels the old,
// and the handle's end cancels the task.
//
//   m_reload.start([this](CancelToken token) { return reload(token); });
//
// - The factory is called at once with a fresh token and runs until its
//   first suspension inside start(). The handle keeps the factory alive while
//   its task runs, so a lambda with captures may itself be the coroutine;
//   a member coroutine that takes its inputs by value is the plainer form.
// - start() and cancel() fire the old task's token; its cancellable awaits
//   (Clock::sleep, awaitFinished, SharedFlight::wait) resume at once, inside
//   that call, with CancelledError. After any other await the task checks
//   its token (token.throwIfCancelled()) or its generation before touching
//   its owner: the owner may be gone by then. The token stays valid.
// - How a task ends: CancelledError is expected and dropped. Any other
//   exception is dropped too, with a debug line on the category
//   "local.korvanel.app.tasks" (off unless enabled): a task that can fail
//   reports its failure itself, before it ends.
// - Declare the handle after the members its task uses, so that it is
//   destroyed (and the task cancelled) while they still exist.

#include "base/Cancellation.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace korvanel {

class TaskHandle {
public:
    using Factory = std::function<QCoro::Task<void>(CancelToken)>;

    TaskHandle() = default;
    ~TaskHandle();
    TaskHandle(const TaskHandle&) = delete;
    TaskHandle& operator=(const TaskHandle&) = delete;

    // Cancels and forgets the current task, then starts `factory`'s.
    void start(Factory factory);
    // Cancels the current task, if any, and forgets it.
    void cancel();
    // Forgets the current task without cancelling it: a task that clears its
    // own handle at its end (it runs on to its end by itself).
    void release() { m_run.reset(); }
    // A task was started, is not cancelled, and has not ended.
    bool isRunning() const;

private:
    struct Run;
    static QCoro::Task<void> drive(std::shared_ptr<Run> run, Factory factory);
    std::shared_ptr<Run> m_run;
};

} // namespace korvanel
