#include "presentation/web/SceneImageWebView.h"

#include <QPainterPath>
#include <QRegion>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace korvanel {

SceneImageWebPage::SceneImageWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) { setFeaturePermission(origin, feature, PermissionDeniedByUser); });
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest&) { ++m_refused; });
}

void SceneImageWebPage::loadPage(const QString& html, const QUrl& baseUrl)
{
    m_expectsPage = true;
    setHtml(html, baseUrl);
}

bool SceneImageWebPage::acceptNavigationRequest(const QUrl&, NavigationType type, bool isMainFrame)
{
    // Only the page handed to setHtml, once: no link, no redirect, no frame.
    if (m_expectsPage && isMainFrame && type != NavigationTypeLinkClicked) {
        m_expectsPage = false;
        return true;
    }
    ++m_refused;
    return false;
}

SceneImageWebView::SceneImageWebView(WebViews::ScenePage pageFor, QWidget* parent)
    : QWebEngineView(parent)
    , m_pageFor(std::move(pageFor))
    , m_profile(new QWebEngineProfile(this)) // no storage name: off the record
    , m_page(new SceneImageWebPage(m_profile, m_profile))
{
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings* settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    m_page->setBackgroundColor(Qt::transparent);
    setPage(m_page);
    setContextMenuPolicy(Qt::NoContextMenu);
    // A picture: nothing in it takes the keyboard or the mouse (the engine's
    // own child widget, which would take the focus with Tab, is disabled
    // with the view; the page is drawn all the same).
    setFocusPolicy(Qt::NoFocus);
    setEnabled(false);
    // A loaded page would otherwise take the keyboard focus.
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
}

void SceneImageWebView::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    applyMask();
}

void SceneImageWebView::resizeEvent(QResizeEvent* event)
{
    QWebEngineView::resizeEvent(event);
    applyMask();
}

void SceneImageWebView::applyMask()
{
    if (m_cornerRadius <= 0) {
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

SceneImageWebView::~SceneImageWebView()
{
    // The page goes before its profile.
    setPage(nullptr);
    delete m_page;
}

void SceneImageWebView::showImage(const QUrl& url)
{
    const std::optional<std::pair<QString, QUrl>> page = m_pageFor ? m_pageFor(url) : std::nullopt;
    if (!page)
        return;
    const QString identifier = url.toString(QUrl::FullyEncoded);
    if (m_identifier == identifier)
        return;
    m_identifier = identifier;
    ++m_pageLoads;
    m_page->loadPage(page->first, page->second);
}

} // namespace korvanel
