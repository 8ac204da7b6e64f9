/*
 * Derives the texts to search for from what was typed, and the tests that judge the hits that come
 * back. Letters of the Russian keyboard layout are first mapped to the Latin keys in the same
 * places; the result, or the text itself when nothing was mapped, is the base for the kana forms.
 * Candidate lists and the exact-match test share these steps, so a hit found through a kana form
 * can also be recognised as exact. Separately, tokenizer ranges of a text are filtered down to
 * those that hold a letter.
 */
#include "lookup/SearchQueryNormalizer.h"

#include "base/UnicodeText.h"
#include "lookup/KanaTransliterator.h"
#include "model/IcuRegex.h"

#include <QHash>

#include <memory>

namespace korvanel::SearchQueryNormalizer {
namespace {

// Every consonant but n: a final one is dropped before transliterating.
const QString trailingConsonants = QStringLiteral("bcdfghjklmpqrstvwxyz");

// Expects lowercase input; an uppercase final consonant is not recognised.
bool endsInTrailingConsonant(const QString& lowercased)
{
    return !lowercased.isEmpty() && trailingConsonants.contains(lowercased.back());
}

// The whole-text tests end in "\z": ICU's "$" also matches before a final
// line break (line feed, carriage return, U+0085, U+2028, U+2029).
const IcuRegex& completionTest()
{
    // Includes n, unlike `trailingConsonants`: a final n can stand as ん or be the start of an
    // unfinished syllable.
    static const IcuRegex regex(u".*[bcdfghjklmnpqrstvwxyz]\\z");
    return regex;
}

const IcuRegex& romajiTest()
{
    static const IcuRegex regex(u"^[A-Za-z'\\- ]+\\z");
    return regex;
}

const IcuRegex& hiraganaWithSpaceTest()
{
    static const IcuRegex regex(u"^[\\p{sc=Hiragana}ー ]+\\z");
    return regex;
}

const IcuRegex& hiraganaTest()
{
    static const IcuRegex regex(u"^[\\p{sc=Hiragana}ー]+\\z");
    return regex;
}

const IcuRegex& japaneseScriptTest()
{
    static const IcuRegex regex(u"[\\p{sc=Han}\\p{sc=Hiragana}\\p{sc=Katakana}]");
    return regex;
}

// Holds lowercase letters only, so the caller lowercases first. Characters without an entry are
// copied as they are.
const QHash<QChar, QChar>& layoutTable()
{
    static const QHash<QChar, QChar> table{
        {u'й', u'q'}, {u'ц', u'w'}, {u'у', u'e'}, {u'к', u'r'}, {u'е', u't'}, {u'н', u'y'}, {u'г', u'u'},  {u'ш', u'i'},
        {u'щ', u'o'}, {u'з', u'p'}, {u'х', u'['}, {u'ъ', u']'}, {u'ф', u'a'}, {u'ы', u's'}, {u'в', u'd'},  {u'а', u'f'},
        {u'п', u'g'}, {u'р', u'h'}, {u'о', u'j'}, {u'л', u'k'}, {u'д', u'l'}, {u'ж', u';'}, {u'э', u'\''}, {u'я', u'z'},
        {u'ч', u'x'}, {u'с', u'c'}, {u'м', u'v'}, {u'и', u'b'}, {u'т', u'n'}, {u'ь', u'm'}, {u'б', u','},  {u'ю', u'.'},
    };
    return table;
}

bool found(const IcuRegex& regex, const QString& text)
{
    return regex.firstMatch(text).has_value();
}

void appendWithKatakana(QStringList& list, const QString& hiragana)
{
    list.append(hiragana);
    if (const std::optional<QString> katakana = KanaTransliterator::katakana(hiragana))
        list.append(*katakana);
}

// Keeps the first occurrence of each text (code unit equality).
QStringList deduplicated(const QStringList& list)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString& text : list) {
        if (seen.contains(text))
            continue;
        seen.insert(text);
        result.append(text);
    }
    return result;
}

// The kana forms of both candidate lists: the hiragana form with its
// katakana form, then each completion with its katakana form.
QStringList kanaForms(const QString& base)
{
    QStringList list;
    if (const std::optional<QString> hiragana = hiraganaCandidate(base))
        appendWithKatakana(list, *hiragana);
    for (const QString& completed : completedKanaCandidates(base))
        appendWithKatakana(list, completed);
    return list;
}

} // namespace

// "тулщ" becomes "neko". A real Russian word is mapped as well ("кот" gives "rjn"), which is why
// `lookupCandidates` also keeps the text as typed. Nothing is returned when no letter was mapped.
std::optional<QString> latinKeyboardLayoutCandidate(const QString& text)
{
    const QString lowercased = text.toLower();
    QString result;
    result.reserve(lowercased.size());
    bool replaced = false;
    const QHash<QChar, QChar>& table = layoutTable();
    for (const QChar c : lowercased) {
        const auto entry = table.constFind(c);
        if (entry != table.cend()) {
            result.append(*entry);
            replaced = true;
        } else {
            result.append(c);
        }
    }
    if (!replaced)
        return std::nullopt;
    return result;
}

