#include "base/SettingsStore.h"
#include "core/KorvanelModel.h"
#include "shell/InterfaceLanguageFollower.h"
#include "shell/KorvanelMainWindow.h"
#include "shell/PlatformChoice.h"
#include "shell/TerminationSignals.h"

#include <QApplication>

using namespace korvanel;

int main(int argc, char* argv[])
{
    PlatformChoice::apply(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvanel"));

    // SIGTERM (the session ending) and SIGINT quit through the event loop,
    // so the window's quit handlers run as on an ordinary quit.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);

    SettingsStore& settings = SettingsStore::shared();
    InterfaceLanguageFollower language(settings);
    KorvanelModel model;
    KorvanelMainWindow window(model, settings);
    window.show();
    return app.exec();
}
