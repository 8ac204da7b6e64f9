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
#include <QWindow>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <sys/shm.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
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

// One screen's picture on the X server, kept for the session: the frozen
// screenshot. The server draws the selector window from it and dims it
// there (RENDER), so a selection makes no window buffer of its own whose
// pages are filled anew, and paints no full-screen picture on this side.
// Where the server's own picture of the screen is what a grab reads, the
// server copies the screen into it and no pixel comes here; else the
// server writes its grab into the memory it shares with this process
// (X11ScreenCapture), or a grab handed over is copied into it, through that
// memory where the server can share it.
struct X11ScreenRegionSelector::ScreenPixmaps {
    QPointer<QScreen> screen;
    QSize size; // device pixels
    uint8_t depth = 0;
    xcb_visualid_t visual = XCB_NONE; // of the windows it was made for
    xcb_pixmap_t clear = XCB_NONE;
    // Without RENDER only: the screenshot dimmed on this side.
    xcb_pixmap_t dimmed = XCB_NONE;
    xcb_gcontext_t copying = XCB_NONE;
    xcb_gcontext_t framing = XCB_NONE;
    xcb_render_pictformat_t format = XCB_NONE; // of the windows' visual; none without RENDER
    // The memory of `clear` when it is a shared-memory pixmap: the grab is
    // copied in here and the server reads it from there.
    xcb_shm_seg_t segment = XCB_NONE;
    void* shared = nullptr;
    bool sharingAsked = false; // made for grabs copied in here

    ScreenPixmaps() = default;
    ScreenPixmaps(const ScreenPixmaps&) = delete;
    ScreenPixmaps& operator=(const ScreenPixmaps&) = delete;
    ~ScreenPixmaps()
    {
        xcb_connection_t* connection = qtConnection();
        if (!connection)
            return;
        for (const xcb_pixmap_t pixmap : {clear, dimmed}) {
            if (pixmap != XCB_NONE)
                xcb_free_pixmap(connection, pixmap);
        }
        for (const xcb_gcontext_t gc : {copying, framing}) {
            if (gc != XCB_NONE)
                xcb_free_gc(connection, gc);
        }
        if (segment != XCB_NONE)
            xcb_shm_detach(connection, segment);
        xcb_flush(connection);
        if (shared)
            shmdt(shared);
    }

    qsizetype bytes() const { return qsizetype(size.width()) * size.height() * 4 * (dimmed == XCB_NONE ? 1 : 2); }

    // The pixels of `clear` where they are in shared memory, without a
    // copy: valid while these pixmaps live, and until the next grab
    // written there. Null elsewhere.
    QImage sharedImage(double ratio) const
    {
        if (!shared)
            return {};
        QImage image(static_cast<const uchar*>(shared), size.width(), size.height(), size.width() * 4,
                     depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        return image;
    }

    // Makes `clear` a pixmap of `size` whose pixels are a shared-memory
    // segment of this process; false where the server cannot share memory
    // with this client (a remote display), `clear` left unmade.
    bool makeShared(xcb_connection_t* connection, xcb_drawable_t drawable);
};

namespace {

// `image` (32 bits a pixel, the server's byte order) into `drawable` at
// `at`, in as few requests as the server's request length allows.
void putImage(xcb_connection_t* connection, xcb_drawable_t drawable, xcb_gcontext_t gc, uint8_t depth, const QImage& image,
              QPoint at)
{
    const qsizetype line = image.bytesPerLine();
    const qsizetype room = qsizetype(xcb_get_maximum_request_length(connection)) * 4 - 64;
    const int rowsPerRequest = int(std::max<qsizetype>(1, room / std::max<qsizetype>(1, line)));
    for (int y = 0; y < image.height(); y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, image.height() - y);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<uint16_t>(image.width()),
                      static_cast<uint16_t>(rows), static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y() + y), 0, depth,
                      static_cast<uint32_t>(line * rows), image.constScanLine(y));
    }
}

