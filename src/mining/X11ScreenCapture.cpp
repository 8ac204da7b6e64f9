#include "mining/X11ScreenCapture.h"

#include "base/Clock.h"
#include "base/Cancellation.h"
#include "client/KorvanelError.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>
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

// A root window whose pixels read as 32-bit words in this process's order.
bool hasSupportedDepth(xcb_connection_t* connection, const xcb_screen_t* screen)
{
    return bitsPerPixel(connection, screen->root_depth) == 32 && (screen->root_depth == 24 || screen->root_depth == 32)
        && xcb_get_setup(connection)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
}

// The pixels of `rect` (root coordinates, device pixels) in one request; the
// image keeps the reply and frees it with itself.
QImage grabRoot(xcb_connection_t* connection, const xcb_screen_t* screen, const QRect& rect)
{
    if (!hasSupportedDepth(connection, screen))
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

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The 32-bit items of a window property; empty when it is absent.
std::vector<uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    std::vector<uint32_t> values;
    if (property == XCB_ATOM_NONE)
        return values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

xcb_atom_t propertyType(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    const xcb_atom_t type = reply ? reply->type : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return type;
}

// What a window manager forgets of a window that is unmapped, and so
// withdrawn: where its frame stood, its size, its state (sticky, above) and
// its desktop. Put back before the window is mapped again, the window
// manager places it where it was instead of placing it anew.
struct WindowPlace {
    xcb_window_t window = XCB_WINDOW_NONE;
    bool managed = false;  // a window manager manages it (WM_STATE is set)
    QPoint clientPosition; // the window's own top-left corner, root coordinates
    QPoint framePosition;  // its frame's outer top-left corner
    QSize size;            // the window's own size
    xcb_atom_t stateType = XCB_ATOM_NONE;
    std::vector<uint32_t> state;     // _NET_WM_STATE
    std::optional<uint32_t> desktop; // _NET_WM_DESKTOP

    struct Atoms {
        xcb_atom_t wmState;
        xcb_atom_t netWmState;
        xcb_atom_t netWmDesktop;
        xcb_atom_t frameExtents;
    };
    static Atoms atoms(xcb_connection_t* connection)
    {
        return {internAtom(connection, "WM_STATE"), internAtom(connection, "_NET_WM_STATE"),
                internAtom(connection, "_NET_WM_DESKTOP"), internAtom(connection, "_NET_FRAME_EXTENTS")};
    }

    static WindowPlace read(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root, const Atoms& atoms)
    {
        WindowPlace place;
        place.window = window;
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
        const bool overrideRedirect = attributes && attributes->override_redirect;
        std::free(attributes);
        place.managed = !overrideRedirect && !cardinals(connection, window, atoms.wmState).empty();
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        if (geometry)
            place.size = QSize(geometry->width, geometry->height);
        std::free(geometry);
        xcb_translate_coordinates_reply_t* origin =
            xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
        if (origin)
            place.clientPosition = QPoint(origin->dst_x, origin->dst_y);
        std::free(origin);
        place.framePosition = place.clientPosition;
        const std::vector<uint32_t> extents = cardinals(connection, window, atoms.frameExtents);
        if (extents.size() >= 4) // left, right, top, bottom
            place.framePosition -= QPoint(int(extents[0]), int(extents[2]));
        place.stateType = propertyType(connection, window, atoms.netWmState);
        place.state = cardinals(connection, window, atoms.netWmState);
        const std::vector<uint32_t> desktop = cardinals(connection, window, atoms.netWmDesktop);
        if (!desktop.empty())
            place.desktop = desktop.front();
        return place;
    }

    // True once the window manager has let go of the window (WM_STATE gone
    // or Withdrawn), so that mapping it again is a new request.
    bool isWithdrawn(xcb_connection_t* connection, const Atoms& atoms) const
    {
        const std::vector<uint32_t> wmState = cardinals(connection, window, atoms.wmState);
        return wmState.empty() || wmState.front() == 0;
    }

    // The position a request names under the window's gravity: its own
    // corner for static gravity (as Qt asks for windows placed by their
    // client area), else its frame's corner.
    QPoint requestedPosition(xcb_connection_t* connection) const
    {
        const std::vector<uint32_t> hints = cardinals(connection, window, XCB_ATOM_WM_NORMAL_HINTS);
        constexpr uint32_t winGravityFlag = 1u << 9;
        constexpr std::size_t gravityIndex = 17;
        const bool isStatic =
            hints.size() > gravityIndex && (hints[0] & winGravityFlag) && hints[gravityIndex] == XCB_GRAVITY_STATIC;
        return isStatic ? clientPosition : framePosition;
    }

    void configure(xcb_connection_t* connection, const QPoint& position) const
    {
        const uint32_t values[] = {uint32_t(position.x()), uint32_t(position.y()), uint32_t(size.width()),
                                   uint32_t(size.height())};
        xcb_configure_window(connection, window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }

    // Maps the window again where it was: the withdrawn window stands at its
    // old place with the user's position and size in its size hints, its
    // state and desktop are put back for the window manager to read, and
    // once mapped it asks for its old place again, for a window manager that
    // places every window it maps.
    void mapAgain(xcb_connection_t* connection, const Atoms& atoms) const
    {
        if (!managed || size.isEmpty()) {
            xcb_map_window(connection, window);
            return;
        }
        const QPoint position = requestedPosition(connection);
        configure(connection, position);
        std::vector<uint32_t> hints = cardinals(connection, window, XCB_ATOM_WM_NORMAL_HINTS);
        hints.resize(std::max<std::size_t>(hints.size(), 18), 0);
        constexpr uint32_t userPosition = 1u << 0;
        constexpr uint32_t userSize = 1u << 1;
        hints[0] |= userPosition | userSize;
        hints[1] = uint32_t(position.x());
        hints[2] = uint32_t(position.y());
        hints[3] = uint32_t(size.width());
        hints[4] = uint32_t(size.height());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                            uint32_t(hints.size()), hints.data());
        if (atoms.netWmState != XCB_ATOM_NONE && !state.empty())
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.netWmState,
                                stateType != XCB_ATOM_NONE ? stateType : xcb_atom_t(XCB_ATOM_ATOM), 32, uint32_t(state.size()),
                                state.data());
        if (atoms.netWmDesktop != XCB_ATOM_NONE && desktop)
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.netWmDesktop, XCB_ATOM_CARDINAL, 32, 1,
                                &*desktop);
        xcb_map_window(connection, window);
        configure(connection, position);
    }
};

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

