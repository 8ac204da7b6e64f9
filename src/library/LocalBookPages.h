#pragma once
// Opens a book at one page without reading the whole of it. The import
// (which reads the whole book anyway) writes a page index beside the book:
// the loader's version, the file's size and modification time, and per
// chapter its entry, the CRC-32 and sizes the central directory declares and
// its page count. An open then reads only the archive's directory and the
// chapter holding the wanted page and the next, and knows the page count at
// once; a missing or stale index means the full load, which rewrites it.
// After an open from the index, checkWhole() on a worker reads the rest:
// its failures are those of the full load, and a page count that differs
// rewrites the index. Plain text always loads whole.
//
// Stateless and synchronous, like LocalBookLoader; run it on a worker.

#include "library/LocalBookLoader.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace korvanel {

class LocalBookPages {
public:
    // Raised whenever the pages a file gives could change.
    static constexpr qint64 loaderVersion = 1;

    struct Opening {
        qint64 pageCount = 0;
        // The page index of loadedPages' first page.
        qint64 firstLoadedPage = 0;
        QStringList loadedPages;
        // True when opened from the index: checkWhole() should follow.
        bool needsCheck = false;
        // Opened from the index: the first page of every chapter that has
        // pages, ascending; empty when every page is loaded.
        QList<qint64> chapterStarts;

        std::optional<QString> page(qint64 index) const;
    };

    // The book at `bookPath` opened at `wantedPage` (clamped into the book).
    static Opening open(const QString& bookPath, const QString& indexPath, qint64 wantedPage);

    // The full load, which writes the index when it was missing, stale or
    // counted other pages. Throws what the full load throws.
    static LoadedBook checkWhole(const QString& bookPath, const QString& indexPath);

    // Writes the index of a loaded EPUB (nothing for plain text).
    static void writeIndex(const QString& bookPath, const QString& indexPath, const LoadedBook& book);
};

} // namespace korvanel