// The render format of `visual`, or none without the RENDER extension.
xcb_render_pictformat_t pictureFormatOf(xcb_connection_t* connection, xcb_visualid_t visual)
{
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(connection, &xcb_render_id);
    if (!render || !render->present)
        return XCB_NONE;
    xcb_render_query_pict_formats_reply_t* formats =
        xcb_render_query_pict_formats_reply(connection, xcb_render_query_pict_formats(connection), nullptr);
    if (!formats)
        return XCB_NONE;
    xcb_render_pictformat_t found = XCB_NONE;
    for (auto screens = xcb_render_query_pict_formats_screens_iterator(formats); screens.rem > 0 && found == XCB_NONE;
         xcb_render_pictscreen_next(&screens)) {
        for (auto depths = xcb_render_pictscreen_depths_iterator(screens.data); depths.rem > 0 && found == XCB_NONE;
             xcb_render_pictdepth_next(&depths)) {
            for (auto visuals = xcb_render_pictdepth_visuals_iterator(depths.data); visuals.rem > 0;
                 xcb_render_pictvisual_next(&visuals)) {
                if (visuals.data->visual == visual) {
                    found = visuals.data->format;
                    break;
                }
            }
        }
    }
    std::free(formats);
    return found;
}

// The pixel value of `colour` in a true-colour visual of 24 or 32 bits.
uint32_t pixelOf(const QColor& colour)
{
    return colour.rgb() & 0xffffffU;
}

QRect devicePixels(const QRectF& rect, double ratio)
{
    return QRectF(rect.topLeft() * ratio, rect.size() * ratio).toAlignedRect();
}

// Asks the server for the pixels of `rect` of a pixmap of 24 or 32 bits.
xcb_get_image_cookie_t requestPixels(xcb_connection_t* connection, xcb_pixmap_t pixmap, const QRect& rect)
{
    return xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, static_cast<int16_t>(rect.x()),
                         static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                         static_cast<uint16_t>(rect.height()), ~0U);
}

// The answer to requestPixels() for `size` pixels; null where the server
// gave none. The image keeps the reply.
QImage pixelsOf(xcb_connection_t* connection, xcb_get_image_cookie_t request, QSize size, double ratio)
{
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, request, nullptr);
    if (!reply)
        return {};
    if (xcb_get_image_data_length(reply) < size.width() * size.height() * 4) {
        std::free(reply);
        return {};
    }
    QImage image(
        xcb_get_image_data(reply), size.width(), size.height(), size.width() * 4, QImage::Format_RGB32,
        [](void* data) { std::free(data); }, reply);
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

bool X11ScreenRegionSelector::ScreenPixmaps::makeShared(xcb_connection_t* connection, xcb_drawable_t drawable)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present)
        return false;
    xcb_shm_query_version_reply_t* version = xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
    const bool sharesPixmaps = version && version->shared_pixmaps && version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
    std::free(version);
    if (!sharesPixmaps)
        return false;
    const std::size_t bytes = std::size_t(size.width()) * std::size_t(size.height()) * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* memory = shmat(id, nullptr, 0);
    if (reinterpret_cast<std::intptr_t>(memory) == -1) { // shmat fails with (void*)-1
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const xcb_shm_seg_t made = xcb_generate_id(connection);
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_shm_attach_checked(connection, made, static_cast<uint32_t>(id), 0));
    // Gone with the last of the two attachments.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        shmdt(memory);
        return false;
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    error = xcb_request_check(connection,
                              xcb_shm_create_pixmap_checked(connection, pixmap, drawable, static_cast<uint16_t>(size.width()),
                                                            static_cast<uint16_t>(size.height()), depth, made, 0));
    if (error) {
        std::free(error);
        xcb_shm_detach(connection, made);
        shmdt(memory);
        return false;
    }
    clear = pixmap;
    segment = made;
    shared = memory;
    return true;
}

// One screen's window: the frozen screenshot, dimmed, with the dragged
// rectangle undimmed and framed. Its coordinates are the screen's with the
// screen's top-left corner at (0, 0). It has no buffer of its own: every
// part of it is drawn by the X server from the screen's kept pixmap, on
// request from here. It is made (not shown) before its screen is
// captured, and gets its picture once it is.
class ScreenRegionWindow final : public QWindow {
public:
    using SelectionHandler = std::function<void(const ScreenRegionWindow*, std::optional<QRectF>)>;

