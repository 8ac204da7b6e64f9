/*
 * Brings outside files into the library and turns picture bytes into bounded thumbnails.
 * importFile checks the source, copies it, fills in an item and hands the copy to the probe for
 * its kind, which adds the duration or page count and writes the cover. Covers pass through
 * thumbnail or a video frame to writeJPEG and from there to writeAtomically. Thumbnails take one
 * of two decoders, chosen by the first 12 bytes and not by the file name. No state is kept between
 * calls, and failures travel up as exceptions.
 */
#include "library/LocalMediaFiles.h"

#include "base/engines/HeifEngine.h"

#include "library/LocalBookLoader.h"
#include "library/LocalBookPages.h"
#include "library/LocalMangaArchive.h"
#include "library/LocalMediaError.h"
#include "library/LocalVideoProbe.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringDecoder>

#include <libheif/heif.h>

#include <algorithm>
#include <memory>

namespace korvanel {
namespace {

// Decoding a 4096-pixel page of a PNG within the 64 MiB bound can need more
// than Qt's default of 128 MiB.
constexpr int allocationLimitMiB = 512;
constexpr int heifSideLimit = 16384;

// Marked noreturn so that callers can use it as the end of a failed check and go on with valid
// values after it.
[[noreturn]] void invalidImage()
{
    throw LocalMediaError(LocalMediaError::Case::invalidImage);
}

// Fits a size into a square of `maximumSize` and leaves a smaller one alone. With 800, 4000x3000
// becomes 800x600. A strip of 10000x5 would round down to 800x0, an empty picture, so each side is
// kept at 1 or more and it becomes 800x1.
QSize scaledDown(QSize size, int maximumSize)
{
    if (size.width() <= maximumSize && size.height() <= maximumSize)
        return size;
    return size.scaled(maximumSize, maximumSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Needs 12 bytes, the length handed to libheif's check. Without an engine the answer is no, and
// the bytes go to Qt's reader instead. Types that libheif recognises but cannot decode also count
// as HEIF and fail later as invalidImage.
bool isHeif(const QByteArray& bytes)
{
    return bytes.size() >= 12 && heifEngine()
        && heifEngine()->heif_check_filetype(reinterpret_cast<const uint8_t*>(bytes.constData()), 12) != heif_filetype_no;
}

QImage heifThumbnail(const QByteArray& bytes, int maximumSize)
{
    // Each libheif object gets an owner as soon as it exists, so a throw from any later check
    // frees it. They are released in reverse order: image, handle, context.
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heifEngine()->heif_context_alloc(),
                                                                        heifEngine()->heif_context_free);
    if (!context)
        invalidImage();
    // Set before reading, so that the limit on the sides already applies when libheif parses the
    // file.
    heifEngine()->heif_context_set_maximum_image_size_limit(context.get(), heifSideLimit);
    // The context refers to the caller's bytes without copying them, so `bytes` must stay alive
    // and unchanged until the context is freed.
    if (heifEngine()
            ->heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr)
            .code
        != heif_error_Ok)
        invalidImage();
    heif_image_handle* rawHandle = nullptr;
    if (heifEngine()->heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
        invalidImage();
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle,
                                                                                    heifEngine()->heif_image_handle_release);
    heif_image* rawImage = nullptr;
    // libheif applies the file's rotation and mirroring while it decodes.
    if (heifEngine()->heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
            != heif_error_Ok
        || !rawImage)
        invalidImage();
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heifEngine()->heif_image_release);
    int stride = 0;
    const uint8_t* pixels = heifEngine()->heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heifEngine()->heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heifEngine()->heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0)
        invalidImage();
    // Only a view of libheif's pixels, valid while `image` lives. The stride is passed on because
    // rows may be padded beyond width * 4 bytes.
    const QImage view(pixels, width, height, stride, QImage::Format_RGBA8888);
    const QSize target = scaledDown(view.size(), maximumSize);
    // scaled() and copy() both leave libheif's buffer behind.
    return target == view.size() ? view.copy() : view.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage readerThumbnail(QIODevice* device, int maximumSize)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMiB);
    // The size is read from the header, before any pixels, so that a format able to scale while
    // decoding never builds the full picture. A format that does not tell its size is scaled after
    // reading.
    const QSize size = reader.size();
    if (size.isValid()) {
        // The orientation is applied after scaling, and a quarter turn swaps
        // the sides, which the longer-side bound does not mind.
        const QSize target = scaledDown(size, maximumSize);
        if (target != size)
            reader.setScaledSize(target);
    }
    // Also gives a null image when the picture would need more memory than the allocation limit.
    QImage image = reader.read();
    if (image.isNull())
        invalidImage();
    // A reader that cannot scale while decoding hands over the full size.
    if (image.width() > maximumSize || image.height() > maximumSize)
        image = image.scaled(maximumSize, maximumSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// The source is a regular file, neither a link nor a folder or device.
bool isRegularFile(const QString& path)
{
    const QFileInfo info(path);
    // isFile() follows a link to its target, so a link to a regular file passes it and has to be
    // excluded separately.
    return info.exists() && info.isFile() && !info.isSymLink();
}

// Copies in blocks of 1 MiB, so memory use does not grow with the file. QSaveFile writes to a
// temporary file and renames it in commit(); a throw before that discards it and leaves `target`
// as it was.
void copyFile(const QString& source, const QString& target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw MediaFileError(QStringLiteral("Не удалось скопировать файл."), input.errorString());
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly))
        throw MediaFileError(QStringLiteral("Не удалось скопировать файл."), output.errorString());
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = input.read(buffer.data(), buffer.size());
        // A negative count is an error and zero is the end of the file. Treating both as the end
        // would commit a truncated copy.
        if (read < 0)
            throw MediaFileError(QStringLiteral("Не удалось скопировать файл."), input.errorString());
        if (read == 0)
            break;
        if (output.write(buffer.constData(), read) != read)
            throw MediaFileError(QStringLiteral("Не удалось скопировать файл."), output.errorString());
    }
    if (!output.commit())
        throw MediaFileError(QStringLiteral("Не удалось скопировать файл."), output.errorString());
}

