#pragma once
// Full-screen playback's window: made by the first presentation and kept
// (hidden between presentations) as long as the controller; shown on the
// screen of the active window, entering full screen one turn of the event
// loop later if it is still wanted. Leaving full screen in any way, or
// closing the window, ends the presentation: the window never stays on the
// desktop as an ordinary window.

#include <QObject>
#include <QPointer>

class QWidget;

namespace korvanel {

class FullscreenVideoWindow;

class VideoFullscreenWindowController : public QObject {
    Q_OBJECT
public:
    explicit VideoFullscreenWindowController(QObject* parent = nullptr);
    ~VideoFullscreenWindowController() override;

    bool isPresented() const { return m_isPresented; }
    FullscreenVideoWindow* window() const;

    // Shows `content` (the window takes it, in place of the earlier one) on
    // the screen of the active window, else the primary, else the first;
    // nothing without a screen. `owner` is the window the full-screen window
    // belongs to (its appearance reaches the content through it).
    void present(QWidget* content, QWidget* owner);
    void dismiss();

Q_SIGNALS:
    void isPresentedChanged(bool presented);

private:
    void setPresented(bool presented);
    void enterFullScreen();
    void hideWindow();

    bool m_isPresented = false;
    QPointer<FullscreenVideoWindow> m_window;
};

} // namespace korvanel
