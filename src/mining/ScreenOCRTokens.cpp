/*
 * Turns recognised text lines into tokens whose word parts carry boxes, merges a second, Cyrillic
 * reading into them and builds the captured text. A line first gets its symbol boxes by width,
 * then loses the spaces between CJK characters, then becomes a token; the merge and the final join
 * work on lists of tokens. The steps hold no state besides a shared pattern, so each result
 * depends on its arguments alone. Text and boxes are matched by UTF-16 index, and each step has to
 * keep that pairing.
 */
#include "mining/ScreenOCRTokens.h"

#include "lookup/SearchQueryNormalizer.h"

#include <QRegularExpression>

#include <cmath>

namespace korvanel {

bool ScreenOCRTokens::isCjk(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FDF)    // radicals
        || (c >= 0x3000 && c <= 0x30FF)    // CJK punctuation, hiragana, katakana
        || (c >= 0x3190 && c <= 0x31FF)    // kanbun, katakana extensions
        || (c >= 0x3400 && c <= 0x4DBF)    // extension A
        || (c >= 0x4E00 && c <= 0x9FFF)    // unified ideographs
        || (c >= 0xF900 && c <= 0xFAFF)    // compatibility ideographs
        || (c >= 0xFF00 && c <= 0xFFEF)    // full-width and half-width forms
        || (c >= 0x1B000 && c <= 0x1B16F)  // kana supplement and extensions
        || (c >= 0x20000 && c <= 0x3134F); // extensions B to G
}

namespace {

bool isCjk(char32_t c)
{
    return ScreenOCRTokens::isCjk(c);
}

// Iterates over code points, not UTF-16 units, so an ideograph stored as a surrogate pair counts
// once: "Aあ" gives 0.5 + 1.0 = 1.5.
double emsOf(const QString& symbol)
{
    double ems = 0;
    for (const char32_t c : symbol.toUcs4())
        ems += isCjk(c) ? 1.0 : 0.5;
    return ems;
}

// The code point that ends just before `index`.
char32_t codePointBefore(const QString& text, qsizetype index)
{
    // Zero stands for "no character" and is not CJK, so spaces at either end of a line fail the
    // test for two CJK neighbours and stay.
    if (index <= 0)
        return 0;
    const QChar last = text.at(index - 1);
    if (last.isLowSurrogate() && index >= 2 && text.at(index - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(index - 2), last);
    return last.unicode();
}

// The code point that starts at `index`.
char32_t codePointAt(const QString& text, qsizetype index)
{
    if (index >= text.size())
        return 0;
    const QChar first = text.at(index);
    if (first.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(index + 1));
    return first.unicode();
}

const QRegularExpression& cyrillicTest()
{
    static const QRegularExpression test(QStringLiteral("\\p{Cyrillic}"));
    return test;
}

double area(const QRectF& r)
{
    return r.width() * r.height();
}

// The two boxes overlap by more than half of the smaller one.
bool overlaps(const QRectF& a, const QRectF& b)
{
    const double smaller = std::min(area(a), area(b));
    if (smaller <= 0)
        return false;
    const QRectF common = a.intersected(b);
    if (common.isNull() || common.isEmpty())
        return false;
    return area(common) / smaller > 0.5;
}

} // namespace

QList<QRect> ScreenOCRTokens::apportionedBoxes(const QRect& line, const QStringList& symbols, const QList<bool>& wordStarts)
{
    QList<double> before(symbols.size(), 0.0); // the space before each symbol
    QList<double> widths(symbols.size(), 0.0);
    double total = 0;
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        widths[i] = emsOf(symbols.at(i));
        // A `wordStarts` list shorter than the symbols is accepted: the missing entries count as
        // no word start.
        if (i > 0 && i < wordStarts.size() && wordStarts.at(i)) {
            const bool cjkBoth = !symbols.at(i - 1).isEmpty() && !symbols.at(i).isEmpty()
                && isCjk(symbols.at(i - 1).toUcs4().constLast()) && isCjk(symbols.at(i).toUcs4().constFirst());
            before[i] = cjkBoth ? 0.0 : 0.5;
        }
        total += before.at(i) + widths.at(i);
    }
    QList<QRect> boxes;
    boxes.reserve(symbols.size());
    // Without any width to share out, or without a line box, each symbol gets the whole line, so
    // the result still has one box per symbol.
    if (total <= 0 || line.isEmpty()) {
        for (qsizetype i = 0; i < symbols.size(); ++i)
            boxes.append(line);
        return boxes;
    }
    const double perEm = line.width() / total;
    double at = line.left();
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        at += before.at(i) * perEm;
        // The running position is rounded, not each width, so rounding errors do not add up along
        // the line and neighbours without a space share an edge.
        const int left = static_cast<int>(std::lround(at));
        at += widths.at(i) * perEm;
        const int right = static_cast<int>(std::lround(at));
        boxes.append(QRect(left, line.top(), std::max(1, right - left), line.height()));
    }
    return boxes;
}

