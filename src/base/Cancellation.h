#pragma once
// Cooperative cancellation for coroutines on the main thread: a CancelSource
// owns the right to cancel, a CancelToken lets a task see it and react.
//
// Callbacks run synchronously inside CancelSource::cancel(), on the thread
// that calls it; awaitables of this layer (Clock::sleep, awaitFinished,
// SharedFlight::wait) use them to resume their coroutine at once with
// CancelledError. Cancel only from the main thread.

#include "base/Errors.h"

#include <functional>
#include <memory>
#include <stop_token>

namespace korvanel {

class CancelToken;

// Keeps one cancel callback registered for its lifetime; destroying or
// resetting it deregisters the callback. A callback may drop its own
// registration (a resumed coroutine does), but that frees the callback and
// its captures: it must be the callback's last act.
class CancelRegistration {
public:
    CancelRegistration() = default;
    CancelRegistration(CancelRegistration&&) noexcept = default;
    CancelRegistration& operator=(CancelRegistration&&) noexcept = default;
    ~CancelRegistration() = default;

    void reset() { m_callback.reset(); }
    bool isActive() const { return m_callback != nullptr; }

private:
    friend class CancelToken;
    std::unique_ptr<std::stop_callback<std::function<void()>>> m_callback;
};

// A cheap, copyable view of one CancelSource. A default-constructed token
// never cancels.
class CancelToken {
public:
    CancelToken() = default;
    explicit CancelToken(std::stop_token token) : m_token(std::move(token)) {}

    bool isCancelled() const noexcept { return m_token.stop_requested(); }
    // False for a token that can never be cancelled (default-constructed, or
    // its source is gone without having cancelled).
    bool canBeCancelled() const noexcept { return m_token.stop_possible(); }
    void throwIfCancelled() const
    {
        if (isCancelled())
            throw CancelledError();
    }

    // Runs `callback` once when the source is cancelled, unless the returned
    // registration is gone by then. When the token is already cancelled,
    // the callback runs at once, inside this call. The callback must not
    // throw.
    [[nodiscard]] CancelRegistration onCancel(std::function<void()> callback) const;

    const std::stop_token& stopToken() const { return m_token; }

private:
    std::stop_token m_token;
};

// Owns the right to cancel. Not copyable; move it or hand out tokens.
class CancelSource {
public:
    CancelSource() = default;
    // A child source: cancelled when `parent` is (and also on its own).
    explicit CancelSource(const CancelToken& parent);
    CancelSource(CancelSource&&) noexcept = default;
    CancelSource& operator=(CancelSource&&) noexcept = default;
    CancelSource(const CancelSource&) = delete;
    CancelSource& operator=(const CancelSource&) = delete;
    ~CancelSource() = default; // destroying a source does not cancel it

    // Runs every registered callback, in this call. A second call does nothing.
    void cancel();
    bool isCancelled() const noexcept { return m_source.stop_requested(); }
    CancelToken token() const { return CancelToken(m_source.get_token()); }

private:
    std::stop_source m_source;
    CancelRegistration m_parentLink;
};

} // namespace korvanel
