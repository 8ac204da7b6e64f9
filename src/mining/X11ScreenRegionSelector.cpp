#include "mining/X11ScreenRegionSelector.h"

#include "base/Cancellation.h"
#include "base/Clock.h"
#include "core/GlobalHotKey.h"
#include "core/ScreenCapture.h"
#include "mining/X11ScreenCapture.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

namespace korvanel {

namespace {

// Key positions the selector answers to.
constexpr quint32 escapeKey = 53;
constexpr quint32 quitKey = 12; // Q
constexpr quint16 combinationMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

constexpr int keyboardGrabAttempts = 20;
constexpr std::chrono::milliseconds keyboardGrabRetry{50};

const QColor dimColour = QColor::fromRgbF(0, 0, 0, 0.48);
const QColor frameColour(52, 199, 89);

xcb_connection_t* qtConnection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

// One screen's window: the frozen screenshot, dimmed, with the dragged
// rectangle undimmed and framed. Its coordinates are the screen's with the
// screen's top-left corner at (0, 0).
class ScreenRegionWindow final : public QRasterWindow {
public:
    using SelectionHandler = std::function<void(const ScreenRegionWindow*, std::optional<QRectF>)>;

    ScreenRegionWindow(QScreen* screen, QImage frozen, SelectionHandler onSelection, std::function<void()> onPainted)
        : m_screen(screen)
        , m_frozen(std::move(frozen))
        , m_onSelection(std::move(onSelection))
        , m_onPainted(std::move(onPainted))
    {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setScreen(screen);
        setGeometry(screen->geometry());
        setCursor(Qt::CrossCursor);
    }

    QScreen* selectedScreen() const { return m_screen; }
    const QImage& frozen() const { return m_frozen; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QRect exposed = event->rect();
        QPainter painter(this);
        drawFrozen(painter, exposed);
        painter.fillRect(exposed, dimColour);
        if (m_selection.isEmpty()) {
            drawHint(painter, QStringLiteral("Drag over Japanese text • Esc to cancel"));
        } else {
            const QRect shown = exposed.intersected(m_selection.toAlignedRect());
            if (!shown.isEmpty()) {
                painter.save();
                painter.setClipRect(m_selection);
                drawFrozen(painter, shown);
                painter.restore();
            }
            painter.setPen(QPen(frameColour, 2.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(m_selection);
        }
        painter.end();
        if (m_onPainted)
            m_onPainted();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_start = clamped(event->position());
        setSelection(QRectF());
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_start || !(event->buttons() & Qt::LeftButton))
            return;
        const QPointF p = clamped(event->position());
        const QPointF& s = *m_start;
        setSelection(QRectF(QPointF(std::min(p.x(), s.x()), std::min(p.y(), s.y())),
                            QSizeF(std::abs(p.x() - s.x()), std::abs(p.y() - s.y()))));
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_start.reset();
        const bool bigEnough = m_selection.width() >= X11ScreenRegionSelector::minimumSide
            && m_selection.height() >= X11ScreenRegionSelector::minimumSide;
        // The handler may end the selection and with it this window (later).
        const SelectionHandler handler = m_onSelection;
        handler(this, bigEnough ? std::optional<QRectF>(m_selection) : std::nullopt);
    }

private:
    // The part `area` (window coordinates) of the frozen screenshot, in place.
    void drawFrozen(QPainter& painter, const QRect& area) const
    {
        const double ratio = m_frozen.devicePixelRatio();
        const QRectF source(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio);
        painter.drawImage(QRectF(area), m_frozen, source);
    }

    void drawHint(QPainter& painter, const QString& hint) const
    {
        QFont font = QGuiApplication::font();
        font.setPixelSize(18);
        font.setWeight(QFont::Medium);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // The text sits on the middle line, centred across.
        const QPointF baseline((width() - metrics.horizontalAdvance(hint)) * 0.5, height() * 0.5 - metrics.descent());
        painter.drawText(baseline, hint);
    }

    QPointF clamped(QPointF p) const
    {
        return {std::clamp(p.x(), 0.0, double(width())), std::clamp(p.y(), 0.0, double(height()))};
    }

    void setSelection(const QRectF& selection)
    {
        if (selection == m_selection)
            return;
        const bool wholeWindow = selection.isEmpty() != m_selection.isEmpty(); // the hint comes or goes
        const QRect changed = m_selection.united(selection).toAlignedRect().adjusted(-2, -2, 2, 2);
        m_selection = selection;
        if (wholeWindow)
            update();
        else
            update(changed);
    }

    QScreen* m_screen;
    QImage m_frozen;
    SelectionHandler m_onSelection;
    std::function<void()> m_onPainted;
    std::optional<QPointF> m_start;
    QRectF m_selection;
};

// The one suspension of select(): finish() hands over the region and
// resumes it.
struct X11ScreenRegionSelector::SelectionWait {
    X11ScreenRegionSelector* selector;
    std::coroutine_handle<> handle;
    std::optional<ScreenCaptureRegion> region;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept
    {
        handle = waiting;
        selector->m_waiting = this;
    }
    std::optional<ScreenCaptureRegion> await_resume() { return std::move(region); }
};

X11ScreenRegionSelector::X11ScreenRegionSelector(std::shared_ptr<ScreenCapture> capture, Clock& clock)
    : m_capture(std::move(capture))
    , m_clock(clock)
{
    m_grabRetry.setSingleShot(true);
    m_grabRetry.setInterval(keyboardGrabRetry);
    connect(&m_grabRetry, &QTimer::timeout, this, &X11ScreenRegionSelector::grabKeyboard);
}

X11ScreenRegionSelector::~X11ScreenRegionSelector()
{
    const QList<QPointer<ScreenRegionWindow>> windows = m_windows;
    tearDown();
    for (const QPointer<ScreenRegionWindow>& window : windows)
        delete window.data();
    // A waiting caller is not resumed: nothing ends through a selector that
    // is gone.
    m_waiting = nullptr;
}

QList<QWindow*> X11ScreenRegionSelector::windows() const
{
    QList<QWindow*> list;
    for (const QPointer<ScreenRegionWindow>& window : m_windows) {
        if (window)
            list.append(window.data());
    }
    return list;
}

QImage X11ScreenRegionSelector::frozenImage(const QScreen* screen) const
{
    for (const QPointer<ScreenRegionWindow>& window : m_windows) {
        if (window && window->selectedScreen() == screen)
            return window->frozen();
    }
    return {};
}

QCoro::Task<std::optional<ScreenCaptureRegion>> X11ScreenRegionSelector::select()
{
    // One selection at a time; the running one is left alone.
    if (m_selecting)
        co_return std::nullopt;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty() || !m_capture)
        co_return std::nullopt;
    m_selecting = true;
    const QPointer<X11ScreenRegionSelector> self(this);
    const std::shared_ptr<ScreenCapture> capture = m_capture;
    Clock& clock = m_clock;

