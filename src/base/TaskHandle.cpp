#include "base/TaskHandle.h"

#include <QLoggingCategory>

namespace korvanel {

namespace {
Q_LOGGING_CATEGORY(lcTasks, "local.korvanel.app.tasks", QtInfoMsg)
}

struct TaskHandle::Run {
    CancelSource source;
    bool ended = false;
};

// `factory` and `run` live in this frame until the task has ended.
QCoro::Task<void> TaskHandle::drive(std::shared_ptr<Run> run, Factory factory)
{
    try {
        auto task = factory(run->source.token());
        co_await std::move(task);
    } catch (const CancelledError&) {
    } catch (const std::exception& error) {
        qCDebug(lcTasks) << "task ended with an error:" << error.what();
    } catch (...) {
        qCDebug(lcTasks) << "task ended with an unknown error";
    }
    run->ended = true;
}

TaskHandle::~TaskHandle()
{
    cancel();
}

void TaskHandle::start(Factory factory)
{
    cancel();
    auto run = std::make_shared<Run>();
    m_run = run;
    drive(run, std::move(factory));
}

void TaskHandle::cancel()
{
    // The old task resumes inside cancel() and may start another on this
    // handle; that one is cancelled too, so none is left behind.
    while (auto run = std::exchange(m_run, nullptr))
        run->source.cancel();
}

bool TaskHandle::isRunning() const
{
    return m_run && !m_run->ended && !m_run->source.isCancelled();
}

} // namespace korvanel
