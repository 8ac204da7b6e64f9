/*
 * Builds the text of a small player page and judges where it may navigate, using only the
 * arguments and fixed addresses. The page is one template filled with the volume, the video id,
 * the JSON parameters and the script address. Later volume changes travel as a short script that
 * calls a function the page itself defines. Navigation is judged separately, from the address, the
 * frame and whether a link was clicked.
 */
#include "presentation/YouTubeExamplePage.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace korvanel::YouTubeExamplePage {

namespace {

// The application's identifier, in lower case: the page's origin host.
constexpr char applicationIdentifier[] = "local.korvanel.app";

bool isBlank(const QUrl& url)
{
    // The path alone is compared, so a fragment after "blank" makes no difference.
    return url.scheme() == QLatin1String("about") && url.path() == QLatin1String("blank");
}

} // namespace

QUrl origin()
{
    // The player parameters repeat this value, so the page has to be loaded under the same base
    // URL for the two to agree.
    return QUrl(QStringLiteral("https://") + QLatin1String(applicationIdentifier));
}

QUrl playerScript()
{
    return QUrl(QStringLiteral("https://www.youtube.com/iframe_api"));
}

QByteArray playerParameters(const YouTubeExampleReference& reference)
{
    QJsonObject parameters{
        {QStringLiteral("autoplay"), 0},
        {QStringLiteral("controls"), 1},
        {QStringLiteral("playsinline"), 1},
        {QStringLiteral("origin"), origin().toString(QUrl::FullyEncoded)},
        {QStringLiteral("start"), reference.startSeconds},
    };
    // Without an end the key is left out altogether: a start of 90 alone gives "start":90 and no
    // "end".
    if (reference.endSeconds)
        parameters.insert(QStringLiteral("end"), *reference.endSeconds);
    return QJsonDocument(parameters).toJson(QJsonDocument::Compact);
}

QString html(const YouTubeExampleReference& reference, int volumePercent)
{
    // Only checked values reach the page: the id matched its pattern, the
    // numbers are integers and the parameters are JSON made here.
    const QString volume = QString::number(std::clamp(volumePercent, 0, 100));
    // The order inside the page matters: the player element and the ready callback stand before
    // the script tag that loads the player code, which looks for both. A volume set before the
    // player is ready is only remembered, and onReady applies it. A volume of 0 also mutes, and
    // any other unmutes.
    QString page = QStringLiteral("<!DOCTYPE html>\n"
                                  "<html>\n<head>\n"
                                  "<meta name=\"referrer\" content=\"strict-origin-when-cross-origin\">\n"
                                  "<style>\n"
                                  "html, body, #player { margin: 0; width: 100%; height: 100%; background: #000; }\n"
                                  "iframe { border: 0; }\n"
                                  "</style>\n"
                                  "</head>\n<body>\n"
                                  "<div id=\"player\"></div>\n"
                                  "<script>\n"
                                  "var player;\n"
                                  "var ready = false;\n"
                                  "var desiredVolume = %1;\n"
                                  "window.setExampleVolume = function (value) {\n"
                                  "  desiredVolume = value;\n"
                                  "  if (!ready) return;\n"
                                  "  player.setVolume(value);\n"
                                  "  if (value === 0) { player.mute(); } else { player.unMute(); }\n"
                                  "};\n"
                                  "function onYouTubeIframeAPIReady() {\n"
                                  "  player = new YT.Player('player', {\n"
                                  "    width: '100%',\n"
                                  "    height: '100%',\n"
                                  "    videoId: '%2',\n"
                                  "    playerVars: %3,\n"
                                  "    events: {\n"
                                  "      onReady: function () { ready = true; window.setExampleVolume(desiredVolume); }\n"
                                  "    }\n"
                                  "  });\n"
                                  "}\n"
                                  "</script>\n"
                                  "<script src=\"%4\"></script>\n"
                                  "</body>\n</html>\n");
    // One call with all four values fills the markers in a single pass, so a "%" and digit inside
    // a value is not taken for a marker, as it could be with chained calls. The "100%" sizes
    // survive because no digit follows their sign.
    return page.arg(volume, reference.videoID, QString::fromUtf8(playerParameters(reference)),
                    playerScript().toString(QUrl::FullyEncoded));
}

QString volumeScript(int volumePercent)
{
    const QString value = QString::number(std::clamp(volumePercent, 0, 100));
    // The test in front keeps the script from failing while the page has not defined the function;
    // that volume is then dropped, not queued. Out-of-range input is clamped, so 250 is sent as
    // 100.
    return QStringLiteral("window.setExampleVolume && window.setExampleVolume(") + value + QStringLiteral(");");
}

Navigation navigation(const QUrl& url, bool linkClicked, bool isMainFrame)
{
    const bool embed = url.scheme() == QLatin1String("https")
        && url.host().compare(QLatin1String(WordVideoLinks::embedHost), Qt::CaseInsensitive) == 0;
    // Clicks are not considered for inner frames: a link there to another host is refused, not
    // opened outside.
    if (!isMainFrame)
        return embed || isBlank(url) ? Navigation::accept : Navigation::refuse;
    // The main frame holds the page alone. The engine reports a navigation
    // the page's script starts like a clicked link; either way it only ever
    // leaves through the link rule.
    if ((isBlank(url) || url.scheme() == QLatin1String("data")) && !linkClicked)
        return Navigation::accept;
    // A clicked data: or blank link skips the branch above and fails here too, since its scheme is
    // neither http nor https. An https navigation without a click is refused as well.
    if (linkClicked && WordVideoLinks::mayOpenExternally(url))
        return Navigation::openExternally;
    return Navigation::refuse;
}

} // namespace korvanel::YouTubeExamplePage
