#include "client/APIRequestMetrics.h"

#include "client/KorvanelAPIClient.h"

#include <QLoggingCategory>

namespace korvanel {

namespace {

// Whole milliseconds from `from` to `to`, truncated; 0 when either moment is
// missing or the span is negative.
qint64 spanMs(const std::optional<std::chrono::steady_clock::time_point>& from,
              const std::optional<std::chrono::steady_clock::time_point>& to)
{
    if (!from || !to)
        return 0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*to - *from).count();
    return ms < 1 ? 0 : ms;
}

// The error Qt puts on a reply whose answer has this status (>= 400).
bool isStatusError(QNetworkReply::NetworkError error, int status)
{
    if (status < 400)
        return false;
    switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError: return true;
    case QNetworkReply::ProxyAuthenticationRequiredError: return status == 407;
    default: return false;
    }
}

} // namespace

APIRequestMetrics::APIRequestMetrics(QString route, QNetworkReply* reply)
    : QObject(reply)
    , route(std::move(route))
    , m_reply(reply)
{
    connect(reply, &QNetworkReply::socketStartedConnecting, this, [this] { m_connecting = Clock::now(); });
    connect(reply, &QNetworkReply::encrypted, this, [this] {
        if (!m_encrypted)
            m_encrypted = Clock::now();
    });
    connect(reply, &QNetworkReply::requestSent, this, [this] { m_requestSent = Clock::now(); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (!m_firstHead)
            m_firstHead = Clock::now();
    });
    connect(reply, &QNetworkReply::finished, this, &APIRequestMetrics::onFinished);
}

void APIRequestMetrics::setAbortReason(AbortReason reason)
{
    if (m_reason == AbortReason::none)
        m_reason = reason;
}

AbortReason APIRequestMetrics::abortReason() const
{
    if (m_reason != AbortReason::none)
        return m_reason;
    // abort() is the client's alone; a cancel that Qt made itself is its
    // transfer timeout, which reports the same error as an abort.
    if (m_reply->isFinished() && m_reply->error() == QNetworkReply::OperationCanceledError)
        return AbortReason::timedOut;
    return AbortReason::none;
}

bool APIRequestMetrics::failedBelowHttp(const QNetworkReply& reply)
{
    if (reply.error() == QNetworkReply::NoError)
        return false;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return true;
    return !isStatusError(reply.error(), status.toInt());
}

qint64 APIRequestMetrics::transportErrorCode(QNetworkReply::NetworkError error, AbortReason reason)
{
    switch (reason) {
    case AbortReason::timedOut: return timedOutCode;
    case AbortReason::cancelled: return cancelledCode;
    case AbortReason::none: break;
    }
    return qint64(error);
}

void APIRequestMetrics::onFinished()
{
    // dns_ms: Qt does not report name resolution, so it is always 0.
    // tls_ms: from the start of connecting to the end of the handshake, so it
    // includes the TCP connect; a reused connection has neither.
    // transactions: Qt follows no redirect here, so a transfer is one
    // exchange once it got as far as connecting or sending.
    const qint64 dnsMs = 0;
    const qint64 tlsMs = spanMs(m_connecting, m_encrypted);
    const qint64 firstByteMs = spanMs(m_requestSent, m_firstHead);
    const bool reused = m_requestSent && !m_connecting;
    const qint64 transactions = (m_connecting || m_requestSent) ? 1 : 0;
    const QLoggingCategory& log = KorvanelAPIClient::logger();
    const QByteArray routeText = route.toUtf8();
    qCInfo(log, "timing %s dns_ms=%lld tls_ms=%lld first_byte_ms=%lld reused=%s transactions=%lld", routeText.constData(), dnsMs,
           tlsMs, firstByteMs, reused ? "true" : "false", transactions);
    if (failedBelowHttp(*m_reply)) {
        qCWarning(log, "transport %s error_code=%lld", routeText.constData(),
                  transportErrorCode(m_reply->error(), abortReason()));
    }
}

} // namespace korvanel
