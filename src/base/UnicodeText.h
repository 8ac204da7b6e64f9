#pragma once
// Text rules shared across the application: user-perceived characters
// (extended grapheme clusters, counted by ICU), canonical equivalence (NFC),
// the platform's white-space trimming and code-point ordering.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

namespace korvanel::text {

// Number of extended grapheme clusters ("user-perceived characters").
qsizetype graphemeCount(const QString& text);

// The grapheme clusters of `text`, in order; they join to `text` again.
QStringList graphemes(QStringView text);

// The first `count` grapheme clusters of `text` (all of it when shorter).
QString graphemePrefix(const QString& text, qsizetype count);

// Tells whether an offset (a QString index) of one text lies between two
// grapheme clusters.
class GraphemeBoundaries {
public:
    explicit GraphemeBoundaries(const QString& text);
    ~GraphemeBoundaries();
    GraphemeBoundaries(const GraphemeBoundaries&) = delete;
    GraphemeBoundaries& operator=(const GraphemeBoundaries&) = delete;

    bool isBoundary(qsizetype offset) const;

private:
    QString m_text;
    std::unique_ptr<icu::BreakIterator> m_iterator;
};

// Canonical composition (NFC).
QString nfc(const QString& text);

// Full-width and half-width forms folded to their ordinary forms (each
// character whose decomposition type is <wide> or <narrow> replaced by its
// decomposition), then composed (NFC): ＡＢＣ becomes ABC and half-width
// katakana the composed full-width form, while circled, squared and other
// compatibility forms stay (unlike NFKC).
QString widthFolded(const QString& text);

// Whether two texts are canonically equivalent ("é" precomposed equals e + U+0301).
bool canonicallyEqual(const QString& a, const QString& b);

// Whether `c` is white space or a line break: tab, U+000A–U+000D, U+0085 and the
// categories Zs, Zl and Zp.
bool isWhitespaceOrNewline(char32_t c);

// `text` without leading and trailing white space and line breaks: the
// characters between them exactly as they are (a byte order mark or a lone
// surrogate included), and `text` itself when there is nothing to cut.
QString trimmed(const QString& text);

// Orders by Unicode code point (QString's operator< orders by UTF-16 unit,
// which puts U+FFxx after supplementary characters).
bool codePointLess(const QString& a, const QString& b);

// The order a file browser sorts names in: ICU's collator of the interface
// locale (`QLocale()`) at secondary strength with numbers compared by value
// ("Урок 2" before "Урок 10"); negative, zero or positive. One collator per
// locale and thread, made on first use.
int naturalCompare(const QString& a, const QString& b);

} // namespace korvanel::text
