#pragma once
// The top-level window that full-screen playback shows its content in. It
// reports when it leaves full screen (the window manager's own ways out
// included) and when it is closed; it is hidden, never deleted, by closing.

#include <QWidget>

namespace korvanel {

class FullscreenVideoWindow : public QWidget {
    Q_OBJECT
public:
    explicit FullscreenVideoWindow(QWidget* parent = nullptr);

    // Puts `content` in the window in place of the earlier content, which is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

Q_SIGNALS:
    void fullScreenLeft();
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_content = nullptr;
};

} // namespace korvanel