void probeVideo(LocalMediaItem& item, const QString& media, const QString& cover)
{
    const LocalVideoProbe probe = LocalVideoProbe::probe(media);
    if (!probe.playable)
        throw LocalMediaError(LocalMediaError::Case::unsupportedFormat);
    item.videoDuration = probe.duration;
    // A tenth of the way in, but no later than 5: a duration of 30 gives 3, and one of 200 gives 5
    // instead of 20.
    const double at = std::min(item.videoDuration / 10.0, 5.0);
    // A video without a readable frame is still imported, only without a cover. A frame that
    // cannot be written fails the import.
    if (const std::optional<QImage> frame = LocalVideoProbe::frame(media, at, LocalMediaFiles::coverSize))
        LocalMediaFiles::writeJPEG(*frame, cover);
}

void probeBook(LocalMediaItem& item, const QString& media, const QString& cover, const QString& folder)
{
    const LoadedBook book = LocalBookLoader::load(media);
    // The book's own title, when it has one, replaces the title importFile took from the file
    // name.
    if (book.document.title)
        item.title = *book.document.title;
    item.pageCount = book.document.pages.size();
    // Written before the cover is looked at, because the returns below leave early and a book
    // without a cover needs its index too.
    LocalBookPages::writeIndex(media, QDir(folder).filePath(QLatin1String(LocalMediaFiles::bookPageIndexName)), book);
    if (!book.document.coverData)
        return;
    QImage image;
    // Only the decoding is guarded. A failure to write the cover lies outside the try and still
    // ends the import.
    try {
        image = LocalMediaFiles::thumbnail(*book.document.coverData, LocalMediaFiles::coverSize);
    } catch (const LocalMediaError&) {
        return; // cover bytes that are no image: the book has no cover
    }
    LocalMediaFiles::writeJPEG(image, cover);
}

void probeManga(LocalMediaItem& item, const QString& media, const QString& cover)
{
    const QStringList pages = LocalMangaArchive::pagePaths(media);
    item.pageCount = pages.size();
    // first() is valid because pagePaths throws instead of returning an empty list. Unlike a
    // book's cover, a first page that cannot be decoded fails the import.
    const QByteArray first = LocalMangaArchive::pageData(media, pages.first());
    LocalMediaFiles::writeJPEG(LocalMediaFiles::thumbnail(first, LocalMediaFiles::coverSize), cover);
}

} // namespace

// Only a dot after the last slash counts: "/a/Book.EPUB" gives "epub", while "/a.b/file" and
// "/a/.txt" give nothing. Without a slash its index is -1, so the same comparison also covers bare
// names and names without a dot.
QString lowerCaseExtension(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension.
    if (dot <= slash + 1)
        return QString();
    return path.mid(dot + 1).toLower();
}

void LocalMediaFiles::checkImportable(const QString& sourcePath, LocalMediaKind kind)
{
    if (!localMediaKind::extensions(kind).contains(lowerCaseExtension(sourcePath)) || !isRegularFile(sourcePath))
        throw LocalMediaError(LocalMediaError::Case::unsupportedFormat);
}

LocalMediaItem LocalMediaFiles::importFile(const QString& sourcePath, LocalMediaKind kind, const QUuid& id,
                                           const QString& destination, const QDateTime& now)
{
    // Comes first, so that a refused source leaves no folder behind. It also guarantees a known,
    // non-empty extension for the names built below.
    checkImportable(sourcePath, kind);
    if (!QDir().mkpath(destination))
        throw MediaFileError(QStringLiteral("Не удалось создать папку."), destination);
    const QString extension = lowerCaseExtension(sourcePath);
    const QString fileName = QStringLiteral("media.") + extension;
    const QString media = QDir(destination).filePath(fileName);
    // The probes read this copy and not the source, so the item describes the bytes that were
    // stored even if the source changes meanwhile.
    copyFile(sourcePath, media);

    LocalMediaItem item;
    item.id = id;
    item.kind = kind;
    // The name without its last extension only ("a.b.epub" is "a.b").
    const QString name = QFileInfo(sourcePath).fileName();
    // The extra 1 is the dot: "a.b.epub" has 8 characters, and 8 - 4 - 1 leaves the 3 of "a.b". It
    // is set before the probes run, since probeBook may replace it.
    item.title = name.left(name.size() - extension.size() - 1);
    item.fileName = fileName;
    item.addedAt = now;

    const QString cover = QDir(destination).filePath(QStringLiteral("cover.jpg"));
    switch (kind) {
    case LocalMediaKind::video: probeVideo(item, media, cover); break;
    case LocalMediaKind::book: probeBook(item, media, cover, destination); break;
    case LocalMediaKind::manga: probeManga(item, media, cover); break;
    }
    return item;
}

QImage LocalMediaFiles::thumbnail(const QByteArray& bytes, int maximumSize)
{
    if (isHeif(bytes))
        return heifThumbnail(bytes, maximumSize);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readerThumbnail(&buffer, maximumSize);
}

QImage LocalMediaFiles::thumbnailFromFile(const QString& path, int maximumSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        invalidImage();
    // peek() leaves the position at the start, so both readAll() and the Qt reader below still get
    // the whole file.
    const QByteArray head = file.peek(12);
    if (isHeif(head)) {
        // libheif reads from memory; the bound keeps a huge file out.
        if (file.size() > 256LL * 1024 * 1024)
            invalidImage();
        return heifThumbnail(file.readAll(), maximumSize);
    }
    return readerThumbnail(&file, maximumSize);
}

void LocalMediaFiles::writeJPEG(const QImage& image, const QString& path)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(jpegQuality);
    // The picture is encoded completely before the file is touched, so a failed encoding leaves an
    // existing cover in place.
    if (image.isNull() || !writer.write(image))
        invalidImage();
    writeAtomically(path, buffer.data());
}

void LocalMediaFiles::writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // The checks stop at the first failure, so a short write is never committed, and errorString()
    // still describes the step that failed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw MediaFileError(QStringLiteral("Не удалось записать файл."), file.errorString());
}

QString LocalMediaFiles::subtitlesFileName(const QString& sourcePath)
{
    // The outside file picks only which of the fixed names is used.
    const QString extension = lowerCaseExtension(sourcePath);
    if (extension == QLatin1String("srt") || extension == QLatin1String("vtt") || extension == QLatin1String("txt"))
        return QStringLiteral("subtitles.") + extension;
    throw LocalMediaError(LocalMediaError::Case::unsupportedFormat);
}

QString LocalMediaFiles::storeSubtitles(const QString& sourcePath, const QString& targetPath)
{
    const QFileInfo info(sourcePath);
    // The size is checked before opening, so an oversized file is refused without being read.
    if (!isRegularFile(sourcePath) || info.size() > subtitlesLimit)
        throw LocalMediaError(LocalMediaError::Case::unsupportedFormat);
    QFile file(sourcePath);
    if (!file.open(QIODevice::ReadOnly))
        throw MediaFileError(QStringLiteral("Не удалось прочитать файл."), file.errorString());
    // One byte past the bound tells a file that grew since it was measured.
    const QByteArray bytes = file.read(subtitlesLimit + 1);
    if (file.error() != QFileDevice::NoError)
        throw MediaFileError(QStringLiteral("Не удалось прочитать файл."), file.errorString());
    if (bytes.size() > subtitlesLimit)
        throw LocalMediaError(LocalMediaError::Case::unsupportedFormat);
    // Stateless makes a character cut off at the end of the data an error, where a stateful
    // decoder would wait for more bytes.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode() converts only when its result is turned into a QString, so this assignment has to
    // come before hasError().
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw LocalMediaError(LocalMediaError::Case::unsupportedFormat);
    // Written only after the text has proved to be valid UTF-8, so a rejected file does not
    // replace subtitles already stored.
    writeAtomically(targetPath, bytes);
    return text;
}

} // namespace korvanel
