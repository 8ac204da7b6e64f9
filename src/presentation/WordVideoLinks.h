#pragma once
// The rules of a word's video example link: which links play in the direct
// player, which name a scene of the video service, the two volume scales, and
// which links may leave the application for the system's handler.

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace korvanel {

// A scene of the video service: the video, its start and, when known, its end.
struct YouTubeExampleReference {
    QString videoID; // exactly 11 characters of A–Z, a–z, 0–9, "_" and "-"
    qint64 startSeconds = 0;
    std::optional<qint64> endSeconds;

    // The scene a link names, or nothing: an https link to the short-link
    // host ("/ID") or to a web host ("/watch?v=ID", "/embed/ID",
    // "/shorts/ID"), its start from the first "start" or "t" item, its end
    // `endSeconds` rounded up when that lies after the start.
    static std::optional<YouTubeExampleReference> from(const QUrl& url, std::optional<double> endSeconds);

    bool operator==(const YouTubeExampleReference&) const = default;
};

size_t qHash(const YouTubeExampleReference& reference, size_t seed = 0);

namespace WordVideoLinks {

// The short-link host, the three web hosts and the host the page embeds.
inline constexpr char shortLinkHost[] = "youtu.be";
inline constexpr char embedHost[] = "www.youtube.com";
bool isVideoServiceWebHost(const QString& host);

// Whether the direct player plays the link: https only; a link of the
// service's own media ("/api/media/…" on `serviceHost`), or one whose path
// ends in .mp4, .m4v, .mov or .m3u8 (in any case).
bool isNativeVideo(const QUrl& url, const QString& serviceHost);
// The same with the host of the service this build talks to.
bool isNativeVideo(const QUrl& url);

// Volume in percent for the scene page: 100 when not finite, otherwise the
// volume clamped to 0…1, times 100, rounded half away from zero.
int pagePercent(double volume);
// Volume of the direct player (0…1): 1 when not finite, 0 below 0, at most 1.
double nativeVolume(double volume);

// Whether a link may be handed to the system's handler: http or https with a host.
bool mayOpenExternally(const QUrl& url);
// Hands the link to the system's handler when it may leave; false otherwise.
bool openExternally(const QUrl& url);
// Replaces the system's handler (tests); an empty function puts it back.
void setExternalOpener(std::function<bool(const QUrl&)> opener);

} // namespace WordVideoLinks

} // namespace korvanel
