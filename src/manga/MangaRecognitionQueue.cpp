/*
 * Limits how many recognitions run at once by suspending further callers on a signal. Each
 * finished run gives its place back and emits that signal, which wakes the waiters to compete for
 * it.
 */
#include "manga/MangaRecognitionQueue.h"

#include "base/Errors.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

namespace korvanel {

MangaRecognitionQueue::MangaRecognitionQueue(QObject* parent) : QObject(parent) {}

MangaRecognitionQueue::~MangaRecognitionQueue()
{
    // Waiters wake, see the queue closing and leave.
    m_closing = true;
    // The count stops falling if a waiter does not resume during the emit; the break then prevents
    // an endless loop.
    while (m_waiting > 0) {
        const int before = m_waiting;
        Q_EMIT placeFreed();
        if (m_waiting == before)
            break;
    }
}

QCoro::Task<std::optional<ScreenOCRResult>> MangaRecognitionQueue::recognize(std::shared_ptr<TextRecognition> recognition,
                                                                             QImage image, CancelToken token)
{
    const QPointer<MangaRecognitionQueue> self(this);
    // Tested again after each wake, since another waiter may have taken the place first.
    while (m_running >= runningLimit) {
        ++m_waiting;
        co_await qCoro(this, &MangaRecognitionQueue::placeFreed);
        --m_waiting;
        if (m_closing || token.isCancelled())
            throw CancelledError();
    }
    token.throwIfCancelled();
    if (!recognition)
        co_return std::nullopt;
    ++m_running;
    ++m_started;
    std::exception_ptr failure;
    std::optional<ScreenOCRResult> result;
    try {
        QCoro::Task<std::optional<ScreenOCRResult>> running = recognition->recognizeResultOffMain(std::move(image));
        result = co_await std::move(running);
    } catch (...) {
        // Held back so that the place is released before the failure leaves.
        failure = std::current_exception();
    }
    if (!self)
        throw CancelledError();
    --m_running;
    // Waiters may resume inside this emit; what follows uses only locals.
    Q_EMIT placeFreed();
    token.throwIfCancelled();
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

} // namespace korvanel
