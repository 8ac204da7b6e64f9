#pragma once
// Keeps a top-level window's place, activation and keyboard focus when Qt
// destroys and makes again its native window while it is shown. Qt does so
// the first time a widget drawn through OpenGL (a video picture, a web view)
// enters a window it composed in software so far; the new native window
// would otherwise be placed anew by the window manager and have neither the
// activation nor the keyboard focus. Before the old one goes, the keeper
// notes the window's frame position, whether it was the active window, and
// which widget had the focus for which reason; the new one is put at the
// same place, asked for the activation once exposed, and the widget gets the
// focus back with its reason once the window is active again.

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

namespace korvanel {

class NativeWindowKeeper : public QObject {
    Q_OBJECT
public:
    // Keeps `window` (a top-level widget) for its whole life; once per window.
    static void attach(QWidget* window);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit NativeWindowKeeper(QWidget* window);
    void noteBeforeDestruction();
    void placeAgain();

    QWidget* m_window;
    // The last widget of the window to get the focus, and why.
    QPointer<QWidget> m_focused;
    Qt::FocusReason m_focusReason = Qt::OtherFocusReason;
    // What the native window had when it went, kept until the new one has it.
    bool m_remaking = false;
    bool m_wasActive = false;
    bool m_justDeactivated = false;
    bool m_activationRequested = false;
    QPoint m_framePosition;
    QPointer<QWidget> m_focusToRestore;
    Qt::FocusReason m_reasonToRestore = Qt::OtherFocusReason;
};

} // namespace korvanel
