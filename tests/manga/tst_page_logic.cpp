// The manga reader's page arithmetic: spreads with and without a separate
// cover, right to left, the steps of page moves and the last page, the
// drawn page sizes, rooms, word boxes, page-turn zones and bubble crops.

#include "manga/MangaPageLogic.h"
#include "manga/MangaPageCache.h"
#include "manga/MangaZoomInput.h"

#include <QTest>

#include <cmath>

using namespace korvanel;
using Pages = QList<qint64>;

// Registers the enum with QVariant, which is how the data tables below store a mode in a row and
// QFETCH gets it back.
Q_DECLARE_METATYPE(korvanel::MangaReadingMode)

class PageLogicTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the asked page, the page count and the settings, then the pages in the order
    // they stand on screen from left to right. With a separate cover, spreads begin at odd pages,
    // so page 2 of seven belongs to 1-2; without one they begin at even pages, so page 3 belongs
    // to 2-3.
    void displayedPages_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<MangaReadingMode>("mode");
        QTest::addColumn<bool>("coverAlone");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<Pages>("shown");
        const auto spread = MangaReadingMode::spread;
        // An empty manga gives an empty list whatever page is asked for, so callers must not
        // expect a first element.
        QTest::newRow("no pages") << qint64(3) << qint64(0) << spread << true << false << Pages{};
        // Cover and direction are both on here and change nothing, since single mode shows one
        // page.
        QTest::newRow("single") << qint64(4) << qint64(10) << MangaReadingMode::single << true << true << Pages{4};
        QTest::newRow("past the end") << qint64(40) << qint64(10) << MangaReadingMode::single << true << false << Pages{9};
        QTest::newRow("cover alone") << qint64(0) << qint64(7) << spread << true << false << Pages{0};
        QTest::newRow("cover, 2 shows 1-2") << qint64(2) << qint64(7) << spread << true << false << Pages{1, 2};
        QTest::newRow("cover, seven pages, 6") << qint64(6) << qint64(7) << spread << true << false << Pages{5, 6};
        // The spreads of six pages are [0] [1 2] [3 4] [5]. The partner of page 5 would be page 6,
        // which does not exist, so it is left out instead of being listed past the end.
        QTest::newRow("cover, six pages, 5 alone") << qint64(5) << qint64(6) << spread << true << false << Pages{5};
        QTest::newRow("no cover, 3 shows 2-3") << qint64(3) << qint64(7) << spread << false << false << Pages{2, 3};
        QTest::newRow("no cover, five pages, 4 alone") << qint64(4) << qint64(5) << spread << false << false << Pages{4};
        QTest::newRow("right to left") << qint64(1) << qint64(7) << spread << true << true << Pages{2, 1};
        // Three steps meet in this row: 40 is clamped to 6, page 6 is aligned to the spread 5-6,
        // and right to left turns that into 6, 5.
        QTest::newRow("past the end, spread") << qint64(40) << qint64(7) << spread << true << true << Pages{6, 5};
    }
    void displayedPages()
    {
        QFETCH(qint64, index);
        QFETCH(qint64, count);
        QFETCH(MangaReadingMode, mode);
        QFETCH(bool, coverAlone);
        QFETCH(bool, rightToLeft);
        QFETCH(Pages, shown);
        QCOMPARE(mangaPages::displayedPages(index, count, mode, coverAlone, rightToLeft), shown);
    }

    // The two lists are whole walks through a manga, one from its first page and one from its last
    // spread. In spread mode a walk names the first page of each spread, never the second.
    void movesStepThroughSpreads_data()
    {
        QTest::addColumn<MangaReadingMode>("mode");
        QTest::addColumn<bool>("coverAlone");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<Pages>("forward");
        QTest::addColumn<Pages>("back");
        QTest::newRow("single, ten pages") << MangaReadingMode::single << true << qint64(10)
                                           << Pages{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << Pages{9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
        QTest::newRow("cover alone, six pages")
            << MangaReadingMode::spread << true << qint64(6) << Pages{0, 1, 3, 5} << Pages{5, 3, 1, 0};
        QTest::newRow("no cover, five pages")
            << MangaReadingMode::spread << false << qint64(5) << Pages{0, 2, 4} << Pages{4, 2, 0};
        QTest::newRow("continuous") << MangaReadingMode::continuous << true << qint64(3) << Pages{0, 1, 2} << Pages{2, 1, 0};
    }
    // Follows moveTarget from the first expected page until it returns the page it was given. That
    // repeated page is the sign for the end of the manga, and it is also what ends the loops here.
    void movesStepThroughSpreads()
    {
        QFETCH(MangaReadingMode, mode);
        QFETCH(bool, coverAlone);
        QFETCH(qint64, count);
        QFETCH(Pages, forward);
        QFETCH(Pages, back);
        Pages visited{forward.first()};
        for (qint64 page = forward.first();;) {
            const qint64 next = mangaPages::moveTarget(true, page, count, mode, coverAlone);
            if (next == page)
                break;
            visited.append(next);
            page = next;
        }
        QCOMPARE(visited, forward);
        // The way back starts at the last spread's first page, for example 5 of six pages with a
        // cover, and must end at 0.
        Pages returned{back.first()};
        for (qint64 page = back.first();;) {
            const qint64 next = mangaPages::moveTarget(false, page, count, mode, coverAlone);
            if (next == page)
                break;
            returned.append(next);
            page = next;
        }
        QCOMPARE(returned, back);
    }

    void lastPageOfSpreads()
    {
        // Five pages, cover alone: [0] [1 2] [3 4]; 3 is the last spread.
        QCOMPARE(mangaPages::moveTarget(true, 3, 5, MangaReadingMode::spread, true), qint64(3));
        // Six pages: 5 is a spread of its own after 3.
        QCOMPARE(mangaPages::moveTarget(true, 3, 6, MangaReadingMode::spread, true), qint64(5));
        // With no pages the target stays 0 and does not become -1, the index that a plain count
        // minus one would give.
        QCOMPARE(mangaPages::moveTarget(true, 0, 0, MangaReadingMode::spread, true), qint64(0));
        // Alignment of a saved page.
        QCOMPARE(mangaPages::alignedToSpread(4, true), qint64(3));
        // Without a cover even pages begin a spread, so 4 stays and 7 goes back to 6. With one, 4
        // goes back to 3, while the cover at 0 has nothing before it and stays.
        QCOMPARE(mangaPages::alignedToSpread(4, false), qint64(4));
        QCOMPARE(mangaPages::alignedToSpread(0, true), qint64(0));
        QCOMPARE(mangaPages::alignedToSpread(7, false), qint64(6));
        // The second argument is a count, so the highest page is one less: 12 of 8 becomes 7.
        QCOMPARE(mangaPages::clamped(12, 8), qint64(7));
        QCOMPARE(mangaPages::clamped(-3, 8), qint64(0));
    }

    // The rows are for a page of 800 × 1200 pixels. In a room of 600 × 800 the width allows a
    // scale of 0.75 and the height 0.667; fitting the page takes the smaller, 533.333 × 800, and
    // fitting the width takes 0.75, 600 × 900. Zoom multiplies the result, so a zoomed page may
    // exceed the room.
    void sizesPages_data()
    {
        QTest::addColumn<QSizeF>("available");
        QTest::addColumn<bool>("fitWidth");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QSizeF>("drawn");
        QTest::newRow("fit page") << QSizeF(600, 800) << false << 1.0 << QSizeF(533.333, 800);
        QTest::newRow("fit width") << QSizeF(600, 800) << true << 1.0 << QSizeF(600, 900);
        QTest::newRow("fit page, zoom 2") << QSizeF(600, 800) << false << 2.0 << QSizeF(1066.667, 1600);
        // A height of 0 stands for a room without a height limit, as in a column: the width alone
        // decides, and 700 × 1200 / 800 gives 1050 even though fitWidth is off.
        QTest::newRow("column") << QSizeF(700, 0) << false << 1.0 << QSizeF(700, 1050);
    }
    void sizesPages()
    {
        QFETCH(QSizeF, available);
        QFETCH(bool, fitWidth);
        QFETCH(double, zoom);
        QFETCH(QSizeF, drawn);
        const QSizeF size = mangaPages::displayedSize(QSize(800, 1200), available, fitWidth, zoom);
        // The expected sizes are rounded to three decimals, so an exact comparison of 533.333 with
        // 533.3333… would fail.
        QVERIFY2(std::abs(size.width() - drawn.width()) < 0.01 && std::abs(size.height() - drawn.height()) < 0.01,
                 qPrintable(QStringLiteral("%1 × %2").arg(size.width()).arg(size.height())));
    }

    void roomsNeverVanish()
    {
        // Less room than the margins take gives 1 × 1, not a zero or negative size that later
        // divisions and scales would have to handle.
        QCOMPARE(mangaPages::pagedRoom(QSizeF(10, 12), 1), QSizeF(1, 1));
        // The height loses 16, from 400 to 384. The width loses 16 as well and is then shared by
        // two pages: (216 − 16) / 2 = 100.
        QCOMPARE(mangaPages::pagedRoom(QSizeF(216, 400), 2), QSizeF(100, 384));
    }

    void wordBoxesFlipAndGrow()
    {
        // Bottom-left origin: a word whose box spans y 0.7 … 0.8 of a page
        // 1000 high is drawn from y = 200 down.
        const QRectF box = mangaPages::wordBoxRect(QRectF(0.1, 0.7, 0.2, 0.1), QSizeF(500, 1000));
        // The flip needs the box's height as well as its y: (1 − 0.7 − 0.1) × 1000 = 200. Using 1
        // − 0.7 alone would give 300, the lower edge.
        QCOMPARE(box, QRectF(50, 200, 100, 100));
        // 3 × 5 points grows to 8 × 8 from its top-left corner.
        const QRectF small = mangaPages::wordBoxRect(QRectF(0.5, 0.5, 3.0 / 500, 5.0 / 1000), QSizeF(500, 1000));
        QCOMPARE(small.size(), QSizeF(8, 8));
        // The top is (1 − 0.5 − 0.005) × 1000 = 495, taken before the box grows, so the added size
        // goes to the right and downwards.
        QCOMPARE(small.topLeft(), QPointF(250, 495));
    }

    // The zones are -1 at the left edge, 1 at the right edge and 0 between them. At 300 wide an
    // edge zone is 60, a fifth of the width; at 500 a fifth would be 100, but the zone ends at 96.
    // The limits themselves belong to the zones: 60 and 240 turn, 61 does not.
    void turnZones_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("zone");
        QTest::newRow("300 wide, at 60") << 300.0 << 60.0 << -1;
        QTest::newRow("300 wide, at 61") << 300.0 << 61.0 << 0;
        QTest::newRow("300 wide, at 240") << 300.0 << 240.0 << 1;
        QTest::newRow("500 wide, at 96") << 500.0 << 96.0 << -1;
        QTest::newRow("500 wide, at 97") << 500.0 << 97.0 << 0;
        QTest::newRow("500 wide, at 404") << 500.0 << 404.0 << 1;
    }
    void turnZones()
    {
        QFETCH(double, width);
        QFETCH(double, x);
        QFETCH(int, zone);
        QCOMPARE(mangaPages::turnZone(QPointF(x, 50), QSizeF(width, 400)), zone);
    }

    void cropsRoundOutward()
    {
        // The page is drawn at half its pixels; a selection of 10.25 … 20.75
        // points is 20.5 … 41.5 pixels and cuts 20 … 42.
        const QRect crop = mangaPages::cropRect(QRectF(10.25, 10.25, 10.5, 10.5), QSizeF(500, 500), QSize(1000, 1000));
        // The far edge 42 is exclusive, so the crop is 42 − 20 = 22 pixels wide. Rounding outward
        // keeps pixels that the selection covers in part.
        QCOMPARE(crop, QRect(20, 20, 22, 22));
        // A drag leaving the page is clipped to it.
        QCOMPARE(mangaPages::selectionRect(QPointF(480, 30), QPointF(600, -20), QSizeF(500, 500)), QRectF(480, 0, 20, 30));
    }

    // The cache drops its least recently used entries as soon as either limit is passed, the count
    // of four or the cost in bytes.
    void cacheKeepsBothLimits()
    {
        MangaPageCache cache;
        const QImage small(100, 100, QImage::Format_RGB32);
        for (int i = 0; i < 5; ++i)
            cache.insert(QString::number(i), small);
        QCOMPARE(cache.count(), 4);
        QVERIFY(!cache.contains(QStringLiteral("0")));
        // A hit makes an entry the most recent one.
        QVERIFY(cache.find(QStringLiteral("1")));
        // The hit moved 1 behind 4, so 2 is now the oldest entry and the one that has to go.
        cache.insert(QStringLiteral("5"), small);
        QVERIFY(cache.contains(QStringLiteral("1")));
        QVERIFY(!cache.contains(QStringLiteral("2")));
        // 2731 × 4096 pages of 32 bits: only two fit the 96 MiB.
        const QImage large(2731, 4096, QImage::Format_RGB32);
        cache.insert(QStringLiteral("a"), large);
        cache.insert(QStringLiteral("b"), large);
        cache.insert(QStringLiteral("c"), large);
        // One large page costs 2731 × 4 × 4096 bytes, about 42.7 MiB. Two make 85.3 MiB and three
        // 128 MiB, so c pushes out the small images still held and then a, which leaves b and c.
        QCOMPARE(cache.count(), 2);
        QVERIFY(cache.totalCost() <= MangaPageCache::costLimit);
        // The cost counts bytes per scan line, padding included, rather than width times four.
        QCOMPARE(MangaPageCache::cost(large), qint64(large.bytesPerLine()) * large.height());
        // An image beyond the whole budget is not kept.
        cache.insert(QStringLiteral("huge"), QImage(5000, 6000, QImage::Format_RGB32));
        QVERIFY(!cache.contains(QStringLiteral("huge")));
        // The zero character cannot occur in a file path, so an archive path and a page path never
        // run together into the key of another pair.
        QCOMPARE(MangaPageCache::key(QStringLiteral("/a.cbz"), QStringLiteral("p1.png")),
                 QStringLiteral("/a.cbz") + QChar(0) + QStringLiteral("p1.png"));
    }

    // The product of zoom and factor is held between 0.5 and 3: 1 × 0.01 ends at 0.5, and 2.9 × 2
    // = 5.8 ends at 3.
    void zoomStaysInRange()
    {
        QCOMPARE(MangaZoomInput::zoomed(1, 0.01), 0.5);
        QCOMPARE(MangaZoomInput::zoomed(2.9, 2), 3.0);
        QVERIFY(std::abs(MangaZoomInput::zoomed(1, std::exp(0.08)) - 1.0833) < 0.001);
    }
};

// QImage works without a GUI application, so these tests need no display.
QTEST_GUILESS_MAIN(PageLogicTest)
#include "tst_page_logic.moc"
