#pragma once
// The application's one window: the toolbar with the application's name and
// the root view as its content, themed by an appearance modifier of its own
// that follows the stored appearance and the desktop's scheme and accent.

#include <QMainWindow>

namespace korvanel {

class ContentView;
class KorvanelAppearanceModifier;
class KorvanelModel;
class KorvanelSystemAppearance;
class KorvanelWindowToolbar;
class SettingsStore;

class KorvanelMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `model` and `settings` must outlive the window.
    KorvanelMainWindow(KorvanelModel& model, SettingsStore& settings, QWidget* parent = nullptr);

    ContentView* contentView() const { return m_content; }
    KorvanelAppearanceModifier* appearance() const { return m_appearance; }
    KorvanelWindowToolbar* toolbar() const { return m_toolbar; }

private:
    KorvanelSystemAppearance* m_system;
    ContentView* m_content;
    KorvanelWindowToolbar* m_toolbar;
    KorvanelAppearanceModifier* m_appearance;
};

} // namespace korvanel