    // Every screen is captured before any selector window shows.
    QList<QPointer<QScreen>> captured;
    QList<QImage> images;
    bool failed = false;
    for (QScreen* screen : screens) {
        const ScreenCaptureRegion whole{ScreenCaptureRegion::displayIDOf(screen), screen->geometry()};
        captured.append(screen);
        try {
            QCoro::Task<QImage> capturing = capture->captureImage(whole, true);
            images.append(co_await std::move(capturing));
        } catch (...) {
            failed = true;
        }
        if (!self)
            co_return std::nullopt;
        if (failed)
            break;
    }
    // A screen that went away meanwhile ends the selection as well.
    QList<QScreen*> shown;
    for (const QPointer<QScreen>& screen : captured) {
        if (!screen)
            failed = true;
        else
            shown.append(screen.data());
    }
    for (const QImage& image : images)
        failed = failed || image.isNull();
    if (failed) {
        m_selecting = false;
        co_return std::nullopt;
    }

    showWindows(shown, images);
    SelectionWait wait{this, {}, std::nullopt};
    std::optional<ScreenCaptureRegion> region = co_await wait;
    // Resumed by finish(); the selector is not touched again. Without a
    // compositing manager the windows below repaint only now that ours are
    // gone: a capture of the region must wait for them.
    if (region)
        co_await clock.sleep(X11ScreenCapture::repaintWait, CancelToken());
    co_return region;
}

void X11ScreenRegionSelector::showWindows(const QList<QScreen*>& screens, const QList<QImage>& images)
{
    QScreen* underMouse = X11ScreenCapture::screenFor(std::nullopt);
    for (qsizetype i = 0; i < screens.size(); ++i) {
        auto* window = new ScreenRegionWindow(
            screens.at(i), images.at(i),
            [this](const ScreenRegionWindow* from, std::optional<QRectF> rect) { onSelection(from, rect); },
            [this] { Q_EMIT framePainted(); });
        m_windows.append(window);
        if (screens.at(i) == underMouse || !m_keyboardWindow)
            m_keyboardWindow = window;
    }
    for (const QPointer<ScreenRegionWindow>& window : m_windows)
        window->show();

    m_screenRemoved = connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
        for (const QPointer<ScreenRegionWindow>& window : m_windows) {
            if (window && window->selectedScreen() == screen) {
                finish(std::nullopt);
                return;
            }
        }
    });
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_filterInstalled = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    m_cursorPushed = true;
    m_grabAttempts = 0;
    grabKeyboard();
}

