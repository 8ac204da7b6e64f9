// The engine-independent steps of text recognition: spaces between CJK
// characters, word parts with their boxes over the tokenizer's ranges, the
// Cyrillic merge, reading order (with a comparison that is not a strict
// weak order) and the captured text of a result.

#include "mining/ScreenOCRTokens.h"

#include <QTest>

using namespace korvanel;
using namespace Qt::Literals::StringLiterals;

// These macros specialise a Qt template for the column types, so they must stand outside any
// namespace and ahead of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(QList<ScreenOCRToken>)
Q_DECLARE_METATYPE(QList<ScreenOCRToken::Part>)
Q_DECLARE_METATYPE(QList<QRectF>)
Q_DECLARE_METATYPE(QList<QRect>)
Q_DECLARE_METATYPE(QList<bool>)

namespace {

ScreenOCRToken::Part part(const QString& text, QRectF box)
{
    return {text, box};
}

// Rows that check just order or joined text pass an empty parts list; the merge rows need real
// parts, since replacement works on those.
ScreenOCRToken line(const QString& text, QRectF box, QList<ScreenOCRToken::Part> parts)
{
    return {text, box, std::move(parts)};
}

// One box per UTF-16 unit, 0.1 wide, side by side from the left.
QList<QRectF> unitBoxes(const QString& text)
{
    QList<QRectF> boxes;
    for (qsizetype i = 0; i < text.size(); ++i)
        boxes.append(QRectF(0.1 * static_cast<double>(i), 0.5, 0.1, 0.1));
    return boxes;
}

// Reduces tokens to their texts, so that a failed comparison prints readable strings instead of
// bare structures.
QStringList textsOf(const QList<ScreenOCRToken>& tokens)
{
    QStringList texts;
    for (const ScreenOCRToken& token : tokens)
        texts.append(token.text);
    return texts;
}

} // namespace

