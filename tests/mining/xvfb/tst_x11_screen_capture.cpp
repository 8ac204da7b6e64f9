// Screen capture on a real X server with two screens (run once as is and
// once with QT_SCALE_FACTOR=2): the region's pixels of each screen
// in device pixels, the screen under the mouse, the fallbacks, our own
// window left out of an excluding capture, an all-black grab in a Wayland
// session, and capture plus recognition of painted text.

#include "base/Clock.h"
#include "client/KorvanelError.h"
#include "mining/TesseractTextRecognition.h"
#include "mining/X11ScreenCapture.h"

#include "../TextPictures.h"
#include "ForeignWindow.h"
#include "OwnWindow.h"
#include "base/TaskOutcome.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace korvanel;
using namespace korvanel::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// A picture that shows any shift or scaling: colour bands and a frame.
QImage pattern(QSize size)
{
    // RGB32 at ratio 1 is also what samePixels() turns a capture into, so a comparison of the two
    // is about pixels only. For 200×50 the left band covers x = 0 to 65 and the lower right block
    // x = 133 to 198, y = 25 to 49.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(250, 240, 200));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width() / 3, size.height()), QColor(20, 120, 200));
    painter.fillRect(QRect(size.width() * 2 / 3, size.height() / 2, size.width() / 3, size.height() / 2), QColor(200, 30, 60));
    painter.setPen(Qt::black);
    // drawRect() with a one-pixel pen paints one pixel beyond the given width and height, so the
    // size is reduced by one to keep the right and bottom edges inside the image.
    painter.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
    return image;
}

// The device-pixel rectangle of a rectangle of global device-independent
// pixels on `screen`.
QRect nativeRect(const QScreen* screen, const QRectF& rect)
{
    // Only the offset within the screen is scaled; the screen's own origin stays as it is. For a
    // screen starting at x = 1280 with ratio 2, a region at x = 1340, 200 wide, becomes 1280 + 60
    // × 2 = 1400, 400 wide.
    const QRectF frame = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    return QRectF(frame.topLeft() + (rect.topLeft() - frame.topLeft()) * ratio, rect.size() * ratio).toRect();
}

// Runs the event loop until the task ends, for up to a minute. A timeout only warns and still
// returns the outcome, so a caller has to check it before reading the value.
template<typename T>
std::shared_ptr<TaskOutcome<T>> finished(QCoro::Task<T>&& task)
{
    auto outcome = watch(std::move(task));
    if (!QTest::qWaitFor([&] { return outcome->finished; }, 60000))
        qWarning("the task did not finish");
    return outcome;
}

// The pixels of a capture, without its device pixel ratio.
QImage samePixels(const QImage& capture)
{
    QImage image = capture.convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    return image;
}

// Counts exact matches in device pixels; a colour that is one level off in a channel does not
// count.
int pixelsOf(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return count;
}

} // namespace

