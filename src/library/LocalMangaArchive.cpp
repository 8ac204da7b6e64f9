/*
 * Lists an archive's image entries in natural order and returns the bytes of one of them by its
 * path. The path is the only link between the two calls: pageData() opens the archive again and
 * looks the entry up afresh. Unsuitable entries are silently left out of the list, but asking for
 * one that is missing, not a file or unsafely named throws.
 */
#include "library/LocalMangaArchive.h"

#include "base/NaturalOrder.h"
#include "library/LocalMediaFiles.h"
#include "library/ZipArchiveReader.h"

namespace korvanel {
namespace {

// Whether the name ends in one of the image extensions, in any case (the
// same answer as looking its lower-cased extension up, without making it).
bool hasImageExtension(QStringView path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Rejects names without a dot, dots that belong to a folder, and names that are nothing but an
    // extension: in "a/.jpg" the slash is at 1 and the dot at 2, so 2 <= 2 fails it.
    if (dot <= slash + 1)
        return false;
    const QStringView extension = path.mid(dot + 1);
    for (const QString& image : LocalMangaArchive::imageExtensions()) {
        if (extension.compare(image, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isPage(const ZipArchiveReader::Entry& entry)
{
    if (entry.kind != ZipArchiveReader::EntryKind::file || !hasImageExtension(entry.path) || !isSafeEntryName(entry.path))
        return false;
    const QStringView path(entry.path);
    // Checks every folder as well as the file name, so "a/.b/1.jpg" is dropped for its ".b" part.
    for (qsizetype start = 0; start <= path.size();) {
        qsizetype end = path.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = path.size();
        const QStringView part = path.mid(start, end - start);
        if (part.startsWith(QLatin1Char('.')) || part == u"__MACOSX")
            return false;
        start = end + 1;
    }
    return true;
}

// Being [[noreturn]] tells the compiler that pageData() goes on only with an entry present.
[[noreturn]] void unsafe()
{
    throw LocalMediaError(LocalMediaError::Case::unsafeArchive);
}

} // namespace

const QSet<QString>& LocalMangaArchive::imageExtensions()
{
    // Lower case and without the dot, as hasImageExtension() compares them.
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
    // The path comes from the caller, so kind and name are checked again; extension and hidden
    // folders are not.
    if (!entry || entry->kind != ZipArchiveReader::EntryKind::file || !isSafeEntryName(entry->path))
        unsafe();
    return archive.read(*entry, pageLimit, [] { unsafe(); });
}

} // namespace korvanel