    ScreenRegionWindow(QScreen* screen, SelectionHandler onSelection, std::function<void()> onPainted)
        : m_screen(screen)
        , m_onSelection(std::move(onSelection))
        , m_onPainted(std::move(onPainted))
    {
        setObjectName(QString::fromLatin1(X11ScreenRegionSelector::windowName));
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setScreen(screen);
        setGeometry(screen->geometry());
        setCursor(Qt::CrossCursor);
        create();
    }

    QScreen* selectedScreen() const { return m_screen; }
    // The frozen screenshot: as it was grabbed, or read back from the
    // server where the server copied the screen.
    QImage frozen() const
    {
        xcb_connection_t* connection = qtConnection();
        // A picture in the memory shared with the server is the next grab's.
        if (!m_frozen.isNull() && m_pixmaps && m_frozen.constBits() == m_pixmaps->shared)
            return m_frozen.copy();
        if (!m_frozen.isNull() || !m_pixmaps || !connection || m_pixmaps->clear == XCB_NONE)
            return m_frozen;
        const QRect whole(QPoint(0, 0), m_pixmaps->size);
        return pixelsOf(connection, requestPixels(connection, m_pixmaps->clear, whole), whole.size(), m_ratio);
    }

    ~ScreenRegionWindow() override
    {
        xcb_connection_t* connection = qtConnection();
        if (!connection)
            return;
        if (m_hintRead)
            xcb_discard_reply(connection, m_hintRead->sequence);
        if (m_picture != XCB_NONE)
            xcb_render_free_picture(connection, m_picture);
    }
    ScreenRegionWindow(const ScreenRegionWindow&) = delete;
    ScreenRegionWindow& operator=(const ScreenRegionWindow&) = delete;

    // The X server made an Expose event for this window with `sequence`
    // (the last request it had read then), before Qt reports it.
    void noteExposure(uint32_t sequence)
    {
        if (!m_lastExposure || sequence > *m_lastExposure)
            m_lastExposure = sequence;
    }

