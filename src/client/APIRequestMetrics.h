#pragma once
// The connection timing of one network transfer. Attached to the transfer's
// reply (as its child), it notes when the reply's connection signals arrive
// and, when the reply finishes, writes the timing line and, for a transfer
// that failed below HTTP, the transport line to the client's log channel:
//
//   timing <route> dns_ms=0 tls_ms=<n> first_byte_ms=<n> reused=<true|false> transactions=<n>
//   transport <route> error_code=<n>
//
// Qt reports no name resolution, so dns_ms is always 0. The other figures
// are taken from the moments the signals reach the main thread.

#include "base/Errors.h"

#include <QNetworkReply>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace korvanel {

class APIRequestMetrics : public QObject {
    Q_OBJECT
public:
    // The codes of the transport line for the transfers the client aborted itself.
    static constexpr qint64 timedOutCode = -1001;
    static constexpr qint64 cancelledCode = -999;

    // Observes `reply` from now on; destroyed with it.
    APIRequestMetrics(QString route, QNetworkReply* reply);

    // The route template of the request (never an identifier or a query).
    const QString route;

    // Records why the client aborts the transfer; call it before abort().
    void setAbortReason(AbortReason reason);
    // Why the transfer was aborted, once the reply has finished: the reason
    // recorded, or timedOut for a transfer that Qt cancelled on its own (its
    // idle timeout is the only such case); none for every other transfer.
    AbortReason abortReason() const;

    // Whether a finished reply failed below HTTP: no answer head, or a body
    // that broke off. Qt also reports 4xx and 5xx answers as errors; those
    // are answers, not failed transfers.
    static bool failedBelowHttp(const QNetworkReply& reply);
    // The code of the transport line: -1001 for a timeout, -999 for a
    // transfer the client cancelled, else Qt's NetworkError code.
    static qint64 transportErrorCode(QNetworkReply::NetworkError error, AbortReason reason);

private:
    using Clock = std::chrono::steady_clock;

    void onFinished();

    QNetworkReply* m_reply;
    AbortReason m_reason = AbortReason::none;
    std::optional<Clock::time_point> m_connecting;
    std::optional<Clock::time_point> m_encrypted;
    std::optional<Clock::time_point> m_requestSent;
    std::optional<Clock::time_point> m_firstHead;
};

} // namespace korvanel