// The steps are tested one by one on hand-made input, without an engine. Boxes of lines, tokens
// and parts are fractions with y growing upwards, so a larger y is higher on the screen; the boxes
// shared out by symbol widths are whole pixels instead.
class ScreenOCRTokensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dropsSpacesBetweenCjkCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("between kanji") << u"日本 語"_s << u"日本語"_s;
        QTest::newRow("several spaces") << u"日本  語 の"_s << u"日本語の"_s;
        QTest::newRow("before CJK punctuation") << u"テスト 。"_s << u"テスト。"_s;
        QTest::newRow("full-width digits") << u"第 １ 話"_s << u"第１話"_s;
        // The first character is a surrogate pair, so the unit before the space is a low
        // surrogate. It has to be read together with its partner to be recognised as CJK.
        QTest::newRow("outside the BMP") << u"𠀋 日"_s << u"𠀋日"_s;
        // A space goes away when both neighbours are CJK; one CJK neighbour is not enough.
        QTest::newRow("beside Latin") << u"日本 abc"_s << u"日本 abc"_s;
        QTest::newRow("beside Cyrillic") << u"мир 日本"_s << u"мир 日本"_s;
        QTest::newRow("between Latin") << u"a b"_s << u"a b"_s;
        // The outer spaces have a neighbour on one side only, so they stay.
        QTest::newRow("leading and trailing") << u" 日本 "_s << u" 日本 "_s;
    }
    void dropsSpacesBetweenCjkCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QList<QRectF> boxes;
        // Spaces get a null box and characters a real one, which exposes text and boxes drifting
        // apart. For "日本 語" the boxes are 0, 1, null, 3; dropping the space from the text but the
        // last box from the list would leave 語 with the null one.
        for (qsizetype i = 0; i < text.size(); ++i)
            boxes.append(text.at(i) == QLatin1Char(' ') ? QRectF() : QRectF(static_cast<double>(i), 0, 1, 1));
        const RecognizedLine out = ScreenOCRTokens::removingSpacesBetweenCjk({text, boxes, QRectF(0, 0, 1, 1)});
        QCOMPARE(out.text, expected);
        // Every unit keeps its own box.
        QCOMPARE(out.unitBoxes.size(), out.text.size());
        for (qsizetype i = 0; i < out.text.size(); ++i) {
            // Spaces that were kept still carry the null box they came in with, so they are
            // skipped.
            if (out.text.at(i) != QLatin1Char(' '))
                QVERIFY(!out.unitBoxes.at(i).isNull());
        }
    }

    void sharesALineOutBySymbolWidths_data()
    {
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<QList<bool>>("wordStarts");
        QTest::addColumn<QList<QRect>>("boxes");
        // Four symbols of one em share 120 px, so each is 30 px wide. The word starts at に and 行
        // add no gap, because no space is counted between CJK symbols.
        QTest::newRow("CJK, one em each") << QStringList{u"東"_s, u"京"_s, u"に"_s, u"行"_s} << QList{true, false, true, true}
                                          << QList{QRect(100, 10, 30, 40), QRect(130, 10, 30, 40), QRect(160, 10, 30, 40),
                                                   QRect(190, 10, 30, 40)};
        // The widths are 1 for 日, 0.5 for a space, 0.5 each for a and b, 0.5 for a second space
        // and 1 for 本: 4 em in 120 px, or 30 px per em. So a starts at 100 + 30 + 15 = 145 and 本
        // at 190. The spaces come from the word starts, as the symbol list holds none.
        QTest::newRow("Latin letters and a space count half")
            << QStringList{u"日"_s, u"a"_s, u"b"_s, u"本"_s} << QList{true, true, false, true}
            << QList{QRect(100, 10, 30, 40), QRect(145, 10, 15, 40), QRect(160, 10, 15, 40), QRect(190, 10, 30, 40)};
    }
    void sharesALineOutBySymbolWidths()
    {
        QFETCH(QStringList, symbols);
        QFETCH(QList<bool>, wordStarts);
        QFETCH(QList<QRect>, boxes);
        QCOMPARE(ScreenOCRTokens::apportionedBoxes(QRect(100, 10, 120, 40), symbols, wordStarts), boxes);
    }

    void givesWordsTheUnionOfTheirCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QRectF>>("boxes");
        QTest::addColumn<QList<ScreenOCRToken::Part>>("parts");
        const QString sentence = u"日本語のテスト"_s;
        // Each part covers its own units: テスト is units 4 to 6, so its box runs from 0.4 to 0.7.
        QTest::newRow("words of a sentence")
            << sentence << unitBoxes(sentence)
            << QList{part(u"日本語"_s, QRectF(0, 0.5, 0.3, 0.1)), part(u"の"_s, QRectF(0.3, 0.5, 0.1, 0.1)),
                     part(u"テスト"_s, QRectF(0.4, 0.5, 0.3, 0.1))};
        const QString numbered = u"123 日本"_s;
        // 日本 is units 4 and 5, so its box starts at 0.4: the digits and the space still count as
        // positions although they form no part.
        QTest::newRow("a number is no word")
            << numbered << unitBoxes(numbered) << QList{part(u"日本"_s, QRectF(0.4, 0.5, 0.2, 0.1))};
        // The line still becomes a token with its full text; it just has no parts.
        QTest::newRow("digits only") << u"１２３"_s << unitBoxes(u"１２３"_s) << QList<ScreenOCRToken::Part>{};
        // The union of null boxes is null, so the part falls back to the line's box, which the
        // test passes as (0, 0, 1, 0.2).
        QTest::newRow("no character boxes: the line's")
            << u"日本"_s << QList<QRectF>{QRectF(), QRectF()} << QList{part(u"日本"_s, QRectF(0, 0, 1, 0.2))};
    }
    void givesWordsTheUnionOfTheirCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QList<QRectF>, boxes);
        QFETCH(QList<ScreenOCRToken::Part>, parts);
        const std::optional<ScreenOCRToken> token = ScreenOCRTokens::token({text, boxes, QRectF(0, 0, 1, 0.2)});
        // Checked first because the comparisons below dereference the optional.
        QVERIFY(token);
        QCOMPARE(token->text, text);
        QCOMPARE(token->boundingBox, QRectF(0, 0, 1, 0.2));
        QCOMPARE(token->ranges, parts);
    }

    // Whitespace alone gives nullopt, even though the line has a box of its own.
    void aBlankLineIsNoToken() { QVERIFY(!ScreenOCRTokens::token({u"  \n"_s, {}, QRectF(0, 0, 1, 1)})); }

    void mergesCyrillicWords_data()
    {
        QTest::addColumn<QList<ScreenOCRToken>>("russian");
        QTest::addColumn<QList<ScreenOCRToken>>("japanese");
        QTest::addColumn<QList<ScreenOCRToken>>("merged");
        const QRectF lineBox(0, 0.5, 1, 0.1);
        const QRectF left(0.1, 0.5, 0.2, 0.1);
        const QRectF right(0.5, 0.5, 0.2, 0.1);
        const QList japanese{line(u"abc 日本"_s, lineBox, {part(u"abc"_s, left), part(u"日本"_s, right)})};
        // Builds a recognised line of a single word whose line box and part box are the same.
        auto russianWord = [](const QString& text, QRectF box) { return QList{line(text, box, {part(text, box)})}; };

        QTest::newRow("replaces a Latin part, the line box stays")
            << russianWord(u"мир"_s, left) << japanese
            << QList{line(u"мир 日本"_s, lineBox, {part(u"мир"_s, left), part(u"日本"_s, right)})};
        // The word is dropped, not appended as a line of its own: the Japanese list must come back
        // unchanged.
        QTest::newRow("never replaces a Japanese part") << russianWord(u"мир"_s, right) << japanese << japanese;
        // This box runs from 0.2 to 0.4 and the Latin part from 0.1 to 0.3. They share 0.1 of a
        // width of 0.2, exactly half, and a replacement needs more than that.
        const QRectF halfOver(0.2, 0.5, 0.2, 0.1);
        QTest::newRow("exactly half is no overlap: appended")
            << russianWord(u"мир"_s, halfOver) << japanese
            << QList{japanese.first(), line(u"мир"_s, halfOver, {part(u"мир"_s, halfOver)})};
        QTest::newRow("mixed with Japanese: ignored") << russianWord(u"мир日本"_s, left) << japanese << japanese;
        QTest::newRow("no Cyrillic letter: ignored") << russianWord(u"abc"_s, left) << japanese << japanese;

        // The Russian word spans 0.1 to 0.3 and covers both parts entirely, though each part is
        // just half the word's width. Measured against the word alone neither would count as
        // overlapped. Both are replaced, so the word appears twice in the text with the same box.
        const QList twoLatin{
            line(u"ab cd"_s, lineBox, {part(u"ab"_s, QRectF(0.1, 0.5, 0.1, 0.1)), part(u"cd"_s, QRectF(0.2, 0.5, 0.1, 0.1))})};
        QTest::newRow("one word replaces several parts")
            << russianWord(u"мир"_s, left) << twoLatin
            << QList{line(u"мир мир"_s, lineBox, {part(u"мир"_s, left), part(u"мир"_s, left)})};

        const QRectF below(0.1, 0.1, 0.2, 0.1);
        // мир meets no part at this height and is appended. мира then lies over that new part and
        // replaces it, which leaves one token, so words must be matched against the list as it
        // grows.
        QTest::newRow("an appended word meets later ones")
            << QList{line(u"мир мира"_s, below, {part(u"мир"_s, below), part(u"мира"_s, below)})} << japanese
            << QList{japanese.first(), line(u"мира"_s, below, {part(u"мира"_s, below)})};
        // The word is appended but has the larger y, 0.8 against 0.5, so the final sort puts it in
        // front.
        QTest::newRow("sorted into reading order")
            << russianWord(u"заголовок"_s, QRectF(0.1, 0.8, 0.3, 0.1)) << japanese
            << QList{line(u"заголовок"_s, QRectF(0.1, 0.8, 0.3, 0.1), {part(u"заголовок"_s, QRectF(0.1, 0.8, 0.3, 0.1))}),
                     japanese.first()};
    }
    void mergesCyrillicWords()
    {
        QFETCH(QList<ScreenOCRToken>, russian);
        QFETCH(QList<ScreenOCRToken>, japanese);
        QFETCH(QList<ScreenOCRToken>, merged);
        const QList<ScreenOCRToken> result = ScreenOCRTokens::mergingCyrillic(russian, japanese);
        // The texts go first for a readable failure; the full comparison after it adds the line
        // boxes and parts.
        QCOMPARE(textsOf(result), textsOf(merged));
        QCOMPARE(result, merged);
    }

    void sortsIntoReadingOrder_data()
    {
        QTest::addColumn<QList<ScreenOCRToken>>("tokens");
        QTest::addColumn<QStringList>("order");
        // The lower edges are 0.04 apart, within half of the height 0.1, so x decides the order.
        QTest::newRow("one line, left to right")
            << QList{line(u"b"_s, QRectF(0.5, 0.5, 0.1, 0.1), {}), line(u"a"_s, QRectF(0.1, 0.54, 0.1, 0.1), {})}
            << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("higher line first") << QList{line(u"low"_s, QRectF(0.1, 0.2, 0.5, 0.1), {}),
                                                    line(u"high"_s, QRectF(0.5, 0.7, 0.1, 0.1), {})}
                                           << QStringList{u"high"_s, u"low"_s};
        // Both the lower edges (0.5 and 0.55) and the upper ones (0.7 and 0.65) are 0.05 apart,
        // half of the smaller height 0.1. The row expects x to decide at that distance.
        QTest::newRow("half the smaller height apart is one line")
            << QList{line(u"right"_s, QRectF(0.5, 0.5, 0.1, 0.2), {}), line(u"left"_s, QRectF(0.1, 0.55, 0.1, 0.1), {})}
            << QStringList{u"left"_s, u"right"_s};
        QTest::newRow("equal boxes keep their order")
            << QList{line(u"first"_s, QRectF(0.1, 0.5, 0.1, 0.1), {}), line(u"second"_s, QRectF(0.1, 0.5, 0.1, 0.1), {})}
            << QStringList{u"first"_s, u"second"_s};
        // Each box is on one line with the next but not with the one after:
        // the comparison is not transitive; the stable sort still ends.
        QTest::newRow("a chain of near lines")
            << QList{line(u"t1"_s, QRectF(0.3, 0.53, 0.1, 0.1), {}), line(u"t2"_s, QRectF(0.2, 0.49, 0.1, 0.1), {}),
                     line(u"t3"_s, QRectF(0.1, 0.45, 0.1, 0.1), {})}
            << QStringList{u"t2"_s, u"t1"_s, u"t3"_s};
    }
    void sortsIntoReadingOrder()
    {
        QFETCH(QList<ScreenOCRToken>, tokens);
        QFETCH(QStringList, order);
        // In the chain row neighbours are 0.04 apart and the ends 0.08, so t2 goes before t1, t1
        // before t3, and t3 before t2. No order satisfies all three; the expected one is what this
        // sort yields, and another stable algorithm could give a different one.
        ScreenOCRTokens::sortInReadingOrder(tokens);
        QCOMPARE(textsOf(tokens), order);
    }

    void joinsTheTokensIntoTheCapturedText()
    {
        QVERIFY(!ScreenOCRTokens::result({}));
        // The tokens are already in reading order, so the joined text says nothing about sorting.
        // The digits-only line must be in it too.
        const std::optional<ScreenOCRResult> result =
            ScreenOCRTokens::result({line(u"日本語"_s, QRectF(0, 0.5, 1, 0.1), {}), line(u"テスト"_s, QRectF(0, 0.2, 1, 0.1), {}),
                                     line(u"１２３"_s, QRectF(0, 0.1, 1, 0.1), {})});
        QVERIFY(result);
        QCOMPARE(result->captured.value, u"日本語 テスト １２３"_s);
        QCOMPARE(result->captured.source, CapturedText::Source::screenOCR);
        // QCOMPARE needs the same type on both sides, hence the wrapped literal.
        QCOMPARE(result->captured.sourceTitle, std::optional(u"Экран"_s));
        QCOMPARE(result->observations.size(), 3);
    }
};

QTEST_MAIN(ScreenOCRTokensTest)
#include "tst_screen_ocr_tokens.moc"