    // The screen's picture on the server, holding `frozen` (null where the
    // server copied the screen itself), of `ratio` device pixels a point;
    // before the window shows.
    void setPicture(std::shared_ptr<X11ScreenRegionSelector::ScreenPixmaps> pixmaps, QImage frozen, double ratio)
    {
        m_pixmaps = std::move(pixmaps);
        m_frozen = std::move(frozen);
        m_ratio = ratio;
        makeHint(QStringLiteral("Drag over Japanese text • Esc to cancel"));
        xcb_connection_t* connection = qtConnection();
        if (!connection || m_pixmaps->format == XCB_NONE)
            return;
        m_picture = xcb_generate_id(connection);
        xcb_render_create_picture(connection, m_picture, static_cast<xcb_window_t>(winId()), m_pixmaps->format, 0, nullptr);
    }

protected:
    void exposeEvent(QExposeEvent* event) override
    {
        QWindow::exposeEvent(event);
        if (!isExposed()) {
            m_wholeDrawnAt.reset();
            return;
        }
        // Qt reports a window's mapping and then the server's Expose of it:
        // the picture drawn whole after the server made that event mends
        // what it names already. Whatever the window loses later (covered
        // and uncovered, moved) comes in an Expose made after the drawing.
        if (m_wholeDrawnAt && (!m_lastExposure || *m_lastExposure < *m_wholeDrawnAt))
            return;
        m_wholeDrawnAt = drawOver(QRect(QPoint(0, 0), size()));
        if (m_wholeDrawnAt && m_onPainted)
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
    double ratio() const { return m_ratio; }

    // The hint on the middle line, centred across, over the dimmed picture:
    // a small picture of its own, put into the window while no drag shows.
    // Where the picture is on the server only, the pixels below the hint
    // are asked for here and taken when the hint is first drawn.
    void makeHint(const QString& hint)
    {
        m_hintFont = QGuiApplication::font();
        m_hintFont.setPixelSize(18);
        m_hintFont.setWeight(QFont::Medium);
        const QFontMetricsF metrics(m_hintFont);
        m_hintText = hint;
        m_hintBaseline = QPointF((width() - metrics.horizontalAdvance(hint)) * 0.5, height() * 0.5 - metrics.descent());
        const QRectF bounds = metrics.boundingRect(hint).translated(m_hintBaseline).adjusted(-2, -2, 2, 2);
        const QRect area = bounds.toAlignedRect().intersected(QRect(QPoint(0, 0), size()));
        const QRect native = devicePixels(area, ratio()).intersected(QRect(QPoint(0, 0), m_pixmaps->size));
        if (native.isEmpty())
            return;
        m_hintAt = native.topLeft();
        m_hintSize = native.size();
        if (!m_frozen.isNull()) {
            paintHint(m_frozen.copy(native));
        } else if (xcb_connection_t* connection = qtConnection(); connection && m_pixmaps->clear != XCB_NONE) {
            m_hintRead = requestPixels(connection, m_pixmaps->clear, native);
            xcb_flush(connection);
        }
    }

    // The hint's picture, once its pixels are here.
    const QImage& hint()
    {
        if (m_hintRead) {
            const xcb_get_image_cookie_t read = *std::exchange(m_hintRead, std::nullopt);
            if (xcb_connection_t* connection = qtConnection())
                paintHint(pixelsOf(connection, read, m_hintSize, ratio()));
        }
        return m_hint;
    }

    void paintHint(const QImage& below)
    {
        if (below.isNull())
            return;
        m_hint = below.convertToFormat(QImage::Format_RGB32);
        m_hint.setDevicePixelRatio(ratio());
        QPainter painter(&m_hint);
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(m_hint.size()) / ratio()), dimColour);
        painter.setFont(m_hintFont);
        painter.setPen(Qt::white);
        painter.drawText(m_hintBaseline - QPointF(m_hintAt) / ratio(), m_hintText);
        painter.end();
    }

    // Draws `area` (window coordinates): the dimmed screenshot, then the
    // hint or the dragged rectangle with its frame. The sequence number of
    // its first request; nothing where nothing was drawn.
    std::optional<uint32_t> drawOver(const QRect& area)
    {
        xcb_connection_t* connection = qtConnection();
        if (!connection || !handle() || !m_pixmaps)
            return std::nullopt;
        const auto window = static_cast<xcb_window_t>(winId());
        const QRect native = devicePixels(area, ratio()).intersected(QRect(QPoint(0, 0), m_pixmaps->size));
        if (native.isEmpty())
            return std::nullopt;
        const auto x = static_cast<int16_t>(native.x());
        const auto y = static_cast<int16_t>(native.y());
        const auto w = static_cast<uint16_t>(native.width());
        const auto h = static_cast<uint16_t>(native.height());
        std::optional<uint32_t> first;
        if (m_picture != XCB_NONE) {
            first = xcb_copy_area(connection, m_pixmaps->clear, window, m_pixmaps->copying, x, y, x, y, w, h).sequence;
            const xcb_render_color_t dim{0, 0, 0, static_cast<uint16_t>(std::lround(dimColour.alphaF() * 0xffff))};
            const xcb_rectangle_t dimmed{x, y, w, h};
            xcb_render_fill_rectangles(connection, XCB_RENDER_PICT_OP_OVER, m_picture, dim, 1, &dimmed);
        } else {
            first = xcb_copy_area(connection, m_pixmaps->dimmed, window, m_pixmaps->copying, x, y, x, y, w, h).sequence;
        }
        if (m_selection.isEmpty()) {
            if (native.intersects(QRect(m_hintAt, m_hintSize)) && !hint().isNull())
                putImage(connection, window, m_pixmaps->copying, m_pixmaps->depth, m_hint, m_hintAt);
        } else {
            const QRect selected = devicePixels(m_selection, ratio());
            const QRect shown = native.intersected(selected);
            if (!shown.isEmpty())
                xcb_copy_area(connection, m_pixmaps->clear, window, m_pixmaps->copying, static_cast<int16_t>(shown.x()),
                              static_cast<int16_t>(shown.y()), static_cast<int16_t>(shown.x()), static_cast<int16_t>(shown.y()),
                              static_cast<uint16_t>(shown.width()), static_cast<uint16_t>(shown.height()));
            const QRectF frame(m_selection.topLeft() * ratio(), m_selection.size() * ratio());
            const xcb_rectangle_t outline{
                static_cast<int16_t>(std::lround(frame.x())), static_cast<int16_t>(std::lround(frame.y())),
                static_cast<uint16_t>(std::lround(frame.width())), static_cast<uint16_t>(std::lround(frame.height()))};
            xcb_poly_rectangle(connection, window, m_pixmaps->framing, 1, &outline);
        }
        xcb_flush(connection);
        return first;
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
        QRect changed = m_selection.united(selection).toAlignedRect().adjusted(-2, -2, 2, 2);
        if (wholeWindow && !m_hintSize.isEmpty())
            changed = changed.united(QRectF(QPointF(m_hintAt) / ratio(), QSizeF(m_hintSize) / ratio()).toAlignedRect());
        m_selection = selection;
        drawOver(changed);
    }

    QPointer<QScreen> m_screen;
    QImage m_frozen; // null where the server copied the screen; else the grab, perhaps in the shared memory
    double m_ratio = 1.0;
    std::shared_ptr<X11ScreenRegionSelector::ScreenPixmaps> m_pixmaps;
    xcb_render_picture_t m_picture = XCB_NONE; // the window's, for the dimming
    SelectionHandler m_onSelection;
    std::function<void()> m_onPainted;
    QString m_hintText;
    QFont m_hintFont;
    QPointF m_hintBaseline;
    std::optional<xcb_get_image_cookie_t> m_hintRead; // the pixels below it, asked for
    QImage m_hint;                                    // device pixels
    QPoint m_hintAt;
    QSize m_hintSize;
    std::optional<QPointF> m_start;
    QRectF m_selection;
    std::optional<uint32_t> m_wholeDrawnAt; // the sequence of the last whole drawing
    std::optional<uint32_t> m_lastExposure; // of the last Expose event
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
    std::optional<ScreenCaptureRegion> await_resume() const { return region; }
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
    m_pixmaps.clear();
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
    auto* const onServer = dynamic_cast<X11ScreenCapture*>(capture.get());
    Clock& clock = m_clock;

    // Every screen is captured before any selector window shows. Each
    // window is made (not shown) first: where the X server's picture of its
    // screen is the one a grab reads, the server copies the screen into the
    // pixmap the window is drawn from.
    QList<QPointer<QScreen>> captured;
    std::vector<std::unique_ptr<ScreenRegionWindow>> made;
    bool failed = false;
    for (QScreen* screen : screens) {
        const ScreenCaptureRegion whole{ScreenCaptureRegion::displayIDOf(screen), screen->geometry()};
        const double ratio = screen->devicePixelRatio();
        captured.append(screen);
        auto window = std::make_unique<ScreenRegionWindow>(
            screen, [this](const ScreenRegionWindow* from, std::optional<QRectF> rect) { onSelection(from, rect); },
            [this] { Q_EMIT framePainted(); });
        const auto windowId = static_cast<quint32>(window->winId());
        try {
            bool copied = false;
            if (onServer) {
                const Surface surface = surfaceOf(screen, windowId);
                if (surface.format != XCB_NONE) {
                    const QSize size = X11ScreenCapture::nativeSizeOf(screen);
                    std::shared_ptr<ScreenPixmaps> pixmaps = pixmapsFor(screen, size, surface, windowId, false);
                    QCoro::Task<bool> copying = onServer->captureIntoPixmap(screen, pixmaps->clear, surface.depth);
                    copied = co_await std::move(copying);
                    if (copied && self)
                        window->setPicture(std::move(pixmaps), QImage(), ratio);
                    // Elsewhere the server writes the grab into the memory
                    // the pixmap shares with this process.
                    if (!copied && self && captured.last()) {
                        pixmaps = pixmapsFor(screen, size, surface, windowId, true);
                        if (pixmaps->shared) {
                            QCoro::Task<bool> grabbing = onServer->captureIntoSegment(
                                screen, pixmaps->segment, qsizetype(size.width()) * size.height() * 4, surface.depth);
                            copied = co_await std::move(grabbing);
                            if (copied && self)
                                window->setPicture(pixmaps, pixmaps->sharedImage(ratio), ratio);
                        }
                    }
                }
            }
            if (!copied && self) {
                QCoro::Task<QImage> capturing = capture->captureImage(whole, true);
                const QImage image = co_await std::move(capturing);
                QScreen* still = captured.last();
                if (self && still && !image.isNull()) {
                    const Surface surface = surfaceOf(still, windowId);
                    const QImage picture =
                        image.convertToFormat(surface.depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
                    std::shared_ptr<ScreenPixmaps> pixmaps = pixmapsFor(still, picture.size(), surface, windowId, true);
                    fill(*pixmaps, picture);
                    window->setPicture(std::move(pixmaps), image, image.devicePixelRatio());
                } else {
                    failed = true;
                }
            }
        } catch (...) {
            failed = true;
        }
        if (!self)
            co_return std::nullopt;
        made.push_back(std::move(window));
        if (failed)
            break;
    }
    // A screen that went away meanwhile ends the selection as well.
    for (const QPointer<QScreen>& screen : captured)
        failed = failed || !screen;
    if (failed) {
        m_selecting = false;
        co_return std::nullopt;
    }

    showWindows(made);
    SelectionWait wait{this, {}, std::nullopt};
    std::optional<ScreenCaptureRegion> region = co_await wait;
    // Resumed by finish(); the selector is not touched again. Without a
    // compositing manager the windows below repaint only now that ours are
    // gone: a capture of the region must wait for them.
    if (region)
        co_await clock.sleep(X11ScreenCapture::repaintWait, CancelToken());
    co_return region;
}

