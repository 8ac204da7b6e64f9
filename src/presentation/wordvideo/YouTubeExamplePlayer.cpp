#include "presentation/wordvideo/YouTubeExamplePlayer.h"

#include "presentation/YouTubeExamplePage.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace korvanel {

namespace {

// The page of the player: navigations by the rule of YouTubeExamplePage.
class ExamplePage : public QWebEnginePage {
public:
    ExamplePage(YouTubeExamplePlayer* player, QObject* parent) : QWebEnginePage(parent), m_player(player) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        using YouTubeExamplePage::Navigation;
        switch (YouTubeExamplePage::navigation(url, type == NavigationTypeLinkClicked, isMainFrame)) {
        case Navigation::accept: return true;
        case Navigation::openExternally: WordVideoLinks::openExternally(url); break;
        case Navigation::refuse: break;
        }
        if (m_player)
            Q_EMIT m_player->navigationRefused(url);
        return false;
    }

private:
    QPointer<YouTubeExamplePlayer> m_player;
};

} // namespace

YouTubeExamplePlayer::YouTubeExamplePlayer(const YouTubeExampleReference& reference, double volume, QWidget* parent)
    : QWidget(parent)
    , m_reference(reference)
    , m_view(new QWebEngineView)
    , m_volume(WordVideoLinks::pagePercent(volume))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    auto* page = new ExamplePage(this, m_view);
    QWebEngineSettings* settings = page->settings();
    // Windows only from a user's click, and those leave through the link rule.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    // The engine would hand a link of an unknown scheme to the system's
    // handler itself, past the link rule.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    connect(page, &QWebEnginePage::featurePermissionRequested, page, [page](const QUrl& origin, QWebEnginePage::Feature feature) {
        page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
    });
    connect(page, &QWebEnginePage::fullScreenRequested, page, [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::registerProtocolHandlerRequested, page,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::fileSystemAccessRequested, page,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        // No window opens here; a link the user asked for goes to the system.
        const QUrl url = request.requestedUrl();
        if (request.isUserInitiated() && WordVideoLinks::mayOpenExternally(url))
            WordVideoLinks::openExternally(url);
        else
            Q_EMIT navigationRefused(url);
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (ok && !m_tornDown)
            runVolumeScript();
    });
    m_view->setPage(page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    page->setBackgroundColor(Qt::black);
    m_view->setHtml(YouTubeExamplePage::html(m_reference, m_volume), YouTubeExamplePage::origin());
}

YouTubeExamplePlayer::~YouTubeExamplePlayer()
{
    tearDown();
}

void YouTubeExamplePlayer::setVolume(double volume)
{
    const int percent = WordVideoLinks::pagePercent(volume);
    if (percent == m_volume)
        return;
    m_volume = percent;
    if (!m_tornDown)
        runVolumeScript();
}

void YouTubeExamplePlayer::runVolumeScript()
{
    ++m_volumeScripts;
    m_view->page()->runJavaScript(YouTubeExamplePage::volumeScript(m_volume));
}

void YouTubeExamplePlayer::tearDown()
{
    if (m_tornDown)
        return;
    m_tornDown = true;
    QWebEnginePage* page = m_view->page();
    page->disconnect(this);
    page->triggerAction(QWebEnginePage::Stop);
    page->setHtml(QString());
}

} // namespace korvanel