std::optional<QString> hiraganaCandidate(const QString& romaji)
{
    if (!found(romajiTest(), romaji))
        return std::nullopt;
    QString s = romaji.toLower();
    // "tabet" loses its unfinished "t" and is read as "tabe", たべ.
    while (endsInTrailingConsonant(s))
        s.chop(1);
    while (!s.isEmpty()) {
        const std::optional<QString> hiragana = KanaTransliterator::hiragana(s);
        // Text of spaces alone passes the hiragana test unchanged, and the comparison with `s`
        // rejects it. After a failed attempt the last character goes, so the result may cover just
        // the beginning of the input, and the loop ends at the latest when nothing is left.
        if (hiragana && *hiragana != s && found(hiraganaWithSpaceTest(), *hiragana))
            return hiragana;
        s.chop(1);
    }
    return std::nullopt;
}

// Tries each vowel after a final consonant: "tab" gives たば, たび, たぶ, たべ, たぼ. A form that still
// holds Latin letters or a space is left out.
QStringList completedKanaCandidates(const QString& romaji)
{
    const QString s = romaji.toLower();
    QStringList forms;
    if (!found(completionTest(), s))
        return forms;
    for (const QChar vowel : {u'a', u'i', u'u', u'e', u'o'}) {
        const std::optional<QString> hiragana = KanaTransliterator::hiragana(s + vowel);
        if (hiragana && found(hiraganaTest(), *hiragana))
            forms.append(*hiragana);
    }
    return forms;
}

// The order matters, since the resolver searches and merges by position: kana forms, then the
// base, then the typed text if it differs. "tabet" gives たべ and タベ, five completions each with its
// katakana, and "tabet" itself, 13 in all.
QStringList lookupCandidates(const QString& query)
{
    const QString q = text::trimmed(query);
    const QString base = latinKeyboardLayoutCandidate(q).value_or(q);
    QStringList list = kanaForms(base);
    list.append(base);
    if (base != q)
        list.append(q);
    return deduplicated(list);
}

QStringList batchLookupCandidates(const QString& query)
{
    const QString base = latinKeyboardLayoutCandidate(query).value_or(query);
    QStringList list = kanaForms(base);
    // The base is a fallback here, not an extra: "neko" gives ねこ and ネコ without the Latin text,
    // while 猫 has no kana form and is returned itself.
    if (list.isEmpty())
        list.append(base);
    return deduplicated(list);
}

// Applied to the query's forms and to the fields alike; changing it for one side would break the
// comparison.
QString exactMatchForm(const QString& text)
{
    return text::widthFolded(text::trimmed(text).toCaseFolded());
}

ExactMatch exactMatchPredicate(const QString& query)
{
    const QString t = text::trimmed(query);
    if (t.isEmpty())
        return [](const QStringList&) { return false; };
    const QString base = latinKeyboardLayoutCandidate(t).value_or(t);
    QStringList forms{t, base};
    // An unfinished query gets no kana form. For "tabet" it would be たべ, and a word the user has
    // not typed would count as exact.
    if (!endsInTrailingConsonant(base.toLower())) {
        if (const std::optional<QString> hiragana = hiraganaCandidate(base)) {
            forms.append(*hiragana);
            if (const std::optional<QString> katakana = KanaTransliterator::katakana(*hiragana))
                forms.append(*katakana);
        }
    }
    // Copies of the returned function share this set, which also keeps the predicate valid after
    // `query` is gone.
    auto normalized = std::make_shared<QSet<QString>>();
    for (const QString& form : forms)
        normalized->insert(exactMatchForm(form));
    return [normalized](const QStringList& fields) {
        for (const QString& field : fields) {
            if (normalized->contains(exactMatchForm(field)))
                return true;
        }
        return false;
    };
}

bool matches(const QStringList& fields, const QStringList& candidates)
{
    QStringList kept;
    for (const QString& candidate : candidates) {
        // Every string contains the empty string, so an empty candidate would let each hit through
        // beside real ones. When no candidate has text, nothing is filtered and the answer is
        // true.
        if (!candidate.isEmpty())
            kept.append(candidate);
    }
    if (kept.isEmpty())
        return true;
    for (const QString& field : fields) {
        for (const QString& candidate : kept) {
            if (field.contains(candidate, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

QList<TextRange> ocrTokenRanges(const QString& text)
{
    QList<TextRange> kept;
    for (const TextRange& range : JapaneseWordTokenizer::shared().tokens(text)) {
        const QStringView token = QStringView(text).sliced(range.start, range.end - range.start);
        bool hasLetter = false;
        for (qsizetype i = 0; i < token.size() && !hasLetter; ++i) {
            // Both halves of a surrogate pair must be joined first, since a half alone is not a
            // letter and a token of one rare kanji such as 𠮟 would be lost. Tokens such as "123"
            // or "。" hold no letter and are dropped.
            char32_t c = token[i].unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < token.size() && token[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(token[i], token[i + 1]);
                ++i;
            }
            hasLetter = QChar::isLetter(c);
        }
        if (hasLetter)
            kept.append(range);
    }
    return kept;
}

bool containsJapaneseScript(const QString& text)
{
    return found(japaneseScriptTest(), text);
}

} // namespace korvanel::SearchQueryNormalizer
