#pragma once
// The one in-memory cache of the service client's response bodies. A read
// is answered from a fresh kept body, or joins the load under way for the
// same key, or starts that load as a task of its own; a write empties the
// cache before it is sent and again after it ends.
//
//   // KorvanelAPIClient::perform, in full:
//   auto send = [this, request](CancelToken token) { return performNetwork(request, token); };
//   co_return co_await reads().serve(method, url, authorization, body, send, token);
//
// Main thread only. Every operation decides and updates the cache's state
// with no suspension in between, so two identical reads can never start two
// loads.

#include "base/Cancellation.h"
#include "base/Clock.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace korvanel {

struct APIRequestSemantics {
    // Reads: no method, "GET", and POST to "/api/v1/translate" or
    // "/api/v1/grammar/check". Exact, case-sensitive comparisons; `path` is
    // the URL's path with percent escapes decoded.
    static bool isReadOnly(const std::optional<QString>& method, const QString& path);
};

class APIReadCache {
public:
    // Produces the body bytes of a request, or fails. It receives the token
    // of the shared load (cancelled when its last waiter has left), not the
    // token of any one caller.
    using Load = std::function<QCoro::Task<QByteArray>(CancelToken)>;

    // Budget for the bytes of all kept bodies together.
    static constexpr qint64 maximumBytes = 33'554'432;
    static constexpr std::chrono::seconds shortLifetime{15};
    static constexpr std::chrono::seconds longLifetime{300};

    explicit APIReadCache(Clock& clock);
    // Loads still under way run on, store nothing, and have their tokens
    // cancelled.
    ~APIReadCache();
    APIReadCache(const APIReadCache&) = delete;
    APIReadCache& operator=(const APIReadCache&) = delete;

    // The request key: SHA-256 of "<authorization>\n<url>\n<SHA-256 of the
    // body>", each digest as 64 lowercase hex digits. `authorization` is the
    // header's value (empty without one), the URL is written fully encoded
    // (empty without one), a request without a body hashes zero bytes.
    static QString requestKey(const QByteArray& authorization, const QUrl& url, const QByteArray& body);

    // How long a read's body is kept, from its decoded path: 300 s for
    // dictionary lookups and searches, word audio, media and translations,
    // 15 s for every other read.
    static Clock::Duration lifetime(const QString& path);

    // Answers a read of `key`: a fresh kept body, or the outcome of the one
    // load under way for the key in this generation, started here with
    // `load` when there is none. The body a load brings is kept for
    // `lifetime` unless the cache was invalidated meanwhile, every waiter
    // has left, the lifetime is not positive or it is larger than the
    // budget. Throws the load's error, or CancelledError when `caller` is
    // already cancelled (even with a fresh body kept) or is cancelled while
    // waiting: a cancelled caller gives its place up at once, and the last
    // one to leave cancels the load, but it still waits for the load's end
    // and then fails with the load's error, or CancelledError when the load
    // brought a body.
    QCoro::Task<QByteArray> data(QString key, Clock::Duration lifetime, Load load, CancelToken caller);

    // Drops every kept body and moves to a new generation: loads under way
    // finish for their waiters but store nothing and take no new joiners.
    void invalidate();

    // The road of one request, the body of KorvanelAPIClient::perform: a
    // read (isReadOnly) goes through data() with its key and lifetime and
    // `send` as the load; a write is sent with the caller's token between
    // two invalidations, the second one also when it fails. `method` absent
    // counts as "GET"; `authorization` is the header's value.
    QCoro::Task<QByteArray> serve(std::optional<QString> method, QUrl url, QByteArray authorization, QByteArray body, Load send,
                                  CancelToken caller);

    // Inspection for tests and diagnostics.
    quint64 generation() const;
    int keptCount() const;
    qint64 keptBytes() const;
    int flightCount() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace korvanel
