// The table the loader hands out for korvanel_web.
#include "base/engines/WebViews.h"
#include "presentation/web/ExampleWebView.h"
#include "presentation/web/SceneImageWebView.h"

#include <QWebEnginePage>

namespace korvanel {
namespace {

QWidget* makeSceneImageView(WebViews::ScenePage pageFor, double cornerRadius, QWidget* parent)
{
    auto* view = new SceneImageWebView(std::move(pageFor), parent);
    view->setCornerRadius(cornerRadius);
    return view;
}

void showSceneImage(QWidget* view, const QUrl& url)
{
    // The cast gives null for a null pointer or another kind of widget, and the call then does
    // nothing.
    if (auto* scene = qobject_cast<SceneImageWebView*>(view))
        scene->showImage(url);
}

QWebEngineView* makeExampleView(ExampleViewHooks hooks)
{
    // Made without a parent, so the caller has to place it in a widget tree or delete it.
    return new ExampleWebView(std::move(hooks));
}

QWidget* exampleWidget(QWebEngineView* view)
{
    return view;
}

void loadExample(QWebEngineView* view, const QString& html, const QUrl& baseUrl)
{
    // The view is used unchecked here and in the functions below, so it must not be null.
    view->setHtml(html, baseUrl);
}

void runExampleScript(QWebEngineView* view, const QString& script)
{
    // Runs asynchronously, and the script's result is dropped.
    view->page()->runJavaScript(script);
}

void endExample(QWebEngineView* view)
{
    QWebEnginePage* page = view->page();
    // Stops a load still under way before the document is replaced; the view itself stays for its
    // owner to delete.
    page->triggerAction(QWebEnginePage::Stop);
    page->setHtml(QString());
}

} // namespace
} // namespace korvanel

KORVANEL_ENGINE_ENTRY(korvanel::WebViews, &korvanel::makeSceneImageView, &korvanel::showSceneImage, &korvanel::makeExampleView,
                      &korvanel::exampleWidget, &korvanel::loadExample, &korvanel::runExampleScript, &korvanel::endExample)