QSize X11ScreenCapture::nativeSizeOf(const QScreen* screen)
{
    return nativeGeometry(screen).size();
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

namespace {

// What a capture reads: the screen's X screen and root, and the part of it.
struct CaptureTarget {
    xcb_connection_t* connection = nullptr;
    int screenNumber = 0;
    const xcb_screen_t* root = nullptr;
    QRect nativeRect; // root coordinates, device pixels
    QRectF area;      // the same, global device-independent pixels
};

// Throws as captureImage() does where the screen cannot be read.
CaptureTarget targetOf(QScreen* screen, const std::optional<ScreenCaptureRegion>& region)
{
    CaptureTarget target;
    target.connection = qtConnection();
    if (!target.connection || xcb_connection_has_error(target.connection))
        throw KorvanelError::permission(recordingPermission);
    if (!screen)
        throw KorvanelError::noTextSource();
    target.screenNumber = xScreenNumberOf(target.connection, screen);
    target.root = rootScreen(target.connection, target.screenNumber);
    if (!target.root)
        throw KorvanelError::screenCapture(QStringLiteral("no root window"));

    const QRectF frame = screen->geometry();
    const QSize nativeSize = nativeGeometry(screen).size();
    QRect crop(QPoint(0, 0), nativeSize);
    target.area = frame;
    if (region && ScreenCaptureRegion::displayIDOf(screen) == region->displayID) {
        const QRect part = ScreenCaptureRegion::cropRect(frame, nativeSize, region->rect);
        if (!part.isEmpty()) {
            crop = part;
            target.area = region->rect;
        }
    }
    target.nativeRect = crop.translated(frame.topLeft().toPoint());
    return target;
}

// Runs `read` with this application's windows over the target's area off
// the screen (see the header), and puts them back, also when `read` throws;
// its exception is passed on then.
QCoro::Task<void> awayFromOwnWindows(Clock& clock, QScreen* screen, CaptureTarget target, std::function<void()> read)
{
    xcb_connection_t* connection = target.connection;
    QList<QPointer<QWindow>> hidden;
    QList<qreal> opacities;
    std::vector<WindowPlace> places;
    WindowPlace::Atoms atoms{};
    bool unmapped = false;
    QList<QWindow*> over = X11ScreenCapture::ownWindowsOver(target.area);
    // Only windows on the captured X screen cover it.
    over.removeIf([screen](QWindow* window) { return !screen->virtualSiblings().contains(window->screen()); });
    if (!over.isEmpty()) {
        atoms = WindowPlace::atoms(connection);
        unmapped = !hasCompositingManager(connection, target.screenNumber);
        for (QWindow* window : over) {
            hidden.append(window);
            opacities.append(window->opacity());
            if (unmapped) {
                const auto id = static_cast<xcb_window_t>(window->winId());
                places.push_back(WindowPlace::read(connection, id, target.root->root, atoms));
                xcb_unmap_window(connection, id);
            } else {
                window->setOpacity(0.0);
            }
        }
        xcb_flush(connection);
        syncWith(connection);
        co_await clock.sleep(X11ScreenCapture::repaintWait, CancelToken());
    }

    std::exception_ptr failure;
    try {
        read();
    } catch (...) {
        failure = std::current_exception();
    }
    if (unmapped) {
        // A window is mapped again only once its window manager has let go
        // of it; until then a map would go to the window it still manages.
        const auto stillManaged = [&] {
            for (qsizetype i = 0; i < hidden.size(); ++i) {
                if (hidden[i] && places[size_t(i)].managed && !places[size_t(i)].isWithdrawn(connection, atoms))
                    return true;
            }
            return false;
        };
        for (int round = 0; round < X11ScreenCapture::withdrawRounds && stillManaged(); ++round)
            co_await clock.sleep(X11ScreenCapture::withdrawPoll, CancelToken());
    }
    for (qsizetype i = 0; i < hidden.size(); ++i) {
        QWindow* window = hidden[i];
        if (!window)
            continue;
        if (unmapped) {
            if (window->isVisible())
                places[size_t(i)].mapAgain(connection, atoms);
        } else {
            window->setOpacity(opacities[i]);
        }
    }
    if (!hidden.isEmpty())
        xcb_flush(connection);
    if (failure)
        std::rethrow_exception(failure);
}

// The whole of `screen` as a capture reads it; nothing where it cannot be
// read (no X connection, no root window).
std::optional<CaptureTarget> wholeScreenTarget(QScreen* screen)
{
    try {
        return targetOf(screen, std::nullopt);
    } catch (...) {
        return std::nullopt;
    }
}

// Whether the server's own picture of the target's screen is what a grab
// of it reads, in a pixmap of `depth`.
bool copiesOnServer(const CaptureTarget& target, int depth)
{
    return !isWaylandSession() && target.root->root_depth == depth && hasSupportedDepth(target.connection, target.root)
        && !hasCompositingManager(target.connection, target.screenNumber);
}

} // namespace

QCoro::Task<QImage> X11ScreenCapture::captureImage(std::optional<ScreenCaptureRegion> region, bool excludingOwnWindows)
{
    QScreen* screen = screenFor(region);
    const CaptureTarget target = targetOf(screen, region);
    const double ratio = screen->devicePixelRatio();
    QImage image;
    const auto grab = [&] { image = grabRoot(target.connection, target.root, target.nativeRect); };
    if (excludingOwnWindows)
        co_await awayFromOwnWindows(m_clock, screen, target, grab);
    else
        grab();

    // Native Wayland windows read back as black through XWayland.
    if (isWaylandSession() && isAllBlack(image))
        throw KorvanelError::permission(recordingPermission);
    image.setDevicePixelRatio(ratio);
    co_return image;
}

QCoro::Task<bool> X11ScreenCapture::captureIntoPixmap(QScreen* screen, quint32 pixmap, int depth)
{
    if (!screen)
        co_return false;
    const std::optional<CaptureTarget> whole = wholeScreenTarget(screen);
    if (!whole || !copiesOnServer(*whole, depth))
        co_return false;
    const CaptureTarget& target = *whole;
    const auto copy = [&] {
        xcb_connection_t* connection = target.connection;
        // The root's picture with every window shown on it, as a grab reads it.
        const uint32_t values[] = {XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS, 0};
        const xcb_gcontext_t gc = xcb_generate_id(connection);
        xcb_create_gc(connection, gc, target.root->root, XCB_GC_SUBWINDOW_MODE | XCB_GC_GRAPHICS_EXPOSURES, values);
        xcb_copy_area(connection, target.root->root, pixmap, gc, static_cast<int16_t>(target.nativeRect.x()),
                      static_cast<int16_t>(target.nativeRect.y()), 0, 0, static_cast<uint16_t>(target.nativeRect.width()),
                      static_cast<uint16_t>(target.nativeRect.height()));
        xcb_free_gc(connection, gc);
        xcb_flush(connection);
    };
    co_await awayFromOwnWindows(m_clock, screen, target, copy);
    co_return true;
}

QCoro::Task<bool> X11ScreenCapture::captureIntoSegment(QScreen* screen, quint32 segment, qsizetype bytes, int depth)
{
    if (!screen || isWaylandSession())
        co_return false;
    const std::optional<CaptureTarget> whole = wholeScreenTarget(screen);
    if (!whole)
        co_return false;
    const CaptureTarget& target = *whole;
    const QRect& rect = target.nativeRect;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(target.connection, &xcb_shm_id);
    if (!extension || !extension->present || target.root->root_depth != depth
        || !hasSupportedDepth(target.connection, target.root) || qsizetype(rect.width()) * rect.height() * 4 > bytes)
        co_return false;
    bool written = false;
    const auto grab = [&] {
        // The same request as captureImage()'s, its pixels left in the segment.
        xcb_connection_t* connection = target.connection;
        xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
            connection,
            xcb_shm_get_image(connection, target.root->root, static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
                              static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height()), ~0U,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
            nullptr);
        written = reply && reply->size >= uint32_t(rect.width()) * uint32_t(rect.height()) * 4;
        std::free(reply);
    };
    co_await awayFromOwnWindows(m_clock, screen, target, grab);
    co_return written;
}

} // namespace korvanel
