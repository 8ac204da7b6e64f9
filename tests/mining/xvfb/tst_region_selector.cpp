// The region selector on a real X server with two screens (run once as is
// and once with QT_SCALE_FACTOR=2; points are device-independent), driven by real
// pointer and key events (XTEST): drags that give a region (on either
// screen, in global coordinates) and those that give none, Esc, a second
// call while one runs, the frozen screenshot taken before any selector
// window shows (copied by the X server, written by it into shared memory
// under a compositing manager, or handed over by a capture of
// another kind), without our own windows, and every way out leaving no
// cursor, keyboard grab or window behind.

#include "base/Clock.h"
#include "base/TaskOutcome.h"
#include "mining/X11ScreenCapture.h"
#include "mining/X11ScreenRegionSelector.h"
#include "support/CompositingManagerSelections.h"

#include "ForeignWindow.h"
#include "OwnWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

constexpr xcb_keycode_t escapeKey = 9;
constexpr int wait = 10000;

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t* c, int xScreen)
{
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < xScreen && roots.rem > 1; ++i)
        xcb_screen_next(&roots);
    return roots.data->root;
}

// The Qt screen of X screen 0 (1280×1024) or 1 (800×600).
QScreen* screenOf(int xScreen)
{
    const QSize size = xScreen == 0 ? QSize(1280, 1024) : QSize(800, 600);
    for (QScreen* screen : QGuiApplication::screens()) {
        if ((QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize() == size)
            return screen;
    }
    return nullptr;
}

// The device pixel of a point of a screen (device-independent pixels from
// its top-left corner).
QPoint nativePoint(int xScreen, QPoint position)
{
    return (QPointF(position) * screenOf(xScreen)->devicePixelRatio()).toPoint();
}

// Moves the pointer to `local` on X screen `xScreen`: across X screens by a
// warp, within one through XTEST.
void moveTo(int xScreen, QPoint local)
{
    const QPoint position = nativePoint(xScreen, local);
    xcb_connection_t* c = connection();
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, rootOf(c, xScreen)), nullptr);
    const bool there = pointer && pointer->same_screen;
    std::free(pointer);
    if (!there)
        warpPointer(xScreen, position);
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, rootOf(c, xScreen), static_cast<int16_t>(position.x()),
                        static_cast<int16_t>(position.y()), 0);
    xcb_flush(c);
}

void button(bool down)
{
    xcb_connection_t* c = connection();
    xcb_test_fake_input(c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

void tapKey(xcb_keycode_t key)
{
    xcb_connection_t* c = connection();
    xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

// True when another client can take the keyboard, that is when nobody
// holds it; it lets it go again.
bool keyboardIsFree()
{
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        other, xcb_grab_keyboard(other, 0, rootOf(other, 0), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    xcb_ungrab_keyboard(other, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_disconnect(other);
    return free;
}

// One pixel of X screen `xScreen` as the server shows it now.
QRgb screenPixel(QPoint local, int xScreen = 0)
{
    const QPoint position = nativePoint(xScreen, local);
    xcb_connection_t* c = connection();
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, rootOf(c, xScreen), static_cast<int16_t>(position.x()),
                                          static_cast<int16_t>(position.y()), 1, 1, ~0U),
                            nullptr);
    QRgb pixel = 0;
    if (reply && xcb_get_image_data_length(reply) >= 4)
        pixel = *reinterpret_cast<const quint32*>(xcb_get_image_data(reply)) | 0xff000000U;
    std::free(reply);
    return pixel;
}

bool closeTo(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 && std::abs(qBlue(a) - qBlue(b)) <= 3;
}

QRgb dimmed(QRgb pixel)
{
    const auto dim = [](int channel) { return qRound(channel * 0.52); };
    return qRgb(dim(qRed(pixel)), dim(qGreen(pixel)), dim(qBlue(pixel)));
}

QImage pattern(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(240, 200, 40));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), QColor(30, 90, 220));
    return image;
}

using Outcome = std::shared_ptr<TaskOutcome<std::optional<ScreenCaptureRegion>>>;