void X11ScreenRegionSelector::showWindows(std::vector<std::unique_ptr<ScreenRegionWindow>>& made)
{
    QScreen* underMouse = X11ScreenCapture::screenFor(std::nullopt);
    for (std::unique_ptr<ScreenRegionWindow>& window : made) {
        if (window->selectedScreen() == underMouse || !m_keyboardWindow)
            m_keyboardWindow = window.get();
        m_windows.append(window.release());
    }
    made.clear();
    for (const QPointer<ScreenRegionWindow>& window : m_windows)
        window->show();

    m_screenRemoved = connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
        for (const QPointer<ScreenRegionWindow>& window : m_windows) {
            if (window && window->selectedScreen() == screen) {
                finish(std::nullopt);
                break;
            }
        }
        dropPixmaps(screen);
    });
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_filterInstalled = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    m_cursorPushed = true;
    m_grabAttempts = 0;
    grabKeyboard();
}

X11ScreenRegionSelector::Surface X11ScreenRegionSelector::surfaceOf(QScreen* screen, quint32 window)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return {};
    // The depth and visual of the screen's last window: Qt makes every
    // window of a screen with the same ones, so only a new screen costs the
    // round trips.
    std::erase_if(m_pixmaps, [](const std::shared_ptr<ScreenPixmaps>& kept) { return !kept->screen; });
    const auto known = std::find_if(m_pixmaps.begin(), m_pixmaps.end(),
                                    [&](const std::shared_ptr<ScreenPixmaps>& p) { return p->screen == screen; });
    if (known != m_pixmaps.end() && (*known)->visual != XCB_NONE)
        return {(*known)->depth, (*known)->visual, (*known)->format};
    Surface surface;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    surface.depth = geometry ? geometry->depth : 0;
    surface.visual = attributes ? attributes->visual : XCB_NONE;
    std::free(geometry);
    std::free(attributes);
    surface.format = pictureFormatOf(connection, surface.visual);
    return surface;
}

