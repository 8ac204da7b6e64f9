#pragma once
// The deck covers' files and their map: a copy of each chosen image in the
// covers folder (AppDataLocation/Korvanel/DeckCovers), the stored map
// "deckCoverFileNames" from deck id to file name, the rule a file name from a
// stored or archived map must pass, and the cover part of the settings
// archive (export and import). An import announces itself through
// DeckCoverStoreNotifier.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <stdexcept>

namespace korvanel {

class SettingsStore;

// A covers folder that cannot be located or written, or a cover file that
// cannot be written.
class DeckCoverStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DeckCoverStore {
public:
    DeckCoverStore() = delete;

    // One cover as the archive carries it: the exact bytes of the file.
    struct CoverFile {
        QString deckID;
        QString fileName;
        QByteArray bytes;
    };

    // The covers folder; throws when AppDataLocation is unknown. Creates
    // nothing. Any thread.
    static QString coverDirectory();

    // Whether a file name taken from a stored or archived map may name a
    // file in a folder: not empty; its own file name (no "/"); not "." or
    // ".."; no NUL, control character or "\"; at most 255 bytes in UTF-8.
    static bool isSafeFileName(const QString& name);

    // Whether `bytes` open as an image (the header is read, nothing is
    // decoded): any format Qt reads, and HEIC through libheif. Any thread.
    static bool isImage(const QByteArray& bytes);

    // The stored map "deckCoverFileNames"; empty when it is absent or any
    // value is no text.
    static QMap<QString, QString> storedFileNames(const SettingsStore& store);

    // The cover files that `fileNames` (the stored map) names in
    // `coverDirectory`: names that pass the rule and regular files (a
    // symbolic link is no cover) that open as images; the others are
    // skipped. Any thread.
    static QList<CoverFile> exportCoverFiles(const QMap<QString, QString>& fileNames, const QString& coverDirectory);

    // Writes, for every entry of `fileNames` (deck id to file name) whose
    // name passes the rule and whose bytes in `files` (file name to bytes)
    // open as an image, the file into the covers folder (atomically,
    // replacing one of the same name), merges those entries into the stored
    // map and announces the change, also when nothing was written. Throws
    // when the folder cannot be made or a file cannot be written; files
    // written before stay, the map and the announcement do not happen.
    // Main thread.
    static void importCoverFiles(const QMap<QString, QByteArray>& files, const QMap<QString, QString>& fileNames,
                                 SettingsStore& store);
};

// The process-wide announcement that an import changed the covers.
class DeckCoverStoreNotifier : public QObject {
    Q_OBJECT
public:
    static DeckCoverStoreNotifier& shared();

Q_SIGNALS:
    void deckCoverStoreDidChange();

private:
    DeckCoverStoreNotifier() = default;
};

} // namespace korvanel
