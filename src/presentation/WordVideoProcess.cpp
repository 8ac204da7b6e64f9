#include "presentation/WordVideoProcess.h"

#include "base/engines/WebViews.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QtGlobal>

#include <unistd.h>

QT_BEGIN_NAMESPACE
// Qt Gui's own: the context every context made with Qt::AA_ShareOpenGLContexts shares with.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace korvanel::WordVideoProcess {

namespace {

QOpenGLContext* ownShareContext = nullptr;

void shareContexts()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || qt_gl_global_share_context())
        return;
    ownShareContext = new QOpenGLContext;
    ownShareContext->setFormat(QSurfaceFormat::defaultFormat());
    ownShareContext->create();
    qt_gl_set_global_share_context(ownShareContext);
    qAddPostRoutine([] {
        if (qt_gl_global_share_context() == ownShareContext)
            qt_gl_set_global_share_context(nullptr);
        delete ownShareContext;
        ownShareContext = nullptr;
    });
    // The contexts made from now on (the web engine's, QOpenGLWidget's) share with it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace

void prepare()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    disableSandboxWhenRoot();
}

void disableSandboxWhenRoot()
{
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

const WebViews* webViews()
{
    static const bool prepared = [] {
        disableSandboxWhenRoot();
        shareContexts();
        return true;
    }();
    (void)prepared;
    return korvanel::webViews();
}

} // namespace korvanel::WordVideoProcess
