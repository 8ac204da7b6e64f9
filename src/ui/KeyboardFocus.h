#pragma once
// Where the keyboard focus goes when a screen decides it: the first control
// of an area that Tab would reach (shown, enabled, a Tab stop), in the
// window's focus chain order, and whether a widget is one.

#include <Qt>

class QKeyEvent;
class QWidget;

namespace korvanel {

class KeyboardFocus {
public:
    // Shown, enabled and reached by Tab.
    static bool isTabStop(const QWidget* widget);
    // The first Tab stop inside `area` (not the area itself), else null.
    static QWidget* firstTabStop(const QWidget* area);
    // Focuses the first Tab stop inside `area`; false when it has none.
    static bool focusFirstTabStop(const QWidget* area, Qt::FocusReason reason);
    // Whether the focus was given from the keyboard, as far as the ring of
    // `widget` shows it (a click never shows the ring).
    static bool showsKeyboardFocus(const QWidget* widget);
    // Return or Enter with no modifier but the keypad's: what opens a
    // focused row, as Space does.
    static bool isReturn(const QKeyEvent& event);
};

} // namespace korvanel
