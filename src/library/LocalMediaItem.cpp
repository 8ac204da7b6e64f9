/*
 * Translates the media kinds and reading modes to and from fixed words, lists the file types of
 * each kind, and works out how far an item has been watched or read. The reverse lookups go
 * through rawValue, so each word is written in one place. Progress is computed from the item's
 * fields on each call and stays between 0 and 1.
 */
#include "library/LocalMediaItem.h"

#include <QMimeDatabase>

#include <algorithm>
#include <cmath>

namespace korvanel {

namespace localMediaKind {

QString rawValue(LocalMediaKind kind)
{
    switch (kind) {
    case LocalMediaKind::video: return QStringLiteral("video");
    case LocalMediaKind::book: return QStringLiteral("book");
    case LocalMediaKind::manga: return QStringLiteral("manga");
    }
    return QString();
}

// The comparison is exact, so "Video" or an unknown word gives nothing and the caller has to
// handle that.
std::optional<LocalMediaKind> fromRawValue(const QString& raw)
{
    for (LocalMediaKind kind : allCases) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

// The sets are built once, on the first call, and live until the program ends, so the returned
// reference stays valid. Entries must be lower case, because lookups use lower-cased extensions.
const QSet<QString>& extensions(LocalMediaKind kind)
{
    static const QSet<QString> video{QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov"),
                                     QStringLiteral("mkv"), QStringLiteral("avi"), QStringLiteral("webm"),
                                     QStringLiteral("mpg"), QStringLiteral("mpeg")};
    static const QSet<QString> book{QStringLiteral("epub"), QStringLiteral("txt")};
    static const QSet<QString> manga{QStringLiteral("cbz"), QStringLiteral("zip")};
    switch (kind) {
    case LocalMediaKind::video: return video;
    case LocalMediaKind::book: return book;
    case LocalMediaKind::manga: return manga;
    }
    return video;
}

QStringList contentTypes(LocalMediaKind kind)
{
    QStringList sorted = extensions(kind).values();
    // A QSet has no fixed order, so sorting keeps the resulting list the same from run to run.
    std::sort(sorted.begin(), sorted.end());
    const QMimeDatabase database;
    QStringList types;
    for (const QString& extension : std::as_const(sorted)) {
        // Matches by name alone, so "file.mp4" need not exist. Extensions that share a type, such
        // as mpg and mpeg, add it once.
        const QMimeType type = database.mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
        // The database answers every name; the generic type means it knows none.
        if (type.isValid() && !type.isDefault() && !types.contains(type.name()))
            types.append(type.name());
    }
    return types;
}

} // namespace localMediaKind

namespace mangaReadingMode {

QString rawValue(MangaReadingMode mode)
{
    switch (mode) {
    case MangaReadingMode::single: return QStringLiteral("single");
    case MangaReadingMode::spread: return QStringLiteral("spread");
    case MangaReadingMode::continuous: return QStringLiteral("continuous");
    }
    return QString();
}

std::optional<MangaReadingMode> fromRawValue(const QString& raw)
{
    for (MangaReadingMode mode : allCases) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

} // namespace mangaReadingMode

double LocalMediaItem::progress() const
{
    if (kind == LocalMediaKind::video) {
        // Written as a negation so that a NaN duration also gives 0; `videoDuration <= 0` would
        // let it through.
        if (!(videoDuration > 0))
            return 0;
        const double ratio = videoTime / videoDuration;
        // std::min does not reliably remove a NaN, so a bad or negative time is caught before the
        // cap.
        if (std::isnan(ratio) || ratio < 0)
            return 0;
        return std::min(ratio, 1.0);
    }
    // An item never opened has page index 0 as well, and without this test it would already count
    // its first page as read.
    if (pageCount <= 0 || !lastOpenedAt)
        return 0;
    // The index starts at 0, so index 4 of 10 pages gives 0.5 and the last page gives 1. The cap
    // covers an index beyond the last page.
    return std::min(double(pageIndex + 1) / double(pageCount), 1.0);
}

QString LocalMediaItem::idText() const
{
    return upperCaseUuidText(id);
}

QString upperCaseUuidText(const QUuid& id)
{
    // QUuid writes its hex digits in lower case; text compared with this one must be upper case
    // and without braces too.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace korvanel
