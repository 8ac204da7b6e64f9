#include "base/NetworkAwait.h"

#include <QPointer>

#include <coroutine>
#include <stdexcept>

namespace korvanel {

namespace {

class ReplyAwaiter {
public:
    ReplyAwaiter(QNetworkReply* reply, CancelToken token) : m_reply(reply), m_token(std::move(token)) {}
    // Moved once before use (see docs/ARCHITECTURE.md); connects nothing
    // until await_suspend().
    ReplyAwaiter(ReplyAwaiter&&) = default;
    ~ReplyAwaiter() { disconnectAll(); }

    bool await_ready() const { return m_token.isCancelled() || m_reply->isFinished(); }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        if (m_token.isCancelled())
            return false;
        m_handle = handle;
        m_finished = QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [this] { resume(); });
        m_destroyed = QObject::connect(m_reply, &QObject::destroyed, [this] {
            m_gone = true;
            resume();
        });
        m_registration = m_token.onCancel([this] { onCancel(); });
        return true;
    }

    void await_resume()
    {
        m_registration.reset();
        disconnectAll();
        if (m_token.isCancelled()) {
            if (!m_gone && !m_reply->isFinished())
                m_reply->abort();
            throw CancelledError();
        }
        if (m_gone)
            throw TransportError(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
    }

private:
    void onCancel()
    {
        // abort() emits finished() at once: take our connections away first
        // so that the coroutine resumes exactly once, from here.
        disconnectAll();
        if (!m_reply->isFinished())
            m_reply->abort();
        resume();
    }

    // The coroutine may finish and free this awaiter inside resume(): touch
    // nothing after it.
    void resume()
    {
        disconnectAll();
        auto handle = std::exchange(m_handle, nullptr);
        if (handle)
            handle.resume();
    }

    void disconnectAll()
    {
        QObject::disconnect(m_finished);
        QObject::disconnect(m_destroyed);
    }

    QNetworkReply* m_reply;
    CancelToken m_token;
    CancelRegistration m_registration;
    QMetaObject::Connection m_finished;
    QMetaObject::Connection m_destroyed;
    std::coroutine_handle<> m_handle;
    bool m_gone = false;
};

} // namespace

QCoro::Task<void> awaitFinished(QNetworkReply* reply, CancelToken token)
{
    if (!reply)
        throw std::invalid_argument("awaitFinished: no reply");
    co_await ReplyAwaiter(reply, std::move(token));
}

} // namespace korvanel
