/*
 * Turns the senses of a looked-up word into a flat list of display rows: part-of-speech codes,
 * numbered meanings, examples and related words. Each sense first gives its codes, then its
 * cleaned lines go one by one through a builder that classifies them by leading marks, known codes
 * and separator characters. A meaning can span several lines, so it is held back as pending text
 * and becomes a row only when something else begins or the input ends. The builder is shared by
 * all senses, so row ids, meaning numbers and duplicate checks run across the whole result.
 */
#include "presentation/DictionaryEntry.h"

#include "base/UnicodeText.h"
#include "model/DictionaryTextCleaner.h"

#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace korvanel {

namespace {

// Matches one marker at the very start: a circled digit up to ten, or digits closed by a dot or
// bracket. "12) дом" matches, while "12 дом" does not, so a plain quantity stays in the text. With
// Unicode properties on, \d also takes full-width digits.
const QRegularExpression& numberingPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(?:[①②③④⑤⑥⑦⑧⑨⑩]|\\d+[.)])\\s*"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& wordSeparators()
{
    static const QRegularExpression pattern(QStringLiteral("[ ,;]"));
    return pattern;
}

QStringList wordSplit(const QString& text)
{
    return text.split(wordSeparators(), Qt::SkipEmptyParts);
}

// Lower case with hyphens, so "ADJ_NO" is looked up and shown as "adj-no".
QString codeForm(const QString& word)
{
    return word.toLower().replace(u'_', u'-');
}

bool isCode(const QString& word)
{
    return DictionaryTextCleaner::metadataCodes().contains(codeForm(word));
}

// The pattern is anchored, so one marker goes at most: "1. 2. дом" becomes "2. дом".
QString withoutNumbering(const QString& text)
{
    return QString(text).remove(numberingPattern());
}

// The working state of one `make`.
class EntryBuilder {
public:
    QList<DictionaryEntry> rows;

    // Must run before a row of another kind is appended, or that row would land ahead of the
    // meaning it follows. An empty or repeated text is dropped before an id or number is taken, so
    // both stay consecutive.
    void flushMeaning()
    {
        if (!m_pending)
            return;
        const QString text = m_pending->trimmed();
        m_pending.reset();
        if (text.isEmpty() || !firstTime(m_meanings, text))
            return;
        // Numbers are counted here from 1; the marker in the source text is discarded.
        rows.append(DictionaryEntry::meaning(nextID(), ++m_number, text));
    }

    // A code is shown once in the whole result: after "n" and "vs", a later "n, adj-no" adds a row
    // with "adj-no" alone, and a later "n" adds none.
    void appendPartOfSpeech(const QStringList& codes)
    {
        QStringList fresh;
        for (const QString& code : codes) {
            if (firstTime(m_codes, code))
                fresh.append(code);
        }
        if (!fresh.isEmpty())
            rows.append(DictionaryEntry::partOfSpeech(nextID(), fresh));
    }

    void appendRelated(const QString& text)
    {
        if (text.isEmpty() || !firstTime(m_related, text))
            return;
        rows.append(DictionaryEntry::related(nextID(), text));
    }

    void appendExample(const QString& japanese, const QString& translation)
    {
        // The control character keeps the two halves apart, so "ab" + "c" and "a" + "bc" give
        // different keys. The same sentence with another translation is a new example.
        const QString key = japanese + QChar(0x1F) + translation;
        if (japanese.isEmpty() || !firstTime(m_examples, key))
            return;
        rows.append(DictionaryEntry::example(nextID(), japanese, translation));
    }

    // An unmarked line extends the pending meaning: "1. дом" then "жилище" gives "дом жилище", and
    // "2. семья" ends it. The comparison with the cleaned text catches a marker that stood behind
    // codes: if "n" is a code, "n 1. дом" arrives unnumbered as "1. дом" and still starts a
    // meaning.
    void continueOrStart(bool numbered, const QString& lineText)
    {
        const QString clean = withoutNumbering(lineText).trimmed();
        if (!numbered && clean == lineText) {
            m_pending = m_pending ? *m_pending + u' ' + lineText : lineText;
            return;
        }
        flushMeaning();
        m_pending = clean;
    }

    void line(const QString& plain, const QString& ruby);

private:
    int nextID() { return m_nextID++; }

    // Texts that differ only in how their accents are encoded (a precomposed
    // "й" or "и" with a combining breve) are the same text: each set holds the
    // composed form of what it saw.
    static bool firstTime(QSet<QString>& seen, const QString& text)
    {
        // Only the key is composed; the row keeps the text as it came.
        const QString key = text::nfc(text);
        if (seen.contains(key))
            return false;
        seen.insert(key);
        return true;
    }

    int m_nextID = 0;
    int m_number = 0;
    std::optional<QString> m_pending;
    QSet<QString> m_meanings;
    QSet<QString> m_examples;
    QSet<QString> m_related;
    QSet<QString> m_codes;
};

