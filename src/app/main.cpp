#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/ServiceEndpoint.h"
#include "core/KorvanelModel.h"
#include "mining/MiningPlatform.h"
#include "mining/X11GlobalHotKey.h"
#include "presentation/WordVideoProcess.h"
#include "shell/InterfaceLanguageFollower.h"
#include "shell/KorvanelMainWindow.h"
#include "ui/KorvanelApplicationStyle.h"
#include "ui/KorvanelSymbol.h"
#include "ui/KorvanelSystemAppearance.h"
#include "shell/PlatformChoice.h"
#include "shell/TerminationSignals.h"

#include <QApplication>

#include <memory>

using namespace korvanel;

int main(int argc, char* argv[])
{
    KorvanelSymbol::startFontconfig();
    PlatformChoice::apply(argc, argv);
    WordVideoProcess::prepare();
    // The stored token is read while the window system comes up.
    KeychainTokenStore tokenStore;
    tokenStore.prefetch();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvanel"));
    ServiceEndpoint::prepareInBackground();
    KorvanelSymbol::prepareInBackground();
    KorvanelSystemAppearance::prefetch();
    KorvanelApplicationStyle::install();

    // SIGTERM (the session ending) and SIGINT quit through the event loop,
    // so the window's quit handlers run as on an ordinary quit.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);

    SettingsStore& settings = SettingsStore::shared();
    InterfaceLanguageFollower language(settings);
    KorvanelModel model(settings, Clock::system(), tokenStore, MiningPlatform::services());
    // The stored combination, registered when the model starts.
    model.setHotKey(std::make_unique<X11GlobalHotKey>(model.globalShortcutKeyCode(), model.globalShortcutModifiers(),
                                                      [&model] { model.handleHotKeyPress(); }));
    KorvanelMainWindow window(model, settings);
    window.show();
    return app.exec();
}
