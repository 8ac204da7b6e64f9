/*
 * Builds the application's error values and their user text. Each named factory fixes the kind and
 * fills the fields that kind uses, leaving the status 0 or the detail empty where it has none. The
 * private constructor behind them renders the description once and keeps its UTF-8 bytes, which
 * what() then hands out.
 */
#include "client/KorvanelError.h"

namespace korvanel {

KorvanelError::KorvanelError(Kind kind, qint64 status, QString detail)
    : m_kind(kind)
    , m_status(status)
    , m_detail(std::move(detail))
{
    // Must come after the three fields are set, since errorDescription() reads them. what() is
    // noexcept and returns a bare pointer, so the bytes have to exist already and belong to the
    // object.
    m_what = errorDescription().toUtf8();
}

KorvanelError KorvanelError::http(int status, QString message)
{
    return {Kind::http, status, std::move(message)};
}
KorvanelError KorvanelError::permission(QString name)
{
    return {Kind::permission, 0, std::move(name)};
}
KorvanelError KorvanelError::screenCapture(QString description)
{
    return {Kind::screenCapture, 0, std::move(description)};
}
KorvanelError KorvanelError::keychain(qint64 status)
{
    return {Kind::keychain, status, {}};
}
KorvanelError KorvanelError::missingToken()
{
    return {Kind::missingToken, 0, {}};
}
KorvanelError KorvanelError::invalidToken()
{
    return {Kind::invalidToken, 0, {}};
}
KorvanelError KorvanelError::invalidResponse()
{
    return {Kind::invalidResponse, 0, {}};
}
KorvanelError KorvanelError::responseTooLarge()
{
    return {Kind::responseTooLarge, 0, {}};
}
KorvanelError KorvanelError::fileTooLarge()
{
    return {Kind::fileTooLarge, 0, {}};
}
KorvanelError KorvanelError::noTextSource()
{
    return {Kind::noTextSource, 0, {}};
}

QString KorvanelError::errorDescription() const
{
    switch (m_kind) {
    // A status of 404 with the detail "x" gives "Korvanel API (404): x". The detail is appended
    // after arg(), so a "%1" inside it stays as it is.
    case Kind::http: return QStringLiteral("Korvanel API (%1): ").arg(m_status) + m_detail;
    case Kind::permission:
        // The other platform's text names its own system; here it names ours.
        return QStringLiteral("Нужно разрешение системы: ") + m_detail + QStringLiteral(".");
    case Kind::screenCapture: return QStringLiteral("Не удалось захватить экран: ") + m_detail;
    case Kind::keychain: return QStringLiteral("Не удалось сохранить защищённые данные (Keychain: %1).").arg(m_status);
    case Kind::missingToken: return QStringLiteral("Добавьте API-токен в разделе «Настройки».");
    case Kind::invalidToken: return QStringLiteral("API-токен имеет недопустимый формат или слишком большую длину.");
    case Kind::invalidResponse: return QStringLiteral("Korvanel вернул неожиданный ответ.");
    case Kind::responseTooLarge: return QStringLiteral("Ответ сервера слишком большой.");
    case Kind::fileTooLarge: return QStringLiteral("Файл слишком большой для обработки.");
    case Kind::noTextSource: return QStringLiteral("Не удалось найти японский текст.");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new Kind lacks its text.
    return {};
}

const char* KorvanelError::what() const noexcept
{
    return m_what.constData();
}

} // namespace korvanel
