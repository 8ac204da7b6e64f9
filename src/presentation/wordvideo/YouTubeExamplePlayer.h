#pragma once
// The scene player of a word's video example: a web view with the page of
// `YouTubeExamplePage`, built once from the reference and loaded as an HTML
// string with the page origin as base URL. It passes a changed volume to
// the page, keeps the page to its own frames and the embed host, denies
// every permission the page asks for and hands a link the user clicks to
// the system only under the link rule. No channel to the application's
// objects is offered to the page.

#include "presentation/WordVideoLinks.h"

#include <QUrl>
#include <QWidget>

class QWebEngineView;

namespace korvanel {

class YouTubeExamplePlayer : public QWidget {
    Q_OBJECT
public:
    // `volume` is the stored volume; the page receives `WordVideoLinks::pagePercent` of it.
    YouTubeExamplePlayer(const YouTubeExampleReference& reference, double volume, QWidget* parent = nullptr);
    ~YouTubeExamplePlayer() override;

    const YouTubeExampleReference& reference() const { return m_reference; }
    // Passes the new volume to the page when its percentage changed.
    void setVolume(double volume);
    // The volume in percent last sent to the page.
    int volumePercent() const { return m_volume; }
    // How many volume scripts were run in the page.
    int volumeScriptsRun() const { return m_volumeScripts; }

    QWebEngineView* view() const { return m_view; }
    // Ends the page: no more volume scripts, loading stopped, an empty page
    // loaded without a base URL (which ends the video service's player).
    // The destructor does this too.
    void tearDown();

Q_SIGNALS:
    // The page tried to go to `url` and was kept where it is.
    void navigationRefused(const QUrl& url);

private:
    void runVolumeScript();

    YouTubeExampleReference m_reference;
    QWebEngineView* m_view;
    int m_volume;
    int m_volumeScripts = 0;
    bool m_tornDown = false;
};

} // namespace korvanel
