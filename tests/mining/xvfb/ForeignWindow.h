#pragma once
// A window of "another application" for capture tests: made on a connection
// of its own (so it is none of this process's Qt windows), override-redirect,
// at a place in its root's coordinates (device pixels), showing a picture
// that the X server paints itself from the window's background pixmap. It
// records the mouse button presses it receives.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace korvanel::testing {

class ForeignWindow {
public:
    // `xScreen` is the number of the X screen whose root holds the window.
    ForeignWindow(int xScreen, const QRect& nativeRect, const QImage& picture) : m_connection(xcb_connect(nullptr, nullptr))
    {
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < xScreen && roots.rem > 1; ++i)
            xcb_screen_next(&roots);
        const xcb_screen_t* screen = roots.data;
        const QImage image = picture.convertToFormat(QImage::Format_RGB32).scaled(nativeRect.size());
        m_pixmap = xcb_generate_id(m_connection);
        xcb_create_pixmap(m_connection, screen->root_depth, m_pixmap, screen->root, static_cast<uint16_t>(image.width()),
                          static_cast<uint16_t>(image.height()));
        const xcb_gcontext_t gc = xcb_generate_id(m_connection);
        xcb_create_gc(m_connection, gc, m_pixmap, 0, nullptr);
        for (int top = 0; top < image.height(); top += 64) {
            const int rows = std::min(64, image.height() - top);
            xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap, gc, static_cast<uint16_t>(image.width()),
                          static_cast<uint16_t>(rows), 0, static_cast<int16_t>(top), 0, screen->root_depth,
                          static_cast<uint32_t>(image.bytesPerLine() * rows), image.constScanLine(top));
        }
        xcb_free_gc(m_connection, gc);
        m_window = xcb_generate_id(m_connection);
        const uint32_t values[] = {m_pixmap, 1, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, static_cast<int16_t>(nativeRect.x()),
                          static_cast<int16_t>(nativeRect.y()), static_cast<uint16_t>(nativeRect.width()),
                          static_cast<uint16_t>(nativeRect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_connection, m_window);
        sync();
    }
    ~ForeignWindow()
    {
        xcb_destroy_window(m_connection, m_window);
        xcb_free_pixmap(m_connection, m_pixmap);
        sync();
        xcb_disconnect(m_connection);
    }
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    // Moves the window to `position` (its root's device pixels).
    void moveTo(QPoint position)
    {
        const uint32_t values[] = {uint32_t(position.x()), uint32_t(position.y())};
        xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        sync();
    }

    // The presses received so far (button, position in the window's device
    // pixels), oldest first.
    QList<QPair<int, QPoint>> buttonPresses()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
                m_presses.append({press->detail, QPoint(press->event_x, press->event_y)});
            }
            std::free(event);
        }
        return m_presses;
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
    xcb_pixmap_t m_pixmap = 0;
    xcb_window_t m_window = 0;
    QList<QPair<int, QPoint>> m_presses;
};

// Moves the mouse pointer to `position` (device pixels) of X screen `xScreen`
// from a connection of its own (Qt moves it only within the X screen it is on).
inline void warpPointer(int xScreen, QPoint position)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < xScreen && roots.rem > 1; ++i)
        xcb_screen_next(&roots);
    xcb_warp_pointer(connection, XCB_NONE, roots.data->root, 0, 0, 0, 0, static_cast<int16_t>(position.x()),
                     static_cast<int16_t>(position.y()));
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

} // namespace korvanel::testing
