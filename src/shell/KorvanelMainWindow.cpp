#include "shell/KorvanelMainWindow.h"

#include "shell/ContentView.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelSystemAppearance.h"
#include "shell/KorvanelWindowToolbar.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>

namespace korvanel {

namespace {

// Whether the platform draws with OpenGL at all (the offscreen platform of
// the tests does not).
bool drawsWithOpenGL()
{
    static const bool available = [] {
        QOpenGLContext context;
        return context.create();
    }();
    return available;
}

} // namespace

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
    // A window that Qt composes in software is destroyed and made again the
    // first time a widget drawn through OpenGL enters it (the scene image's
    // web view, the video picture), and the new native window has neither
    // the activation nor the keyboard focus. A hidden OpenGL widget present
    // from the start has the window composed through OpenGL from its first
    // show, so nothing is made again later.
    if (drawsWithOpenGL()) {
        auto* composition = new QOpenGLWidget(this);
        composition->setObjectName(QStringLiteral("openGLComposition"));
        composition->hide();
    }
    m_appearance = new KorvanelAppearanceModifier(this, settings, *m_system);
    resize(1100, 720);
}

} // namespace korvanel
