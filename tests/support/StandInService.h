#pragma once
// A stand-in for the Korvanel web service: an HTTPS/1.1 server on 127.0.0.1
// with a port chosen by the system and the run's test certificate. Each test
// scripts its answers by method and path and reads back every request exactly
// as the client sent it.
//
// The server lives on the thread that creates it (the test's main thread) and
// does its work in that thread's event loop, so it answers only while the test
// lets the loop run (QTRY_*, QSignalSpy::wait, QCoro::waitFor, a QEventLoop).
// A test must not block the main thread while it waits for an answer.
//
// Connections are kept alive; requests on one connection are answered in
// order, so a held, delayed or stalled answer also holds back later requests
// on the same connection (HTTP/1.1 has no other way).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace korvanel {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One request as it arrived.
struct StandInRequest {
    QByteArray method;
    QByteArray target;  // the request target exactly as sent: not decoded, query included
    HeaderList headers; // in the order received, names as spelt by the client, values without surrounding blanks
    QByteArray body;    // the body after removing a chunked transfer coding, if any
    std::chrono::steady_clock::time_point arrivedAt; // when its first byte was read
    int connection = 0;                              // which connection carried it, counted from 1 in the order of acceptance

    // The path part of the target (before "?"), still encoded.
    QByteArray path() const;
    // The query part of the target (after "?"), still encoded; empty when there is none.
    QByteArray query() const;
    // The value of the first header named `name` (any letter case), or nothing.
    std::optional<QByteArray> header(const QByteArray& name) const;
    // How many headers are named `name` (any letter case).
    qsizetype headerCount(const QByteArray& name) const;
};

// One scripted answer. Build it with the constructor and the modifiers, e.g.
// StandInResponse(429, "slow down").withHeader("Retry-After", "5").heldUntilReleased().
struct StandInResponse {
    explicit StandInResponse(int status = 200, QByteArray body = {}, HeaderList headers = {});
    // A JSON answer: the body with "Content-Type: application/json".
    static StandInResponse json(QByteArray body, int status = 200);
    // Exactly these bytes on the socket, in place of a formed answer.
    static StandInResponse fromRaw(QByteArray bytes);

    StandInResponse withHeader(QByteArray name, QByteArray value) const;
    StandInResponse withChunks(QList<QByteArray> chunks) const;
    StandInResponse delayedBy(std::chrono::milliseconds delay) const;
    StandInResponse heldUntilReleased() const;
    StandInResponse stalledAfter(qsizetype bodyBytes) const;
    StandInResponse closingAfter() const;

    int status = 200;
    QByteArray reason;  // empty: the usual phrase for the status
    HeaderList headers; // written in this order, exactly as given
    // The body. A "Content-Length" of its size is added unless the headers
    // already name "Content-Length" or "Transfer-Encoding" (so a false length
    // is written as scripted) or the status is 1xx, 204 or 304. The body is
    // written as scripted whatever the request's method.
    QByteArray body;
    // When set, the body is sent in this chunked transfer coding in place of
    // `body`, one chunk per entry (empty entries are skipped), then the last
    // chunk; "Transfer-Encoding: chunked" is added unless the headers name it.
    std::optional<QList<QByteArray>> chunks;
    // When set, exactly these bytes are written in place of the whole answer
    // above (status line, headers and body are ignored).
    std::optional<QByteArray> raw;

    std::chrono::milliseconds delay{0}; // waits this long before answering
    bool hold = false;                  // answers only once the test calls release()
    // When set, writes the head and this many bytes after it (the body bytes
    // on the wire, chunk framing included; for `raw`, the first bytes), then
    // nothing more: the connection stays open and silent.
    std::optional<qsizetype> stallAfterBodyBytes;
    // Closes the connection after the answer (also done when the request or
    // the scripted headers say "Connection: close").
    bool closeAfter = false;
};

class StandInService : public QObject {
    Q_OBJECT
public:
    // What became of the answer to a request.
    enum class Outcome {
        pending,      // not yet fully written (waiting, delayed, held, stalled or being written)
        answered,     // handed to the operating system completely (the client may still be reading it)
        clientClosed, // the client closed the connection before the answer was completely written
    };
    using Handler = std::function<StandInResponse(const StandInRequest&)>;

    // Listens at once; aborts the test process when it cannot.
    explicit StandInService(QObject* parent = nullptr);
    ~StandInService() override;

    // "https://127.0.0.1:<port>".
    QUrl baseUrl() const;
    quint16 port() const;

    // Answers `method` (exact, e.g. "GET"; empty for any method) on `path`
    // (the target's path, compared exactly as sent, still encoded). A later
    // route for the same method and path replaces the earlier one.
    void route(const QByteArray& method, const QByteArray& path, StandInResponse response);
    void route(const QByteArray& method, const QByteArray& path, Handler handler);
    // Answers every request that matches no route. Default: 404 with an empty body.
    void setFallback(Handler handler);

    // Every request so far, in order of arrival.
    QList<StandInRequest> requests() const;
    qsizetype requestCount() const;
    StandInRequest request(qsizetype index) const;
    Outcome outcome(qsizetype index) const;

    // Held answers: how many are waiting now, and releasing them. release()
    // is false when the request's answer is not held (never held, already
    // released, or its connection closed).
    int heldCount() const;
    bool release(qsizetype index);
    void releaseAll();

    // Connections accepted so far (TLS established) and those still open.
    int connectionCount() const;
    int openConnectionCount() const;

Q_SIGNALS:
    void requestArrived(qsizetype index);
    void requestHeld(qsizetype index);
    // The client closed the connection while the answer to `index` was not
    // completely written (held, delayed, stalled or in transfer).
    void clientClosedEarly(qsizetype index);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace korvanel
