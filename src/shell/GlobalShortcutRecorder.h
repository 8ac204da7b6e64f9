#pragma once
// The key catcher behind the hot-key row of the settings screen: a 1×1
// widget, focused only by a recording, that, while recording, turns the next key press into a key code
// (by the key's position, whatever the layout) and a modifier mask. It never
// ends a recording itself; its owner does, by calling setRecording(false).

#include <QWidget>

#include <optional>

class QKeyEvent;

namespace korvanel {

class GlobalShortcutRecorder : public QWidget {
    Q_OBJECT
public:
    explicit GlobalShortcutRecorder(QWidget* parent = nullptr);

    bool isRecording() const { return m_recording; }
    // Starting asks for the keyboard focus on the next turn of the event
    // loop, when the recorder is then in a shown window. Starting while
    // recording asks again.
    void setRecording(bool recording);

    // The key code of a key event: from its native scan code (the X11 key
    // code) through the position table; nothing for keys without a position.
    static std::optional<quint32> keyCode(const QKeyEvent& event);
    // Whether the event is a modifier or lock key pressed on its own.
    static bool isModifierKey(const QKeyEvent& event);

    static constexpr quint32 escapeKeyCode = 53;

Q_SIGNALS:
    // A key with at least one counted modifier (Ctrl, Shift, Alt, Super).
    void captured(quint32 keyCode, quint32 modifiers);
    // Escape, with or without modifiers.
    void cancelled();
    // A key without a counted modifier or without a key code: the system
    // beep sounded, and recording goes on.
    void refused();
    // The recorder lost the keyboard focus while recording.
    void focusLost();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool m_recording = false;
};

} // namespace korvanel
