// The rules a screen capture is cut and compared by: the crop of a region
// out of a whole-screen image (device pixel ratio, clipping, fallbacks), the
// mapping of a recogniser's y-up box onto the screen, and the signature with
// its own FNV-1a offset.

#include "core/ScreenCaptureRegion.h"
#include "core/ScreenImageSignature.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace korvanel;

// Slots ending in _data fill a table that Qt Test runs the slot of the same base name over, one
// row at a time. QFETCH finds a column by the name and type given to addColumn, so a renamed or
// retyped column has to change in both slots.
class ScreenCaptureGeometryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cropsTheRegionOutOfTheScreenImage_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<QRectF>("region");
        QTest::addColumn<QRect>("crop");
        const QRectF primary(0, 0, 1280, 1024);
        QTest::newRow("inside, one to one") << primary << QSize(1280, 1024) << QRectF(100, 200, 300, 40)
                                            << QRect(100, 200, 300, 40);
        QTest::newRow("twice the pixels") << primary << QSize(2560, 2048) << QRectF(10, 20, 100, 50) << QRect(20, 40, 200, 100);
        // The left edge 10.5 goes down to 10 and the right edge 20.5 up to 21, giving width 11;
        // vertically 10.25 to 20.25 becomes 10 to 21. Rounding the size by itself would give 10
        // and cut off partly covered pixels.
        QTest::newRow("fractions round outwards")
            << primary << QSize(1280, 1024) << QRectF(10.5, 10.25, 10, 10) << QRect(10, 10, 11, 11);
        QTest::newRow("second screen to the right")
            << QRectF(1280, 0, 800, 600) << QSize(800, 600) << QRectF(1380, 100, 50, 50) << QRect(100, 100, 50, 50);
        // The frame's origin is taken off before scaling: (1380 - 1280) * 1600 / 800 = 200, and
        // the width 50 doubles to 100.
        QTest::newRow("second screen, scaled")
            << QRectF(1280, 0, 800, 600) << QSize(1600, 1200) << QRectF(1380, 100, 50, 50) << QRect(200, 200, 100, 100);
        // Clipping shortens the rectangle instead of moving it: 1280 - 1200 leaves 80 columns and
        // 1024 - 1000 leaves 24 rows.
        QTest::newRow("beyond the right and bottom edges is clipped")
            << primary << QSize(1280, 1024) << QRectF(1200, 1000, 200, 100) << QRect(1200, 1000, 80, 24);
        QTest::newRow("beyond the top-left corner is clipped")
            << primary << QSize(1280, 1024) << QRectF(-50, -50, 100, 100) << QRect(0, 0, 50, 50);
        QTest::newRow("entirely outside gives nothing") << primary << QSize(1280, 1024) << QRectF(2000, 100, 50, 50) << QRect();
        QTest::newRow("an empty region gives nothing") << primary << QSize(1280, 1024) << QRectF(100, 100, 0, 50) << QRect();
    }
    void cropsTheRegionOutOfTheScreenImage()
    {
        QFETCH(QRectF, frame);
        QFETCH(QSize, imageSize);
        QFETCH(QRectF, region);
        QFETCH(QRect, crop);
        const QRect found = ScreenCaptureRegion::cropRect(frame, imageSize, region);
        // A null expected crop stands for "nothing to capture". Any empty rectangle satisfies it,
        // so its position is left open.
        if (crop.isNull())
            QVERIFY(found.isEmpty());
        else
            QCOMPARE(found, crop);
    }

    void mapsUpwardBoxesOntoTheScreen_data()
    {
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<QRectF>("onScreen");
        QTest::newRow("whole image") << QRectF(0, 0, 1, 1) << QRectF(100, 200, 400, 100);
        // The box's y counts from the bottom, so it is flipped: 200 + (1 - 0 - 0.5) * 100 = 250.
        // Horizontally, 100 + 0.25 * 400 = 200.
        QTest::newRow("bottom half") << QRectF(0.25, 0, 0.5, 0.5) << QRectF(200, 250, 200, 50);
        QTest::newRow("top-left quarter") << QRectF(0, 0.5, 0.5, 0.5) << QRectF(100, 200, 200, 50);
    }
    void mapsUpwardBoxesOntoTheScreen()
    {
        QFETCH(QRectF, box);
        QFETCH(QRectF, onScreen);
        const ScreenCaptureRegion region{7, QRectF(100, 200, 400, 100)};
        QCOMPARE(region.screenRectOfNormalizedBox(box), onScreen);
    }

    void hashesWithItsOwnOffset()
    {
        // With no bytes to mix in, the hash is its starting offset, which pins that constant
        // directly.
        QCOMPARE(ScreenImageSignature::hash(nullptr, 0), 0xcbf29ce484222303ULL);
        const uchar a = 'a';
        QCOMPARE(ScreenImageSignature::hash(&a, 1), 0xaf63fa4c86021f86ULL);
    }

    void signsTheThumbnailOfTheImage()
    {
        // An opaque red image of any size gives the thumbnail 64 × 36 of
        // bytes ff 00 00 ff.
        QImage small(10, 10, QImage::Format_RGB32);
        small.fill(Qt::red);
        QImage large(1920, 1080, QImage::Format_ARGB32);
        large.fill(Qt::red);
        // Size and pixel format differ between the two images, yet the value must agree. The
        // pinned number also fixes the thumbnail's size and byte order; changing either changes
        // the signatures.
        QCOMPARE(ScreenImageSignature::make(small), 0xf9bd3de3b6c2d503ULL);
        QCOMPARE(ScreenImageSignature::make(large), 0xf9bd3de3b6c2d503ULL);

        QImage transparent(50, 50, QImage::Format_ARGB32);
        transparent.fill(Qt::transparent);
        QCOMPARE(ScreenImageSignature::make(transparent), 0xd8f20c51b3ffd303ULL);

        // A changed word changes the signature; the same pixels again do not.
        QImage text(800, 200, QImage::Format_RGB32);
        text.fill(Qt::white);
        // The copy shares its pixels until it is painted on, when QImage detaches it, so the first
        // image stays white.
        QImage changed = text;
        // The temporary painter is destroyed at the end of this statement, so painting has
        // finished before the signature reads the pixels.
        QPainter(&changed).fillRect(QRect(300, 50, 200, 100), Qt::black);
        QVERIFY(ScreenImageSignature::make(text) != ScreenImageSignature::make(changed));
        // copy() makes a separate buffer, so equality here has to come from the pixels and not
        // from shared storage.
        QCOMPARE(ScreenImageSignature::make(changed.copy()), ScreenImageSignature::make(changed));
    }

    void aNullImageSignsAsZero()
    {
        // Zero differs from the hash of no bytes above, so a null image needs its own case and
        // cannot simply be hashed as empty data.
        QCOMPARE(ScreenImageSignature::make(QImage()), quint64(0));
        QCOMPARE(ScreenImageSignature::make(QImage()), ScreenImageSignature::make(QImage()));
    }
};

// The class has Q_OBJECT but lives in a source file, so its moc output has to be included after
// the class definition.
QTEST_MAIN(ScreenCaptureGeometryTest)
#include "tst_screen_capture_geometry.moc"
