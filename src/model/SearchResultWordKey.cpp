#include "model/SearchResultWordKey.h"

#include "base/UnicodeText.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace korvanel::SearchResultWordKey {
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

// Transliterators are not safe to share between threads: one per thread,
// created on first use and kept for the thread's life.
icu::Transliterator* katakanaToHiragana()
{
    thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> created(
            icu::Transliterator::createInstance("Katakana-Hiragana", UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            created.reset();
        return created;
    }();
    return transliterator.get();
}

QString hiragana(const QString& text)
{
    icu::Transliterator* transliterator = katakanaToHiragana();
    if (!transliterator || text.isEmpty())
        return text;
    icu::UnicodeString buffer(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    transliterator->transliterate(buffer);
    if (buffer.isBogus())
        return text;
    return QString(reinterpret_cast<const QChar*>(buffer.getBuffer()), buffer.length());
}

// Full-width and half-width forms folded to their ordinary forms (each
// character whose decomposition type is <wide> or <narrow> replaced by its
// decomposition), then composed: half-width katakana becomes the composed
// full-width form, while circled, squared and other compatibility forms stay.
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
            if (c >= 0x80 && hasWidthDecomposition(c) && decomposition->getRawDecomposition(UChar32(c), mapping)) {
                if (!changed) {
                    result.reserve(size);
                    result.append(QStringView(text).first(i));
                    changed = true;
                }
                result.append(QStringView(reinterpret_cast<const char16_t*>(mapping.getBuffer()), mapping.length()));
            } else if (changed) {
                result.append(QStringView(text).sliced(i, units));
            }
            i += units - 1;
        }
    }
    return text::nfc(changed ? result : text);
}

QString folded(const QString& part)
{
    return widthFolded(text::trimmed(part));
}

} // namespace

QString make(const QString& jp, const QString& kana)
{
    const QString written = folded(jp);
    QString reading = folded(kana);
    if (reading.isEmpty())
        reading = written;
    return written + QChar(u'\0') + hiragana(reading);
}

} // namespace korvanel::SearchResultWordKey
