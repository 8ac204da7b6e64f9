#pragma once
// The user-facing failures of the application. Each case has a fixed Russian
// description, which is what the user sees; it is not passed through the
// interface-language lookup. Thrown as an exception.

#include <QString>
#include <exception>

namespace korvanel {

class KorvanelError : public std::exception {
public:
    enum class Kind {
        http,
        permission,
        screenCapture,
        keychain,
        missingToken,
        invalidToken,
        invalidResponse,
        responseTooLarge,
        fileTooLarge,
        noTextSource,
    };

    static KorvanelError http(int status, QString message);
    static KorvanelError permission(QString name);
    static KorvanelError screenCapture(QString description);
    static KorvanelError keychain(qint64 status);
    static KorvanelError missingToken();
    static KorvanelError invalidToken();
    static KorvanelError invalidResponse();
    static KorvanelError responseTooLarge();
    static KorvanelError fileTooLarge();
    static KorvanelError noTextSource();

    Kind kind() const { return m_kind; }
    // The HTTP status of `http`, the Keychain status of `keychain`; 0 otherwise.
    qint64 status() const { return m_status; }
    // The message of `http`, the name of `permission`, the description of `screenCapture`.
    const QString& detail() const { return m_detail; }

    // The user text of the error.
    QString errorDescription() const;
    const char* what() const noexcept override;

private:
    KorvanelError(Kind kind, qint64 status, QString detail);

    Kind m_kind;
    qint64 m_status;
    QString m_detail;
    QByteArray m_what;
};

} // namespace korvanel
