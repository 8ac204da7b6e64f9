#pragma once
// The deck covers: a copy of each chosen image in the covers folder
// (AppDataLocation/Korvanel/DeckCovers), the stored map "deckCoverFileNames"
// from deck id to file name, the rule a file name from a stored or archived
// map must pass, and the cover part of the settings archive (export and
// import). An import announces itself through DeckCoverStoreNotifier.
//
// A store object belongs to the decks screen that shows the covers: it
// reads the map when it is made, decodes the images at tile size on the
// thread pool and publishes them on the main thread (`imagesChanged`).
// Nothing of it is shown to the user when it fails: a failed step changes
// nothing. Covers outlive sign-out and the deletion of their decks.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

class QWidget;

namespace korvanel {

class SettingsStore;
struct Deck;

// A covers folder that cannot be located or written, or a cover file that
// cannot be written.
class DeckCoverStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DeckCoverStore : public QObject {
    Q_OBJECT
public:
    // Finds the image file a legacy bookmark ("deckCoverBookmarks") names;
    // none when it does not resolve. The desktop has no such bookmarks: the
    // default resolves nothing.
    using BookmarkResolver = std::function<std::optional<QString>(const QByteArray& bookmark)>;

    // The side covers are decoded to: the shorter side of the picture, so a
    // square tile of half this width is filled at twice its pixels.
    static constexpr int decodedSide = 600;

    // Reads the stored map, turns resolvable legacy bookmarks into cover
    // files and starts decoding the covers. `store` must outlive the object.
    explicit DeckCoverStore(SettingsStore& store, BookmarkResolver resolver = {}, QObject* parent = nullptr);
    ~DeckCoverStore() override;

    // The decoded cover of a deck, when its file could be read and decoded.
    std::optional<QImage> image(const QString& deckID) const;
    const QHash<QString, QImage>& images() const { return m_images; }
    const QMap<QString, QString>& fileNames() const { return m_fileNames; }

    // Decodes the files the store's map names again (on the thread pool)
    // and publishes them; the map itself is not read again.
    void reloadImages();
    // Lets the user pick an image file (from Documents) and makes it the
    // deck's cover.
    void chooseCover(const Deck& deck, QWidget* parent);
    // Makes the image file at `path` the cover of `deckID`: read and decoded
    // on the thread pool, then its exact bytes written under a new name
    // before the deck's old file is removed. Files that do not decode, of
    // another extension or that cannot be written change nothing.
    // `coverAdopted` or `coverRefused` tells the outcome.
    void adoptCoverFile(const QString& deckID, const QString& path);
    // Removes the deck's cover file and its entries.
    void removeCover(const Deck& deck);
    void removeCover(const QString& deckID);

    // "<UPPER-CASE UUID>.<extension>" for a source of one of the seven
    // accepted extensions (jpg, jpeg, png, heic, tiff, gif, bmp; compared
    // in lower case); none for any other.
    static std::optional<QString> makeFileName(const QString& sourcePath);
    // The picture in `bytes` decoded with its shorter side at most
    // `decodedSide` (HEIC through libheif); null when it does not decode.
    // Any thread.
    static QImage decodeCover(const QByteArray& bytes);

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

Q_SIGNALS:
    void imagesChanged();
    void coverAdopted(const QString& deckID);
    void coverRefused(const QString& deckID);

private:
    struct Decoded;
    void migrateLegacyBookmarks(const BookmarkResolver& resolver);
    void removeStoredFile(const QString& deckID);
    void writeFileNames();
    void applyAdoptedCover(const QString& deckID, const QString& path, const QByteArray& bytes, const QImage& image);

    SettingsStore& m_store;
    QMap<QString, QString> m_fileNames;
    QHash<QString, QImage> m_images;
    quint64 m_reloadGeneration = 0;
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
