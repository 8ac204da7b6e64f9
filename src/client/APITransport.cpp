// KorvanelAPIClient's transport: one network transfer behind the two gates,
// with its address check, capped body, status mapping and request line.

#include "client/KorvanelAPIClient.h"

#include "base/NetworkAwait.h"
#include "base/UnicodeText.h"
#include "client/APIRequestMetrics.h"
#include "client/APIRequestPolicy.h"
#include "client/ServiceEndpoint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>

namespace korvanel {

namespace {

using SteadyClock = std::chrono::steady_clock;

qint64 millisecondsSince(SteadyClock::time_point from, SteadyClock::time_point to = SteadyClock::now())
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// The one line per transfer, written as the last act of every way out from
// the address check on.
struct RequestLine {
    QString method;
    QString route;
    qint64 queuedMs = 0;
    SteadyClock::time_point sent;
    QString result = QStringLiteral("transport-error");
    qint64 bytes = 0;

    void write() const
    {
        qCInfo(KorvanelAPIClient::logger(), "%s %s result=%s queued_ms=%lld ms=%lld bytes=%lld", qUtf8Printable(method),
               qUtf8Printable(route), qUtf8Printable(result), queuedMs, millisecondsSince(sent), bytes);
    }
};

// A reply in progress: reads its body as it arrives against the cap,
// postpones the bucket on a 429 and aborts the transfer when it runs past
// its time limit. Lives on (with the reply as its child) until the event
// loop deletes it, so that a handler that aborted the reply may return
// safely after the awaiting coroutine has ended.
class Transfer final : public QObject {
public:
    Transfer(QString bucket, QString route)
        : QObject(&KorvanelAPIClient::session())
        , m_bucket(std::move(bucket))
        , m_route(std::move(route))
    {
    }

    void start(const APIRequest& request, std::chrono::milliseconds idle, std::chrono::milliseconds whole)
    {
        QNetworkRequest network = request.network;
        network.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        network.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        network.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        network.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        network.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        network.setSslConfiguration(ServiceEndpoint::sslConfiguration());
        // Qt's transfer timeout restarts with every bit of progress: it is
        // the idle limit. The request's own limit is longer, so the
        // session's governs.
        const qint64 own = network.transferTimeout();
        network.setTransferTimeout(int(own > 0 ? std::min<qint64>(own, idle.count()) : idle.count()));

        QNetworkAccessManager& session = KorvanelAPIClient::session();
        const QByteArray verb = request.method.isEmpty() ? QByteArray("GET") : request.method.toUtf8();
        if (request.body)
            m_reply = session.sendCustomRequest(network, verb, *request.body);
        else if (verb == "GET")
            m_reply = session.get(network);
        else
            m_reply = session.sendCustomRequest(network, verb);
        m_reply->setParent(this);
        m_metrics = new APIRequestMetrics(m_route, m_reply);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &Transfer::onHead);
        connect(m_reply, &QIODevice::readyRead, this, &Transfer::readBody);

        m_timeLimit.setSingleShot(true);
        connect(&m_timeLimit, &QTimer::timeout, this, [this] { abort(AbortReason::timedOut); });
        connect(m_reply, &QNetworkReply::finished, &m_timeLimit, &QTimer::stop);
        m_timeLimit.start(whole);
    }

    QNetworkReply* reply() const { return m_reply; }
    APIRequestMetrics* metrics() const { return m_metrics; }
    const std::optional<int>& status() const { return m_status; }
    bool tooLarge() const { return m_tooLarge; }
    QByteArray takeBody() { return std::exchange(m_body, {}); }

    // Aborts for `reason`; the reply finishes inside this call.
    void abort(AbortReason reason)
    {
        if (m_reply->isFinished())
            return;
        m_metrics->setAbortReason(reason);
        m_reply->abort();
    }

    // Reads what has arrived. At the cap the reply is aborted: its body is
    // refused at the first byte too many, and nothing beyond the cap is kept.
    void readBody()
    {
        if (m_tooLarge)
            return;
        const qint64 available = m_reply->bytesAvailable();
        if (available <= 0)
            return;
        if (m_body.size() + available > KorvanelAPIClient::maximumResponseBytes) {
            refuseBody();
            return;
        }
        const qsizetype had = m_body.size();
        m_body.resize(had + qsizetype(available));
        const qint64 read = m_reply->read(m_body.data() + had, available);
        m_body.resize(had + qsizetype(std::max<qint64>(read, 0)));
    }

private:
    void onHead()
    {
        if (m_status)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        m_status = status.toInt();
        if (*m_status == 429) {
            std::optional<QString> retryAfter;
            if (m_reply->hasRawHeader("Retry-After"))
                retryAfter = QString::fromLatin1(m_reply->rawHeader("Retry-After"));
            KorvanelAPIClient::rateGate().postpone(m_bucket, retryAfter);
        }
        const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid()) {
            const qint64 length = announced.toLongLong();
            if (length > KorvanelAPIClient::maximumResponseBytes) {
                refuseBody();
                return;
            }
            if (length >= 1)
                m_body.reserve(qsizetype(length));
        }
    }

    // Touches nothing after the abort: the awaiting coroutine may have
    // ended inside it.
    void refuseBody()
    {
        m_tooLarge = true;
        m_body = {};
        abort(AbortReason::cancelled);
    }

    const QString m_bucket;
    const QString m_route;
    QNetworkReply* m_reply = nullptr;
    APIRequestMetrics* m_metrics = nullptr;
    QTimer m_timeLimit;
    std::optional<int> m_status;
    bool m_tooLarge = false;
    QByteArray m_body;
};

