/*
 * Readies the process for web views in a fixed order: the sandbox variable, then the shared OpenGL
 * context, and only then the engine's table, with a static initialiser running the first two once.
 */
#include "presentation/WordVideoProcess.h"

#include "base/engines/WebViews.h"
#include "presentation/mpv/SharedOpenGLContext.h"

#include <QtGlobal>

#include <unistd.h>

namespace korvanel::WordVideoProcess {

void prepare()
{
    disableSandboxWhenRoot();
}

void disableSandboxWhenRoot()
{
    // A value already in the environment is kept, whatever it is.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

const WebViews* webViews()
{
    static const bool prepared = [] {
        disableSandboxWhenRoot();
        SharedOpenGLContext::settle();
        return true;
    }();
    (void)prepared;
    return korvanel::webViews();
}

} // namespace korvanel::WordVideoProcess
