/*
 * Compares mining contexts and builds the link that opens a video at its start time. The link is
 * made only when the id passes the character check and the configured base address is a valid
 * https one with a host; otherwise there is none.
 */
#include "model/MiningContext.h"

#include "base/UnicodeText.h"

#include "BuildConfig.h"

#include <QUrlQuery>

namespace korvanel {
namespace {

bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    // When either text is missing, they are equal only if both are, so an absent title differs
    // from an empty one.
    if (!a || !b)
        return a.has_value() == b.has_value();
    return text::canonicallyEqual(*a, *b);
}

} // namespace

bool operator==(const MiningContext& a, const MiningContext& b)
{
    return text::canonicallyEqual(a.kind, b.kind) && sameText(a.sourceUrl, b.sourceUrl) && sameText(a.sourceTitle, b.sourceTitle)
        && text::canonicallyEqual(a.snippet, b.snippet) && sameText(a.image, b.image) && sameText(a.audio, b.audio);
}

bool MiningVideoContext::isVideoId(const QString& text)
{
    // The whole text is checked: a pattern ending in "$" would also take
    // eleven characters followed by a line break.
    if (text.size() != 11)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed =
            (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

std::optional<QUrl> MiningVideoContext::url() const
{
    if (!isVideoId(videoId))
        return std::nullopt;
    QUrl link(QString::fromUtf8(build::videoWatchURL));
    if (!link.isValid() || link.scheme() != QLatin1String("https") || link.host().isEmpty())
        return std::nullopt;
    // Whole seconds, rounded down: 1999 ms gives 1 and 999 ms gives 0. An absent or negative start
    // also gives 0, so `t` is always written.
    const qint64 seconds = startMs && *startMs > 0 ? *startMs / 1000 : 0;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), videoId);
    query.addQueryItem(QStringLiteral("t"), QString::number(seconds));
    // This replaces any query the base address already had.
    link.setQuery(query);
    if (!link.isValid())
        return std::nullopt;
    return link;
}

} // namespace korvanel
