#include "mining/X11ScreenCapture.h"

#include "base/Clock.h"
#include "base/Cancellation.h"
#include "client/KorvanelError.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace korvanel {

namespace {

const QString recordingPermission = QStringLiteral("Запись экрана");

xcb_connection_t* qtConnection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The number of the display's default X screen.
int defaultScreenNumber()
{
    int screenNumber = 0;
    const QByteArray display = qgetenv("DISPLAY");
    char* host = nullptr;
    int displayNumber = 0;
    if (display.isEmpty() || xcb_parse_display(display.constData(), &host, &displayNumber, &screenNumber) == 0)
        screenNumber = 0;
    std::free(host);
    return screenNumber;
}

const xcb_screen_t* rootScreen(xcb_connection_t* connection, int screenNumber)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
        if (i == screenNumber)
            return it.data;
    }
    return nullptr;
}

// Qt's screens grouped by X screen: Qt makes one virtual desktop per X
// screen, in the order of the roots, and lists the primary screen (of the
// default X screen) first. Index i of the result holds the screens of X
// screen i.
QList<QList<QScreen*>> screensByXScreen(int rootCount)
{
    QList<QList<QScreen*>> groups;
    for (QScreen* screen : QGuiApplication::screens()) {
        auto group = std::find_if(groups.begin(), groups.end(), [screen](const QList<QScreen*>& members) {
            return members.first()->virtualSiblings().contains(screen);
        });
        if (group == groups.end())
            groups.append({screen});
        else
            group->append(screen);
    }
    const int primary = defaultScreenNumber();
    QList<QList<QScreen*>> byNumber(std::max<qsizetype>(rootCount, groups.size()));
    if (groups.isEmpty())
        return byNumber;
    // The primary's group is the default X screen; the others follow in order.
    if (primary < byNumber.size())
        byNumber[primary] = groups.takeFirst();
    for (qsizetype number = 0; number < byNumber.size() && !groups.isEmpty(); ++number) {
        if (number != primary)
            byNumber[number] = groups.takeFirst();
    }
    return byNumber;
}

int rootCountOf(xcb_connection_t* connection)
{
    return xcb_setup_roots_length(xcb_get_setup(connection));
}

int xScreenNumberOf(xcb_connection_t* connection, const QScreen* screen)
{
    const QList<QList<QScreen*>> groups = screensByXScreen(rootCountOf(connection));
    for (qsizetype number = 0; number < groups.size(); ++number) {
        if (groups.at(number).contains(screen))
            return static_cast<int>(number);
    }
    return defaultScreenNumber();
}

// A screen's rectangle in its root window's device pixels: Qt keeps a
// screen's top-left corner in native coordinates and scales only its size.
QRect nativeGeometry(const QScreen* screen)
{
    return {screen->geometry().topLeft(), (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize()};
}

// The screen that holds the mouse pointer, asked of the X server.
QScreen* screenUnderPointer(xcb_connection_t* connection)
{
    const QList<QList<QScreen*>> groups = screensByXScreen(rootCountOf(connection));
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int number = 0; it.rem > 0; xcb_screen_next(&it), ++number) {
        xcb_query_pointer_reply_t* pointer =
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, it.data->root), nullptr);
        if (!pointer)
            continue;
        const bool here = pointer->same_screen;
        const QPoint position(pointer->root_x, pointer->root_y);
        std::free(pointer);
        if (!here || number >= groups.size())
            continue;
        for (QScreen* screen : groups.at(number)) {
            if (nativeGeometry(screen).contains(position))
                return screen;
        }
        return nullptr;
    }
    return nullptr;
}

// Bits per pixel of the root's depth.
int bitsPerPixel(xcb_connection_t* connection, uint8_t depth)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup);
    for (; it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            return it.data->bits_per_pixel;
    }
    return 0;
}

bool isWaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool isAllBlack(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0x00ffffffU) != 0)
                return false;
        }
    }
    return true;
}

bool hasCompositingManager(xcb_connection_t* connection, int screenNumber)
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t value = atom->atom;
    std::free(atom);
    if (value == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, value), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

