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
#include "library/LocalMediaLibrary.h"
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
#include "support/TestCertificates.h"
#include "support/ZipBuilder.h"

#include "SampleLibrary.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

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

// A page of the sample manga: its number, a line of text and a speech
// bubble of two vertical columns, in words the sample dictionary knows.
QByteArray sampleMangaPage(int number, const QString& line, const QStringList& columns)
{
    QImage page(900, 1300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(QPen(QColor(50, 50, 50), 6));
    painter.drawRect(14, 14, 872, 1272);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(50);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(90, 160), line);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const int x = 760 - int(c) * 62;
        for (qsizetype i = 0; i < columns.at(c).size(); ++i)
            painter.drawText(QRect(x, 420 + int(i) * 66, 50, 50), Qt::AlignCenter, columns.at(c).mid(i, 1));
    }
    font.setPixelSize(28);
    painter.setFont(font);
    painter.drawText(QRect(0, 1230, 900, 40), Qt::AlignCenter, QString::number(number));
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(page);
    return buffer.data();
}

QCoro::Task<void> importSampleManga(LocalMediaLibrary& library, QString archive, bool& done)
{
    co_await library.importFile(archive, LocalMediaKind::manga);
    done = true;
}

// The run's media library gets one manga of six pages, unless it has one.
void addSampleManga()
{
    LocalMediaLibrary library;
    bool loaded = false;
    const auto load = [](LocalMediaLibrary& store, bool& flag) -> QCoro::Task<void> {
        co_await store.load();
        flag = true;
    };
    QEventLoop loop;
    auto loading = load(library, loaded);
    // The flag is set by the task, which the event loop resumes.
    while (!loaded) // NOLINT(bugprone-infinite-loop)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    for (const LocalMediaItem& item : library.items()) {
        if (item.kind == LocalMediaKind::manga)
            return;
    }
    const QStringList lines{QStringLiteral("猫が本を食べる"),   QStringLiteral("犬と猫"), QStringLiteral("日本語の本"),
                            QStringLiteral("ラーメンを食べる"), QStringLiteral("橋の猫"), QStringLiteral("本を食べる犬")};
    test::ZipBuilder zip;
    for (int i = 0; i < lines.size(); ++i)
        zip.file(QStringLiteral("%1.png").arg(i + 1),
                 sampleMangaPage(i + 1, lines.at(i), {QStringLiteral("猫が本を"), QStringLiteral("食べる")}));
    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("Кошачья манга.cbz"));
    if (!zip.write(archive))
        return;
    bool done = false;
    auto importing = importSampleManga(library, archive, done);
    while (!done) // NOLINT(bugprone-infinite-loop)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

// The web views (the scene images) load the stand-in's media through
// Chromium, which trusts neither the run's CA nor the client's settings.
// This run's Chromium is told to accept exactly the stand-in's key, by the
// SHA-256 of its SubjectPublicKeyInfo; the flag must be set before the first
// web view starts the engine. Flags already given are kept.
void trustStandInKeyInWebViews()
{
    const QByteArray spki = TestCertificates::instance().serverCertificate().publicKey().toDer();
    const QByteArray hash = QCryptographicHash::hash(spki, QCryptographicHash::Sha256).toBase64();
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.isEmpty())
        flags += ' ';
    flags += "--ignore-certificate-errors-spki-list=" + hash;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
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
    trustStandInKeyInWebViews();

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
    // A manga of six pages whose words the sample dictionary knows, in the same library.
    addSampleManga();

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
