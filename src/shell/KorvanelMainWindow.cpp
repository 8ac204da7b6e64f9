#include "shell/KorvanelMainWindow.h"

#include "shell/ContentView.h"
#include "shell/KorvanelAppearanceModifier.h"
#include "shell/KorvanelSystemAppearance.h"

namespace korvanel {

KorvanelMainWindow::KorvanelMainWindow(KorvanelModel& model, SettingsStore& settings, QWidget* parent)
    : QMainWindow(parent)
    , m_system(new KorvanelSystemAppearance(this))
    , m_content(new ContentView(model, settings))
    , m_appearance(nullptr)
{
    setWindowTitle(QStringLiteral("Korvanel"));
    setCentralWidget(m_content);
    m_appearance = new KorvanelAppearanceModifier(this, settings, *m_system);
    resize(1100, 720);
}

} // namespace korvanel
