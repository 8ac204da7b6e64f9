#pragma once
// The word overlay on an X server: one click-through window over the first
// screen that shows any of the tokens, with the frames of the words, and two
// watchers of left clicks while it shows: XInput2 raw button events for
// clicks in any application (the click is not taken from it) and an event
// filter of this application for clicks in its own windows. A click inside a
// frame selects the first token, in list order, that holds the pointer.

#include "core/MiningWindows.h"

#include <QList>
#include <QPointF>

#include <memory>
#include <optional>

class QObject;
class QScreen;
class QWindow;

namespace korvanel {

class OCRTextOverlayView;
class X11RawClickMonitor;

class X11OCRTextOverlay final : public OCRTextOverlayController {
public:
    X11OCRTextOverlay();
    ~X11OCRTextOverlay() override;
    X11OCRTextOverlay(const X11OCRTextOverlay&) = delete;
    X11OCRTextOverlay& operator=(const X11OCRTextOverlay&) = delete;

    // Main thread. Nothing on a Wayland display without XWayland.
    void show(QList<OCROverlayToken> tokens, SelectHandler onSelect) override;
    void hide() override;

    // The first screen, in Qt's order, that meets a token's rectangle, else
    // the primary screen; null without any screen.
    static QScreen* screenFor(const QList<OCROverlayToken>& tokens);
    // Whether a compositing manager draws the X screen the window is on.
    static bool hasCompositingManager(const QWindow& window);

    // The window, once shown (for tests).
    const OCRTextOverlayView* view() const { return m_panel.get(); }
    bool hasClickMonitors() const { return m_mouseMonitor || m_localMonitorInstalled; }

private:
    class LocalClickFilter;
    enum class Watcher { raw, local };

    // A press seen by one of the two watchers: in our own windows the other
    // one sees it too, with the same server time. Distinct clicks can share
    // a time as well (the server's clock moves in milliseconds and is read
    // once per batch of requests), so a press is new when its watcher has
    // now seen more presses of that time than the other one.
    void pressed(quint32 time, Watcher watcher);
    void selectToken(QPointF at);
    std::optional<QPointF> pointerPosition() const;

    std::unique_ptr<OCRTextOverlayView> m_panel;
    std::unique_ptr<X11RawClickMonitor> m_mouseMonitor;
    // Made once and kept: a click may hide the overlay from inside the
    // filter's own call, which therefore only uninstalls it.
    std::unique_ptr<LocalClickFilter> m_localMouseMonitor;
    bool m_localMonitorInstalled = false;
    // The context of the raw watcher's deferred selections: gone with the
    // controller, and with it the selections still waiting.
    std::unique_ptr<QObject> m_deferred;
    QList<OCROverlayToken> m_tokens;
    SelectHandler m_onSelect;
    // Presses of the latest server times, as each watcher counted them.
    struct PressCount {
        quint32 time = 0;
        int raw = 0;
        int local = 0;
    };
    QList<PressCount> m_pressCounts;
    // Raised by every hide: the raw watcher's presses of an earlier showing
    // select nothing.
    quint64 m_showing = 0;
};

} // namespace korvanel