RecognizedLine ScreenOCRTokens::removingSpacesBetweenCjk(RecognizedLine line)
{
    QString text;
    QList<QRectF> boxes;
    text.reserve(line.text.size());
    boxes.reserve(line.unitBoxes.size());
    const qsizetype size = line.text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (line.text.at(i) == QLatin1Char(' ')) {
            qsizetype next = i;
            while (next < size && line.text.at(next) == QLatin1Char(' '))
                ++next;
            if (isCjk(codePointBefore(line.text, i)) && isCjk(codePointAt(line.text, next))) {
                // Lands on the last space of the run; the loop's own increment then moves to the
                // character after it.
                i = next - 1;
                continue;
            }
        }
        text.append(line.text.at(i));
        // A box is appended for each unit kept, a null one if the input list was too short, so
        // index i of the text and of the boxes stay together.
        boxes.append(i < line.unitBoxes.size() ? line.unitBoxes.at(i) : QRectF());
    }
    line.text = std::move(text);
    line.unitBoxes = std::move(boxes);
    return line;
}

std::optional<ScreenOCRToken> ScreenOCRTokens::token(const RecognizedLine& line)
{
    if (line.text.trimmed().isEmpty())
        return std::nullopt;
    ScreenOCRToken token{line.text, line.boundingBox, {}};
    for (const TextRange& range : SearchQueryNormalizer::ocrTokenRanges(line.text)) {
        QRectF box;
        for (qsizetype i = range.start; i < range.end && i < line.unitBoxes.size(); ++i) {
            const QRectF& unit = line.unitBoxes.at(i);
            // Null boxes are left out of the union, so units the engine gave no box do not affect
            // the word's extent.
            if (!unit.isNull())
                box = box.isNull() ? unit : box.united(unit);
        }
        token.ranges.append({line.text.mid(range.start, range.end - range.start), box.isNull() ? line.boundingBox : box});
    }
    return token;
}

QList<ScreenOCRToken> ScreenOCRTokens::mergingCyrillic(const QList<ScreenOCRToken>& russian, QList<ScreenOCRToken> japanese)
{
    QList<ScreenOCRToken> result = std::move(japanese);
    for (const ScreenOCRToken& russianToken : russian) {
        for (const ScreenOCRToken::Part& cyrillic : russianToken.ranges) {
            if (!cyrillic.text.contains(cyrillicTest()) || SearchQueryNormalizer::containsJapaneseScript(cyrillic.text))
                continue;
            bool met = false;
            // `result` also holds the Cyrillic words appended earlier in this loop, so a later
            // word that overlaps one of them replaces it and is not appended a second time.
            for (ScreenOCRToken& token : result) {
                bool changed = false;
                for (ScreenOCRToken::Part& part : token.ranges) {
                    if (!overlaps(part.boundingBox, cyrillic.boundingBox))
                        continue;
                    // Set before the Japanese test: a Cyrillic word lying on Japanese text counts
                    // as met and is dropped, not appended as a separate token.
                    met = true;
                    if (SearchQueryNormalizer::containsJapaneseScript(part.text))
                        continue;
                    if (part != cyrillic) {
                        part = cyrillic;
                        changed = true;
                    }
                }
                // A token without a replaced part keeps its text exactly as it was read; a changed
                // one is rebuilt from its parts with single spaces.
                if (changed) {
                    QStringList texts;
                    for (const ScreenOCRToken::Part& part : token.ranges)
                        texts.append(part.text);
                    token.text = texts.join(QLatin1Char(' '));
                }
            }
            if (!met)
                result.append({cyrillic.text, cyrillic.boundingBox, {cyrillic}});
        }
    }
    sortInReadingOrder(result);
    return result;
}

bool ScreenOCRTokens::precedesInReadingOrder(const QRectF& a, const QRectF& b)
{
    // With heights 0.04 and 0.06 the limit is 0.02, so centres at 0.50 and 0.51 are on one line
    // and the left edge decides.
    const double smallerHeight = std::min(a.height(), b.height());
    if (std::abs(a.center().y() - b.center().y()) <= 0.5 * smallerHeight)
        return a.left() < b.left();
    // y grows upwards: the higher line has the larger centre.
    return a.center().y() > b.center().y();
}

void ScreenOCRTokens::sortInReadingOrder(QList<ScreenOCRToken>& tokens)
{
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        qsizetype j = i;
        // The token at `i` stays in place until its target is found, so both indexes remain valid
        // during the search. A tie stops the walk, which keeps equal tokens in their order.
        while (j > 0 && precedesInReadingOrder(tokens.at(i).boundingBox, tokens.at(j - 1).boundingBox))
            --j;
        if (j != i)
            tokens.move(i, j);
    }
}

std::optional<ScreenOCRResult> ScreenOCRTokens::result(QList<ScreenOCRToken> tokens)
{
    if (tokens.isEmpty())
        return std::nullopt;
    // The texts are joined in the order given, so sorting has to happen before this call. They are
    // copied out before the tokens are moved into the result.
    QStringList texts;
    texts.reserve(tokens.size());
    for (const ScreenOCRToken& token : tokens)
        texts.append(token.text);
    ScreenOCRResult result;
    result.captured.value = texts.join(QLatin1Char(' '));
    result.captured.source = CapturedText::Source::screenOCR;
    result.captured.sourceTitle = QStringLiteral("Экран");
    result.observations = std::move(tokens);
    return result;
}

} // namespace korvanel
