// The bubble reader: its runs with bridged gaps, the column cut into
// strips (thresholds, gaps, chunks of 40 cells, the pixel limits of the
// input and of each strip), the score and the join of each pass, and real
// Tesseract reading a rendered horizontal line and a two-column vertical
// bubble.

#include "manga/MangaFixtures.h"
#include "manga/MangaTextRecognition.h"

#include <QPainter>
#include <QTest>

#include <cmath>

using namespace korvanel;
using namespace korvanel::test;
using Runs = QList<std::pair<int, int>>;

Q_DECLARE_METATYPE(Runs)

namespace {

std::vector<bool> flags(const char* pattern)
{
    std::vector<bool> made;
    for (const char* c = pattern; *c; ++c)
        made.push_back(*c == '#');
    return made;
}

// A white picture with black bars: each (x, width) over rows top … bottom.
QImage bars(QSize size, const QList<std::pair<int, int>>& columns, int top, int bottom)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const auto& [x, width] : columns)
        painter.fillRect(x, top, width, bottom - top, Qt::black);
    return image;
}

bool failsAsDamaged(const std::function<void()>& call)
{
    try {
        call();
    } catch (const MangaBubbleImageError& error) {
        return error.key() == QStringLiteral("Изображение реплики повреждено или слишком велико.");
    }
    return false;
}

} // namespace

class BubbleRecognitionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ranges_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("gap");
        QTest::addColumn<Runs>("runs");
        QTest::newRow("empty") << QString() << 3 << Runs{};
        QTest::newRow("one run") << QStringLiteral("..###..") << 0 << Runs{{2, 5}};
        QTest::newRow("gap of 3 bridged") << QStringLiteral("#...#") << 3 << Runs{{0, 5}};
        QTest::newRow("gap of 4 splits") << QStringLiteral("#....#") << 3 << Runs{{0, 1}, {5, 6}};
        QTest::newRow("ends at its last flag") << QStringLiteral("##.....") << 2 << Runs{{0, 2}};
    }
    void ranges()
    {
        QFETCH(QString, pattern);
        QFETCH(int, gap);
        QFETCH(Runs, runs);
        QCOMPARE(MangaTextRecognition::ranges(flags(pattern.toLatin1().constData()), gap), runs);
    }

    void cutsColumnsIntoStrips()
    {
        // A white picture has no column: the input comes back alone.
        QImage white(120, 90, QImage::Format_RGB32);
        white.fill(Qt::white);
        QList<QImage> strips = MangaTextRecognition::horizontalColumns(white);
        QCOMPARE(strips.size(), 1);
        QCOMPARE(strips.first(), white);
        // A column 2 pixels wide is ignored, one 3 wide is cut.
        QCOMPARE(MangaTextRecognition::horizontalColumns(bars({100, 100}, {{40, 2}}, 10, 30)).first().size(), QSize(100, 100));
        strips = MangaTextRecognition::horizontalColumns(bars({100, 100}, {{40, 3}}, 10, 30));
        QCOMPARE(strips.size(), 1);
        // One cell 20 high in a column 3 wide: c = 20, p = 8, a strip 36 × 36.
        QCOMPARE(strips.first().size(), QSize(8 + 28, 36));
        // Two bars 3 blank pixels apart are one column, 4 apart two.
        QCOMPARE(MangaTextRecognition::horizontalColumns(bars({100, 100}, {{10, 5}, {18, 5}}, 10, 30)).size(), 1);
        QCOMPARE(MangaTextRecognition::horizontalColumns(bars({100, 100}, {{10, 5}, {19, 5}}, 10, 30)).size(), 2);
    }

    void chunksFortyCells()
    {
        // 41 cells of 4 rows with 3 blank rows between them, in a column 6 wide.
        QImage image(40, 41 * 7 + 10, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int i = 0; i < 41; ++i)
            painter.fillRect(17, 5 + i * 7, 6, 4, Qt::black);
        painter.end();
        const QList<QImage> strips = MangaTextRecognition::horizontalColumns(image);
        QCOMPARE(strips.size(), 2);
        // c = 6 (the width), p = 8, s = 14: 8 + 40 × 14 and 8 + 14.
        QCOMPARE(strips.at(0).width(), 8 + 40 * 14);
        QCOMPARE(strips.at(1).width(), 8 + 14);
        QCOMPARE(strips.at(1).height(), 2 * 8 + 6);
    }

    void boundsPixels()
    {
        // Exactly 20,000,000 pixels are cut; one more fails.
        QImage limit(5000, 4000, QImage::Format_Grayscale8);
        limit.fill(255);
        QCOMPARE(MangaTextRecognition::horizontalColumns(limit).size(), 1);
        QImage over(20'000'001, 1, QImage::Format_Grayscale8);
        QVERIFY(!over.isNull());
        over.fill(255);
        QVERIFY(failsAsDamaged([&] { MangaTextRecognition::horizontalColumns(over); }));
        QVERIFY(failsAsDamaged([] { MangaTextRecognition::horizontalColumns(QImage()); }));
        // A heavily inked crop would make one strip far beyond the bound.
        QImage black(4096, 4096, QImage::Format_Grayscale8);
        black.fill(0);
        QVERIFY(failsAsDamaged([&] { MangaTextRecognition::horizontalColumns(black); }));
        // Both passes: the column cut fails after the horizontal pass has run.
        QVERIFY(failsAsDamaged([&] { MangaTextRecognition::recognizeNow(black, std::nullopt); }));
    }

    void scoresPasses()
    {
        using Lines = QList<std::pair<QString, float>>;
        const MangaTextRecognition::Pass horizontal = MangaTextRecognition::scored(
            Lines{{QStringLiteral("今日は"), 0.9f}, {QStringLiteral("  "), 0.1f}, {QStringLiteral("雨"), 0.5f}}, false);
        QCOMPARE(horizontal.text, std::optional<QString>(QStringLiteral("今日は    雨")));
        // Blank lines add no characters: (3 × 0.9 + 1 × 0.5) / √4.
        QVERIFY(std::abs(horizontal.score - 1.6f) < 0.0001f);
        const MangaTextRecognition::Pass vertical =
            MangaTextRecognition::scored(Lines{{QStringLiteral("降って"), 1.0f}, {QStringLiteral("いる"), 1.0f}}, true);
        QCOMPARE(vertical.text, std::optional<QString>(QStringLiteral("降っている")));
        QCOMPARE(MangaTextRecognition::scored(Lines{}, true).text, std::optional<QString>());
        QCOMPARE(MangaTextRecognition::scored(Lines{}, true).score, 0.0f);
        QCOMPARE(MangaTextRecognition::withoutCJKSpaces(QStringLiteral("今 日 は rain cats")),
                 QStringLiteral("今日は rain cats"));
    }

    void readsRenderedBubbles()
    {
        // A picture without ink has no text in either pass.
        QImage blank(300, 200, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QCOMPARE(MangaTextRecognition::recognizeNow(blank, std::nullopt), std::optional<QString>());
        const QImage line = horizontalText({QStringLiteral("猫が本を読む")}, 48);
        const std::optional<QString> horizontal = MangaTextRecognition::recognizeNow(line, false);
        QVERIFY(horizontal);
        QVERIFY2(horizontal->contains(QStringLiteral("本を読")), qPrintable(*horizontal));
        // Two vertical columns, read right to left and top down, through
        // both passes: the column pass wins.
        const QImage bubble = verticalBubble({QStringLiteral("今日は雨が"), QStringLiteral("降っている")}, 48);
        const MangaTextRecognition::Pass rows = MangaTextRecognition::recognizeLines({bubble}, false);
        const MangaTextRecognition::Pass columns =
            MangaTextRecognition::recognizeLines(MangaTextRecognition::horizontalColumns(bubble), true);
        QVERIFY(columns.score > rows.score);
        const std::optional<QString> both = MangaTextRecognition::recognizeNow(bubble, std::nullopt);
        QVERIFY(both);
        QVERIFY2(both->startsWith(QStringLiteral("今日は雨")), qPrintable(*both));
        QVERIFY2(both->contains(QStringLiteral("降")), qPrintable(*both));
        // The asynchronous road gives the same text, and stops when cancelled.
        const std::optional<std::optional<QString>> awaited = awaitValue(MangaTextRecognition::recognize(bubble, std::nullopt));
        QVERIFY(awaited && *awaited);
        QCOMPARE(**awaited, *both);
        CancelSource cancelled;
        cancelled.cancel();
        std::exception_ptr failure;
        QVERIFY(!awaitValue(MangaTextRecognition::recognize(bubble, std::nullopt, cancelled.token()), &failure));
        QVERIFY(failure);
    }
};

QTEST_MAIN(BubbleRecognitionTest)
#include "tst_bubble_recognition.moc"