std::shared_ptr<X11ScreenRegionSelector::ScreenPixmaps>
X11ScreenRegionSelector::pixmapsFor(QScreen* screen, QSize size, const Surface& surface, quint32 window, bool shared)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return std::make_shared<ScreenPixmaps>();
    // The pixmaps of the last selection on this screen when they still fit.
    // Plain ones made for a copy on the server are made anew in shared
    // memory once a grab comes here instead (a compositing manager started).
    const auto kept = std::find_if(m_pixmaps.begin(), m_pixmaps.end(), [&](const std::shared_ptr<ScreenPixmaps>& p) {
        return p->screen == screen && p->size == size && p->depth == surface.depth && (!shared || p->sharingAsked);
    });
    if (kept != m_pixmaps.end())
        return *kept;

    dropPixmaps(screen);
    auto pixmaps = std::make_shared<ScreenPixmaps>();
    pixmaps->screen = screen;
    pixmaps->size = size;
    pixmaps->depth = surface.depth;
    pixmaps->visual = surface.visual;
    pixmaps->format = surface.format;
    const auto width = static_cast<uint16_t>(size.width());
    const auto height = static_cast<uint16_t>(size.height());
    // Shared memory only helps where the grab is copied in here.
    pixmaps->sharingAsked = shared;
    if (!shared || !pixmaps->makeShared(connection, window)) {
        pixmaps->clear = xcb_generate_id(connection);
        xcb_create_pixmap(connection, surface.depth, pixmaps->clear, window, width, height);
    }
    const uint32_t noExposures = 0;
    pixmaps->copying = xcb_generate_id(connection);
    xcb_create_gc(connection, pixmaps->copying, pixmaps->clear, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    const uint32_t frame[] = {pixelOf(frameColour), 2, 0};
    pixmaps->framing = xcb_generate_id(connection);
    xcb_create_gc(connection, pixmaps->framing, pixmaps->clear, XCB_GC_FOREGROUND | XCB_GC_LINE_WIDTH | XCB_GC_GRAPHICS_EXPOSURES,
                  frame);
    if (pixmaps->format == XCB_NONE) {
        pixmaps->dimmed = xcb_generate_id(connection);
        xcb_create_pixmap(connection, surface.depth, pixmaps->dimmed, window, width, height);
    }
    m_pixmaps.push_back(pixmaps);
    return pixmaps;
}

