/*
 * Builds the texts that failures carry. A subclass maps its Case to a fixed key through its static
 * text(), and MediaFailure joins that key with the detail, untranslated for what() and translated
 * for the interface.
 */
#include "library/LocalMediaError.h"

#include "model/KorvanelLocalization.h"

namespace korvanel {

// m_what must stay the last member declared, because description() reads the other two. Storing
// the bytes lets what() return a pointer that lives as long as the exception.
MediaFailure::MediaFailure(QString key, QString detail)
    : m_key(std::move(key))
    , m_detail(std::move(detail))
    , m_what(description().toUtf8())
{
}

QString MediaFailure::description() const
{
    return m_detail.isEmpty() ? m_key : m_key + QLatin1Char(' ') + m_detail;
}

QString MediaFailure::localizedDescription() const
{
    const QString text = KorvanelLocalization::text(m_key);
    return m_detail.isEmpty() ? text : text + QLatin1Char(' ') + m_detail;
}

LocalMediaError::LocalMediaError(Case kind, QString detail) : MediaFailure(text(kind), std::move(detail)), m_kind(kind) {}

QString LocalMediaError::text(Case kind)
{
    switch (kind) {
    case Case::unsupportedFormat: return QStringLiteral("Этот формат файла не поддерживается.");
    case Case::noPages: return QStringLiteral("В архиве не найдены страницы манги.");
    case Case::invalidImage: return QStringLiteral("Не удалось прочитать изображение страницы.");
    case Case::unsafeArchive: return QStringLiteral("Страница в архиве слишком велика или повреждена.");
    case Case::invalidLibrary:
        return QStringLiteral("Не удалось прочитать библиотеку. Существующие файлы сохранены; проверьте library.json.");
    }
    // Reached only by a value outside the enum; without a default label the compiler can warn
    // about a new case left out.
    return QString();
}

LocalBookError::LocalBookError(Case kind, QString detail) : MediaFailure(text(kind), std::move(detail)), m_kind(kind) {}

QString LocalBookError::text(Case kind)
{
    switch (kind) {
    case Case::noReadableText: return QStringLiteral("В книге не найден читаемый текст.");
    case Case::tooLarge: return QStringLiteral("Книга слишком велика для текстового ридера.");
    }
    return QString();
}

} // namespace korvanel
