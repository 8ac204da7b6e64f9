#pragma once
// The locked-down web view of the saved screenshot (SavedSceneImage.h): one
// generated page, no script, an off-the-record profile, no navigation but
// that page, no context menu. Part of the shared library korvanel_web,
// which depends on Qt alone: the page for an address is made by the caller.

#include "base/engines/WebViews.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace korvanel {

// A page that takes the one load it is given through setHtml and refuses
// every other navigation.
class Q_DECL_EXPORT SceneImageWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    SceneImageWebPage(QWebEngineProfile* profile, QObject* parent);
    void loadPage(const QString& html, const QUrl& baseUrl);
    int refusedNavigations() const { return m_refused; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    bool m_expectsPage = false;
    int m_refused = 0;
};

class Q_DECL_EXPORT SceneImageWebView : public QWebEngineView {
    Q_OBJECT
public:
    explicit SceneImageWebView(WebViews::ScenePage pageFor, QWidget* parent = nullptr);
    ~SceneImageWebView() override;

    // Loads the page for `url` unless it is loaded already; leaves the view
    // empty for an address without a page.
    void showImage(const QUrl& url);
    // The address whose page is loaded (empty in a new view).
    const QString& identifier() const { return m_identifier; }
    int pageLoads() const { return m_pageLoads; }
    SceneImageWebPage* scenePage() const { return m_page; }
    // The view keeps to a rectangle with corners of this radius (0: square).
    void setCornerRadius(qreal radius);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyMask();

    WebViews::ScenePage m_pageFor;
    qreal m_cornerRadius = 0;
    QWebEngineProfile* m_profile;
    SceneImageWebPage* m_page;
    QString m_identifier;
    int m_pageLoads = 0;
};

} // namespace korvanel