void syncWith(xcb_connection_t* connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// The pixels of `rect` (root coordinates, device pixels) in one request; the
// image keeps the reply and frees it with itself.
QImage grabRoot(xcb_connection_t* connection, const xcb_screen_t* screen, const QRect& rect)
{
    const int bpp = bitsPerPixel(connection, screen->root_depth);
    if (bpp != 32 || (screen->root_depth != 24 && screen->root_depth != 32)
        || xcb_get_setup(connection)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        throw KorvanelError::screenCapture(QStringLiteral("unsupported root window depth %1").arg(screen->root_depth));
    xcb_generic_error_t* error = nullptr;
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(rect.x()),
                                          static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                                          static_cast<uint16_t>(rect.height()), ~0U),
                            &error);
    if (!reply) {
        const int code = error ? error->error_code : 0;
        std::free(error);
        throw KorvanelError::screenCapture(QStringLiteral("X server error %1 reading the screen").arg(code));
    }
    const int length = xcb_get_image_data_length(reply);
    if (length < rect.width() * rect.height() * 4) {
        std::free(reply);
        throw KorvanelError::screenCapture(QStringLiteral("short screen image"));
    }
    return QImage(
        xcb_get_image_data(reply), rect.width(), rect.height(), rect.width() * 4, QImage::Format_RGB32,
        [](void* data) { std::free(data); }, reply);
}

} // namespace

X11ScreenCapture::X11ScreenCapture(Clock& clock) : m_clock(clock) {}

QScreen* X11ScreenCapture::screenFor(const std::optional<ScreenCaptureRegion>& region)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return nullptr;
    if (region) {
        for (QScreen* screen : screens) {
            if (ScreenCaptureRegion::displayIDOf(screen) == region->displayID)
                return screen;
        }
        return screens.first();
    }
    if (xcb_connection_t* connection = qtConnection()) {
        if (QScreen* under = screenUnderPointer(connection))
            return under;
    }
    return screens.first();
}

QList<QWindow*> X11ScreenCapture::ownWindowsOver(const QRectF& area)
{
    QList<QWindow*> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->type() != Qt::Desktop && window->handle()
            && QRectF(window->frameGeometry()).intersects(area))
            windows.append(window);
    }
    return windows;
}

QCoro::Task<QImage> X11ScreenCapture::captureImage(std::optional<ScreenCaptureRegion> region, bool excludingOwnWindows)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection || xcb_connection_has_error(connection))
        throw KorvanelError::permission(recordingPermission);
    QScreen* screen = screenFor(region);
    if (!screen)
        throw KorvanelError::noTextSource();
    const int screenNumber = xScreenNumberOf(connection, screen);
    const xcb_screen_t* root = rootScreen(connection, screenNumber);
    if (!root)
        throw KorvanelError::screenCapture(QStringLiteral("no root window"));

    const QRectF frame = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    const QSize nativeSize = nativeGeometry(screen).size();
    QRect crop(QPoint(0, 0), nativeSize);
    QRectF area = frame;
    if (region && ScreenCaptureRegion::displayIDOf(screen) == region->displayID) {
        const QRect part = ScreenCaptureRegion::cropRect(frame, nativeSize, region->rect);
        if (!part.isEmpty()) {
            crop = part;
            area = region->rect;
        }
    }
    const QRect nativeRect = crop.translated(frame.topLeft().toPoint());

    // Our own windows over the area leave the screen for the grab.
    QList<QPointer<QWindow>> hidden;
    QList<qreal> opacities;
    bool unmapped = false;
    if (excludingOwnWindows) {
        QList<QWindow*> over = ownWindowsOver(area);
        // Only windows on the captured X screen cover it.
        over.removeIf([screen](QWindow* window) { return !screen->virtualSiblings().contains(window->screen()); });
        if (!over.isEmpty()) {
            unmapped = !hasCompositingManager(connection, screenNumber);
            for (QWindow* window : over) {
                hidden.append(window);
                opacities.append(window->opacity());
                if (unmapped)
                    xcb_unmap_window(connection, static_cast<xcb_window_t>(window->winId()));
                else
                    window->setOpacity(0.0);
            }
            xcb_flush(connection);
            syncWith(connection);
            co_await m_clock.sleep(repaintWait, CancelToken());
        }
    }

    QImage image;
    std::exception_ptr failure;
    try {
        image = grabRoot(connection, root, nativeRect);
    } catch (...) {
        failure = std::current_exception();
    }
    for (qsizetype i = 0; i < hidden.size(); ++i) {
        QWindow* window = hidden[i];
        if (!window)
            continue;
        if (unmapped) {
            if (window->isVisible())
                xcb_map_window(connection, static_cast<xcb_window_t>(window->winId()));
        } else {
            window->setOpacity(opacities[i]);
        }
    }
    if (!hidden.isEmpty())
        xcb_flush(connection);
    if (failure)
        std::rethrow_exception(failure);

    // Native Wayland windows read back as black through XWayland.
    if (isWaylandSession() && isAllBlack(image))
        throw KorvanelError::permission(recordingPermission);
    image.setDevicePixelRatio(ratio);
    co_return image;
}

} // namespace korvanel