void X11ScreenRegionSelector::fill(const ScreenPixmaps& pixmaps, const QImage& image)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection || pixmaps.clear == XCB_NONE)
        return;
    if (pixmaps.shared) {
        // Every request that read the memory has been served: the capture
        // has had its replies since.
        auto* pixels = static_cast<uchar*>(pixmaps.shared);
        const qsizetype line = qsizetype(image.width()) * 4;
        if (image.bytesPerLine() == line) {
            std::memcpy(pixels, image.constBits(), std::size_t(line) * std::size_t(image.height()));
        } else {
            for (int y = 0; y < image.height(); ++y)
                std::memcpy(pixels + line * y, image.constScanLine(y), std::size_t(line));
        }
    } else {
        putImage(connection, pixmaps.clear, pixmaps.copying, pixmaps.depth, image, QPoint(0, 0));
    }
    if (pixmaps.dimmed != XCB_NONE) {
        // Without RENDER the dimmed picture is made here.
        QImage dimmed = image.copy();
        QPainter painter(&dimmed);
        painter.fillRect(dimmed.rect(), dimColour);
        painter.end();
        putImage(connection, pixmaps.dimmed, pixmaps.copying, pixmaps.depth, dimmed, QPoint(0, 0));
    }
}

void X11ScreenRegionSelector::dropPixmaps(const QScreen* screen)
{
    std::erase_if(m_pixmaps,
                  [screen](const std::shared_ptr<ScreenPixmaps>& kept) { return !kept->screen || kept->screen == screen; });
}

qsizetype X11ScreenRegionSelector::keptPixmapBytes() const
{
    qsizetype bytes = 0;
    for (const std::shared_ptr<ScreenPixmaps>& kept : m_pixmaps)
        bytes += kept->bytes();
    return bytes;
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
    if (type == XCB_EXPOSE) {
        // Noted for the window, and left to Qt.
        const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
        for (const QPointer<ScreenRegionWindow>& window : std::as_const(m_windows)) {
            if (window && window->handle() && static_cast<quint32>(window->winId()) == expose->window)
                window->noteExposure(event->full_sequence);
        }
        return false;
    }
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
        waiting->region = region;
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
