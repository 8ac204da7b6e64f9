#pragma once
// The settings archive on disk: a ZIP file with "settings.json" and the
// folder "deck-covers" at its root, written and read in memory with libzip
// (nothing is extracted, no child process runs). Reading takes the user's
// file as outside input: only "settings.json" and the covers its map names
// are read, each against its size cap, to its end so that its CRC is
// checked; any name that could climb out of a folder fails the whole file.
// Both operations run on a worker thread.

#include "deckviews/DeckCoverStore.h"
#include "shell/KorvanelLocalConfiguration.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <stdexcept>

namespace korvanel {

// A file that cannot be written, or read as a settings archive or file.
class SettingsArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SettingsArchive {
public:
    SettingsArchive() = delete;

    static constexpr qint64 maximumFileSize = 50 * 1024 * 1024;  // the chosen file
    static constexpr qint64 maximumCoverSize = 10 * 1024 * 1024; // each cover entry
    static constexpr qint64 maximumReadSize = 50 * 1024 * 1024;  // all entries read together
    // Entries of an archive, counted in its central directory before libzip
    // reads it: an export writes the settings file, the covers folder and one
    // file per cover, far fewer.
    static constexpr qint64 maximumEntryCount = 10000;

    // Writes the archive at `path`: "settings.json" (deflated), the folder
    // "deck-covers" and each cover in it unchanged (stored). libzip writes a
    // file beside `path` and renames it at the end; on any failure that file
    // is removed and `path` is untouched. Throws SettingsArchiveError.
    static void write(const QString& path, const QByteArray& settingsJSON, const QList<DeckCoverStore::CoverFile>& covers);

    struct Contents {
        KorvanelLocalConfiguration configuration;
        // Cover file name to bytes, for the names of the file's cover map
        // that pass the file-name rule, are regular entries under
        // "deck-covers" and open as images (an archive only).
        QMap<QString, QByteArray> coverFiles;
        // Whether the file was an archive; a bare file's cover map is of no use.
        bool isArchive = false;
    };

    // Reads the chosen file: a ZIP archive when its extension is "zip" in
    // any case, else a bare settings file (whose cover map is then of no
    // use). The file must be a regular file (a symbolic link is not) of at
    // most 50 MiB, and an archive of at most `maximumEntryCount` entries.
    // Throws SettingsArchiveError or ConfigurationError.
    static Contents read(const QString& path);
};

} // namespace korvanel
