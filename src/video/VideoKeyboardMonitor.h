#pragma once
// Hands the key presses of one window to a key handler: an event filter of
// the application that acts only on a `KeyPress` whose receiver is the
// `QWindow` of the window `view` is in, so a press is seen once (Qt then
// sends it on to the focus widget and its parents, and sends a
// `ShortcutOverride` before it) and presses of other windows pass. The
// handler returns true to consume the press; it is not sent on then.

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace korvanel {

// Keys by position: X11 key codes (evdev + 8), the same on every layout.
namespace videokeys {
inline constexpr quint32 escape = 9;
inline constexpr quint32 j = 44;
inline constexpr quint32 k = 45;
inline constexpr quint32 l = 46;
inline constexpr quint32 m = 58;
inline constexpr quint32 space = 65;
inline constexpr quint32 home = 110;
inline constexpr quint32 up = 111;
inline constexpr quint32 left = 113;
inline constexpr quint32 right = 114;
inline constexpr quint32 end = 115;
inline constexpr quint32 down = 116;
} // namespace videokeys

class VideoKeyboardMonitor : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(const QKeyEvent& event)>;

    // Lives as a child of `view`; installed at once, removed with it.
    VideoKeyboardMonitor(QWidget* view, Handler handler);
    ~VideoKeyboardMonitor() override;

    void setHandler(Handler handler) { m_handler = std::move(handler); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_view;
    Handler m_handler;
};

} // namespace korvanel
