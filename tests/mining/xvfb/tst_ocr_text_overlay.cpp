// The word overlay on a real X server, where no compositing manager runs
// (once as is and once with QT_SCALE_FACTOR=2):
// the frames are drawn around the words another client paints and nothing
// else of the overlay shows (its window is shaped to the outlines); real
// clicks (XTEST) inside a frame select the first token that holds them and
// still reach the window beneath, in another client or in ours, once each;
// clicks between frames or while the overlay is hidden select nothing; with
// a compositing manager the frames are filled and the window is not shaped.

#include "mining/OCRTextOverlayView.h"
#include "mining/X11OCRTextOverlay.h"
#include "support/CompositingManagerSelections.h"

#include "ForeignWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

using namespace korvanel;
using namespace korvanel::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Where the other client's window stands on the default X screen (device
// pixels), and the words it paints, each in a cell of its own, in pure blue
// on white.
const QRect helperRect(100, 100, 720, 240);
const QStringList words = {u"日本語"_s, u"勉強"_s, u"猫"_s};
constexpr int cellWidth = 240;

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

// Device pixels per device-independent pixel; the primary screen's top-left
// corner is the origin of both.
qreal ratio()
{
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

QRectF native(const QRectF& rect)
{
    return {rect.topLeft() * ratio(), rect.size() * ratio()};
}

QPoint native(QPointF point)
{
    return (point * ratio()).toPoint();
}

void syncWithServer()
{
    std::free(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
}

QImage wordsPicture()
{
    QImage image(helperRect.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(u"Noto Sans CJK JP"_s);
    font.setPixelSize(64);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 255));
    for (qsizetype i = 0; i < words.size(); ++i)
        painter.drawText(QRect(int(i) * cellWidth, 0, cellWidth, helperRect.height()), Qt::AlignCenter, words.at(i));
    return image;
}

// The default X screen's pixels as they show now (root coordinates).
QImage screenshot()
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection(),
                                                       xcb_get_image(connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                                                     screen->width_in_pixels, screen->height_in_pixels, ~0U),
                                                       nullptr);
    if (!reply)
        return {};
    QImage image =
        QImage(xcb_get_image_data(reply), screen->width_in_pixels, screen->height_in_pixels, QImage::Format_RGB32).copy();
    std::free(reply);
    return image;
}

bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 140 && qGreen(pixel) < 140;
}

bool isGreen(QRgb pixel)
{
    return qGreen(pixel) > 150 && qRed(pixel) < 110 && qBlue(pixel) < 140;
}

// The boxes of the painted words, found by their colour in a screenshot.
QList<QRect> wordBoxes(const QImage& shot)
{
    QList<QRect> boxes;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QRect cell(helperRect.x() + int(i) * cellWidth, helperRect.y(), cellWidth, helperRect.height());
        QRect box;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                if (isBlue(shot.pixel(x, y)))
                    box |= QRect(x, y, 1, 1);
            }
        }
        boxes.append(box);
    }
    return boxes;
}

OCROverlayToken token(const QString& text, const QRectF& rect)
{
    return {text + u'-' + QString::number(qRound(rect.x())) + u'-' + QString::number(qRound(rect.y())), text, rect};
}

// A word's token as the model makes it: the box (device-independent
// pixels) grown by 2 on every side.
QList<OCROverlayToken> tokensOf(const QList<QRect>& boxes)
{
    QList<OCROverlayToken> tokens;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const QRectF box = boxes.at(i);
        tokens.append(token(words.at(i), QRectF(box.topLeft() / ratio(), box.size() / ratio()).adjusted(-2, -2, 2, 2)));
    }
    return tokens;
}

void click(QPoint at)
{
    xcb_connection_t* c = connection();
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), int16_t(at.x()), int16_t(at.y()), 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

// Where a click on the token lands, in device pixels.
QPoint centre(const OCROverlayToken& token)
{
    return native(token.rect.center());
}

bool isShaped(const QWindow& window)
{
    xcb_shape_query_extents_reply_t* extents = xcb_shape_query_extents_reply(
        connection(), xcb_shape_query_extents(connection(), static_cast<xcb_window_t>(window.winId())), nullptr);
    const bool shaped = extents && extents->bounding_shaped;
    std::free(extents);
    return shaped;
}

int shapeRectangleCount(const QWindow& window)
{
    xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(
        connection(), xcb_shape_get_rectangles(connection(), static_cast<xcb_window_t>(window.winId()), XCB_SHAPE_SK_BOUNDING),
        nullptr);
    const int count = reply ? reply->rectangles_len : -1;
    std::free(reply);
    return count;
}

// A window of ours that counts the presses it gets.
class OwnWindow final : public QRasterWindow {
public:
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(0, 0), size()), QColor(240, 240, 240)); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

} // namespace

class OCRTextOverlayTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ForeignWindow> m_helper;
    QImage m_before;
    QList<OCROverlayToken> m_tokens;
    QList<OCROverlayToken> m_selected;

    OCRTextOverlayController::SelectHandler recorder()
    {
        return [this](const OCROverlayToken& selected) { m_selected.append(selected); };
    }

    // Waits until the helper has received `count` presses in all.
    bool helperPressed(qsizetype count)
    {
        return QTest::qWaitFor([&] { return m_helper->buttonPresses().size() >= count; }, 10000);
    }

    // Waits until the frame of the first token shows on the screen.
    static bool framed(const OCROverlayToken& token)
    {
        return QTest::qWaitFor(
            [&] {
                const QImage shot = screenshot();
                const QRectF rect = native(token.rect);
                const QPoint top(int(rect.center().x()), int(rect.top()));
                return isGreen(shot.pixel(top)) || isGreen(shot.pixel(top - QPoint(0, 1)));
            },
            10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(connection(), "the test needs an X server");
        m_helper = std::make_unique<ForeignWindow>(0, helperRect, wordsPicture());
        QVERIFY(QTest::qWaitFor([this] {
            m_before = screenshot();
            const QList<QRect> boxes = wordBoxes(m_before);
            return std::all_of(boxes.begin(), boxes.end(), [](const QRect& box) { return !box.isEmpty(); });
        }));
        m_tokens = tokensOf(wordBoxes(m_before));
    }

    void init() { m_selected.clear(); }

    void framesSurroundThePaintedWordsAndNothingElseShows()
    {
        X11OCRTextOverlay overlay;
        overlay.show(m_tokens, recorder());
        QVERIFY(overlay.view() && overlay.view()->outlinesOnly());
        QCOMPARE(overlay.view()->screen(), QGuiApplication::primaryScreen());
        QVERIFY(framed(m_tokens.first()));
        QVERIFY(framed(m_tokens.last()));
        const QImage shot = screenshot();

        const int margin = int(2 * ratio());
        for (const OCROverlayToken& word : std::as_const(m_tokens)) {
            const QRect rect = native(word.rect).toRect();
            // A green line just around the box on each side, through the
            // middle of the side.
            const auto greenNear = [&shot](QPoint point, QPoint across) {
                return isGreen(shot.pixel(point)) || isGreen(shot.pixel(point - across));
            };
            QVERIFY2(greenNear({rect.center().x(), rect.top()}, {0, 1}), qPrintable(word.text));
            QVERIFY2(greenNear({rect.center().x(), rect.top() + rect.height()}, {0, 1}), qPrintable(word.text));
            QVERIFY2(greenNear({rect.left(), rect.center().y()}, {1, 0}), qPrintable(word.text));
            QVERIFY2(greenNear({rect.left() + rect.width(), rect.center().y()}, {1, 0}), qPrintable(word.text));
            // The word itself is not covered: no fill without a compositing manager.
            const QRect inside = rect.adjusted(margin, margin, -margin, -margin);
            QCOMPARE(shot.copy(inside), m_before.copy(inside));
        }
        // Around the frames the overlay's transparent window does not show.
        QRect framedArea;
        for (const OCROverlayToken& word : std::as_const(m_tokens))
            framedArea |= native(word.rect).toRect().adjusted(-margin - 1, -margin - 1, margin + 1, margin + 1);
        QCOMPARE(shot.copy(QRect(0, 0, shot.width(), framedArea.top())),
                 m_before.copy(QRect(0, 0, shot.width(), framedArea.top())));
        const QRect below(0, framedArea.bottom() + 1, shot.width(), shot.height() - framedArea.bottom() - 1);
        QCOMPARE(shot.copy(below), m_before.copy(below));
        const QPoint between =
            native(QPointF((m_tokens.at(0).rect.right() + m_tokens.at(1).rect.left()) / 2, m_tokens.at(0).rect.center().y()));
        QCOMPARE(shot.pixel(between), m_before.pixel(between));
        QVERIFY(isShaped(*overlay.view()));

        overlay.hide();
        QVERIFY(QTest::qWaitFor([&] { return screenshot() == m_before; }, 10000));
    }

    void anEmptyListShowsNothingOnThePrimaryScreen()
    {
        X11OCRTextOverlay overlay;
        overlay.show({}, recorder());
        QVERIFY(overlay.view());
        QVERIFY(overlay.view()->isVisible());
        QCOMPARE(overlay.view()->screen(), QGuiApplication::primaryScreen());
        // Shaped to nothing before it was mapped, so it never covers the screen.
        QVERIFY(isShaped(*overlay.view()));
        QCOMPARE(shapeRectangleCount(*overlay.view()), 0);
        syncWithServer();
        QCOMPARE(screenshot(), m_before);
    }

    void aClickInsideAFrameSelectsItsWordAndReachesTheWindowBeneath()
    {
        X11OCRTextOverlay overlay;
        overlay.show(m_tokens, recorder());
        QVERIFY(framed(m_tokens.at(1)));
        const qsizetype pressesBefore = m_helper->buttonPresses().size();

        click(centre(m_tokens.at(1)));
        QTRY_COMPARE_WITH_TIMEOUT(m_selected.size(), 1, 10000);
        QCOMPARE(m_selected.first(), m_tokens.at(1));
        QVERIFY(helperPressed(pressesBefore + 1));
        const QPair<int, QPoint> press = m_helper->buttonPresses().last();
        QCOMPARE(press.first, 1);
        QCOMPARE(press.second, centre(m_tokens.at(1)) - helperRect.topLeft());
    }

    void overlappingFramesSelectTheFirstToken_data()
    {
        QTest::addColumn<bool>("wideFirst");
        QTest::newRow("wide frame first") << true;
        QTest::newRow("narrow frame first") << false;
    }

    void overlappingFramesSelectTheFirstToken()
    {
        QFETCH(bool, wideFirst);
        const OCROverlayToken word = m_tokens.at(0);
        const OCROverlayToken wide = token(u"日本"_s, word.rect.adjusted(-20, -10, 20, 10));
        const QList<OCROverlayToken> tokens = wideFirst ? QList{wide, word} : QList{word, wide};
        X11OCRTextOverlay overlay;
        overlay.show(tokens, recorder());
        QVERIFY(framed(tokens.first()));

        click(centre(word));
        QTRY_COMPARE_WITH_TIMEOUT(m_selected.size(), 1, 10000);
        QCOMPARE(m_selected.first(), tokens.first());
    }

    void clicksBetweenFramesOrWhileHiddenSelectNothing()
    {
        X11OCRTextOverlay overlay;
        overlay.show(m_tokens, recorder());
        QVERIFY(framed(m_tokens.first()));
        const qsizetype presses = m_helper->buttonPresses().size();
        const QPoint between =
            native(QPointF((m_tokens.at(0).rect.right() + m_tokens.at(1).rect.left()) / 2, m_tokens.at(0).rect.center().y()));
        click(between);
        QVERIFY(helperPressed(presses + 1));

        overlay.hide();
        QVERIFY(!overlay.hasClickMonitors());
        click(centre(m_tokens.at(0)));
        QVERIFY(helperPressed(presses + 2));

        // Shown again, the frames take clicks again; the later click is
        // read after the earlier ones, so those selected nothing.
        overlay.show(m_tokens, recorder());
        QVERIFY(framed(m_tokens.first()));
        click(centre(m_tokens.at(2)));
        QTRY_VERIFY_WITH_TIMEOUT(m_selected.contains(m_tokens.at(2)), 10000);
        QCOMPARE(m_selected, QList{m_tokens.at(2)});
        QVERIFY(helperPressed(presses + 3));
    }

    void aClickOnOurOwnWindowSelectsOnceAndReachesIt()
    {
        OwnWindow own;
        own.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        own.setGeometry(60, 380, 200, 80);
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        const OCROverlayToken ownWord = token(u"窓"_s, QRectF(80, 390, 60, 50));
        X11OCRTextOverlay overlay;
        overlay.show({ownWord, m_tokens.at(0)}, recorder());
        QVERIFY(framed(ownWord));

        click(centre(ownWord));
        QTRY_COMPARE_WITH_TIMEOUT(own.presses, 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_selected.size(), 1, 10000);
        // Both watchers see that click; a later one shows that it counted once.
        click(centre(m_tokens.at(0)));
        QTRY_VERIFY_WITH_TIMEOUT(m_selected.contains(m_tokens.at(0)), 10000);
        QCOMPARE(m_selected, (QList{ownWord, m_tokens.at(0)}));
    }

    void withACompositingManagerTheFramesAreFilledAndTheWindowIsNotShaped()
    {
        CompositingManagerSelections compositor;
        X11OCRTextOverlay overlay;
        overlay.show(m_tokens, recorder());
        QVERIFY(overlay.view());
        QVERIFY(!overlay.view()->outlinesOnly());
        QVERIFY(!isShaped(*overlay.view()));
        // Without a real compositor the translucent fill shows dark: the
        // white inside a frame is white no more.
        const QPoint inside = native(m_tokens.at(2).rect.topLeft() + QPointF(3, 3));
        QVERIFY(QTest::qWaitFor([&] { return screenshot().pixel(inside) != m_before.pixel(inside); }, 10000));
    }
};

QTEST_MAIN(OCRTextOverlayTest)
#include "tst_ocr_text_overlay.moc"
