// Recognition with the real Tesseract engine on pictures painted with Noto
// CJK: a horizontal line with its word boxes, a vertical column, a Russian
// word beside a Japanese one, a blank picture; off the main thread, while
// the main thread's timers keep firing.

#include "mining/OCRImagePreparation.h"
#include "mining/TesseractTextRecognition.h"

#include "TextPictures.h"
#include "base/TaskOutcome.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace korvanel;
using namespace korvanel::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Returns the first part with exactly this text, or nullptr. The pointer refers into the result,
// so it is valid while that result lives unchanged; the loops must go by reference, as a copied
// token would leave it dangling.
const ScreenOCRToken::Part* partNamed(const ScreenOCRResult& result, const QString& text)
{
    for (const ScreenOCRToken& token : result.observations) {
        for (const ScreenOCRToken::Part& part : token.ranges) {
            if (part.text == text)
                return &part;
        }
    }
    return nullptr;
}

} // namespace

// Boxes come back as fractions of the picture with y upwards, so the tests multiply by its width
// or height to compare in pixels. QRectF's bottom() is y plus height, here the upper edge of the
// text, and (1 - bottom()) * height is its distance from the top of the picture. Tolerances allow
// for the engine's own idea of where glyphs end.
class TesseractRecognitionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot first and skips the others if it fails, so missing language data
    // shows up here and not as wrong text later. The unknown code shows that the check can also
    // answer no.
    void initTestCase()
    {
        QVERIFY(TesseractTextRecognition::isLanguageAvailable(u"jpn"_s));
        QVERIFY(TesseractTextRecognition::isLanguageAvailable(u"jpn_vert"_s));
        QVERIFY(TesseractTextRecognition::isLanguageAvailable(u"rus"_s));
        QVERIFY(!TesseractTextRecognition::isLanguageAvailable(u"xyz"_s));
    }

    void readsALineWithItsWordBoxes()
    {
        const QImage image = paintedLines({800, 120}, {{u"日本語を勉強します"_s, {40, 75}}});
        const std::optional<ScreenOCRResult> result = TesseractTextRecognition::recognizeResult(image);
        QVERIFY(result);
        QCOMPARE(result->captured.value, u"日本語を勉強します"_s);
        QCOMPARE(result->captured.source, CapturedText::Source::screenOCR);
        QCOMPARE(result->observations.size(), 1);
        // The painted text runs from x = 40 to about 400 of 800, y-up between
        // about 0.3 and 0.75 of the height.
        const ScreenOCRToken& token = result->observations.first();
        // The text starts at 40 / 800 = 0.05; the bounds accept 24 to 56 px.
        QVERIFY2(token.boundingBox.left() > 0.03 && token.boundingBox.left() < 0.07,
                 qPrintable(QString::number(token.boundingBox.left())));
        // top() is the lower edge of the text here and bottom() the upper one.
        QVERIFY(token.boundingBox.top() > 0.2 && token.boundingBox.bottom() < 0.85);
        const ScreenOCRToken::Part* first = partNamed(*result, u"日本語"_s);
        const ScreenOCRToken::Part* study = partNamed(*result, u"勉強"_s);
        // partNamed gives nullptr when the word was split differently, so both are checked before
        // they are read.
        QVERIFY(first && study);
        QVERIFY(token.boundingBox.contains(first->boundingBox));
        // 日本語 is three characters of 40 px from x = 40; 勉強 starts after を.
        QVERIFY2(std::abs(first->boundingBox.left() * 800 - 40) < 8, qPrintable(QString::number(first->boundingBox.left())));
        QVERIFY2(std::abs(first->boundingBox.width() * 800 - 120) < 16, qPrintable(QString::number(first->boundingBox.width())));
        // Four characters of 40 px come before 勉強, so it starts at 40 + 4 * 40 = 200.
        QVERIFY2(std::abs(study->boundingBox.left() * 800 - 200) < 10, qPrintable(QString::number(study->boundingBox.left())));
    }

    void readsATallRegionAsAColumn()
    {
        const QImage image = paintedColumn(u"縦書きの文章です"_s);
        // Makes sure the painted picture is tall enough for the aspect limit; a shorter one would
        // not exercise the column case.
        QVERIFY(image.height() >= TesseractTextRecognition::verticalAspect * image.width());
        const std::optional<ScreenOCRResult> result = TesseractTextRecognition::recognizeResult(image);
        QVERIFY(result);
        QCOMPARE(result->captured.value, u"縦書きの文章です"_s);
        // A column: its box is taller than wide, around the painted
        // characters (x from 40 to 80 of 120, y from 40 down).
        const QRectF box = result->observations.first().boundingBox;
        // Fractions of a narrow, tall picture cannot be compared directly, so both sides are
        // turned into pixels first. Eight characters 50 px apart cover about 390 px in height
        // against 40 in width, well above the factor 3.
        QVERIFY2(box.height() * image.height() > 3 * box.width() * image.width(), qPrintable(QString::number(box.width())));
        QVERIFY2(std::abs(box.left() * image.width() - 40) < 8, qPrintable(QString::number(box.left())));
        // The column starts 40 px below the top edge, so its upper edge has to be flipped before
        // comparing.
        QVERIFY2(std::abs((1 - box.bottom()) * image.height() - 40) < 12, qPrintable(QString::number(box.bottom())));
        const ScreenOCRToken::Part* sentence = partNamed(*result, u"文章"_s);
        QVERIFY(sentence);
        // 文章 are the fifth and sixth of eight characters, 50 px apart from
        // y = 40, so they cover about y = 240 to 340.
        const double sentenceTop = (1 - sentence->boundingBox.bottom()) * image.height();
        // A height needs no flip, just scaling: two characters 50 px apart give about 100.
        const double sentenceHeight = sentence->boundingBox.height() * image.height();
        QVERIFY2(std::abs(sentenceTop - 240) < 15, qPrintable(QString::number(sentenceTop)));
        QVERIFY2(std::abs(sentenceHeight - 100) < 20, qPrintable(QString::number(sentenceHeight)));
    }

    void mergesARussianWordBesideAJapaneseOne()
    {
        const QImage image =
            paintedLines({900, 220}, {{u"日本語"_s, {40, 80}}, {u"привет"_s, {420, 80}}, {u"東京に行きます"_s, {40, 180}}});
        const std::optional<ScreenOCRResult> result = TesseractTextRecognition::recognizeResult(image);
        QVERIFY(result);
        // The words are looked up separately, so spacing and the way lines are split between them
        // stay open.
        QVERIFY2(result->captured.value.contains(u"привет"_s), qPrintable(result->captured.value));
        QVERIFY2(result->captured.value.contains(u"日本語"_s), qPrintable(result->captured.value));
        QVERIFY2(result->captured.value.contains(u"東京に行きます"_s), qPrintable(result->captured.value));
        // Reading order: the upper line first.
        QVERIFY(result->captured.value.indexOf(u"日本語"_s) < result->captured.value.indexOf(u"東京"_s));
        const ScreenOCRToken::Part* russian = partNamed(*result, u"привет"_s);
        // Finding the word as a part shows that it kept a box of its own, and its left edge is
        // then checked at 420 of 900 px.
        QVERIFY(russian);
        QVERIFY2(std::abs(russian->boundingBox.left() * 900 - 420) < 12,
                 qPrintable(QString::number(russian->boundingBox.left())));
    }

    void readsLightTextOnADarkGround()
    {
        QImage image = paintedLines({700, 100}, {{u"字幕のテキスト"_s, {40, 65}}});
        // Swaps dark and light while the glyph shapes stay the same, so the expected text does not
        // change.
        image.invertPixels();
        const std::optional<ScreenOCRResult> result = TesseractTextRecognition::recognizeResult(image);
        QVERIFY(result);
        QCOMPARE(result->captured.value, u"字幕のテキスト"_s);
    }

    void upscalesSmallText()
    {
        const QImage image = paintedLines({300, 30}, {{u"小さい文字です"_s, {10, 20}}}, 13);
        // Preparation is run separately to look at the scale it picks. Correct text alone would
        // not prove upscaling, as the engine might read small glyphs unaided. The recognition
        // below still gets the unscaled picture.
        const OCRImagePreparation prepared = OCRImagePreparation::prepare(image, false);
        QVERIFY2(prepared.scale >= 2.0, qPrintable(QString::number(prepared.textExtent)));
        const std::optional<ScreenOCRResult> result = TesseractTextRecognition::recognizeResult(image);
        QVERIFY(result);
        QCOMPARE(result->captured.value, u"小さい文字です"_s);
    }

    void aBlankPictureGivesNothing()
    {
        // An even colour that is neither black nor white has no text to find. The null image must
        // end the same way, with nullopt.
        QImage blank(640, 120, QImage::Format_RGB32);
        blank.fill(QColor(30, 60, 90));
        QVERIFY(!TesseractTextRecognition::recognizeResult(blank));
        QVERIFY(!TesseractTextRecognition::recognizeResult(QImage()));
    }

    void recognisesOffTheMainThread()
    {
        TesseractTextRecognition recognition;
        QTimer timer;
        timer.setInterval(10);
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longestGap = 0;
        // Without ticks the longest gap would stay 0 and its bound would hold for no reason, so
        // the count is checked as well.
        int ticks = 0;
        // The lambda holds references to locals. The timer is a local too, and its destruction
        // ends the connection, so no tick can reach them after the function returns.
        connect(&timer, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            longestGap = std::max(longestGap, now - last);
            last = now;
            ++ticks;
        });
        // The clock has to run before the first tick reads it. As the last tick starts at 0, the
        // first gap also includes the painting below, which happens on the main thread.
        clock.start();
        timer.start();
        const QImage image = paintedLines({1200, 120}, {{u"日本語の字幕が表示されています"_s, {40, 75}}});
        auto first = watch(recognition.recognizeResultOffMain(image));
        // Waiting here runs the event loop, which lets the timer fire while the recognition is
        // under way.
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, 60000);
        // Started after the first has finished, this shows that the same object can recognise
        // again and gives the same text.
        auto second = watch(recognition.recognizeResultOffMain(image));
        QTRY_VERIFY_WITH_TIMEOUT(second->finished, 60000);
        timer.stop();
        // Checked before the values are read; the message joins both error texts, so either
        // failure is shown.
        QVERIFY2(first->succeeded() && second->succeeded(), qPrintable(first->errorText() + second->errorText()));
        // Success and a found text are separate: a task can succeed and still hold an empty
        // optional, as for a blank picture.
        QVERIFY(first->value->has_value());
        QCOMPARE(first->value->value().captured.value, u"日本語の字幕が表示されています"_s);
        QCOMPARE(second->value->value().captured.value, first->value->value().captured.value);
        // One recognition takes about a second here; the timer never waited
        // that long (the bound leaves room for a loaded machine).
        QVERIFY(ticks > 5);
        // A blocked main thread delays the next tick, so the stall appears as one long gap.
        QVERIFY2(longestGap < 500, qPrintable(QString::number(longestGap)));
    }
};

QTEST_MAIN(TesseractRecognitionTest)
#include "tst_tesseract_recognition.moc"
