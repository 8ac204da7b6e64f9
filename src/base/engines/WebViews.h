#pragma once
// The web views (Qt WebEngine), from the shared library korvanel_web, opened
// on first use like the engines' modules (see LazyModule.h): linking Qt
// WebEngine makes the process set up a shared OpenGL context and load the
// web engine's libraries at start, which no first window needs. The library
// depends on Qt alone; what a page shows is decided by its callers and
// handed in. Tests that look into the views link the library itself; the
// loader then opens that same file.

#include "base/LazyModule.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class QWebEngineView;
class QWidget;

namespace korvanel {

// What the example player's page may do, decided by the player.
struct ExampleViewHooks {
    // Whether a navigation to the address goes ahead.
    std::function<bool(const QUrl& url, bool linkClicked, bool mainFrame)> acceptNavigation;
    // A window the page asked for (none is opened).
    std::function<void(const QUrl& url, bool userInitiated)> newWindowRequested;
    std::function<void(bool ok)> loadFinished;
};

struct WebViews {
    static constexpr const char* moduleName = "korvanel_web";
    static constexpr int version = 1;

    // The page of an address: its HTML and base URL; nothing for an address
    // that is not shown.
    using ScenePage = std::function<std::optional<std::pair<QString, QUrl>>(const QUrl& url)>;

    // A SceneImageWebView (presentation/web/SceneImageWebView.h) over
    // `pageFor`, kept to a rounded rectangle of `cornerRadius`.
    QWidget* (*makeSceneImageView)(ScenePage pageFor, double cornerRadius, QWidget* parent);
    // SceneImageWebView::showImage.
    void (*showSceneImage)(QWidget* view, const QUrl& url);

    // The example player's locked-down view (script on, no clipboard, no
    // window, no permission, no full screen, no protocol handler, no file
    // system access, no context menu, a black page).
    QWebEngineView* (*makeExampleView)(ExampleViewHooks hooks);
    // The view as a widget.
    QWidget* (*exampleWidget)(QWebEngineView* view);
    void (*loadExample)(QWebEngineView* view, const QString& html, const QUrl& baseUrl);
    void (*runExampleScript)(QWebEngineView* view, const QString& script);
    // Stops loading and loads an empty page without a base URL.
    void (*endExample)(QWebEngineView* view);
};

inline const WebViews* webViews()
{
    return lazyTable<WebViews>();
}

} // namespace korvanel
