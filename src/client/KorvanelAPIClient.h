#pragma once
// The one client of the Korvanel web service. It forms every request with
// the stored API token, answers reads from the shared read cache, holds
// requests back at the two request gates, sends them over HTTPS to the
// service's own host only, caps and checks the answer, writes one log line
// per transfer and decodes answers into service records.
//
// A small value: its one field is the token store, and copies share it and
// the client's statics (the HTTP session, the two gates, the read cache and
// the log channel), each made on first use and kept for the process. Main
// thread only.
//
// An endpoint operation checks its arguments first, puts identifiers into its
// path only through pathSegment() (which refuses "", "." and ".."), encodes
// its body, calls request() and decodes the bytes:
//
//   QCoro::Task<BasicActionResponse> KorvanelAPIClient::deleteDeck(QString id, CancelToken token) const
//   {
//       const QString path = QStringLiteral("/api/v1/vocab/decks/") + pathSegment(id); // throws before anything is sent
//       const QByteArray bytes = co_await request(path, QStringLiteral("DELETE"), {}, std::nullopt, token);
//       co_return decode<BasicActionResponse>(bytes);
//   }

#include "base/Cancellation.h"
#include "client/KorvanelAPIEndpoints.h"
#include "client/KorvanelError.h"
#include "model/JSONCodec.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <typeinfo>
#include <utility>

class QLoggingCategory;
class QNetworkAccessManager;

namespace korvanel {

class APIRateLimitGate;
class APIReadCache;
class Clock;
class KeychainTokenStore;
class OrderedCardsRequestGate;

// A finished request: URL, headers and the request's own timeout on
// `network`, the HTTP method and the body beside it (QNetworkRequest keeps
// neither).
struct APIRequest {
    QNetworkRequest network;
    QString method = QStringLiteral("GET");
    std::optional<QByteArray> body;
};

// The endpoint operations come from KorvanelAPIEndpoints (their own header).
class KorvanelAPIClient : public KorvanelAPIEndpoints {
public:
    // Query items in the order they are sent: name, value.
    using QueryItems = QList<std::pair<QString, QString>>;