void X11ScreenRegionSelector::grabKeyboard()
{
    xcb_connection_t* connection = qtConnection();
    if (!m_selecting || m_keyboardGrabbed || !connection || !m_keyboardWindow)
        return;
    xcb_grab_keyboard_reply_t* reply =
        xcb_grab_keyboard_reply(connection,
                                xcb_grab_keyboard(connection, 0, static_cast<xcb_window_t>(m_keyboardWindow->winId()),
                                                  XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr);
    m_keyboardGrabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    // Another client may hold the keyboard for a moment (a menu closing).
    if (!m_keyboardGrabbed && ++m_grabAttempts < keyboardGrabAttempts)
        m_grabRetry.start();
}

void X11ScreenRegionSelector::onSelection(const ScreenRegionWindow* window, std::optional<QRectF> rect)
{
    if (!rect || !window->selectedScreen()) {
        finish(std::nullopt);
        return;
    }
    QScreen* screen = window->selectedScreen();
    const QRectF global(screen->geometry().topLeft() + rect->topLeft(), rect->size());
    finish(ScreenCaptureRegion{ScreenCaptureRegion::displayIDOf(screen), global});
}

bool X11ScreenRegionSelector::isOwnWindow(quint32 windowId) const
{
    for (const QPointer<ScreenRegionWindow>& window : m_windows) {
        if (window && window->handle() && static_cast<quint32>(window->winId()) == windowId)
            return true;
    }
    return false;
}

bool X11ScreenRegionSelector::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/)
{
    if (!m_selecting || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Layout-independent fields: press and release share them.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (!isOwnWindow(key->event))
        return false;
    // The grab sends every key here; none reaches another window of ours.
    if (type == XCB_KEY_PRESS) {
        const std::optional<quint32> position = GlobalHotKey::keyCodeForX11KeyCode(key->detail);
        const bool quits = position == quitKey && (key->state & combinationMask) == XCB_MOD_MASK_CONTROL;
        if (position == escapeKey || quits) {
            // Ended from the event loop, not from inside the filter.
            QTimer::singleShot(0, this, [this, quits] {
                finish(std::nullopt);
                if (quits)
                    QCoreApplication::quit();
            });
        }
    }
    return true;
}

void X11ScreenRegionSelector::finish(std::optional<ScreenCaptureRegion> region)
{
    if (!m_selecting)
        return;
    tearDown();
    m_selecting = false;
    SelectionWait* waiting = std::exchange(m_waiting, nullptr);
    if (waiting) {
        waiting->region = std::move(region);
        waiting->handle.resume();
    }
}

void X11ScreenRegionSelector::tearDown()
{
    m_grabRetry.stop();
    QObject::disconnect(m_screenRemoved);
    if (m_filterInstalled) {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        m_filterInstalled = false;
    }
    // Hidden at once; deleted from the event loop, since this may run inside
    // one of their own event handlers.
    for (const QPointer<ScreenRegionWindow>& window : std::as_const(m_windows)) {
        if (window) {
            window->hide();
            window->deleteLater();
        }
    }
    m_windows.clear();
    m_keyboardWindow.clear();
    if (m_keyboardGrabbed) {
        if (xcb_connection_t* connection = qtConnection()) {
            xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
            xcb_flush(connection);
        }
        m_keyboardGrabbed = false;
    }
    if (m_cursorPushed) {
        if (qGuiApp)
            QGuiApplication::restoreOverrideCursor();
        m_cursorPushed = false;
    }
}

} // namespace korvanel
