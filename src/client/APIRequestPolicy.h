#pragma once
// The policies every request of the service client passes: the rate-limit
// gate that holds a class of requests back after the service answered 429,
// the gate that spaces ordered card pages, and the rule that says when a
// failed call may be answered from another source. The read cache is in
// client/APIReadCache.h, included here so that one include gives the whole
// request road.
//
// All of them live on the main thread. The gates decide and update their
// state with no suspension in between; they sleep outside that step, on the
// injected clock, and look at their state again after every wake.

#include "base/Cancellation.h"
#include "base/Clock.h"
#include "client/APIReadCache.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <optional>

namespace korvanel {

// Holds back every request of a bucket until the deadline that the latest
// 429 of that bucket asked for. Buckets: "audio", "bulk", "translate",
// "grammar-check", "read" and "write" (see bucket()).
class APIRateLimitGate {
public:
    // The longest wait a Retry-After can ask for.
    static constexpr std::chrono::seconds maximumDelay{300};
    // The wait when Retry-After is missing or cannot be read.
    static constexpr std::chrono::seconds defaultDelay{1};

    explicit APIRateLimitGate(Clock& clock);
    APIRateLimitGate(const APIRateLimitGate&) = delete;
    APIRateLimitGate& operator=(const APIRateLimitGate&) = delete;

    // The bucket of a request from its method (absent counts as "GET") and
    // the path of its URL with percent escapes decoded ("" without a URL).
    static QString bucket(const std::optional<QString>& method, const QString& path);

    // Returns when the bucket may send. Sleeps once per deadline and looks
    // again after waking (the deadline may have moved meanwhile). Throws
    // CancelledError when `token` is or becomes cancelled.
    QCoro::Task<void> wait(QString bucket, CancelToken token);

    // After a 429: moves the bucket's deadline to now plus the delay that
    // `retryAfter` (the header's text, absent without the header) asks for,
    // unless the deadline already lies later. Never fails.
    void postpone(const QString& bucket, const std::optional<QString>& retryAfter);

    // The delay a Retry-After value asks for, read at wall time `now`:
    // a finite, non-negative number of seconds (at most 300, 0 allowed), or
    // an HTTP date ("Wed, 21 Oct 2015 07:28:00 GMT") clamped to 1…300 s;
    // anything else (absent, negative, blanks, "inf", another form) is 1 s.
    static Clock::Duration retryAfterDelay(const std::optional<QString>& retryAfter, const QDateTime& now);

private:
    Clock& m_clock;
    // Monotonic deadlines; an entry is only ever replaced by a later one.
    QHash<QString, Clock::MonotonicTime> m_deadlines;
};

// Spaces the requests for ordered pages of a deck's cards: grants are at
// least 1.1 s apart, from grant to grant, however many callers wait.
class OrderedCardsRequestGate {
public:
    static constexpr std::chrono::milliseconds spacing{1100};

    explicit OrderedCardsRequestGate(Clock& clock);
    OrderedCardsRequestGate(const OrderedCardsRequestGate&) = delete;
    OrderedCardsRequestGate& operator=(const OrderedCardsRequestGate&) = delete;

    // A request for ordered card pages: the URL's (decoded) path is
    // "/api/v1/cards" and its own query has an item "sort" with the value
    // "created".
    static bool isOrderedCardsRequest(const QUrl& url);

    // Returns when the caller holds the next slot. A caller whose token is
    // or becomes cancelled throws CancelledError and takes no slot.
    QCoro::Task<void> acquire(CancelToken token);

private:
    Clock& m_clock;
    // When the next slot may be granted; none before the first grant.
    std::optional<Clock::MonotonicTime> m_next;
};

// Whether a failed service call may be answered from another source: only
// after the service reported that it has no such resource (HTTP 404).
struct APIFallbackPolicy {
    static bool mayTryAlternative(const std::exception_ptr& error);
};

} // namespace korvanel
