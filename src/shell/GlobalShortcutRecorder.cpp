#include "shell/GlobalShortcutRecorder.h"

#include "core/GlobalHotKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace korvanel {

namespace {

// Evdev positions of the modifier and lock keys (Ctrl, Shift, Alt, Super,
// Caps Lock, Num Lock on either side), whatever the layout makes of them.
bool isModifierPosition(quint32 x11KeyCode)
{
    switch (x11KeyCode) {
    case 29 + 8:  // left Ctrl
    case 42 + 8:  // left Shift
    case 54 + 8:  // right Shift
    case 56 + 8:  // left Alt
    case 58 + 8:  // Caps Lock
    case 69 + 8:  // Num Lock
    case 97 + 8:  // right Ctrl
    case 100 + 8: // right Alt (AltGr)
    case 125 + 8: // left Super
    case 126 + 8: // right Super
        return true;
    default: return false;
    }
}

} // namespace

GlobalShortcutRecorder::GlobalShortcutRecorder(QWidget* parent) : QWidget(parent)
{
    // It takes the keys only when a recording gives it the focus: Tab and
    // clicks pass it by, since there is nothing to see.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(1, 1);
    setAttribute(Qt::WA_InputMethodEnabled, false); // raw key presses, no composition
}

void GlobalShortcutRecorder::setRecording(bool recording)
{
    m_recording = recording;
    if (!recording)
        return;
    const QPointer<GlobalShortcutRecorder> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_recording && self->isVisible())
            self->setFocus(Qt::OtherFocusReason);
    });
}

std::optional<quint32> GlobalShortcutRecorder::keyCode(const QKeyEvent& event)
{
    return GlobalHotKey::keyCodeForX11KeyCode(event.nativeScanCode());
}

bool GlobalShortcutRecorder::isModifierKey(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Mode_switch: return true;
    default: return isModifierPosition(event.nativeScanCode());
    }
}

bool GlobalShortcutRecorder::event(QEvent* event)
{
    // While recording, the application's shortcuts do not take the keys.
    if (event->type() == QEvent::ShortcutOverride && m_recording) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void GlobalShortcutRecorder::keyPressEvent(QKeyEvent* event)
{
    event->accept(); // never passed on, recording or not
    if (!m_recording || isModifierKey(*event))
        return;
    const std::optional<quint32> code = keyCode(*event);
    if (code == escapeKeyCode) {
        Q_EMIT cancelled();
        return;
    }
    const quint32 mask = GlobalHotKey::carbonModifiers(event->modifiers());
    if (!code || mask == 0) {
        QApplication::beep();
        Q_EMIT refused();
        return;
    }
    Q_EMIT captured(*code, mask);
}

void GlobalShortcutRecorder::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (m_recording)
        Q_EMIT focusLost();
}

bool GlobalShortcutRecorder::focusNextPrevChild(bool next)
{
    // Tab is a key like any other while recording.
    if (m_recording)
        return false;
    return QWidget::focusNextPrevChild(next);
}

} // namespace korvanel
