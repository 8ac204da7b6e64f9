#include "presentation/mpv/SharedOpenGLContext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QtGlobal>

QT_BEGIN_NAMESPACE
// Qt Gui's own: the context every context made with Qt::AA_ShareOpenGLContexts shares with.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace korvanel::SharedOpenGLContext {

namespace {

QOpenGLContext* ownContext = nullptr;
QtMessageHandler passedOn = nullptr;

// Qt warns that the sharing attribute belongs before the application object;
// here it is set on purpose later, with the shared context made first.
void withoutLateSharingWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("AA_ShareOpenGLContexts")))
        return;
    if (passedOn)
        passedOn(type, context, message);
}

} // namespace

void settle()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || qt_gl_global_share_context())
        return;
    ownContext = new QOpenGLContext;
    ownContext->setFormat(QSurfaceFormat::defaultFormat());
    ownContext->create();
    qt_gl_set_global_share_context(ownContext);
    qAddPostRoutine([] {
        if (qt_gl_global_share_context() == ownContext)
            qt_gl_set_global_share_context(nullptr);
        delete ownContext;
        ownContext = nullptr;
    });
    // The contexts made from now on (the web engine's, QOpenGLWidget's, the
    // windows' composition) share with it.
    passedOn = qInstallMessageHandler(withoutLateSharingWarning);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(passedOn);
    passedOn = nullptr;
}

bool isSettled()
{
    return qt_gl_global_share_context() != nullptr;
}

} // namespace korvanel::SharedOpenGLContext
