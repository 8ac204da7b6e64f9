/*
 * Segments, normalizes, trims and orders QStrings by handing their UTF-16 buffers to ICU. The
 * three grapheme functions share one break iterator per thread and load their text into it before
 * walking, while GraphemeBoundaries works on a clone that keeps its position between calls. NFC
 * composition is the common last step: widthFolded() ends in it and canonicallyEqual() compares
 * its results. When an ICU object cannot be created the functions fall back to plain QString
 * behaviour, such as one cluster per UTF-16 unit, instead of reporting an error.
 */
#include "base/UnicodeText.h"

#include <QHash>
#include <QList>
#include <QLocale>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace korvanel::text {
namespace {

// The result borrows the characters, so `text` must outlive it and stay unmodified meanwhile. Its
// length must fit in an int32_t.
icu::UnicodeString alias(const QString& text)
{
    // Read-only alias of the QString's UTF-16 buffer; offsets match QString indices.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// One character break iterator per thread, created on first use.
icu::BreakIterator* graphemeIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // A failure is remembered as null for the rest of the thread, because this initializer
        // runs once per thread; callers therefore test the pointer.
        if (U_FAILURE(status))
            it.reset();
        return it;
    }();
    return iterator.get();
}

const icu::Normalizer2* nfcNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? normalizer : nullptr;
}

} // namespace

qsizetype graphemeCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    icu::BreakIterator* it = graphemeIterator();
    if (!it)
        return text.size();
    const icu::UnicodeString source = alias(text);
    it->setText(source);
    qsizetype count = 0;
    // setText() leaves the iterator at 0, so each next() returns the end of one cluster. For e,
    // U+0301, x it gives 2, then 3, then DONE: two clusters.
    for (int32_t pos = it->next(); pos != icu::BreakIterator::DONE; pos = it->next())
        ++count;
    return count;
}

QStringList graphemes(QStringView text)
{
    QStringList clusters;
    if (text.isEmpty())
        return clusters;
    icu::BreakIterator* it = graphemeIterator();
    if (!it) {
        clusters.reserve(text.size());
        // One entry per UTF-16 unit keeps the list as long as the count graphemeCount() returns
        // without an iterator.
        for (const QChar c : text)
            clusters.append(QString(c));
        return clusters;
    }
    const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    it->setText(source);
    int32_t start = it->first();
    // Each cluster spans from the previous boundary to the next, so the pieces are adjacent and
    // join to the whole text.
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next()) {
        clusters.append(text.sliced(start, end - start).toString());
        start = end;
    }
    return clusters;
}

QString graphemePrefix(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    icu::BreakIterator* it = graphemeIterator();
    if (!it)
        return text.left(count);
    const icu::UnicodeString source = alias(text);
    it->setText(source);
    int32_t end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const int32_t next = it->next();
        // The text ran out before `count` clusters were taken, so all of it is the prefix. An
        // empty text ends here on the first step.
        if (next == icu::BreakIterator::DONE)
            return text;
        end = next;
    }
    return text.left(end);
}

GraphemeBoundaries::GraphemeBoundaries(const QString& text) : m_text(text)
{
    // An iterator of its own: the thread's shared one may be reset by the
    // counting functions while this object is alive.
    if (icu::BreakIterator* shared = graphemeIterator()) {
        m_iterator.reset(shared->clone());
        m_iterator->setText(alias(m_text));
    }
}

GraphemeBoundaries::~GraphemeBoundaries() = default;

bool GraphemeBoundaries::isBoundary(qsizetype offset) const
{
    // Without an iterator every offset counts as a boundary. ICU's isBoundary() moves the iterator
    // although this method is const, so concurrent calls on one object need outside locking.
    return !m_iterator || m_iterator->isBoundary(int32_t(offset));
}

QString nfc(const QString& text)
{
    const icu::Normalizer2* normalizer = nfcNormalizer();
    if (!normalizer || text.isEmpty())
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString source = alias(text);
    if (normalizer->isNormalized(source, status) && U_SUCCESS(status))
        return text;
    // ICU functions do nothing when handed a failed status, so an error from the check above must
    // be cleared before normalizing.
    status = U_ZERO_ERROR;
    const icu::UnicodeString result = normalizer->normalize(source, status);
    if (U_FAILURE(status))
        return text;
    // Copies the characters, since `result` and its buffer end with this function.
    return QString(reinterpret_cast<const QChar*>(result.getBuffer()), result.length());
}

