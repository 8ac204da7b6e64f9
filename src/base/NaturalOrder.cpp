#include "base/NaturalOrder.h"

#include <QLocale>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace korvanel::text {
namespace {

icu::UnicodeString alias(const QString& text)
{
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

icu::Locale icuLocale(const QByteArray& name)
{
    if (name.isEmpty() || name == "C" || name == "POSIX" || name.startsWith("C.") || name.startsWith("POSIX."))
        return icu::Locale::getRoot();
    icu::Locale locale(name.constData());
    return locale.isBogus() ? icu::Locale::getRoot() : locale;
}

std::unique_ptr<icu::Collator> makeCollator(const icu::Locale& locale, icu::Collator::ECollationStrength strength)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            return nullptr;
    }
    collator->setStrength(strength);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    // Canonically equivalent texts (precomposed or not) sort together.
    collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    return U_SUCCESS(status) ? std::move(collator) : nullptr;
}

QByteArray systemLocaleName()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return QByteArray();
    return system.name().toUtf8();
}

} // namespace

NaturalOrder::NaturalOrder() : NaturalOrder(systemLocaleName()) {}

NaturalOrder::NaturalOrder(const QByteArray& localeName)
{
    const icu::Locale locale = icuLocale(localeName);
    m_secondary = makeCollator(locale, icu::Collator::SECONDARY);
    m_tertiary = makeCollator(locale, icu::Collator::TERTIARY);
}

NaturalOrder::~NaturalOrder() = default;

int NaturalOrder::compare(const QString& a, const QString& b) const
{
    if (!m_secondary || !m_tertiary)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString left = alias(a);
    const icu::UnicodeString right = alias(b);
    UCollationResult result = m_secondary->compare(left, right, status);
    if (result == UCOL_EQUAL)
        result = m_tertiary->compare(left, right, status);
    if (U_FAILURE(status))
        return a.compare(b);
    return int(result);
}

QByteArray NaturalOrder::sortKey(const QString& text) const
{
    if (!m_secondary || !m_tertiary) {
        // Without ICU's collators the UTF-16 units, big-endian, keep QString's order.
        QByteArray key;
        key.reserve(text.size() * 2);
        for (QChar c : text) {
            key.append(char(c.unicode() >> 8));
            key.append(char(c.unicode() & 0xff));
        }
        return key;
    }
    // Each key ends in one zero byte and holds no other, so the secondary
    // key followed by the tertiary one orders by the first, then the second.
    const icu::UnicodeString source = alias(text);
    QByteArray key;
    for (const icu::Collator* collator : {m_secondary.get(), m_tertiary.get()}) {
        const qsizetype start = key.size();
        int32_t needed = collator->getSortKey(source, nullptr, 0);
        key.resize(start + needed);
        const int32_t written = collator->getSortKey(source, reinterpret_cast<uint8_t*>(key.data() + start), needed);
        key.resize(start + std::min(written, needed));
    }
    return key;
}

} // namespace korvanel::text
