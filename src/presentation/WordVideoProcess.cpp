#include "presentation/WordVideoProcess.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <unistd.h>

namespace korvanel::WordVideoProcess {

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

} // namespace korvanel::WordVideoProcess