    // The largest response body accepted, in bytes; a body of exactly this size passes.
    static constexpr qint64 maximumResponseBytes = 10'485'760;
    // The longest token, in user-perceived characters after trimming.
    static constexpr qsizetype maximumTokenLength = 4096;
    // The timeout every formed request carries.
    static constexpr std::chrono::milliseconds requestTimeout{60'000};
    // The session's limits: idle time without any transfer progress, and
    // the whole transfer from sending to the last byte.
    static constexpr std::chrono::milliseconds idleTimeout{30'000};
    static constexpr std::chrono::milliseconds transferTimeLimit{60'000};

    explicit KorvanelAPIClient(KeychainTokenStore& store) : tokenStore(&store) {}

    // The one token store of the process, shared with the model.
    KeychainTokenStore* tokenStore;

    // Forms the request for `path` (from the service root, with or without
    // one leading "/", identifiers already encoded with pathSegment()), the
    // query items in order and the JSON body, with the stored token, and
    // returns the body of its 2xx answer through perform(). Fails with
    // invalidResponse when no URL can be formed (before the token is read),
    // with the token store's keychain error, missingToken or invalidToken
    // (nothing is sent then), and otherwise as perform() does.
    QCoro::Task<QByteArray> request(QString path, QString method = QStringLiteral("GET"), QueryItems queryItems = {},
                                    std::optional<QByteArray> body = std::nullopt, CancelToken token = {}) const;

    // The stored token under the token rule: trimmed of white space and line
    // breaks; missingToken when there is none or it is blank, invalidToken
    // when it is longer than 4096 characters or holds a control or format
    // character (Cc, Cf). A failing store passes its keychain error on.
    QString bearerToken() const;
    // The same rule for a token from elsewhere (one about to be saved).
    static QString checkedToken(const std::optional<QString>& token);

    // The road of every finished request: a read is answered from the read
    // cache or shares one transfer with identical reads under way; any other
    // request empties the cache before it is sent and again after it ends.
    static QCoro::Task<QByteArray> perform(APIRequest request, CancelToken token = {});

    // One network transfer: the rate-limit gate, the ordered-cards gate for
    // ordered card pages, the address check (HTTPS to the service's host
    // only), the capped body and the status mapping, with exactly one
    // request line from the address check on. Returns the body of a 2xx
    // answer. Fails with KorvanelError (http, responseTooLarge,
    // invalidResponse), CancelledError, or TransportError with Qt's code
    // and text. Called by perform(); not by endpoint code.
    static QCoro::Task<QByteArray> performNetwork(APIRequest request, CancelToken token = {});

    // Empties the read cache (the review queue's refresh from the server).
    static void invalidateReads();

    // Turns a response body into a service record with the model's codec
    // (json::decode). Every failure becomes invalidResponse; both outcomes
    // write the debug line "decode <T> ms=<n>".
    template<typename T>
    static T decode(const QByteArray& bytes);
    // The same with another decoder: a callable taking the bytes and
    // returning a T, throwing on any failure.
    template<typename T, typename Decoder>
    static T decode(const QByteArray& bytes, Decoder&& decoder);

    // One path segment, percent-encoded: letters, digits, "-._~" and
    // "!$&'()*+,=:@" stay, everything else becomes %XX of its UTF-8 bytes
    // ("/" is %2F). Unchecked: endpoint code uses pathSegment().
    static QString pathComponent(const QString& text);
    // pathComponent() of an identifier or slug, refusing one that is empty,
    // "." or ".." with invalidResponse: such a segment would send a
    // token-bearing request to another resource.
    static QString pathSegment(const QString& identifier);
    // A value made safe for a header line: each line break becomes a space,
    // NUL characters are dropped, '"' becomes '\''.
    static QString sanitizeHeaderValue(const QString& text);

    // The path as logged: identifiers replaced by ":id" and ":slug" (decoded path, no query).
    static QString routeTemplate(const QString& path);
    // The message of an error answer's body ("message", else "error", else
    // the whole body; sorted "details" appended; cut to 1024 characters).
    static QString errorMessage(const QByteArray& body);

    // The statics.
    // The service's origin (read afresh, so the test seam can move it).
    static QUrl baseUrl();
    static QNetworkAccessManager& session();
    static APIRateLimitGate& rateGate();
    static OrderedCardsRequestGate& orderedGate();
    static APIReadCache& reads();
    // "local.korvanel.app.API".
    static const QLoggingCategory& logger();

private:
    friend class KorvanelAPIClientTestSeam; // tests/support only

    // The clock of the two gates and of the time a request waits at them:
    // the system clock, for the one shared pair of gates of the process. A
    // test puts in a new pair on a clock of its own with setGateClock(),
    // while no request is under way.
    static Clock& gateClock();
    static void setGateClock(Clock& clock);

    struct SessionTimeouts {
        std::chrono::milliseconds idle = idleTimeout;
        std::chrono::milliseconds whole = transferTimeLimit;
    };
    static SessionTimeouts& sessionTimeouts();

    APIRequest formRequest(const QString& path, const QString& method, const QueryItems& queryItems,
                           const std::optional<QByteArray>& body) const;

    static QByteArray plainTypeName(const std::type_info& type);
    static void logDecode(const QByteArray& typeName, qint64 milliseconds);
};

template<typename T>
T KorvanelAPIClient::decode(const QByteArray& bytes)
{
    const auto codec = [](const QByteArray& json) { return json::decode<T>(json); };
    return decode<T>(bytes, codec);
}

template<typename T, typename Decoder>
T KorvanelAPIClient::decode(const QByteArray& bytes, Decoder&& decoder)
{
    static const QByteArray typeName = plainTypeName(typeid(T));
    QElapsedTimer elapsed;
    elapsed.start();
    std::optional<T> record;
    try {
        record.emplace(std::forward<Decoder>(decoder)(bytes));
    } catch (...) {
        // The decoder's own error is dropped: every failure is the same to callers.
    }
    logDecode(typeName, elapsed.elapsed());
    if (!record)
        throw KorvanelError::invalidResponse();
    return std::move(*record);
}

} // namespace korvanel
