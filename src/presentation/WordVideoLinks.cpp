/*
 * Sorts video links by their text: a link can become a checked scene reference, count as directly
 * playable media, or be passed to an outside handler. The scene parser takes a candidate id by
 * host and path, tests it against one pattern and then adds the times; a bad id refuses the link,
 * a bad time is merely dropped. Most functions depend on their arguments alone. The exceptions are
 * the opener, which consults a replaceable process-wide function, and the shorter media check,
 * which reads the service's base address.
 */
#include "presentation/WordVideoLinks.h"

#include "client/ServiceEndpoint.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvanel {

namespace {

// A decimal integer with an optional sign and nothing else (no spaces, no
// unit suffix); nothing when it does not fit.
std::optional<qint64> decimalInteger(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text or a lone sign has no digits and is refused, so "+" does not read as 0.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tested before multiplying, because signed overflow is undefined. With value at
        // 922337203685477580 a digit of 7 still fits, while 8 lowers the limit to
        // 922337203685477579 and is refused, also after a minus sign.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::function<bool(const QUrl&)>& externalOpener()
{
    // Returned by reference, so the setter writes the same object that the opener reads.
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

} // namespace

std::optional<YouTubeExampleReference> YouTubeExampleReference::from(const QUrl& url, std::optional<double> endSeconds)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host().toLower();
    // Empty parts are skipped, so a doubled or trailing slash does not shift the positions used
    // below.
    const QStringList parts = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);

    QString candidate;
    if (host == QLatin1String(WordVideoLinks::shortLinkHost)) {
        if (parts.isEmpty())
            return std::nullopt;
        candidate = parts[0];
    } else if (WordVideoLinks::isVideoServiceWebHost(host)) {
        if (parts.isEmpty())
            return std::nullopt;
        if (parts[0] == QLatin1String("watch")) {
            // The first "v" item decides; when it is empty the link is refused, even if a later
            // one has a value.
            const auto v = std::find_if(items.begin(), items.end(), [](const auto& item) { return item.first == u"v"; });
            if (v == items.end() || v->second.isEmpty())
                return std::nullopt;
            candidate = v->second;
        } else if (parts[0] == QLatin1String("embed") || parts[0] == QLatin1String("shorts")) {
            if (parts.size() < 2)
                return std::nullopt;
            candidate = parts[1];
        } else {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // Anchored at the real end: "$" would also match before a final line feed.
    static const QRegularExpression idPattern(QRegularExpression::anchoredPattern(u"[A-Za-z0-9_-]{11}"));
    // All three link forms meet here. The page builder puts the id into a script without escaping,
    // so this check must not be loosened alone.
    if (!idPattern.match(candidate).hasMatch())
        return std::nullopt;

    YouTubeExampleReference reference;
    reference.videoID = candidate;
    // Whichever of the two names comes first in the query wins. A value such as "90s" is not a
    // plain integer, so the start stays 0.
    const auto start =
        std::find_if(items.begin(), items.end(), [](const auto& item) { return item.first == u"start" || item.first == u"t"; });
    if (start != items.end()) {
        const std::optional<qint64> seconds = decimalInteger(start->second);
        if (seconds && *seconds >= 1)
            reference.startSeconds = *seconds;
    }
    // The bound is 2 to the power 63, the first double too large for qint64, and it is tested
    // before the cast. The end is compared before rounding: with a start of 10, an end of 10.2
    // becomes 11 and an end of 10 is dropped.
    if (endSeconds && std::isfinite(*endSeconds) && *endSeconds < 9223372036854775808.0
        && *endSeconds > double(reference.startSeconds))
        reference.endSeconds = qint64(std::ceil(*endSeconds));
    return reference;
}

size_t qHash(const YouTubeExampleReference& reference, size_t seed)
{
    // Hashing whether an end exists keeps a missing end apart from an end of 0.
    return qHashMulti(seed, reference.videoID, reference.startSeconds, reference.endSeconds.has_value(),
                      reference.endSeconds.value_or(0));
}

namespace WordVideoLinks {

bool isVideoServiceWebHost(const QString& host)
{
    return host == QLatin1String("youtube.com") || host == QLatin1String("www.youtube.com")
        || host == QLatin1String("m.youtube.com");
}

bool isNativeVideo(const QUrl& url, const QString& serviceHost)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return false;
    const QString path = url.path(QUrl::FullyDecoded);
    // An empty service host turns this branch off instead of matching a link that has no host.
    if (!serviceHost.isEmpty() && url.host().compare(serviceHost, Qt::CaseInsensitive) == 0
        && path.startsWith(QLatin1String("/api/media/")))
        return true;
    const QString last = path.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    // Refuses a name without a dot and one that only starts with it: ".mp4" fails, "clip.MP4"
    // passes.
    if (dot <= 0)
        return false;
    const QString extension = last.mid(dot + 1).toLower();
    return extension == QLatin1String("mp4") || extension == QLatin1String("m4v") || extension == QLatin1String("mov")
        || extension == QLatin1String("m3u8");
}

bool isNativeVideo(const QUrl& url)
{
    return isNativeVideo(url, ServiceEndpoint::baseUrl().host());
}

int pagePercent(double volume)
{
    if (!std::isfinite(volume))
        return 100;
    // Clamping comes first, so the rounded result stays within 0 to 100; 0.125 gives 12.5 and so
    // 13.
    return int(std::lround(std::clamp(volume, 0.0, 1.0) * 100));
}

double nativeVolume(double volume)
{
    if (!std::isfinite(volume))
        return 1;
    if (volume < 0)
        return 0;
    return std::min(volume, 1.0);
}

bool mayOpenExternally(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        && !url.host().isEmpty();
}

bool openExternally(const QUrl& url)
{
    if (!mayOpenExternally(url))
        return false;
    // A replacement opener is reached only after the link rule, so it never sees a refused link.
    if (externalOpener())
        return externalOpener()(url);
    return QDesktopServices::openUrl(url);
}

void setExternalOpener(std::function<bool(const QUrl&)> opener)
{
    externalOpener() = std::move(opener);
}

} // namespace WordVideoLinks

} // namespace korvanel
