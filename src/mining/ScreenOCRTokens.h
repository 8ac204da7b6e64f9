#pragma once
// The engine-independent steps of text recognition: a recognised line with
// the boxes of its characters becomes a token with word parts; the Cyrillic
// words of a Russian pass are merged into the Japanese tokens; the tokens
// are put into reading order; the captured text is built from them. Boxes
// are normalised and y-up (see core/TextRecognition.h). Any thread.

#include "core/TextRecognition.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace korvanel {

// A line as the engine read it: its text, the box of each UTF-16 unit of the
// text (a null QRectF where the engine gave none, as for the spaces between
// words) and the line's own box.
struct RecognizedLine {
    QString text;
    QList<QRectF> unitBoxes;
    QRectF boundingBox;
};

class ScreenOCRTokens {
public:
    ScreenOCRTokens() = delete;

    // Whether a character is CJK: ideographs, kana, CJK punctuation,
    // full-width forms.
    static bool isCjk(char32_t c);

    // The boxes of the symbols of one line, in picture pixels along the
    // line's box (left to right): the engine's own symbol boxes are off by up
    // to a character in CJK text, while its line box is tight, so the line is
    // shared out by the symbols' widths, a CJK character counting one em
    // and any other half of one. `wordStarts` says which symbols begin a word:
    // a space before one counts half an em unless CJK stands on both sides.
    static QList<QRect> apportionedBoxes(const QRect& line, const QStringList& symbols, const QList<bool>& wordStarts);

    // Drops the spaces that stand between two CJK characters (ideographs,
    // kana, CJK punctuation, full-width forms), with their boxes.
    static RecognizedLine removingSpacesBetweenCjk(RecognizedLine line);

    // The token of a line, or nothing when its text is blank. Its parts are
    // the tokenizer's words that hold a letter, each with the union of its
    // characters' boxes, or the line's box when none of them has one.
    static std::optional<ScreenOCRToken> token(const RecognizedLine& line);

    // The Cyrillic words of `russian` merged into `japanese`, in reading
    // order: a word that covers more than half of the smaller of its box and
    // a part's box replaces that part unless the part holds Japanese; a word
    // that meets no part is appended as a token of its own.
    static QList<ScreenOCRToken> mergingCyrillic(const QList<ScreenOCRToken>& russian, QList<ScreenOCRToken> japanese);

    // Whether `a` comes before `b`: on one line (centres at most half the
    // smaller height apart) left to right, else the higher line first. Not a
    // strict weak order, so only sortInReadingOrder() uses it.
    static bool precedesInReadingOrder(const QRectF& a, const QRectF& b);
    // A stable insertion sort by precedesInReadingOrder(): a standard sort
    // with a comparison that is not a strict weak order is undefined.
    static void sortInReadingOrder(QList<ScreenOCRToken>& tokens);

    // The result of a list of tokens: nothing when empty, else the captured
    // text (texts joined with one space, screen source, title "Экран").
    static std::optional<ScreenOCRResult> result(QList<ScreenOCRToken> tokens);
};

} // namespace korvanel
