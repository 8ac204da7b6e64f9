#pragma once
// The page images of a CBZ or ZIP manga archive: their paths in reading
// order, and the bytes of one page. Each call opens the archive anew, so
// calls may run on any thread at once. Failures are MediaFailure exceptions.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

namespace korvanel {

class LocalMangaArchive {
public:
    static constexpr qint64 pageLimit = 67'108'864;

    // The lower-case extensions that count as page images.
    static const QSet<QString>& imageExtensions();

    // Files with an image extension, outside hidden folders and "__MACOSX",
    // in natural order; never empty (noPages).
    static QStringList pagePaths(const QString& archivePath);

    // The bytes of the page at exactly `path`; unsafeArchive when there is
    // no such file or it declares or produces more than 64 MiB.
    static QByteArray pageData(const QString& archivePath, const QString& path);
};

} // namespace korvanel
