#pragma once
// The web view of the word video example's scene player
// (YouTubeExamplePlayer): its page asks the player's hooks where it may go
// and what windows it may open, and is denied every permission, full
// screen, protocol handlers and file system access. Part of the shared
// library korvanel_web.

#include "base/engines/WebViews.h"

#include <QWebEngineView>

namespace korvanel {

class Q_DECL_EXPORT ExampleWebView : public QWebEngineView {
    Q_OBJECT
public:
    explicit ExampleWebView(ExampleViewHooks hooks, QWidget* parent = nullptr);
};

} // namespace korvanel
