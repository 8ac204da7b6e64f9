/*
 * Picks the widget that takes the keyboard focus by walking Qt's focus chain, and tells plain
 * Return presses and visible focus rings apart from the rest; it holds no state.
 */
#include "ui/KeyboardFocus.h"

#include "ui/KorvanelFocusRing.h"

#include <QKeyEvent>
#include <QWidget>

namespace korvanel {

bool KeyboardFocus::isTabStop(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
        && !widget->focusProxy();
}

QWidget* KeyboardFocus::firstTabStop(const QWidget* area)
{
    if (!area)
        return nullptr;
    // The chain is a ring through the whole window, so widgets outside the area are skipped and
    // arriving back at the area ends the search.
    for (QWidget* w = area->nextInFocusChain(); w && w != area; w = w->nextInFocusChain()) {
        if (area->isAncestorOf(w) && isTabStop(w))
            return w;
    }
    return nullptr;
}

bool KeyboardFocus::focusFirstTabStop(const QWidget* area, Qt::FocusReason reason)
{
    QWidget* first = firstTabStop(area);
    if (!first)
        return false;
    first->setFocus(reason);
    return true;
}

bool KeyboardFocus::isReturn(const QKeyEvent& event)
{
    // Keypad Enter carries the keypad modifier, which is masked out; Shift+Return still fails.
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool KeyboardFocus::showsKeyboardFocus(const QWidget* widget)
{
    return KorvanelFocusRing::shownFor(widget) != nullptr;
}

} // namespace korvanel
