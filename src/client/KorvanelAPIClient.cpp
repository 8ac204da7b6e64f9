/*
 * Turns a path, query and body into an authorized request and sends it through the read cache.
 * request() forms the whole request first, so a bad path or token fails before the cache is asked;
 * perform() then gives the cache what describes the request, along with a closure that runs
 * performNetwork() when the cache needs the network. The network session, gates, cache and
 * timeouts are function-local statics, made on first use and shared by every client in the
 * process.
 */
#include "client/KorvanelAPIClient.h"

#include "base/UnicodeText.h"
#include "client/APIRequestPolicy.h"
#include "client/KeychainTokenStore.h"
#include "client/ServiceEndpoint.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QThread>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace korvanel {

namespace {

// Messages below info are off by default: the transfer lines of performNetwork() appear, while the
// decode times of logDecode() need a logging rule that enables debug.
Q_LOGGING_CATEGORY(lcAPI, "local.korvanel.app.API", QtInfoMsg)

// Keeps no cookie and offers none.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

bool isControlOrFormat(const QString& text)
{
    // Goes by code points, since a format character above U+FFFF, such as U+E0001, would otherwise
    // show up as two surrogates and pass.
    for (const char32_t c : QStringView(text).toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

} // namespace

// ---- Statics ---------------------------------------------------------------

QUrl KorvanelAPIClient::baseUrl()
{
    return ServiceEndpoint::baseUrl();
}

QNetworkAccessManager& KorvanelAPIClient::session()
{
    // Made on the main thread, where all of the client runs, and deleted as
    // the application ends, while Qt can still close its connections.
    static QNetworkAccessManager* const manager = [] {
        // The first call must come after the application object exists; release builds drop this
        // check.
        Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
        auto* m = new QNetworkAccessManager;
        // A redirect would carry the bearer token to wherever it points: a
        // 3xx is an answer like any other status outside 200-299.
        m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        m->setCookieJar(new NoCookieJar(m));
        m->setCache(nullptr);
        // Each reply is a child of its Transfer, which still reads status and body after the reply
        // has finished and takes it along when deleted.
        m->setAutoDeleteReplies(false);
        // Transfers are children of the manager and go with it, which is why performNetwork()
        // holds its own through a QPointer. Nothing may call session() after this routine has run.
        qAddPostRoutine([] { delete &session(); });
        return m;
    }();
    return *manager;
}

namespace {

// Both gates share one clock, so the queued time that performNetwork() measures on gateClock()
// covers the waits at both.
struct RequestGates {
    explicit RequestGates(Clock& clock) : clock(clock), rate(clock), ordered(clock) {}
    Clock& clock;
    APIRateLimitGate rate;
    OrderedCardsRequestGate ordered;
};

// Hands out the pointer itself: the gates cannot be copied or assigned, so setGateClock() replaces
// the set as a whole.
std::unique_ptr<RequestGates>& requestGates()
{
    static std::unique_ptr<RequestGates> gates = std::make_unique<RequestGates>(Clock::system());
    return gates;
}

} // namespace

APIRateLimitGate& KorvanelAPIClient::rateGate()
{
    return requestGates()->rate;
}

OrderedCardsRequestGate& KorvanelAPIClient::orderedGate()
{
    return requestGates()->ordered;
}

Clock& KorvanelAPIClient::gateClock()
{
    return requestGates()->clock;
}

// Destroys the old gates with their deadlines, so no request may be waiting at one and no
// reference from rateGate() or orderedGate() may be kept across the call. The clock is held by
// reference and must outlive the new gates.
void KorvanelAPIClient::setGateClock(Clock& clock)
{
    requestGates() = std::make_unique<RequestGates>(clock);
}

// Stays on the system clock even after setGateClock().
APIReadCache& KorvanelAPIClient::reads()
{
    static APIReadCache cache(Clock::system());
    return cache;
}

const QLoggingCategory& KorvanelAPIClient::logger()
{
    return lcAPI();
}

// Writable by the caller; performNetwork() copies the values once past the gates, so a change does
// not touch a transfer already started.
KorvanelAPIClient::SessionTimeouts& KorvanelAPIClient::sessionTimeouts()
{
    static SessionTimeouts timeouts;
    return timeouts;
}

// ---- Request building ------------------------------------------------------

QString KorvanelAPIClient::checkedToken(const std::optional<QString>& token)
{
    // Stored data that is not valid UTF-8 also reads as absent and is reported as missing.
    if (!token)
        throw KorvanelError::missingToken();
    const QString trimmed = text::trimmed(*token);
    // A text has at most as many characters as UTF-16 units: count only when it may be too long.
    if (trimmed.size() > maximumTokenLength && text::graphemeCount(trimmed) > maximumTokenLength)
        throw KorvanelError::invalidToken();
    // A line break inside the token would otherwise reach the Authorization header and could end
    // its line early.
    if (isControlOrFormat(trimmed))
        throw KorvanelError::invalidToken();
    if (trimmed.isEmpty())
        throw KorvanelError::missingToken();
    return trimmed;
}

// Blocks on the Secret Service until the store has its in-memory copy; later calls use that copy.
QString KorvanelAPIClient::bearerToken() const
{
    return checkedToken(tokenStore->read());
}

APIRequest KorvanelAPIClient::formRequest(const QString& path, const QString& method, const QueryItems& queryItems,
                                          const std::optional<QByteArray>& body) const
{
    // Tolerant mode takes the path as already encoded, so a segment that
    // pathSegment() encoded ("a%2Fb") arrives exactly so; the default mode
    // would encode its "%" once more.
    QUrl url = baseUrl();
    // "api/v1/cards" and "/api/v1/cards" give the same path. Just one leading slash is taken off.
    url.setPath(QLatin1Char('/') + (path.startsWith(QLatin1Char('/')) ? path.mid(1) : path), QUrl::TolerantMode);
    if (!url.isValid())
        throw KorvanelError::invalidResponse();
    if (!queryItems.isEmpty()) {
        // Each name and value is encoded whole, so "+", "&" and "=" inside
        // them arrive as themselves (a bare "+" would be read as a space).
        QByteArray query;
        for (const auto& [name, value] : queryItems) {
            if (!query.isEmpty())
                query += '&';
            // Name "q" with value "a+b&c" becomes q=a%2Bb%26c. Repeated names are kept, in the
            // given order.
            query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(query), QUrl::TolerantMode);
    }
    if (!url.isValid())
        throw KorvanelError::invalidResponse();

    APIRequest request;
    request.network = QNetworkRequest(url);
    request.network.setTransferTimeout(int(requestTimeout.count()));
    request.method = method;

    // Read after the address checks, so a malformed path fails without touching the Secret
    // Service.
    const QString token = bearerToken();
    request.network.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.network.setRawHeader("Accept", "application/json");
    // A present but empty body still counts as a body and gets its Content-Type.
    if (body) {
        request.body = *body;
        request.network.setRawHeader("Content-Type", "application/json");
    }
    return request;
}

QCoro::Task<QByteArray> KorvanelAPIClient::request(QString path, QString method, QueryItems queryItems,
                                                   std::optional<QByteArray> body, CancelToken token) const
{
    // Runs inside the coroutine, so an error from forming the request reaches the caller when it
    // awaits the task.
    APIRequest formed = formRequest(path, method, queryItems, body);
    co_return co_await perform(std::move(formed), std::move(token));
}

QString KorvanelAPIClient::pathComponent(const QString& text)
{
    // Letters, digits and "-._~" are never encoded; these are kept besides.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$&'()*+,=:@"));
}

QString KorvanelAPIClient::pathSegment(const QString& identifier)
{
    // Dots are never percent-encoded, so "." and ".." would stay path steps and lead to another
    // resource; an empty identifier would leave the segment out.
    if (identifier.isEmpty() || identifier == QLatin1String(".") || identifier == QLatin1String(".."))
        throw KorvanelError::invalidResponse();
    return pathComponent(identifier);
}

QString KorvanelAPIClient::sanitizeHeaderValue(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // Each unit is replaced by itself, so CR LF becomes two spaces. Double quotes turn into
        // apostrophes, which lets the result stand inside a quoted header parameter. Tabs and
        // other controls pass unchanged.
        switch (c.unicode()) {
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0085:
        case 0x2028:
        case 0x2029: result += QLatin1Char(' '); break;
        case 0x0000: break;
        case u'"': result += QLatin1Char('\''); break;
        default: result += c;
        }
    }
    return result;
}

// ---- The road through the read cache ----------------------------------------

QCoro::Task<QByteArray> KorvanelAPIClient::perform(APIRequest request, CancelToken token)
{
    // These copies must be taken before the request is moved into the closure below.
    const std::optional<QString> method = request.method;
    const QUrl url = request.network.url();
    const QByteArray authorization = request.network.rawHeader("Authorization");
    // Absent and empty bodies look alike to the cache; the closure's request keeps the difference
    // for the transport.
    const QByteArray body = request.body.value_or(QByteArray());
    // Owns its request and copies it into performNetwork() on every call, so it can run more than
    // once and need not outlive the transfer. The transfer obeys the token the cache passes in,
    // not directly the caller's.
    APIReadCache::Load send = [request = std::move(request)](CancelToken loadToken) {
        return performNetwork(request, std::move(loadToken));
    };
    co_return co_await reads().serve(method, url, authorization, body, std::move(send), std::move(token));
}

void KorvanelAPIClient::invalidateReads()
{
    reads().invalidate();
}

// ---- Decoding ----------------------------------------------------------------

QByteArray KorvanelAPIClient::plainTypeName(const std::type_info& type)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. If it fails,
    // the mangled name is used.
    const std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                                &std::free);
    QByteArray name = status == 0 && demangled ? QByteArray(demangled.get()) : QByteArray(type.name());
    // "korvanel::DecksResponse" -> "DecksResponse" (template arguments are not expected).
    const qsizetype scope = name.lastIndexOf("::");
    return scope >= 0 ? name.mid(scope + 2) : name;
}

void KorvanelAPIClient::logDecode(const QByteArray& typeName, qint64 milliseconds)
{
    qCDebug(lcAPI, "decode %s ms=%lld", typeName.constData(), milliseconds);
}

} // namespace korvanel