// The part of `text` before the first of `separators` it holds (in the
// order given), or nothing when it holds none.
std::optional<QString> beforeSeparator(const QString& text, const QList<QChar>& separators)
{
    // List order decides, not position: a later occurrence of the first separator wins over an
    // earlier one of the second.
    for (const QChar separator : separators) {
        const qsizetype at = text.indexOf(separator);
        if (at >= 0)
            return text.left(at);
    }
    return std::nullopt;
}

// The plain line decides what the line is; the ruby line only supplies the Japanese half of an
// example. Codes are taken from the front, or from the end when the front has none, and what
// remains is an example, a related word or meaning text, tested in that order.
void EntryBuilder::line(const QString& plainLine, const QString& rubyLine)
{
    const QString trimmed = plainLine.trimmed();
    if (trimmed.isEmpty())
        return;
    const bool numbered = numberingPattern().match(trimmed).hasMatch();
    const QString stripped = withoutNumbering(trimmed);

    const QStringList words = wordSplit(stripped);
    qsizetype leading = 0;
    while (leading < words.size() && isCode(words.at(leading)))
        ++leading;
    qsizetype trailing = 0;
    while (trailing < words.size() && isCode(words.at(words.size() - 1 - trailing)))
        ++trailing;

    QStringList codes;
    QString lineText;
    if (words.isEmpty()) {
        lineText = stripped;
    } else if (leading == words.size()) {
        // Codes only; this case comes before the trailing one, where the same words would be
        // counted again.
        for (const QString& word : words)
            codes.append(codeForm(word));
    } else if (leading > 0) {
        for (qsizetype i = 0; i < leading; ++i)
            codes.append(codeForm(words.at(i)));
        lineText = words.mid(leading).join(u' ');
    } else if (trailing == 0) {
        // No codes at either end, so the line is kept unsplit with its punctuation.
        lineText = stripped;
    } else {
        for (qsizetype i = words.size() - trailing; i < words.size(); ++i)
            codes.append(codeForm(words.at(i)));
        lineText = words.first(words.size() - trailing).join(u' ');
    }
    if (!codes.isEmpty()) {
        flushMeaning();
        appendPartOfSpeech(codes);
    }
    if (lineText.isEmpty())
        return;

    static const QList<QChar> separators{QChar(0x2225), QChar(0x2016)};
    for (const QChar separator : separators) {
        const qsizetype at = lineText.indexOf(separator);
        if (at < 0)
            continue;
        flushMeaning();
        // The ruby line is cut at its own separator, since its annotations can shift positions
        // against the plain line. The plain half serves when it has none.
        const QString japanese = beforeSeparator(rubyLine, separators).value_or(lineText.left(at)).trimmed();
        appendExample(japanese, lineText.mid(at + 1).trimmed());
        return;
    }

    if (lineText.startsWith(QChar(0x2192))) {
        flushMeaning();
        // The arrow stays part of the related text.
        appendRelated(lineText);
        return;
    }
    continueOrStart(numbered, lineText);
}

} // namespace

// Like the other factories below, sets only the fields of its kind and leaves the rest at their
// defaults.
DictionaryEntry DictionaryEntry::meaning(int id, int number, const QString& text)
{
    DictionaryEntry entry;
    entry.id = id;
    entry.kind = Kind::meaning;
    entry.number = number;
    entry.text = text;
    return entry;
}

DictionaryEntry DictionaryEntry::partOfSpeech(int id, const QStringList& codes)
{
    DictionaryEntry entry;
    entry.id = id;
    entry.kind = Kind::partOfSpeech;
    entry.codes = codes;
    return entry;
}

DictionaryEntry DictionaryEntry::example(int id, const QString& japanese, const QString& translation)
{
    DictionaryEntry entry;
    entry.id = id;
    entry.kind = Kind::example;
    entry.japanese = japanese;
    entry.translation = translation;
    return entry;
}

DictionaryEntry DictionaryEntry::related(int id, const QString& text)
{
    DictionaryEntry entry;
    entry.id = id;
    entry.kind = Kind::related;
    entry.text = text;
    return entry;
}

QList<DictionaryEntry> DictionaryEntry::make(const QList<LookupSense>& senses)
{
    EntryBuilder builder;
    for (const LookupSense& sense : senses) {
        QStringList codes = wordSplit(sense.pos.value_or(QString()));
        codes.append(DictionaryTextCleaner::tagValues(sense.tags));
        if (!codes.isEmpty()) {
            builder.flushMeaning();
            builder.appendPartOfSpeech(codes);
        }
        const QList<QString> plain = DictionaryTextCleaner::lines(sense.ru, false);
        const QList<QString> ruby = DictionaryTextCleaner::lines(sense.ru, true);
        // Plain and ruby lines are paired by index; the shorter list sets the limit, so neither is
        // read past its end.
        const qsizetype count = std::min(plain.size(), ruby.size());
        for (qsizetype i = 0; i < count; ++i)
            builder.line(plain.at(i), ruby.at(i));
    }
    // The last meaning has nothing after it to end it and would be lost without this.
    builder.flushMeaning();
    return builder.rows;
}

} // namespace korvanel
