#pragma once
// The user text of any failure that reaches a model operation: the client's
// description of a KorvanelError, Qt's text of a transport failure, and
// "Операция отменена." for a cancellation (shown where a cancelled load
// reports like any other failure).

#include <QByteArray>
#include <QString>

#include <exception>

namespace korvanel {

// A failure of the model's own with its user text (for example a review
// queue whose pages never end).
class ModelError : public std::exception {
public:
    explicit ModelError(QString text) : m_text(std::move(text)), m_what(m_text.toUtf8()) {}
    // With an error domain and code (a refused card deletion is "Korvanel", 1).
    ModelError(QString text, QString domain, int code)
        : m_text(std::move(text))
        , m_what(m_text.toUtf8())
        , m_domain(std::move(domain))
        , m_code(code)
    {
    }
    const QString& text() const { return m_text; }
    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_text;
    QByteArray m_what;
    QString m_domain;
    int m_code = 0;
};

QString errorText(const std::exception_ptr& error);

// The error is KorvanelError http with status 401.
bool isUnauthorized(const std::exception_ptr& error);

// The error is a CancelledError.
bool isCancellation(const std::exception_ptr& error);

} // namespace korvanel