// The cases keep no members, but they share the pointer position and XDG_SESSION_TYPE, which
// outlast a case.
class X11ScreenCaptureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        // The cases index screens 0 and 1 directly. A failure here stops QTest from running any of
        // them.
        QCOMPARE(QGuiApplication::screens().size(), 2);
        qInfo("device pixel ratio %g", QGuiApplication::primaryScreen()->devicePixelRatio());
    }

    void capturesTheRegionOfEachScreen_data()
    {
        // The index serves both as the position in Qt's screen list and as the screen number given
        // to ForeignWindow, so the two orders must agree.
        QTest::addColumn<int>("screenIndex");
        QTest::newRow("left screen") << 0;
        QTest::newRow("right screen") << 1;
    }
    void capturesTheRegionOfEachScreen()
    {
        QFETCH(int, screenIndex);
        QScreen* screen = QGuiApplication::screens().at(screenIndex);
        const QRectF frame = screen->geometry();
        const QRectF region(frame.x() + 60, frame.y() + 40, 200, 50);
        const QRect native = nativeRect(screen, region);
        const QImage picture = pattern(native.size());
        // The capture below leaves our own windows out, yet this one must appear in it. It has to
        // stay alive until the capture is done.
        ForeignWindow other(screenIndex, native, picture);

        X11ScreenCapture capture(Clock::system());
        auto outcome =
            finished(capture.captureImage(ScreenCaptureRegion{ScreenCaptureRegion::displayIDOf(screen), region}, true));
        QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
        const QImage image = *outcome->value;
        // At ratio 2 the 200×50 region must come back as 400×100 pixels, with the ratio set on the
        // image.
        QCOMPARE(image.size(), native.size());
        QCOMPARE(image.devicePixelRatio(), screen->devicePixelRatio());
        QCOMPARE(samePixels(image), picture);
    }

    void withoutARegionCapturesTheScreenUnderTheMouse()
    {
        X11ScreenCapture capture(Clock::system());
        const QList<QScreen*> screens = QGuiApplication::screens();
        // Going to the second screen first and then back makes the answer change between the
        // steps, so a fixed choice of screen cannot pass.
        for (int index : {1, 0}) {
            QScreen* screen = screens.at(index);
            warpPointer(index, QPoint(30, 40));
            QCOMPARE(X11ScreenCapture::screenFor(std::nullopt), screen);
            auto outcome = finished(capture.captureImage(std::nullopt, true));
            QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
            QCOMPARE(outcome->value->size(), (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize());
        }
    }

    void anUnknownScreenOrAnOutsideRegionGivesAWholeScreen()
    {
        X11ScreenCapture capture(Clock::system());
        QScreen* first = QGuiApplication::screens().first();
        const QSize whole = (QSizeF(first->geometry().size()) * first->devicePixelRatio()).toSize();
        // The case expects no screen to have this ID. It does not place the pointer itself: the
        // case before leaves it on screen 0, so falling back to the first screen or to the one
        // under the mouse gives the same size here.
        auto unknown = finished(capture.captureImage(ScreenCaptureRegion{12345, QRectF(10, 10, 50, 50)}, true));
        QVERIFY2(unknown->succeeded(), qPrintable(unknown->errorText()));
        QCOMPARE(unknown->value->size(), whole);
        // The rectangle ends at -450 on both axes, so nothing of it touches a screen that starts
        // at 0, and the whole screen is expected instead of an empty image.
        const ScreenCaptureRegion outside{ScreenCaptureRegion::displayIDOf(first), QRectF(-500, -500, 50, 50)};
        auto away = finished(capture.captureImage(outside, true));
        QVERIFY2(away->succeeded(), qPrintable(away->errorText()));
        QCOMPARE(away->value->size(), whole);
    }

    void leavesOurOwnWindowOut()
    {
        QScreen* screen = QGuiApplication::screens().at(1);
        const QRectF frame = screen->geometry();
        const QRectF region(frame.x() + 100, frame.y() + 100, 240, 120);
        const QRect native = nativeRect(screen, region);
        const QImage picture = pattern(native.size());
        ForeignWindow other(1, native, picture);

        // This green does not occur in pattern(), so each green pixel counted belongs to our
        // window.
        const QColor green(0, 255, 0);
        OwnWindow own(green);
        own.setScreen(screen);
        // The window lies wholly inside the 240×120 region, from (40, 30) to (160, 80), so its
        // full area can be counted: 6000 pixels at ratio 1 and 24000 at ratio 2.
        own.setGeometry(QRect(region.topLeft().toPoint() + QPoint(40, 30), QSize(120, 50)));
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));

        X11ScreenCapture capture(Clock::system());
        const ScreenCaptureRegion target{ScreenCaptureRegion::displayIDOf(screen), region};
        // Shows first that the window really covers the picture; without this the excluding
        // capture below could pass with no window there.
        auto with = finished(capture.captureImage(target, false));
        QVERIFY2(with->succeeded(), qPrintable(with->errorText()));
        const double ratio = screen->devicePixelRatio();
        QCOMPARE(pixelsOf(*with->value, green), qRound(120 * ratio) * qRound(50 * ratio));

        auto without = finished(capture.captureImage(target, true));
        QVERIFY2(without->succeeded(), qPrintable(without->errorText()));
        // The comparison covers the whole region, so the pixels beneath our window must be the
        // other window's picture, not a gap.
        QCOMPARE(samePixels(*without->value), picture);
        // The window is back afterwards.
        QVERIFY(own.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        auto again = finished(capture.captureImage(target, false));
        QVERIFY(again->succeeded());
        // Exposed does not yet mean painted, so the capture is taken anew on each try until the
        // green area is complete.
        QTRY_COMPARE(pixelsOf(*finished(capture.captureImage(target, false))->value, green),
                     qRound(120 * ratio) * qRound(50 * ratio));
    }

    void anAllBlackGrabInAWaylandSessionNeedsPermission()
    {
        QScreen* screen = QGuiApplication::screens().first();
        const QRectF region(300, 300, 100, 60);
        QImage black(nativeRect(screen, region).size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        ForeignWindow other(0, nativeRect(screen, region), black);
        X11ScreenCapture capture(Clock::system());
        const ScreenCaptureRegion target{ScreenCaptureRegion::displayIDOf(screen), region};
        // The same black grab is a valid picture outside a Wayland session, so blackness alone
        // must not fail.
        QVERIFY(finished(capture.captureImage(target, true))->succeeded());

        // The capture object already exists and has been used, so the session type has to be read
        // on each call for this to take effect.
        qputenv("XDG_SESSION_TYPE", "wayland");
        auto outcome = finished(capture.captureImage(target, true));
        // Set back before the checks, because a failing QVERIFY leaves the function at once and
        // later cases would run as a Wayland session.
        qputenv("XDG_SESSION_TYPE", "x11");
        QVERIFY(outcome->failedWith<KorvanelError>());
        QCOMPARE(outcome->errorText(), u"Нужно разрешение системы: Запись экрана."_s);
    }

    void capturedTextIsRecognisedWithItsWordBoxes()
    {
        QScreen* screen = QGuiApplication::screens().at(1);
        const QRectF frame = screen->geometry();
        const QRectF region(frame.x() + 20, frame.y() + 150, 360, 60);
        const QRect native = nativeRect(screen, region);
        // Painted at the device pixel size, as an application would draw it.
        const double ratio = screen->devicePixelRatio();
        // Position and font size scale with the picture: at ratio 2 the text is 60 px high at (40,
        // 80) in a 720×120 image.
        const QImage picture = paintedLines(native.size(), {{u"東京に行きます"_s, QPoint(20, 40) * ratio}}, qRound(30 * ratio));
        ForeignWindow other(1, native, picture);

        X11ScreenCapture capture(Clock::system());
        const ScreenCaptureRegion target{ScreenCaptureRegion::displayIDOf(screen), region};
        auto image = finished(capture.captureImage(target, true));
        QVERIFY2(image->succeeded(), qPrintable(image->errorText()));
        TesseractTextRecognition recognition;
        auto result = finished(recognition.recognizeResultOffMain(*image->value));
        QVERIFY2(result->succeeded(), qPrintable(result->errorText()));
        QVERIFY(result->value->has_value());
        // Refers into the result, which must outlive it.
        const ScreenOCRResult& recognised = result->value->value();
        QCOMPARE(recognised.captured.value, u"東京に行きます"_s);
        // 東京 is painted from x = 20 of the region, 30 px a character, its
        // glyphs between about y = 13 and 43.
        const ScreenOCRToken::Part& tokyo = recognised.observations.first().ranges.first();
        QCOMPARE(tokyo.text, u"東京"_s);
        // Maps the box back through the region to global device-independent pixels, so the same
        // tolerances hold at either scale.
        const QRectF onScreen = target.screenRectOfNormalizedBox(tokyo.boundingBox);

        QVERIFY2(std::abs(onScreen.left() - (region.left() + 20)) < 6, qPrintable(QString::number(onScreen.left())));
        // Two characters of 30 px each make 60.
        QVERIFY2(std::abs(onScreen.width() - 60) < 10, qPrintable(QString::number(onScreen.width())));
        QVERIFY2(onScreen.top() > region.top() + 5 && onScreen.bottom() < region.top() + 50,
                 qPrintable(QString::number(onScreen.top())));
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a .cpp file needs
// it in the same translation unit.
QTEST_MAIN(X11ScreenCaptureTest)
#include "tst_x11_screen_capture.moc"
