#pragma once
// Failures that are not the service's own: cancellation of a task, and the
// network layer's transport errors, which pass through with Qt's code and
// text unchanged.

#include <QNetworkReply>
#include <QString>
#include <exception>

namespace korvanel {

// Thrown into a task whose cancel token fired; callers that cancelled a task
// expect it and never show it to the user.
class CancelledError : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Why the project itself aborted a transfer. Qt reports every abort as
// OperationCanceledError, so the transport records the cause here.
enum class AbortReason { none, timedOut, cancelled };

// A transfer that failed below HTTP (no connection, TLS, a timeout, an abort).
class TransportError : public std::exception {
public:
    TransportError(QNetworkReply::NetworkError code, QString text, AbortReason reason = AbortReason::none)
        : m_code(code)
        , m_text(std::move(text))
        , m_reason(reason)
        , m_what(m_text.toUtf8())
    {
    }

    QNetworkReply::NetworkError code() const { return m_code; }
    const QString& text() const { return m_text; }
    AbortReason abortReason() const { return m_reason; }
    bool timedOut() const { return m_reason == AbortReason::timedOut; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QNetworkReply::NetworkError m_code;
    QString m_text;
    AbortReason m_reason;
    QByteArray m_what;
};

} // namespace korvanel
