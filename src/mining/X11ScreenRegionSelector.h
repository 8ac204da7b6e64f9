#pragma once
// The region selector on an X server: every screen is captured first (so no
// selector window is ever in the picture), then each screen gets a
// frameless override-redirect window showing its frozen, dimmed screenshot;
// the user drags a rectangle on one of them, shown undimmed with a green
// frame. The X server draws the windows from a pixmap per screen (the
// screenshot; without RENDER a second one, dimmed) that the selector keeps
// from one selection to the next; with X11ScreenCapture and no compositing
// manager the server copies the screen into it itself, and under one it
// writes its grab into the memory the pixmap shares with this process. The keyboard is
// grabbed (without a window manager's focus Esc would never arrive) and the
// crosshair is the application's cursor while a selection runs. Main
// thread only.

#include "base/Clock.h"
#include "core/MiningWindows.h"

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QScreen;
class QWindow;

namespace korvanel {

class ScreenCapture;
class ScreenRegionWindow;

class X11ScreenRegionSelector final : public QObject, public ScreenRegionSelector, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // The smallest width and height of a region, in device-independent pixels.
    static constexpr double minimumSide = 8.0;
    // The object name of the selector's windows, one per screen.
    static constexpr const char* windowName = "KorvanelRegionSelector";

    // `capture` takes the frozen screenshots; `clock` times the pause that
    // lets the windows below repaint once the selector has gone.
    explicit X11ScreenRegionSelector(std::shared_ptr<ScreenCapture> capture, Clock& clock = Clock::system());
    // A selection still running is torn down (cursor, keyboard, windows)
    // without resuming its caller.
    ~X11ScreenRegionSelector() override;
    X11ScreenRegionSelector(const X11ScreenRegionSelector&) = delete;
    X11ScreenRegionSelector& operator=(const X11ScreenRegionSelector&) = delete;

    // The dragged region of the screen it lies on, in global
    // device-independent pixels; nothing for Esc, a click, a drag smaller
    // than 8×8, a screenshot that cannot be taken, a screen that went away,
    // or a call while another selection runs (which goes on undisturbed).
    // Never throws. A region comes back once the windows below had time to
    // repaint, so a capture of it shows them rather than the selector.
    QCoro::Task<std::optional<ScreenCaptureRegion>> select() override;

    bool isSelecting() const { return m_selecting; }
    // The windows of the running selection, one per screen.
    QList<QWindow*> windows() const;
    // The frozen screenshot shown on `screen` by the running selection
    // (read back from the X server where the server copied the screen).
    QImage frozenImage(const QScreen* screen) const;
    // What the pixmaps kept between selections take on the X server.
    qsizetype keptPixmapBytes() const;

Q_SIGNALS:
    // A selector window has painted a frame.
    void framePainted();

private:
    struct SelectionWait;
    struct ScreenPixmaps;
    friend class ScreenRegionWindow;
    // How the X server draws a screen's windows: their depth and visual,
    // and the visual's RENDER format (none without RENDER).
    struct Surface {
        uint8_t depth = 0;
        quint32 visual = 0;
        quint32 format = 0;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void showWindows(std::vector<std::unique_ptr<ScreenRegionWindow>>& made);
    void onSelection(const ScreenRegionWindow* window, std::optional<QRectF> rect);
    void grabKeyboard();
    void finish(std::optional<ScreenCaptureRegion> region);
    void tearDown();
    bool isOwnWindow(quint32 windowId) const;
    // The surface of `window`, a window of `screen`.
    Surface surfaceOf(QScreen* screen, quint32 window);
    // The kept pixmaps of `screen`, of `size` device pixels for windows like
    // `window`; new ones in memory shared with the server where `shared`
    // and the server can.
    std::shared_ptr<ScreenPixmaps> pixmapsFor(QScreen* screen, QSize size, const Surface& surface, quint32 window, bool shared);
    // `image` into the kept pixmaps.
    static void fill(const ScreenPixmaps& pixmaps, const QImage& image);
    void dropPixmaps(const QScreen* screen);

    std::shared_ptr<ScreenCapture> m_capture;
    Clock& m_clock;
    bool m_selecting = false;
    SelectionWait* m_waiting = nullptr;
    QList<QPointer<ScreenRegionWindow>> m_windows;
    QPointer<ScreenRegionWindow> m_keyboardWindow;
    bool m_keyboardGrabbed = false;
    bool m_cursorPushed = false;
    bool m_filterInstalled = false;
    int m_grabAttempts = 0;
    QTimer m_grabRetry;
    QMetaObject::Connection m_screenRemoved;
    std::vector<std::shared_ptr<ScreenPixmaps>> m_pixmaps;
};

} // namespace korvanel