// A capture that hands the selector its grab, as every capture but the X
// server's own does.
class HandingOverCapture final : public ScreenCapture {
public:
    explicit HandingOverCapture(std::shared_ptr<ScreenCapture> capture) : m_capture(std::move(capture)) {}
    QCoro::Task<QImage> captureImage(std::optional<ScreenCaptureRegion> region, bool excludingOwnWindows) override
    {
        return m_capture->captureImage(region, excludingOwnWindows);
    }

private:
    std::shared_ptr<ScreenCapture> m_capture;
};

// The X server's capture that counts the grabs it hands over.
class CountingCapture final : public X11ScreenCapture {
public:
    CountingCapture() : X11ScreenCapture(Clock::system()) {}
    QCoro::Task<QImage> captureImage(std::optional<ScreenCaptureRegion> region, bool excludingOwnWindows) override
    {
        ++grabs;
        return X11ScreenCapture::captureImage(region, excludingOwnWindows);
    }
    int grabs = 0;
};

} // namespace

class RegionSelectorTest : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<X11ScreenCapture> m_capture;
    std::unique_ptr<X11ScreenRegionSelector> m_selector;
    qsizetype m_windowsBefore = 0;

    // Starts a selection and waits until its windows show on both screens.
    Outcome startSelection()
    {
        Outcome outcome = watch(m_selector->select());
        if (!QTest::qWaitFor(
                [&] {
                    const QList<QWindow*> windows = m_selector->windows();
                    return windows.size() == 2 && windows.at(0)->isExposed() && windows.at(1)->isExposed();
                },
                wait))
            qWarning("the selector did not show");
        return outcome;
    }

    // The whole of `screen` as the capture takes it, leaving our own windows
    // out, in RGB32; a null image when the capture failed or did not finish.
    QImage capturedScreen(QScreen* screen)
    {
        auto capture = watch(
            m_capture->captureImage(ScreenCaptureRegion{ScreenCaptureRegion::displayIDOf(screen), screen->geometry()}, true));
        if (!QTest::qWaitFor([&] { return capture->finished; }, wait) || !capture->succeeded()) {
            qWarning("the capture of the whole screen failed");
            return {};
        }
        return capture->value->convertToFormat(QImage::Format_RGB32);
    }

    // What every way out leaves: no cursor of ours, no keyboard grab, no
    // window.
    bool leftNothingBehind()
    {
        if (QGuiApplication::overrideCursor()) {
            qWarning("an override cursor is left");
            return false;
        }
        if (!m_selector->windows().isEmpty() || m_selector->isSelecting()) {
            qWarning("the selection still runs");
            return false;
        }
        if (!QTest::qWaitFor([&] { return QGuiApplication::topLevelWindows().size() == m_windowsBefore; }, wait)) {
            qWarning("a selector window is left");
            return false;
        }
        return keyboardIsFree();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(connection());
        QVERIFY(screenOf(0));
        QVERIFY(screenOf(1));
        m_capture = std::make_shared<X11ScreenCapture>(Clock::system());
    }
    void init()
    {
        m_selector = std::make_unique<X11ScreenRegionSelector>(m_capture, Clock::system());
        m_windowsBefore = QGuiApplication::topLevelWindows().size();
        moveTo(0, QPoint(640, 512));
    }
    void cleanup()
    {
        // A case that failed half-way ends its selection first.
        if (m_selector->isSelecting()) {
            button(false);
            tapKey(escapeKey);
            QVERIFY(QTest::qWaitFor([&] { return !m_selector->isSelecting(); }, wait));
        }
        m_selector.reset();
    }

    void aDragGivesItsRegion_data()
    {
        QTest::addColumn<int>("xScreen");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("expected"); // local to the screen; empty: no region
        QTest::newRow("8×8") << 0 << QPoint(100, 100) << QPoint(108, 108) << QRect(100, 100, 8, 8);
        QTest::newRow("drawn backwards") << 0 << QPoint(108, 308) << QPoint(100, 300) << QRect(100, 300, 8, 8);
        QTest::newRow("7×200") << 0 << QPoint(100, 100) << QPoint(107, 300) << QRect();
        QTest::newRow("200×7") << 0 << QPoint(100, 100) << QPoint(300, 107) << QRect();
        QTest::newRow("a click") << 0 << QPoint(100, 100) << QPoint(100, 100) << QRect();
        QTest::newRow("second screen") << 1 << QPoint(100, 100) << QPoint(300, 250) << QRect(100, 100, 200, 150);
    }
    void aDragGivesItsRegion()
    {
        QFETCH(int, xScreen);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, expected);
        Outcome outcome = startSelection();
        QVERIFY(!outcome->finished);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
        QVERIFY(!keyboardIsFree());

        moveTo(xScreen, from);
        button(true);
        moveTo(xScreen, (from + to) / 2);
        moveTo(xScreen, to);
        button(false);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, wait);
        QVERIFY(outcome->succeeded());
        const std::optional<ScreenCaptureRegion> region = *outcome->value;
        if (expected.isEmpty()) {
            QVERIFY(!region);
        } else {
            QVERIFY(region);
            const QScreen* screen = screenOf(xScreen);
            QCOMPARE(region->displayID, ScreenCaptureRegion::displayIDOf(screen));
            QCOMPARE(region->rect, QRectF(expected.translated(screen->geometry().topLeft())));
        }
        QVERIFY(leftNothingBehind());
    }

    void escapeCancels()
    {
        Outcome outcome = startSelection();
        moveTo(0, QPoint(200, 200));
        button(true);
        moveTo(0, QPoint(400, 400)); // in the middle of a drag
        tapKey(escapeKey);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, wait);
        QVERIFY(outcome->succeeded());
        QVERIFY(!outcome->value->has_value());
        button(false);
        QVERIFY(leftNothingBehind());
    }

    void aSecondCallReturnsNothingAndLeavesTheFirst()
    {
        Outcome first = startSelection();
        const QList<QWindow*> windows = m_selector->windows();
        Outcome second = watch(m_selector->select());
        QVERIFY(second->finished);
        QVERIFY(second->succeeded());
        QVERIFY(!second->value->has_value());
        QVERIFY(!first->finished);
        QCOMPARE(m_selector->windows(), windows);

        moveTo(0, QPoint(10, 10));
        button(true);
        moveTo(0, QPoint(60, 40));
        button(false);
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, wait);
        QVERIFY(first->value->has_value());
        QCOMPARE((*first->value)->rect, QRectF(10, 10, 50, 30));
        QVERIFY(leftNothingBehind());

        // The next selection has windows of its own.
        Outcome third = startSelection();
        QCOMPARE(m_selector->windows().size(), 2);
        tapKey(escapeKey);
        QTRY_VERIFY_WITH_TIMEOUT(third->finished, wait);
        QVERIFY(leftNothingBehind());
    }

    void theFrozenScreenshotIsTheScreenBefore_data()
    {
        QTest::addColumn<bool>("compositing");
        QTest::newRow("copied by the server") << false;
        QTest::newRow("written by the server into shared memory, under a compositing manager") << true;
    }
    // The picture shown is the screen as it was before the selector came,
    // dimmed, with the dragged part undimmed; the X server's capture hands
    // no grab over to the selector, with or without a compositing manager.
    void theFrozenScreenshotIsTheScreenBefore()
    {
        QFETCH(bool, compositing);
        std::optional<CompositingManagerSelections> manager;
        if (compositing)
            manager.emplace();
        auto counting = std::make_shared<CountingCapture>();
        m_selector = std::make_unique<X11ScreenRegionSelector>(counting, Clock::system());
        QScreen* screen = screenOf(0);
        const double ratio = screen->devicePixelRatio();
        const QRect placed = QRectF(QPointF(100, 100) * ratio, QSizeF(300, 200) * ratio).toRect();
        ForeignWindow other(0, placed, pattern(placed.size()));
        const QImage before = capturedScreen(screen);
        QVERIFY(!before.isNull());
        Outcome outcome = startSelection();
        QCOMPARE(m_selector->frozenImage(screen).convertToFormat(QImage::Format_RGB32), before);
        QCOMPARE(counting->grabs, 0);

        const QPoint inside(150, 150);  // blue, in the drag
        const QPoint outside(350, 250); // yellow, outside it
        const QRgb insideBefore = before.pixel(nativePoint(0, inside));
        const QRgb outsideBefore = before.pixel(nativePoint(0, outside));
        QTRY_VERIFY_WITH_TIMEOUT(closeTo(screenPixel(outside), dimmed(outsideBefore)), wait);
        moveTo(0, QPoint(120, 120));
        button(true);
        moveTo(0, QPoint(220, 220));
        QTRY_VERIFY_WITH_TIMEOUT(closeTo(screenPixel(inside), insideBefore), wait);
        QVERIFY(closeTo(screenPixel(outside), dimmed(outsideBefore)));
        button(false);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, wait);
        QVERIFY(outcome->value->has_value());
        QCOMPARE((*outcome->value)->rect, QRectF(120, 120, 100, 100));
        QVERIFY(leftNothingBehind());
    }

    void ourWindowsAreLeftOutOfTheFrozenScreenshot_data()
    {
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<int>("xScreen");
        QTest::newRow("copied by the server") << false << 0;
        QTest::newRow("handed over") << true << 0;
        QTest::newRow("copied by the server, second screen") << false << 1;
    }
    // Our own window over the screen is neither in the frozen picture nor
    // in what the selector shows, and is back on the screen afterwards.
    void ourWindowsAreLeftOutOfTheFrozenScreenshot()
    {
        QFETCH(bool, handedOver);
        QFETCH(int, xScreen);
        QScreen* screen = screenOf(xScreen);
        const double ratio = screen->devicePixelRatio();
        const QRect placed = QRectF(QPointF(100, 100) * ratio, QSizeF(300, 200) * ratio).toRect();
        ForeignWindow other(xScreen, placed, pattern(placed.size()));
        const QImage before = capturedScreen(screen);
        QVERIFY(!before.isNull());
        const QPoint probe(180, 170); // blue below our window
        const QRgb below = before.pixel(nativePoint(xScreen, probe));
        {
            const QColor green(0, 255, 0);
            OwnWindow own(green);
            own.setScreen(screen);
            own.setGeometry(QRect(screen->geometry().topLeft() + QPoint(160, 150), QSize(100, 60)));
            own.show();
            QVERIFY(QTest::qWaitForWindowExposed(&own));
            QTRY_VERIFY_WITH_TIMEOUT(closeTo(screenPixel(probe, xScreen), green.rgb()), wait);

            if (handedOver)
                m_selector = std::make_unique<X11ScreenRegionSelector>(std::make_shared<HandingOverCapture>(m_capture));
            Outcome outcome = startSelection();
            QCOMPARE(m_selector->frozenImage(screen).convertToFormat(QImage::Format_RGB32), before);
            QTRY_VERIFY_WITH_TIMEOUT(closeTo(screenPixel(probe, xScreen), dimmed(below)), wait);
            QVERIFY(own.isVisible());
            tapKey(escapeKey);
            QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, wait);
            QTRY_VERIFY_WITH_TIMEOUT(closeTo(screenPixel(probe, xScreen), green.rgb()), wait);
        }
        QVERIFY(leftNothingBehind());
    }

    void aPartUncoveredIsDrawnAgain_data()
    {
        QTest::addColumn<bool>("moved"); // else taken away
        QTest::newRow("another window taken away") << false;
        QTest::newRow("another window moved aside") << true;
    }
    // What another window covered of a selector window shows the dimmed
    // picture again once it is uncovered.
    void aPartUncoveredIsDrawnAgain()
    {
        QFETCH(bool, moved);
        QScreen* screen = screenOf(0);
        const double ratio = screen->devicePixelRatio();
        Outcome outcome = startSelection();
        const QImage frozen = m_selector->frozenImage(screen).convertToFormat(QImage::Format_RGB32);
        const QPoint hint = screen->geometry().center() - screen->geometry().topLeft(); // on the hint
        const QPoint coveredAt = hint - QPoint(100, 80);
        const QPoint probe = hint - QPoint(50, 40);
        const QPoint movedTo = hint + QPoint(150, 110);
        const QPoint besideIt = movedTo + QPoint(10, 10);
        const QRgb shown = dimmed(frozen.pixel(nativePoint(0, probe)));
        QTRY_VERIFY_WITH_TIMEOUT(closeTo(screenPixel(probe), shown), wait);
        const QRgb hintShown = screenPixel(hint);
        const QRgb blue = qRgb(30, 90, 220);
        {
            const QRect placed = QRectF(QPointF(coveredAt) * ratio, QSizeF(250, 200) * ratio).toRect();
            ForeignWindow over(0, placed, pattern(placed.size()));
            QTRY_VERIFY_WITH_TIMEOUT(closeTo(screenPixel(probe), blue), wait);
            if (moved) {
                over.moveTo(nativePoint(0, movedTo));
                QTRY_VERIFY_WITH_TIMEOUT(closeTo(screenPixel(besideIt), blue), wait);
                QTRY_VERIFY_WITH_TIMEOUT(closeTo(screenPixel(probe), shown), wait);
                QTRY_COMPARE_WITH_TIMEOUT(screenPixel(hint), hintShown, wait);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(closeTo(screenPixel(probe), shown), wait);
        QTRY_COMPARE_WITH_TIMEOUT(screenPixel(hint), hintShown, wait);
        QTRY_VERIFY_WITH_TIMEOUT(closeTo(screenPixel(besideIt), dimmed(frozen.pixel(nativePoint(0, besideIt)))), wait);
        tapKey(escapeKey);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, wait);
        QVERIFY(leftNothingBehind());
    }

    // The pictures kept on the server from one selection to the next never
    // show the screen of an earlier one.
    void eachSelectionShowsTheScreenOfItsOwnStart()
    {
        QScreen* screen = screenOf(0);
        const double ratio = screen->devicePixelRatio();
        const QRect placed = QRectF(QPointF(100, 100) * ratio, QSizeF(300, 200) * ratio).toRect();
        const QPoint probe(150, 150); // blue while the window is there
        QRgb withWindow = 0;
        {
            ForeignWindow other(0, placed, pattern(placed.size()));
            Outcome first = startSelection();
            withWindow = m_selector->frozenImage(screen).pixel(nativePoint(0, probe));
            QTRY_VERIFY_WITH_TIMEOUT(closeTo(screenPixel(probe), dimmed(withWindow)), wait);
            tapKey(escapeKey);
            QTRY_VERIFY_WITH_TIMEOUT(first->finished, wait);
            QVERIFY(leftNothingBehind());
        }
        const qsizetype kept = m_selector->keptPixmapBytes();
        QVERIFY(kept > 0);

        // The window is gone: the second selection starts on the bare screen.
        const QImage bare = capturedScreen(screen);
        QVERIFY(!bare.isNull());
        const QRgb without = bare.pixel(nativePoint(0, probe));
        QVERIFY(!closeTo(without, withWindow));
        Outcome second = startSelection();
        QCOMPARE(m_selector->frozenImage(screen).convertToFormat(QImage::Format_RGB32), bare);
        QTRY_VERIFY_WITH_TIMEOUT(closeTo(screenPixel(probe), dimmed(without)), wait);
        QCOMPARE(m_selector->keptPixmapBytes(), kept); // the same pictures, filled anew
        moveTo(0, QPoint(120, 120));
        button(true);
        moveTo(0, QPoint(220, 220));
        QTRY_VERIFY_WITH_TIMEOUT(closeTo(screenPixel(probe), without), wait);
        button(false);
        QTRY_VERIFY_WITH_TIMEOUT(second->finished, wait);
        QVERIFY(leftNothingBehind());
    }
};

QTEST_MAIN(RegionSelectorTest)
#include "tst_region_selector.moc"
