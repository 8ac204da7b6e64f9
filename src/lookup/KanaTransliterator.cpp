#include "lookup/KanaTransliterator.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace korvanel::KanaTransliterator {
namespace {

std::unique_ptr<icu::Transliterator> created(const char* id)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> transliterator(icu::Transliterator::createInstance(id, UTRANS_FORWARD, status));
    if (U_FAILURE(status))
        transliterator.reset();
    return transliterator;
}

// A transliterator is not safe to share between threads: one per thread (in
// practice the main thread), created on first use.
icu::Transliterator* latinToHiragana()
{
    thread_local const std::unique_ptr<icu::Transliterator> transliterator = created("Latin-Hiragana");
    return transliterator.get();
}

icu::Transliterator* hiraganaToKatakana()
{
    thread_local const std::unique_ptr<icu::Transliterator> transliterator = created("Hiragana-Katakana");
    return transliterator.get();
}

std::optional<QString> transliterated(icu::Transliterator* transliterator, const QString& text)
{
    if (!transliterator)
        return std::nullopt;
    icu::UnicodeString buffer(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    transliterator->transliterate(buffer);
    if (buffer.isBogus())
        return std::nullopt;
    return QString(reinterpret_cast<const QChar*>(buffer.getBuffer()), buffer.length());
}

bool isVowelOrY(QChar c)
{
    switch (c.toLower().unicode()) {
    case u'a':
    case u'i':
    case u'u':
    case u'e':
    case u'o':
    case u'y': return true;
    default: return false;
    }
}

bool isNLetter(QChar c)
{
    return c == u'n' || c == u'N';
}

// Kunrei-shiki and Nihon-shiki syllables that ICU reads as other kana (it
// takes "tu" for てぅ and "si" for せぃ), with their Hepburn spellings;
// longer spellings first.
struct KunreiSpelling {
    const char16_t* kunrei;
    const char16_t* hepburn;
};

constexpr KunreiSpelling kunreiSpellings[] = {
    {u"sya", u"sha"}, {u"syu", u"shu"}, {u"syo", u"sho"}, {u"tya", u"cha"}, {u"tyu", u"chu"}, {u"tyo", u"cho"}, {u"zya", u"ja"},
    {u"zyu", u"ju"},  {u"zyo", u"jo"},  {u"si", u"shi"},  {u"ti", u"chi"},  {u"tu", u"tsu"},  {u"hu", u"fu"},   {u"zi", u"ji"},
};

// The Kunrei syllable that starts at `at`, if any. "hu" after "s" or "c" is
// the end of Hepburn "shu" or "chu", and stays.
const KunreiSpelling* kunreiAt(const QString& romaji, qsizetype at)
{
    for (const KunreiSpelling& spelling : kunreiSpellings) {
        const QStringView kunrei(spelling.kunrei);
        if (romaji.size() - at < kunrei.size())
            continue;
        if (QStringView(romaji).mid(at, kunrei.size()).compare(kunrei, Qt::CaseInsensitive) != 0)
            continue;
        if (kunrei.front() == u'h' && at > 0) {
            const QChar before = romaji[at - 1].toLower();
            if (before == u's' || before == u'c')
                continue;
        }
        return &spelling;
    }
    return nullptr;
}

} // namespace

QString hepburnPrepass(const QString& romaji)
{
    QString result;
    result.reserve(romaji.size() + 4);
    const qsizetype size = romaji.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = romaji[i];
        if (isNLetter(c) && i + 2 < size && isNLetter(romaji[i + 1]) && isVowelOrY(romaji[i + 2])) {
            result.append(c);
            result.append(u'\'');
            continue;
        }
        if (const KunreiSpelling* spelling = kunreiAt(romaji, i)) {
            QString hepburn = QString::fromUtf16(spelling->hepburn);
            if (c.isUpper())
                hepburn = hepburn.toUpper();
            // A doubled consonant before it doubles the Hepburn one ("hhu" is
            // "ffu", "zzi" is "jji"); "tti" stays "tchi".
            if (!result.isEmpty() && result.back().toLower() == c.toLower() && c.toLower() != u't')
                result.back() = result.back().isUpper() ? hepburn.front().toUpper() : hepburn.front().toLower();
            result.append(hepburn);
            i += qsizetype(QStringView(spelling->kunrei).size()) - 1;
            continue;
        }
        if (c == u'-' && i > 0 && i + 1 < size && romaji[i - 1].isLetter() && romaji[i + 1].isLetter()) {
            result.append(u'ー');
            continue;
        }
        result.append(c);
    }
    return result;
}

std::optional<QString> hiragana(const QString& romaji)
{
    return transliterated(latinToHiragana(), hepburnPrepass(romaji));
}

std::optional<QString> katakana(const QString& hiragana)
{
    return transliterated(hiraganaToKatakana(), hiragana);
}

} // namespace korvanel::KanaTransliterator
