#pragma once
// The small web page that plays a video-service scene: built only from a
// checked reference and integers, with a volume bridge the application calls
// (`window.setExampleVolume(percent)`), and the rule for where the page may
// navigate. No web engine here, so the rules are tested alone.

#include "presentation/WordVideoLinks.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace korvanel::YouTubeExamplePage {

// The page's origin and base URL: "https://" and the application's identifier.
QUrl origin();
// The address of the video service's published player script.
QUrl playerScript();

// The player parameters as a JSON object (autoplay 0, controls 1,
// playsinline 1, the origin, the start and, when known, the end).
QByteArray playerParameters(const YouTubeExampleReference& reference);
// The whole page; `volumePercent` (0…100) is the volume it starts with.
QString html(const YouTubeExampleReference& reference, int volumePercent);
// The script that hands a volume in percent to the page.
QString volumeScript(int volumePercent);

// What happens to a navigation the page asks for.
enum class Navigation {
    accept,         // the page itself, an empty frame, or the embed host
    refuse,         // anything else
    openExternally, // a link the user clicked elsewhere: refused here, handed to the system
};
// The main frame holds only the page itself (data: or about:blank); the
// frames inside it only the embed host over https (or about:blank), and a
// frame is never sent anywhere else. A link in the main frame that goes
// elsewhere leaves through the link rule of `WordVideoLinks::mayOpenExternally`;
// any other navigation is refused.
Navigation navigation(const QUrl& url, bool linkClicked, bool isMainFrame);

} // namespace korvanel::YouTubeExamplePage