// Strict UTF-8: malformed bytes make no text at all.
std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void checkAddress(const QUrl& url)
{
    const QString host = url.host().toLower();
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || host.isEmpty()
        || host != KorvanelAPIClient::baseUrl().host().toLower())
        throw KorvanelError::invalidResponse();
}

} // namespace

QString KorvanelAPIClient::routeTemplate(const QString& path)
{
    if (path.startsWith(QLatin1String("/api/v1/vocab/decks/"))) {
        if (path.endsWith(QLatin1String("/cards")))
            return QStringLiteral("/api/v1/vocab/decks/:id/cards");
        if (path.endsWith(QLatin1String("/bulk")))
            return QStringLiteral("/api/v1/vocab/decks/:id/bulk");
        return QStringLiteral("/api/v1/vocab/decks/:id");
    }
    if (path.startsWith(QLatin1String("/api/media/")))
        return QStringLiteral("/api/media/:id");
    if (path == QLatin1String("/api/v1/grammar/lookup") || path == QLatin1String("/api/v1/grammar/check"))
        return path;
    if (path.startsWith(QLatin1String("/api/v1/grammar/")))
        return QStringLiteral("/api/v1/grammar/:slug");
    return path;
}

QString KorvanelAPIClient::errorMessage(const QByteArray& body)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    const QJsonObject object =
        parseError.error == QJsonParseError::NoError && document.isObject() ? document.object() : QJsonObject();

    std::optional<QString> message;
    if (!object.isEmpty()) {
        if (const QJsonValue value = object.value(QLatin1String("message")); value.isString())
            message = value.toString();
        else if (const QJsonValue error = object.value(QLatin1String("error")); error.isString())
            message = error.toString();
    }
    if (!message)
        message = strictUtf8(body).value_or(QStringLiteral("Неизвестная ошибка"));

    if (!object.isEmpty()) {
        const QJsonValue details = object.value(QLatin1String("details"));
        if (details.isObject() || details.isArray()) {
            // Qt keeps object keys sorted and writes "/" bare; the service's
            // form has it escaped. A "/" occurs only inside strings, so
            // escaping every one is exact.
            QByteArray json = details.isObject() ? QJsonDocument(details.toObject()).toJson(QJsonDocument::Compact)
                                                 : QJsonDocument(details.toArray()).toJson(QJsonDocument::Compact);
            json.replace("/", "\\/");
            *message += QStringLiteral(" — ") + text::graphemePrefix(QString::fromUtf8(json), 512);
        }
    }
    return text::graphemePrefix(*message, 1024);
}

QCoro::Task<QByteArray> KorvanelAPIClient::performNetwork(APIRequest request, CancelToken token)
{
    // The wait at the gates runs on their clock; the transfer's own time on the steady clock.
    Clock& gateTime = gateClock();
    const Clock::MonotonicTime start = gateTime.monotonicNow();
    token.throwIfCancelled();
    const QUrl url = request.network.url();
    const QString path = url.path(QUrl::FullyDecoded);
    const QString bucket = APIRateLimitGate::bucket(request.method, path);
    co_await rateGate().wait(bucket, token);
    if (OrderedCardsRequestGate::isOrderedCardsRequest(url))
        co_await orderedGate().acquire(token);

    RequestLine line;
    line.sent = SteadyClock::now();
    line.queuedMs = std::chrono::duration_cast<std::chrono::milliseconds>(gateTime.monotonicNow() - start).count();
    line.method = request.method.isEmpty() ? QStringLiteral("GET") : request.method;
    line.route = routeTemplate(path);

    QPointer<Transfer> transfer;
    const auto release = qScopeGuard([&transfer] {
        if (transfer)
            transfer->deleteLater();
    });
    try {
        checkAddress(url);
        const SessionTimeouts timeouts = sessionTimeouts();
        transfer = new Transfer(bucket, line.route);
        transfer->start(request, timeouts.idle, timeouts.whole);
        QNetworkReply* const reply = transfer->reply();

        // A cancel records its reason before the reply is aborted, so that
        // the transport line can tell it from a timeout.
        CancelSource transferCancel;
        const CancelRegistration onCancel = token.onCancel([&transfer, &transferCancel] {
            if (transfer)
                transfer->metrics()->setAbortReason(AbortReason::cancelled);
            transferCancel.cancel();
        });
        try {
            co_await awaitFinished(reply, transferCancel.token());
        } catch (const CancelledError&) {
            if (transfer && transfer->status())
                line.result = QString::number(*transfer->status());
            throw;
        }
        if (!transfer) // destroyed with the session, as the application ends
            throw TransportError(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
        if (transfer->status())
            line.result = QString::number(*transfer->status());
        transfer->readBody();
        if (transfer->tooLarge())
            throw KorvanelError::responseTooLarge();
        if (APIRequestMetrics::failedBelowHttp(*reply))
            throw TransportError(reply->error(), reply->errorString(), transfer->metrics()->abortReason());
        // Qt speaks nothing but HTTP here; a reply without a status is no answer.
        if (!transfer->status())
            throw KorvanelError::invalidResponse();
        const int status = *transfer->status();
        QByteArray body = transfer->takeBody();
        if (status < 200 || status > 299)
            throw KorvanelError::http(status, errorMessage(body));
        line.bytes = body.size();
        line.write();
        co_return body;
    } catch (...) {
        line.bytes = 0;
        line.write();
        throw;
    }
}

} // namespace korvanel
