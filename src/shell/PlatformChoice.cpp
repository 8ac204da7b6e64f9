/*
 * selectsXcb() decides from its parameters alone, while apply() gathers them from the process and
 * writes the result back to the environment.
 */
#include "shell/PlatformChoice.h"

#include <QtGlobal>

namespace korvanel {

bool PlatformChoice::selectsXcb(const QByteArray& waylandDisplay, const QByteArray& sessionType, const QByteArray& qpaPlatform,
                                const QList<QByteArray>& arguments, const QByteArray& xDisplay)
{
    if (!qpaPlatform.isEmpty() || xDisplay.isEmpty())
        return false;
    for (const QByteArray& argument : arguments) {
        // The equals sign belongs to the prefix, so -platformtheme=x does not count as a choice.
        if (argument == "-platform" || argument == "--platform" || argument.startsWith("-platform=")
            || argument.startsWith("--platform="))
            return false;
    }
    // Either sign is enough: with WAYLAND_DISPLAY unset, a session type of "Wayland" still matches
    // once lowercased.
    return !waylandDisplay.isEmpty() || sessionType.toLower() == "wayland";
}

void PlatformChoice::apply(int argc, char** argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    if (selectsXcb(qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"), qgetenv("QT_QPA_PLATFORM"), arguments,
                   qgetenv("DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace korvanel