namespace {

bool hasWidthDecomposition(char32_t c)
{
    const int32_t type = u_getIntPropertyValue(UChar32(c), UCHAR_DECOMPOSITION_TYPE);
    return type == U_DT_WIDE || type == U_DT_NARROW;
}

const icu::Normalizer2* compatibilityDecomposition()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKDInstance(status);
    return U_SUCCESS(status) ? normalizer : nullptr;
}

} // namespace

QString widthFolded(const QString& text)
{
    const icu::Normalizer2* decomposition = compatibilityDecomposition();
    QString result;
    bool changed = false;
    if (decomposition) {
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            char32_t c = text[i].unicode();
            qsizetype units = 1;
            if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                units = 2;
            }
            icu::UnicodeString mapping;
            // ASCII skips the property lookup. The raw mapping is a single decomposition step, so
            // only the width form itself is undone.
            if (c >= 0x80 && hasWidthDecomposition(c) && decomposition->getRawDecomposition(UChar32(c), mapping)) {
                // `result` stays unused until the first fold, which copies the untouched prefix.
                // In "aＢc" the fold at i = 1 copies "a" and appends "B"; "c" then follows through
                // the branch below.
                if (!changed) {
                    result.reserve(size);
                    result.append(QStringView(text).first(i));
                    changed = true;
                }
                result.append(QStringView(reinterpret_cast<const char16_t*>(mapping.getBuffer()), mapping.length()));
            } else if (changed) {
                result.append(QStringView(text).sliced(i, units));
            }
            // The loop adds one itself, so a surrogate pair advances by two in total.
            i += units - 1;
        }
    }
    // Composition joins marks that folding produced: U+FF76 U+FF9E folds to U+30AB U+3099, which
    // becomes U+30AC.
    return nfc(changed ? result : text);
}

bool canonicallyEqual(const QString& a, const QString& b)
{
    return a == b || nfc(a) == nfc(b);
}

bool isWhitespaceOrNewline(char32_t c)
{
    // These are control characters by category, so the category test below would miss them.
    if (c == U'\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85)
        return true;
    const int8_t category = u_charType(UChar32(c));
    return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
}

QString trimmed(const QString& text)
{
    // Every white-space character lies in the basic plane, so the ends are
    // cut unit by unit: a surrogate, paired or lone, is never white space and
    // stays. The middle is kept exactly as it was (a byte order mark or a
    // lone surrogate included), and an untouched text is the same string.
    const QStringView view(text);
    qsizetype begin = 0;
    qsizetype end = view.size();
    while (begin < end && isWhitespaceOrNewline(view[begin].unicode()))
        ++begin;
    // Stopping at `begin` makes an all-blank text of two spaces end with both at 2, giving an
    // empty slice.
    while (end > begin && isWhitespaceOrNewline(view[end - 1].unicode()))
        --end;
    if (begin == 0 && end == view.size())
        return text;
    return view.sliced(begin, end - begin).toString();
}

bool codePointLess(const QString& a, const QString& b)
{
    // U+FF21 sorts before U+1F600 here, although the latter's first unit, 0xD83D, is smaller.
    return alias(a).compareCodePointOrder(alias(b)) < 0;
}

int naturalCompare(const QString& a, const QString& b)
{
    thread_local QHash<QString, std::shared_ptr<icu::Collator>> collators;
    const QString name = QLocale().bcp47Name();
    // Keyed by locale name, so a changed default locale takes effect on the next call. A null
    // entry is tried again next time.
    std::shared_ptr<icu::Collator>& collator = collators[name];
    if (!collator) {
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::forLanguageTag(name.toStdString(), status), status));
        if (U_FAILURE(status) || !collator) {
            status = U_ZERO_ERROR;
            collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        if (collator) {
            collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
            // Case is a tertiary difference, so "a" and "A" compare as 0; zero does not mean
            // identical texts.
            collator->setStrength(icu::Collator::SECONDARY);
        }
    }
    if (!collator)
        return QString::compare(a, b);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString left(false, reinterpret_cast<const char16_t*>(a.utf16()), int32_t(a.size()));
    const icu::UnicodeString right(false, reinterpret_cast<const char16_t*>(b.utf16()), int32_t(b.size()));
    const UCollationResult result = collator->compare(left, right, status);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

} // namespace korvanel::text
