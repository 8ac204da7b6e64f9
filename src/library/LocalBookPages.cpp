/*
 * Serves a book's pages from a JSON index while that index still matches the file, and from a full
 * load otherwise. For an EPUB, open() tries openFromIndex() first; a mismatch there gives an empty
 * result instead of an error, and control falls through to checkWhole(), which loads the book and
 * rewrites the index if it disagrees. Exceptions are not turned into that empty result, so they
 * reach the caller of open(). writeIndex() and readIndex() share their JSON keys only as literals
 * and must change together.
 */
#include "library/LocalBookPages.h"

#include "library/LocalMediaError.h"
#include "library/LocalMediaFiles.h"
#include "library/ZipArchiveReader.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvanel {
namespace {

struct PageIndex {
    qint64 fileSize = 0;
    qint64 modified = 0;
    // Reading order, including chapters without pages, so that it can be compared directly with
    // LoadedBook::chapters.
    QList<BookChapterRecord> chapters;
};

// The book file's identity the index keeps.
std::pair<qint64, qint64> fileStamp(const QString& path)
{
    const QFileInfo info(path);
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

std::optional<PageIndex> readIndex(const QString& indexPath, const QString& bookPath)
{
    QFile file(indexPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Broken JSON needs no check of its own: it gives an empty object, whose missing version reads
    // as -1 and fails the comparison below.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("loaderVersion")).toInteger(-1) != LocalBookPages::loaderVersion)
        return std::nullopt;
    PageIndex index;
    index.fileSize = object.value(QStringLiteral("fileSize")).toInteger(-1);
    index.modified = object.value(QStringLiteral("modified")).toInteger(-1);
    // Both values must match exactly, so a file that is merely touched also makes the index stale.
    if (std::pair{index.fileSize, index.modified} != fileStamp(bookPath))
        return std::nullopt;
    const QJsonArray chapters = object.value(QStringLiteral("chapters")).toArray();
    for (const auto& value : chapters) {
        const QJsonObject chapter = value.toObject();
        BookChapterRecord record;
        record.path = chapter.value(QStringLiteral("path")).toString();
        record.crc = quint32(chapter.value(QStringLiteral("crc")).toInteger(-1));
        record.size = chapter.value(QStringLiteral("size")).toInteger(-1);
        record.compressedSize = chapter.value(QStringLiteral("compressedSize")).toInteger(-1);
        record.pageCount = chapter.value(QStringLiteral("pages")).toInteger(-1);
        // Missing numbers were read as -1 and are caught here. One bad record discards the whole
        // index, because every later chapter's position is the sum of the counts before it.
        if (record.path.isEmpty() || record.size < 0 || record.compressedSize < 0 || record.pageCount < 0)
            return std::nullopt;
        index.chapters.append(record);
    }
    if (index.chapters.isEmpty())
        return std::nullopt;
    return index;
}

// The pages of one chapter of the index, when it still gives as many.
std::optional<QStringList> chapterPages(const ZipArchiveReader& archive, const ZipArchiveReader::Entry& entry,
                                        const BookChapterRecord& record)
{
    const QByteArray bytes =
        archive.read(entry, LocalBookLoader::contentLimit, [] { throw LocalBookError(LocalBookError::Case::tooLarge); });
    QStringList pages;
    if (const std::optional<QString> text = LocalBookLoader::chapterText(bytes))
        pages = LocalBookLoader::paginate(LocalBookLoader::htmlToText(*text));
    // Text that cannot be decoded leaves no pages and so fails here against a record that promises
    // some. Accepting another count would shift the number of every page after this chapter.
    if (pages.size() != record.pageCount)
        return std::nullopt;
    return pages;
}

std::optional<LocalBookPages::Opening> openFromIndex(const QString& bookPath, const QString& indexPath, qint64 wantedPage)
{
    const std::optional<PageIndex> index = readIndex(indexPath, bookPath);
    if (!index)
        return std::nullopt;
    const ZipArchiveReader archive(bookPath);
    // Every chapter must stand in the directory as the index saw it.
    QList<ZipArchiveReader::Entry> entries;
    // Kept in step with index->chapters, so that the loading loop below can use one position for
    // both lists.
    entries.reserve(index->chapters.size());
    qint64 pageCount = 0;
    for (const BookChapterRecord& record : index->chapters) {
        const std::optional<ZipArchiveReader::Entry> entry = archive.find(record.path);
        if (!entry || entry->kind != ZipArchiveReader::EntryKind::file || entry->crc != record.crc || entry->size != record.size
            || entry->compressedSize != record.compressedSize)
            return std::nullopt;
        entries.append(*entry);
        pageCount += record.pageCount;
    }
    // With no pages the clamp below would get an upper bound under its lower one, and the walk
    // would run past the last chapter.
    if (pageCount <= 0)
        return std::nullopt;

    LocalBookPages::Opening opening;
    qint64 start = 0;
    for (const BookChapterRecord& record : index->chapters) {
        // Counts of 3, 0 and 5 give the starts 0 and 3; the empty chapter would otherwise repeat
        // the start of the one after it.
        if (record.pageCount > 0)
            opening.chapterStarts.append(start);
        start += record.pageCount;
    }
    opening.pageCount = pageCount;
    opening.needsCheck = true;
    const qint64 wanted = std::clamp<qint64>(wantedPage, 0, pageCount - 1);
    qint64 first = 0;
    qsizetype chapter = 0;
    // Ends on the chapter holding the wanted page, with its first page in `first`. For counts 3,
    // 0, 5 and page 3 it passes the first chapter (0 + 3 <= 3) and the empty one (3 + 0 <= 3),
    // then stops at the third with first = 3. It cannot run off the list, since wanted is below
    // the sum of all counts.
    while (first + index->chapters[chapter].pageCount <= wanted) {
        first += index->chapters[chapter].pageCount;
        ++chapter;
    }
    opening.firstLoadedPage = first;
    // The wanted page's chapter, and the next one that has pages.
    int loaded = 0;
    // Only empty chapters are skipped, so the loaded pages stay consecutive, as page() needs.
    for (qsizetype i = chapter; i < index->chapters.size() && loaded < 2; ++i) {
        if (index->chapters[i].pageCount == 0)
            continue;
        const std::optional<QStringList> pages = chapterPages(archive, entries[i], index->chapters[i]);
        if (!pages)
            return std::nullopt;
        opening.loadedPages.append(*pages);
        ++loaded;
    }
    return opening;
}

} // namespace

std::optional<QString> LocalBookPages::Opening::page(qint64 index) const
{
    // With firstLoadedPage 3, page 5 is the third loaded one. No value means "not loaded", which
    // can also be true of a page the book has.
    const qint64 at = index - firstLoadedPage;
    if (at < 0 || at >= loadedPages.size())
        return std::nullopt;
    return loadedPages[qsizetype(at)];
}

LocalBookPages::Opening LocalBookPages::open(const QString& bookPath, const QString& indexPath, qint64 wantedPage)
{
    if (lowerCaseExtension(bookPath) == u"epub") {
        if (std::optional<Opening> opening = openFromIndex(bookPath, indexPath, wantedPage))
            return std::move(*opening);
    }
    // Everything is loaded from here on, so firstLoadedPage, needsCheck and chapterStarts keep
    // their defaults.
    const LoadedBook book = checkWhole(bookPath, indexPath);
    Opening opening;
    opening.pageCount = book.document.pages.size();
    opening.loadedPages = book.document.pages;
    return opening;
}

LoadedBook LocalBookPages::checkWhole(const QString& bookPath, const QString& indexPath)
{
    // Loading comes first, so a book that fails to load leaves the index untouched.
    LoadedBook book = LocalBookLoader::load(bookPath);
    if (book.isEPUB) {
        const std::optional<PageIndex> index = readIndex(indexPath, bookPath);
        // Compares path, CRC, sizes and page count of every chapter, in order; an index that
        // agrees is not written again.
        if (!index || index->chapters != book.chapters) {
            // An index that cannot be written only costs the next open its speed.
            try {
                writeIndex(bookPath, indexPath, book);
            } catch (const MediaFailure&) {
            }
        }
    }
    return book;
}

void LocalBookPages::writeIndex(const QString& bookPath, const QString& indexPath, const LoadedBook& book)
{
    if (!book.isEPUB)
        return;
    const auto [size, modified] = fileStamp(bookPath);
    QJsonArray chapters;
    for (const BookChapterRecord& record : book.chapters) {
        QJsonObject chapter;
        chapter.insert(QStringLiteral("path"), record.path);
        // Widened because QJsonValue has no quint32 constructor and the call would be ambiguous;
        // the full unsigned range fits.
        chapter.insert(QStringLiteral("crc"), qint64(record.crc));
        chapter.insert(QStringLiteral("size"), record.size);
        chapter.insert(QStringLiteral("compressedSize"), record.compressedSize);
        chapter.insert(QStringLiteral("pages"), record.pageCount);
        chapters.append(chapter);
    }
    QJsonObject object;
    object.insert(QStringLiteral("loaderVersion"), loaderVersion);
    object.insert(QStringLiteral("fileSize"), size);
    object.insert(QStringLiteral("modified"), modified);
    object.insert(QStringLiteral("chapters"), chapters);
    LocalMediaFiles::writeAtomically(indexPath, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace korvanel
