/*
 * Compares and sorts texts with two ICU collators for one locale, one that ignores case and one
 * that sees it. A full comparison asks the first and turns to the second only on a tie; the byte
 * keys are built from the same two collators, so they follow the same order. Where ICU supplies no
 * collator or reports an error, comparisons fall back to QString's own order.
 */
#include "base/NaturalOrder.h"

#include <QLocale>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace korvanel::text {
namespace {

// Wraps the QString's own buffer without copying it, so `text` must stay alive and unchanged while
// the result is in use.
icu::UnicodeString alias(const QString& text)
{
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

icu::Locale icuLocale(const QByteArray& name)
{
    // "C.UTF-8" ends up here through its "C." prefix, while "ru_RU" goes on to ICU.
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
        // ICU functions do nothing when handed a status that already holds a failure, so it is
        // cleared before the second try.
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
    // The empty name makes icuLocale() pick the root order.
    if (system.language() == QLocale::C)
        return QByteArray();
    return system.name().toUtf8();
}

// Appends the collator's key of `source`, which ends in its one zero byte.
void appendKey(const icu::Collator& collator, const icu::UnicodeString& source, QByteArray& key)
{
    const qsizetype start = key.size();
    // Most names fit the first guess; a longer key is asked for again.
    key.resize(start + 4 * qsizetype(source.length()) + 16);
    auto* room = reinterpret_cast<uint8_t*>(key.data() + start);
    int32_t written = collator.getSortKey(source, room, int32_t(key.size() - start));
    if (written > key.size() - start) {
        // getSortKey() returns the full length needed even when the room was too small. A text of
        // 5 units gets 36 bytes at first; if 40 are needed, the array grows and the key is written
        // again, through a fresh pointer because resize() may move the data.
        key.resize(start + written);
        written = collator.getSortKey(source, reinterpret_cast<uint8_t*>(key.data() + start), written);
    }
    key.resize(start + written);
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
    // "a" and "A" tie here and are told apart by the tertiary collator. One status serves both
    // calls: after a failure in the first, the second returns at once and the check below falls
    // back.
    UCollationResult result = m_secondary->compare(left, right, status);
    if (result == UCOL_EQUAL)
        result = m_tertiary->compare(left, right, status);
    if (U_FAILURE(status))
        return a.compare(b);
    return int(result);
}

QByteArray NaturalOrder::secondaryKey(const QString& text) const
{
    // sortKey() takes its UTF-16 branch in this case, so sort() still gets keys of one kind.
    if (!m_secondary)
        return sortKey(text);
    QByteArray key;
    appendKey(*m_secondary, alias(text), key);
    return key;
}

int NaturalOrder::tertiaryCompare(const QString& a, const QString& b) const
{
    if (!m_tertiary)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = m_tertiary->compare(alias(a), alias(b), status);
    return U_FAILURE(status) ? a.compare(b) : int(result);
}

QByteArray NaturalOrder::sortKey(const QString& text) const
{
    if (!m_secondary || !m_tertiary) {
        // Without ICU's collators the UTF-16 units, big-endian, keep QString's order.
        QByteArray key;
        key.reserve(text.size() * 2);
        // The high byte goes first so that byte order equals unit order: 0x0061 gives 00 61 and
        // sorts before 0x0416, which gives 04 16.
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
    appendKey(*m_secondary, source, key);
    appendKey(*m_tertiary, source, key);
    return key;
}

} // namespace korvanel::text
