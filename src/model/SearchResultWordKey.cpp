#include "model/SearchResultWordKey.h"

#include "base/UnicodeText.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <QHash>

#include <memory>

namespace korvanel::SearchResultWordKey {
namespace {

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

QString folded(const QString& part)
{
    return text::widthFolded(text::trimmed(part));
}

QString computed(const QString& jp, const QString& kana)
{
    const QString written = folded(jp);
    QString reading = folded(kana);
    if (reading.isEmpty())
        reading = written;
    return written + QChar(u'\0') + hiragana(reading);
}

} // namespace

QString make(const QString& jp, const QString& kana)
{
    // Result lists ask again for the same words at every redraw (each
    // frequency that arrives redraws them): the folding and the ICU
    // transliteration cost far more than a look-up, so the keys of the
    // words met lately are kept, per thread, up to a bound.
    constexpr qsizetype limit = 8192;
    thread_local QHash<QString, QString> known;
    QString pair;
    pair.reserve(jp.size() + kana.size() + 1);
    pair.append(jp).append(QChar(u'\0')).append(kana);
    if (const auto found = known.constFind(pair); found != known.cend())
        return *found;
    if (known.size() >= limit)
        known.clear();
    QString key = computed(jp, kana);
    known.insert(pair, key);
    return key;
}

} // namespace korvanel::SearchResultWordKey
