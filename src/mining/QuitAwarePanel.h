#pragma once
// The floating panels of screen mining (the mining panel, the region
// selector's window): Ctrl+Q, with exactly Ctrl held, quits the application
// while such a panel has the keyboard, before any control inside it sees the
// key. Ctrl stands for the Command key of the stored shortcuts; the Q key is
// known by its position or by the letter it types without modifiers.

#include <QWidget>

class QKeyEvent;

namespace korvanel {

class QuitAwarePanel : public QWidget {
    Q_OBJECT
public:
    explicit QuitAwarePanel(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // True when the key is at the Q position (key code 12) or types "q"
    // without modifiers, and of Shift, Ctrl, Alt and Super exactly Ctrl is
    // held (lock and keypad flags do not count).
    static bool isQuitShortcut(const QKeyEvent& event);
    // The same for a key described by its parts: `nativeScanCode` is the X11
    // key code (0 when unknown), `key` Qt's key, `text` what it typed.
    static bool isQuitShortcut(quint32 nativeScanCode, int key, const QString& text, Qt::KeyboardModifiers modifiers);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    bool m_watchingWindow = false;
};

} // namespace korvanel
