#include "shell/KorvanelMainWindow.h"

#include "shell/ContentView.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelSystemAppearance.h"
#include "shell/KorvanelWindowToolbar.h"
#include "ui/NativeWindowKeeper.h"

namespace korvanel {

KorvanelMainWindow::KorvanelMainWindow(KorvanelModel& model, SettingsStore& settings, QWidget* parent)
    : QMainWindow(parent)
    , m_system(new KorvanelSystemAppearance(this))
    , m_content(new ContentView(model, settings))
    , m_toolbar(new KorvanelWindowToolbar)
    , m_appearance(nullptr)
{
    setWindowTitle(QStringLiteral("Korvanel"));
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    setCentralWidget(m_content);
    // Qt makes the native window again when the first web view or video
    // picture enters it; the window keeps its place, activation and focus.
    NativeWindowKeeper::attach(this);
    m_appearance = new KorvanelAppearanceModifier(this, settings, *m_system);
    resize(1100, 720);
}

} // namespace korvanel
