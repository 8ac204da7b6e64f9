// The application's main window, as src/app/main.cpp builds it, against the
// sample account (tests/support/SampleAccount.h) served by a stand-in service
// on 127.0.0.1 in the same process. The client is pointed at the stand-in
// and trusts its certificate authority, made for this run, for this run only.
//
// Run it through tools/run-sample-account.sh: the sample token is stored in
// the Secret Service and the settings and caches are written under HOME, so
// it refuses to run in the user's own HOME, where it would replace their
// token and mix with their data.

#include "base/SettingsStore.h"
#include "client/KorvanelAPIClient.h"
#include "base/Clock.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "mining/MiningPlatform.h"
#include "mining/X11GlobalHotKey.h"
#include "shell/InterfaceLanguageFollower.h"
#include "shell/KorvanelMainWindow.h"
#include "shell/PlatformChoice.h"
#include "shell/TerminationSignals.h"
#include "SampleVideo.h"
#include "support/SampleAccount.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"

#include "SampleLibrary.h"

#include <QApplication>
#include <QDir>
#include <QNetworkAccessManager>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>

using namespace korvanel;

namespace {

// Whether HOME is the account's own home folder (or unset).
bool runsInOwnHome()
{
    const QByteArray home = qgetenv("HOME");
    if (home.isEmpty())
        return true;
    const passwd* entry = getpwuid(getuid());
    if (!entry || !entry->pw_dir)
        return false;
    return QDir(QString::fromLocal8Bit(home)).canonicalPath() == QDir(QString::fromLocal8Bit(entry->pw_dir)).canonicalPath();
}

} // namespace

int main(int argc, char* argv[])
{
    if (runsInOwnHome()) {
        std::fprintf(stderr,
                     "korvanel-sample-account: run it through tools/run-sample-account.sh, which gives it a "
                     "private keyring and a temporary HOME; here it would replace your own API token.\n");
        return 2;
    }

    PlatformChoice::apply(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvanel"));

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);

    // Declared before the model and the window, so it outlives them.
    StandInService service;
    SampleAccount::install(service);
    ServiceEndpointTestSeam::pointAt(service);

    std::printf("Korvanel sample account\n"
                "  service: %s\n"
                "  token:   %s\n"
                "Paste the token on the login screen. Close the window (or press Ctrl+C) to end the run;\n"
                "its keyring, settings and caches go with it.\n",
                qPrintable(service.baseUrl().toString()), qPrintable(SampleAccount::token()));
    std::fflush(stdout);

    // The video made for this run (tools/run-sample-account.sh), in this run's library.
    sample::addSampleVideo(QString::fromLocal8Bit(qgetenv("KORVANEL_SAMPLE_VIDEO")));
    // The books module's sample books, in this run's data folder.
    sample::installSampleLibrary();

    int status = 0;
    {
        SettingsStore& settings = SettingsStore::shared();
        InterfaceLanguageFollower language(settings);
        // Screen mining as the application has it: the hot key (Ctrl+Alt+N)
        // reads a selection or a dragged region into the mining panel.
        KeychainTokenStore tokenStore;
        KorvanelModel model(settings, Clock::system(), tokenStore, MiningPlatform::services());
        model.setHotKey(std::make_unique<X11GlobalHotKey>(model.globalShortcutKeyCode(), model.globalShortcutModifiers(),
                                                          [&model] { model.handleHotKeyPress(); }));
        KorvanelMainWindow window(model, settings);
        window.show();
        status = app.exec();
    }
    // The kept-alive connections go before the stand-in does.
    KorvanelAPIClient::session().clearConnectionCache();
    return status;
}
