#include "library/LocalMangaArchive.h"

#include "base/NaturalOrder.h"
#include "library/LocalMediaFiles.h"
#include "library/ZipArchiveReader.h"

namespace korvanel {
namespace {

bool isPage(const ZipArchiveReader::Entry& entry)
{
    if (entry.kind != ZipArchiveReader::EntryKind::file || !isSafeEntryName(entry.path))
        return false;
    if (!LocalMangaArchive::imageExtensions().contains(lowerCaseExtension(entry.path)))
        return false;
    for (QStringView part : QStringView(entry.path).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part.startsWith(QLatin1Char('.')) || part == u"__MACOSX")
            return false;
    }
    return true;
}

[[noreturn]] void unsafe()
{
    throw LocalMediaError(LocalMediaError::Case::unsafeArchive);
}

} // namespace

const QSet<QString>& LocalMangaArchive::imageExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("heic"),
        QStringLiteral("avif"), QStringLiteral("gif"),  QStringLiteral("bmp"), QStringLiteral("tif"),  QStringLiteral("tiff")};
    return extensions;
}

QStringList LocalMangaArchive::pagePaths(const QString& archivePath)
{
    const ZipArchiveReader archive(archivePath);
    QStringList paths;
    const qint64 count = archive.entryCount();
    for (qint64 i = 0; i < count; ++i) {
        const ZipArchiveReader::Entry entry = archive.entry(quint64(i));
        if (isPage(entry))
            paths.append(entry.path);
    }
    if (paths.isEmpty())
        throw LocalMediaError(LocalMediaError::Case::noPages);
    const text::NaturalOrder order;
    order.sort(paths);
    return paths;
}

QByteArray LocalMangaArchive::pageData(const QString& archivePath, const QString& path)
{
    const ZipArchiveReader archive(archivePath);
    const std::optional<ZipArchiveReader::Entry> entry = archive.find(path);
    if (!entry || entry->kind != ZipArchiveReader::EntryKind::file || !isSafeEntryName(entry->path))
        unsafe();
    return archive.read(*entry, pageLimit, [] { unsafe(); });
}

} // namespace korvanel
