/*
 * Builds a web view whose page asks callbacks before it navigates and turns down whatever else a
 * site may request. The constructor moves each hook to where it is used: the navigation hook into
 * the page object, the new-window and load-finished hooks into signal handlers. The page's
 * settings and handlers are in place before the view takes the page, so they already apply to the
 * first load. An empty hook is allowed: navigation is then refused, and the other two events are
 * dropped.
 */
#include "presentation/web/ExampleWebView.h"

#include <QPointer>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

namespace korvanel {

namespace {

class ExamplePage : public QWebEnginePage {
public:
    ExamplePage(std::function<bool(const QUrl&, bool, bool)> accept, QObject* parent)
        : QWebEnginePage(parent)
        , m_accept(std::move(accept))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // Without a hook every navigation is refused. The second argument is true for a clicked
        // link alone, so a redirect, a reload or a form submission reaches the hook as false.
        return m_accept && m_accept(url, type == NavigationTypeLinkClicked, isMainFrame);
    }

private:
    std::function<bool(const QUrl&, bool, bool)> m_accept;
};

} // namespace

ExampleWebView::ExampleWebView(ExampleViewHooks hooks, QWidget* parent) : QWebEngineView(parent)
{
    // The view is the page's parent and deletes it; setPage alone would not take ownership. The
    // hooks arrive by value, so each member can be moved out once.
    auto* page = new ExamplePage(std::move(hooks.acceptNavigation), this);
    QWebEngineSettings* settings = page->settings();
    // Windows only from a user's click, and those leave through the link rule.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    // The engine would hand a link of an unknown scheme to the system's
    // handler itself, past the link rule.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // The page is also the context object of this connection, so the captured pointer is not used
    // after the page is gone.
    connect(page, &QWebEnginePage::featurePermissionRequested, page, [page](const QUrl& origin, QWebEnginePage::Feature feature) {
        page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
    });
    connect(page, &QWebEnginePage::fullScreenRequested, page, [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::registerProtocolHandlerRequested, page,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::fileSystemAccessRequested, page,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::newWindowRequested, this,
            [newWindow = std::move(hooks.newWindowRequested)](QWebEngineNewWindowRequest& request) {
                // No window opens here; the player decides what the request does.
                if (newWindow)
                    newWindow(request.requestedUrl(), request.isUserInitiated());
            });
    // Reports false for a load that failed, and the hook hears of every load in the page, not just
    // the first.
    connect(page, &QWebEnginePage::loadFinished, this, [finished = std::move(hooks.loadFinished)](bool ok) {
        if (finished)
            finished(ok);
    });
    setPage(page);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Shows behind the document until it paints a background of its own.
    page->setBackgroundColor(Qt::black);
}

} // namespace korvanel
