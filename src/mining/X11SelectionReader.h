#pragma once
// The X11 PRIMARY selection and the active window, read on a connection of
// this class's own (never Qt's), so a selection owner that does not answer
// costs at most the read's bound and never blocks Qt's event handling.
// XFixes tells which changes of PRIMARY happened since the last read.
//
// Thread-safe: one call at a time (calls wait for each other). The reads
// block the calling thread, so the text source runs them on a worker.

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace korvanel {

class X11SelectionReader {
public:
    struct ActiveWindow {
        std::optional<QString> title;    // _NET_WM_NAME, else WM_NAME
        std::optional<qint64> processID; // _NET_WM_PID
    };

    // Connects to the display named by DISPLAY; without one (or without
    // XFixes) the reader is not connected and every read gives nothing.
    X11SelectionReader();
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    bool isConnected() const;

    // Whether PRIMARY got a new owner (or its owner re-asserted it, which
    // selecting new text does) since the last call of takeChange(); a call
    // takes the change, so the next one says false until PRIMARY changes
    // again. Changes before the reader was made do not count.
    bool takeChange();

    // Whether the owner named by the last change noted is a window of the X
    // client with this resource base and mask (xcb_setup_t's fields).
    bool lastOwnerIsClient(quint32 resourceBase, quint32 resourceMask);

    // The text of PRIMARY as UTF-8 text, waiting at most `bound` for its
    // owner; nothing when it has no owner, refuses, answers too late, sends
    // more than 1 MiB or sends it in pieces (INCR).
    std::optional<QString> readPrimary(std::chrono::milliseconds bound);

    // The window the window manager calls active (_NET_ACTIVE_WINDOW);
    // nothing without a window manager that says.
    std::optional<ActiveWindow> activeWindow();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace korvanel
