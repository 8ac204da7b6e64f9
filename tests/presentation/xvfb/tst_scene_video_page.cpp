// The word video example's scene page in the real web engine, offline: every
// request to the network is blocked, so the video service's player script
// never arrives (as on a machine without network). A volume set before the
// player is ready is kept in the page's `desiredVolume`, an unchanged volume
// runs no script, a stand-in for the player script gets the latest volume
// when it reports ready, a navigation to another host is refused and opens
// nothing, and the tear-down leaves an empty page.

#include "presentation/WordVideoLinks.h"
#include "presentation/WordVideoProcess.h"
#include "presentation/wordvideo/YouTubeExamplePlayer.h"

#include "ResidentGLDriver.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <memory>

using namespace korvanel;

namespace {

constexpr int pageWait = 60000;

// Blocks every request that would leave the machine, and notes its address.
class OfflineInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("ws")
            || url.scheme() == QLatin1String("wss")) {
            blocked.append(url);
            info.block(true);
        }
    }
    QList<QUrl> blocked; // read on the main thread after the page loaded
};

// The value of `script` in the page's main world.
QVariant evaluate(QWebEnginePage* page, const QString& script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    QDeadlineTimer deadline(pageWait);
    while (!result->has_value() && !deadline.hasExpired())
        QTest::qWait(10);
    return result->value_or(QVariant(QStringLiteral("<no answer>")));
}

// Catches links handed to QDesktopServices for a scheme.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(QList<QUrl>& caught) : m_caught(caught) {}
public Q_SLOTS:
    void open(const QUrl& url) { m_caught.append(url); }

private:
    QList<QUrl>& m_caught;
};

} // namespace

class SceneVideoPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&interceptor); }

    void init()
    {
        opened.clear();
        WordVideoLinks::setExternalOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        player = std::make_unique<YouTubeExamplePlayer>(YouTubeExampleReference{QStringLiteral("dQw4w9WgXcQ"), 5, 13}, 0.5);
        player->resize(480, 270);
        QSignalSpy loaded(player->view()->page(), &QWebEnginePage::loadFinished);
        player->show();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, pageWait);
        QCOMPARE(loaded.first().first().toBool(), true);
    }

    void cleanup()
    {
        player.reset();
        WordVideoLinks::setExternalOpener({});
    }

    void keepsTheVolumeUntilThePlayerIsReady()
    {
        QCOMPARE(player->view()->page()->url(), QUrl(QStringLiteral("https://local.korvanel.app/")));
        QVERIFY(interceptor.blocked.contains(QUrl(QStringLiteral("https://www.youtube.com/iframe_api"))));
        QWebEnginePage* page = player->view()->page();
        // The page has loaded and got its volume once; the player never came.
        QCOMPARE(player->volumeScriptsRun(), 1);
        QCOMPARE(evaluate(page, QStringLiteral("ready")).toBool(), false);
        QCOMPARE(evaluate(page, QStringLiteral("typeof player")).toString(), QStringLiteral("undefined"));
        QCOMPARE(evaluate(page, QStringLiteral("desiredVolume")).toInt(), 50);

        player->setVolume(0.5);
        player->setVolume(0.504); // still 50 %
        QCOMPARE(player->volumeScriptsRun(), 1);

        player->setVolume(0.3);
        QCOMPARE(player->volumeScriptsRun(), 2);
        QCOMPARE(evaluate(page, QStringLiteral("desiredVolume")).toInt(), 30);
        player->setVolume(std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(evaluate(page, QStringLiteral("desiredVolume")).toInt(), 100);
        player->setVolume(0.125);
        QCOMPARE(evaluate(page, QStringLiteral("desiredVolume")).toInt(), 13);
        QCOMPARE(player->volumeScriptsRun(), 4);

        // The player script arrives late: its ready callback applies the kept volume.
        const QString standIn =
            QStringLiteral("window.calls = [];"
                           "window.YT = { Player: function (id, options) {"
                           "  window.options = options; window.target = id;"
                           "  this.setVolume = function (v) { calls.push('volume ' + v); };"
                           "  this.mute = function () { calls.push('mute'); };"
                           "  this.unMute = function () { calls.push('unmute'); };"
                           "  var self = this; setTimeout(function () { options.events.onReady({ target: self }); }, 0);"
                           "} };"
                           "onYouTubeIframeAPIReady(); true;");
        QCOMPARE(evaluate(page, standIn).toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, QStringLiteral("ready")).toBool(), true, pageWait);
        QCOMPARE(evaluate(page, QStringLiteral("calls.join(',')")).toString(), QStringLiteral("volume 13,unmute"));
        QCOMPARE(evaluate(page, QStringLiteral("target + ' ' + options.videoId + ' ' + options.width")).toString(),
                 QStringLiteral("player dQw4w9WgXcQ 100%"));
        QCOMPARE(evaluate(page,
                          QStringLiteral("JSON.stringify([options.playerVars.start, options.playerVars.end, "
                                         "options.playerVars.autoplay, options.playerVars.origin])"))
                     .toString(),
                 QStringLiteral("[5,13,0,\"https://local.korvanel.app\"]"));
        player->setVolume(0);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, QStringLiteral("calls.join(',')")).toString(),
                                  QStringLiteral("volume 13,unmute,volume 0,mute"), pageWait);
    }

    // The page stays where it is. The engine reports a navigation started
    // by script like a clicked link, so an https address goes to the
    // system's browser, and nothing else leaves: no local file, no other
    // scheme (which the engine would otherwise hand to the system itself).
    void refusesNavigationToAnotherHost()
    {
        QWebEnginePage* page = player->view()->page();
        QSignalSpy refused(player.get(), &YouTubeExamplePlayer::navigationRefused);
        QList<QUrl> systemHandled;
        UrlCatcher catcher(systemHandled);
        QDesktopServices::setUrlHandler(QStringLiteral("steam"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");

        evaluate(page, QStringLiteral("location.href = 'file:///etc/passwd'; true"));
        evaluate(page, QStringLiteral("location.href = 'steam://run/1'; true"));
        evaluate(page, QStringLiteral("location.href = 'https://example.org/elsewhere'; true"));
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, pageWait);
        QCOMPARE(opened.first(), QUrl(QStringLiteral("https://example.org/elsewhere")));
        QVERIFY(refused.size() >= 1);
        QCOMPARE(refused.last().first().toUrl(), QUrl(QStringLiteral("https://example.org/elsewhere")));

        QVERIFY(systemHandled.isEmpty());
        QDesktopServices::unsetUrlHandler(QStringLiteral("steam"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        // Still the page, with its bridge.
        QCOMPARE(evaluate(page, QStringLiteral("typeof window.setExampleVolume")).toString(), QStringLiteral("function"));
        QCOMPARE(page->url(), QUrl(QStringLiteral("https://local.korvanel.app/")));
    }

    // A permission the page asks for is refused at once.
    void deniesPermissions()
    {
        QWebEnginePage* page = player->view()->page();
        evaluate(page,
                 QStringLiteral("window.answer = '';"
                                "Notification.requestPermission().then(function (p) { answer = p; }); true"));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, QStringLiteral("answer")).toString(), QStringLiteral("denied"), pageWait);
    }

    void tearDownLeavesAnEmptyPage()
    {
        QWebEnginePage* page = player->view()->page();
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        player->tearDown();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, pageWait);
        QCOMPARE(evaluate(page, QStringLiteral("typeof window.setExampleVolume")).toString(), QStringLiteral("undefined"));
        QCOMPARE(evaluate(page, QStringLiteral("document.body ? document.body.innerHTML : ''")).toString(), QString());
        QVERIFY(page->url().host().isEmpty());
        const int scripts = player->volumeScriptsRun();
        player->setVolume(0.9);
        QCOMPARE(player->volumeScriptsRun(), scripts);
    }

private:
    OfflineInterceptor interceptor;
    std::unique_ptr<YouTubeExamplePlayer> player;
    QList<QUrl> opened;
};

// The web engine is a library of its own (Chromium, built without the
// sanitizers) that runs inside this process. It deletes some of its objects
// through a type of another size, which AddressSanitizer's sized-delete check
// reports (and which no suppression can name), so that one check is off
// here. The leak check is off for this test too (see its CMakeLists.txt).
extern "C" const char* __asan_default_options() // NOLINT(bugprone-reserved-identifier): the sanitizer's hook
{
    return "new_delete_type_mismatch=0";
}

int main(int argc, char* argv[])
{
    keepGLDriverResident();
    WordVideoProcess::prepare();
    QApplication app(argc, argv);
    SceneVideoPageTest test;
    const int failures = QTest::qExec(&test, argc, argv);
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
    return failures;
}

#include "tst_scene_video_page.moc"
