#pragma once
// Left clicks anywhere on the X display, seen as XInput2 raw button events
// through a connection of its own. The server hands a raw event to every root
// window that asked for it, whatever screen the pointer is on, so the monitor
// asks on one root only and reports each press once. The clicks are only
// watched, never grabbed, so each still reaches the window under the pointer.
// Without an X server, or without XInput 2.2, the monitor sees nothing.

#include <QByteArray>

#include <functional>
#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

namespace korvanel {

class X11RawClickMonitor {
public:
    // `onLeftPress` runs on the main thread, while the events are read, with
    // the X server's time of the press (milliseconds); it must not destroy
    // the monitor.
    explicit X11RawClickMonitor(std::function<void(quint32 time)> onLeftPress);
    ~X11RawClickMonitor();
    X11RawClickMonitor(const X11RawClickMonitor&) = delete;
    X11RawClickMonitor& operator=(const X11RawClickMonitor&) = delete;

    bool isActive() const { return m_notifier != nullptr; }

private:
    void readEvents();
    bool isLeftButton(quint32 physicalButton) const;

    std::function<void(quint32)> m_onLeftPress;
    xcb_connection_t* m_connection = nullptr;
    quint8 m_xinputOpcode = 0;
    // The pointer's button map: a raw event names the physical button.
    QByteArray m_buttonMap;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace korvanel
