#include "mining/QuitAwarePanel.h"

#include "core/GlobalHotKey.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

namespace korvanel {

namespace {

constexpr quint32 qKeyCode = 12; // the Q position
constexpr Qt::KeyboardModifiers countedModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

QuitAwarePanel::QuitAwarePanel(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

bool QuitAwarePanel::isQuitShortcut(quint32 nativeScanCode, int key, const QString& text, Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & countedModifiers) != Qt::ControlModifier)
        return false;
    if (nativeScanCode != 0 && GlobalHotKey::keyCodeForX11KeyCode(nativeScanCode) == qKeyCode)
        return true;
    // Qt's key is the letter without Shift; with Ctrl held the text is a
    // control character, so the key decides, the text only when it is a letter.
    if (key == Qt::Key_Q)
        return true;
    return text.size() == 1 && text.at(0).toLower() == u'q';
}

bool QuitAwarePanel::isQuitShortcut(const QKeyEvent& event)
{
    return isQuitShortcut(event.nativeScanCode(), event.key(), event.text(), event.modifiers());
}

bool QuitAwarePanel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WinIdChange:
    case QEvent::Show: watchWindow(); break;
    case QEvent::KeyPress:
        // A key that reached the panel itself (no control took it).
        if (isQuitShortcut(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            QCoreApplication::quit();
            return true;
        }
        break;
    default: break;
    }
    return QWidget::event(event);
}

void QuitAwarePanel::watchWindow()
{
    // The panel's native window sees every key before the focused control
    // does, as the key equivalents of a panel are looked at first.
    if (m_watchingWindow || !windowHandle())
        return;
    windowHandle()->installEventFilter(this);
    m_watchingWindow = true;
}

bool QuitAwarePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::KeyPress && isQuitShortcut(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        QCoreApplication::quit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvanel
