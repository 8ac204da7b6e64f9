#pragma once
// The file work of the media library, free of state and safe on any thread:
// one import's copy, probe and cover, thumbnails decoded at their size, JPEG
// covers, subtitles and atomic writes. Failures are MediaFailure exceptions.

#include "library/LocalMediaItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QUuid>

namespace korvanel {

class LocalMediaFiles {
public:
    static constexpr int coverSize = 800;
    static constexpr int jpegQuality = 85;
    static constexpr qint64 subtitlesLimit = 10'485'760;
    // Name of the page index the import writes beside a book.
    static constexpr const char* bookPageIndexName = "pages.json";

    // The checks that come before any folder is made: the extension is
    // one of the kind's and the source is a regular file (not a link, a
    // folder or a device). Throws unsupportedFormat.
    static void checkImportable(const QString& sourcePath, LocalMediaKind kind);

    // Copies the source to `destination`/media.<ext>, probes the copy by
    // kind and writes its cover; returns the new item. What it wrote stays
    // when it fails: the caller deletes the folder.
    static LocalMediaItem importFile(const QString& sourcePath, LocalMediaKind kind, const QUuid& id, const QString& destination,
                                     const QDateTime& now);

    // The first image of the bytes or the file, oriented, scaled down so
    // that its longer side is at most `maximumSize` (never up). HEIC and
    // AVIF go through libheif. Throws invalidImage.
    static QImage thumbnail(const QByteArray& bytes, int maximumSize);
    static QImage thumbnailFromFile(const QString& path, int maximumSize);

    // JPEG at quality 85, encoded in memory and written atomically.
    static void writeJPEG(const QImage& image, const QString& path);

    // Writes through QSaveFile: the file holds the old bytes or the new ones.
    static void writeAtomically(const QString& path, const QByteArray& bytes);

    // Reads a subtitles file (a regular file of at most 10 MiB of UTF-8),
    // writes its bytes unchanged to `targetPath` and returns its text.
    static QString storeSubtitles(const QString& sourcePath, const QString& targetPath);

    // The stored name of subtitles from `sourcePath`: the fixed
    // "subtitles.srt", "subtitles.vtt" or "subtitles.txt" for those
    // extensions (in any case). Throws unsupportedFormat for any other.
    static QString subtitlesFileName(const QString& sourcePath);
};

// The lower-cased text after the last dot of the file name; empty when none.
QString lowerCaseExtension(const QString& path);

} // namespace korvanel
