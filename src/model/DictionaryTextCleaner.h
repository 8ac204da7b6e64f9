#pragma once
// Turns raw dictionary glosses (HTML tags and references, bracket and symbol
// markup, furigana braces, reading markers, sense numbers, part-of-speech
// codes) into the texts the screens show. Pure functions, safe on any thread.

#include <QList>
#include <QSet>
#include <QString>

#include <limits>
#include <optional>

namespace korvanel::DictionaryTextCleaner {

// One reading marker of a gloss: "⊞ reading ← ∅ · headword (note)".
struct ReadingMarker {
    QString reading;
    std::optional<QString> headword;
    std::optional<QString> note;

    friend bool operator==(const ReadingMarker&, const ReadingMarker&) = default;
};

// The limit that `clean` takes for "no limit".
inline constexpr qsizetype noLimit = std::numeric_limits<qsizetype>::max();

// The length at which short translations are cut.
inline constexpr qsizetype displayLimit = 180;

// The part-of-speech, usage and level codes that may lead a gloss (lower case).
const QSet<QString>& metadataCodes();

// Display lines of a gloss: none empty, each trimmed, in order. With
// `preservingFurigana` the {base|reading} groups stay whole; otherwise each
// group gives its base and no brace is left.
QList<QString> lines(const QString& gloss, bool preservingFurigana);

// One line of at most `limit` user-perceived characters, followed by "…" when
// it was cut; one leading sense number is removed.
QString clean(const QString& text, qsizetype limit);

// The short translation of a gloss; may be empty.
QString primaryTranslation(const QString& gloss);

// The codes of a `pos` or `tags` text, in order; none for an absent text.
QList<QString> tagValues(const std::optional<QString>& text);

// The reading markers of a gloss, in text order.
QList<ReadingMarker> readingMarkers(const QString& gloss);

// Whether `word`, lowercased and with "_" read as "-", is a metadata code.
bool isMetadataCode(const QString& word);

} // namespace korvanel::DictionaryTextCleaner
