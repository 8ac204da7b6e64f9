/*
 * Keeps a cover picture for a deck in three places: a file in the covers folder, a
 * deck-to-file-name map in the settings, and a decoded picture in memory. Construction reads the
 * map, brings in covers known only by a legacy bookmark, then starts decoding the named files.
 * Reloads and newly picked files are read and decoded on pool threads; a future watcher brings the
 * results back to the store, which then updates its maps and signals. A new file is written before
 * the map names it, so a failed write leaves the old state. Export and import work on the maps and
 * settings passed to them, not on the store's members.
 */
#include "deckviews/DeckCoverStore.h"

#include "base/engines/HeifEngine.h"

#include "base/SettingsStore.h"
#include "model/DeckRecords.h"
#include "model/KorvanelLocalization.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <libheif/heif.h>

namespace korvanel {

namespace {

// Maps a deck id to a bare file name inside the covers folder; the map is replaced as a whole on
// each write.
const QString fileNamesKey = QStringLiteral("deckCoverFileNames");
// Maps a deck id to bookmark bytes, which only the resolver passed to the constructor can turn
// into a path.
const QString legacyBookmarksKey = QStringLiteral("deckCoverBookmarks");

// HEIC and AVIF, which Qt here cannot read: the container and its primary
// image's header, without decoding the picture.
bool isHeifImage(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    // The size test must come before the type check, which is told it may read 12 bytes. Without
    // the HEIF engine such a picture counts as no image.
    if (!heifEngine() || bytes.size() < 12 || heifEngine()->heif_check_filetype(data, 12) == heif_filetype_no)
        return false;
    heif_context* context = heifEngine()->heif_context_alloc();
    if (!context)
        return false;
    bool ok = false;
    // The context reads straight from `bytes` without copying, so the buffer has to stay alive and
    // unchanged until the context is freed.
    if (heifEngine()->heif_context_read_from_memory_without_copy(context, data, size_t(bytes.size()), nullptr).code
        == heif_error_Ok) {
        heif_image_handle* handle = nullptr;
        if (heifEngine()->heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok && handle) {
            ok = heifEngine()->heif_image_handle_get_width(handle) > 0 && heifEngine()->heif_image_handle_get_height(handle) > 0;
            heifEngine()->heif_image_handle_release(handle);
        }
    }
    heifEngine()->heif_context_free(context);
    return ok;
}

// The size a picture of `size` is decoded to: its shorter side at most
// `side`, the aspect kept.
QSize decodedSize(QSize size, int side)
{
    const int shorter = std::min(size.width(), size.height());
    if (shorter <= side || shorter <= 0)
        return size;
    // With side 300, 4000x3000 becomes 400x300. QSize::scaled divides in integers, so a very
    // narrow picture can lose its short side: 3x1000 with side 1 gives a 1x333 box, then 333 * 3 /
    // 1000 = 0 for the width, and expandedTo lifts it back to 1x333.
    return size.scaled(size * (qreal(side) / shorter), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Decodes the primary image to RGBA and shrinks it in the same call. A null image stands for any
// failure: no engine, too few bytes, another format or a decoding error.
QImage decodeHeif(const QByteArray& bytes, int side)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (!heifEngine() || bytes.size() < 12 || heifEngine()->heif_check_filetype(data, 12) == heif_filetype_no)
        return {};
    QImage decoded;
    heif_context* context = heifEngine()->heif_context_alloc();
    if (!context)
        return {};
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    // Each step needs the result of the one before, and the chain stops at the first failure.
    // Handle and image may therefore be null or set afterwards, which is why both are tested
    // before they are released.
    if (heifEngine()->heif_context_read_from_memory_without_copy(context, data, size_t(bytes.size()), nullptr).code
            == heif_error_Ok
        && heifEngine()->heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok && handle
        && heifEngine()->heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
            == heif_error_Ok
        && image) {
        int stride = 0;
        const uint8_t* plane = heifEngine()->heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        const int width = heifEngine()->heif_image_get_width(image, heif_channel_interleaved);
        const int height = heifEngine()->heif_image_get_height(image, heif_channel_interleaved);
        if (plane && width > 0 && height > 0) {
            // This QImage only wraps the decoder's pixels and owns nothing; they vanish when
            // `image` is released below.
            const QImage view(plane, width, height, stride, QImage::Format_RGBA8888);
            decoded = view.scaled(decodedSize(view.size(), side), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // When no scaling is needed, scaled() hands back an image sharing the wrapped pixels.
            // The deep copy keeps the result valid after the release.
            if (decoded.constBits() == view.constBits())
                decoded = view.copy();
        }
    }
    if (image)
        heifEngine()->heif_image_release(image);
    if (handle)
        heifEngine()->heif_image_handle_release(handle);
    heifEngine()->heif_context_free(context);
    return decoded;
}

// An unreadable file and an empty one both give empty bytes, and a read that breaks off midway
// drops what it got, so callers need only one test.
QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    return file.error() == QFileDevice::NoError ? bytes : QByteArray();
}

// The bytes go to a temporary file that commit() renames over the target. If opening, writing or
// committing fails, a file already at `path` keeps its content.
bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes through a symbolic link, so a link of that name goes first.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path))
        return false;
    QSaveFile target(path);
    return target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size() && target.commit();
}

} // namespace

// A decoded cover and the file name it was read under.
struct DeckCoverStore::Decoded {
    // Compared with the deck's current name once decoding is done, to notice a cover that changed
    // meanwhile.
    QString fileName;
    // Null when the file was missing, had a refused name or could not be decoded.
    QImage image;
};

// The order matters: migration skips decks that already have a stored name, and the reload comes
// last so that it also decodes the files migration has just copied.
DeckCoverStore::DeckCoverStore(SettingsStore& store, BookmarkResolver resolver, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_fileNames(storedFileNames(store))
{
    migrateLegacyBookmarks(resolver);
    reloadImages();
}

DeckCoverStore::~DeckCoverStore() = default;

// Gives nullopt for a deck without a cover, but also while the first decoding still runs and for a
// file that could not be decoded.
std::optional<QImage> DeckCoverStore::image(const QString& deckID) const
{
    const auto found = m_images.constFind(deckID);
    if (found == m_images.constEnd())
        return std::nullopt;
    return *found;
}

// Copies each bookmarked picture into the covers folder under a new name. A bookmark that fails at
// some step is skipped without stopping the others.
void DeckCoverStore::migrateLegacyBookmarks(const BookmarkResolver& resolver)
{
    const std::optional<QVariantMap> stored = m_store.map(legacyBookmarksKey);
    if (!stored || stored->isEmpty())
        return;
    // The types are checked in a pass of their own, so a bad value is found before any file has
    // been copied.
    for (auto it = stored->constBegin(); it != stored->constEnd(); ++it) {
        if (it.value().typeId() != QMetaType::QByteArray)
            return; // a map with any value that is no data counts as empty
    }
    for (auto it = stored->constBegin(); it != stored->constEnd(); ++it) {
        // A deck that already has a cover name keeps it; the bookmark never replaces it.
        if (m_fileNames.contains(it.key()) || !resolver)
            continue;
        const std::optional<QString> path = resolver(it.value().toByteArray());
        if (!path)
            continue;
        const QByteArray bytes = readWholeFile(*path);
        if (!isImage(bytes))
            continue;
        const std::optional<QString> name = makeFileName(*path);
        if (!name)
            continue;
        QString directory;
        try {
            directory = coverDirectory();
        } catch (const DeckCoverStoreError&) {
            continue;
        }
        QDir().mkpath(directory);
        if (!writeAtomically(QDir(directory).filePath(*name), bytes))
            continue;
        m_fileNames.insert(it.key(), *name);
    }
    writeFileNames();
}

void DeckCoverStore::reloadImages()
{
    // Raised before the early return below, so a decoding still running from an earlier call is
    // discarded in that case too.
    const quint64 generation = ++m_reloadGeneration;
    QString directory;
    try {
        directory = coverDirectory();
    } catch (const DeckCoverStoreError&) {
        m_images.clear();
        Q_EMIT imagesChanged();
        return;
    }
    // The worker gets its own copy, because m_fileNames may change on the store's thread while
    // files are being decoded.
    const QMap<QString, QString> names = m_fileNames;
    auto* watcher = new QFutureWatcher<QHash<QString, Decoded>>(this);
    // Connected before setFuture, so a quick finish is not missed. With `this` as context, the
    // callback is not run once the store is destroyed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_reloadGeneration)
            return;
        const QHash<QString, Decoded> decoded = watcher->result();
        // A cover chosen or removed while the files were decoded keeps its
        // newer state: only entries still under the name that was read are
        // taken from the decoded files.
        QHash<QString, QImage> images;
        // Say deck A was read as X.png and got Y.png during the decoding: the names differ, so the
        // picture already in m_images stays. A deck removed meanwhile is no longer in m_fileNames
        // and drops out.
        for (auto it = m_fileNames.constBegin(); it != m_fileNames.constEnd(); ++it) {
            const auto found = decoded.constFind(it.key());
            if (found != decoded.constEnd() && found->fileName == it.value()) {
                // A file read under the current name but not decodable leaves the deck without a
                // picture, even if an older one was in memory.
                if (!found->image.isNull())
                    images.insert(it.key(), found->image);
            } else if (m_images.contains(it.key())) {
                images.insert(it.key(), m_images.value(it.key()));
            }
        }
        m_images = std::move(images);
        Q_EMIT imagesChanged();
    });
    watcher->setFuture(QtConcurrent::run([names, directory] {
        QHash<QString, Decoded> decoded;
        const QDir folder(directory);
        for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
            QImage image;
            // The names come from the settings, so they are checked before being joined to the
            // folder; one with a separator could point outside it.
            if (isSafeFileName(it.value())) {
                const QString path = folder.filePath(it.value());
                if (QFileInfo(path).isFile())
                    image = decodeCover(readWholeFile(path));
            }
            // Entered even when the image is null, so the callback can tell a file that failed
            // from a name that was never read.
            decoded.insert(it.key(), Decoded{it.value(), std::move(image)});
        }
        return decoded;
    }));
}

// Returns at once, as open() does not block. The dialog deletes itself on closing, and a picked
// file goes on to adoptCoverFile.
void DeckCoverStore::chooseCover(const Deck& deck, QWidget* parent)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    auto* dialog = new QFileDialog(parent, QString(), documents);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, KorvanelLocalization::text(QStringLiteral("Выбрать обложку")));
    // Any picture may be picked; only the accepted extensions are kept.
    dialog->setMimeTypeFilters({QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/heic"),
                                QStringLiteral("image/tiff"), QStringLiteral("image/gif"), QStringLiteral("image/bmp"),
                                QStringLiteral("image/webp")});
    // The MIME filters have to be set first: nameFilters() reads back the entries made from them,
    // and the combined entry is put in front.
    dialog->setNameFilters(QStringList{KorvanelLocalization::text(QStringLiteral("Изображения"))
                                       + QStringLiteral(" (*.jpg *.jpeg *.png *.heic *.tiff *.tif *.gif *.bmp *.webp "
                                                        "*.JPG *.JPEG *.PNG *.HEIC *.TIFF *.GIF *.BMP)")}
                           + dialog->nameFilters());
    // The connection's context is the dialog, which may outlive the store, hence the guarded
    // pointer. The id is copied because `deck` is only a reference.
    const QPointer<DeckCoverStore> self(this);
    const QString deckID = deck.id;
    connect(dialog, &QFileDialog::fileSelected, dialog, [self, deckID](const QString& path) {
        if (self && !path.isEmpty())
            self->adoptCoverFile(deckID, path);
    });
    dialog->open();
}

// Reads and decodes on a pool thread and keeps the original bytes beside the picture: the bytes
// are stored unchanged, while the scaled picture is only for display.
void DeckCoverStore::adoptCoverFile(const QString& deckID, const QString& path)
{
    using Read = std::pair<QByteArray, QImage>;
    auto* watcher = new QFutureWatcher<Read>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, deckID, path] {
        watcher->deleteLater();
        const Read read = watcher->result();
        applyAdoptedCover(deckID, path, read.first, read.second);
    });
    watcher->setFuture(QtConcurrent::run([path] {
        QByteArray bytes = readWholeFile(path);
        QImage image = bytes.isEmpty() ? QImage() : decodeCover(bytes);
        return Read{std::move(bytes), std::move(image)};
    }));
}

// Ends in exactly one of coverRefused and coverAdopted. A file that decodes well is still refused
// when makeFileName does not accept its extension.
void DeckCoverStore::applyAdoptedCover(const QString& deckID, const QString& path, const QByteArray& bytes, const QImage& image)
{
    const std::optional<QString> name = makeFileName(path);
    QString directory;
    try {
        directory = coverDirectory();
    } catch (const DeckCoverStoreError&) {
        directory.clear();
    }
    if (bytes.isEmpty() || image.isNull() || !name || directory.isEmpty()) {
        Q_EMIT coverRefused(deckID);
        return;
    }
    QDir().mkpath(directory);
    // The new file first: when it cannot be written, the old cover stays.
    if (!writeAtomically(QDir(directory).filePath(*name), bytes)) {
        Q_EMIT coverRefused(deckID);
        return;
    }
    // Must run before the new name is inserted, since it looks up the file to delete in
    // m_fileNames and would otherwise delete the one just written.
    removeStoredFile(deckID);
    m_fileNames.insert(deckID, *name);
    m_images.insert(deckID, image);
    writeFileNames();
    Q_EMIT imagesChanged();
    Q_EMIT coverAdopted(deckID);
}

void DeckCoverStore::removeCover(const Deck& deck)
{
    removeCover(deck.id);
}

// Also works for a deck without a cover; the map is then written unchanged and imagesChanged is
// still sent.
void DeckCoverStore::removeCover(const QString& deckID)
{
    removeStoredFile(deckID);
    m_fileNames.remove(deckID);
    m_images.remove(deckID);
    writeFileNames();
    Q_EMIT imagesChanged();
}

// Deletes only the file. The map entry stays for the caller to replace or remove, and a name that
// fails the check is never used to build a path.
void DeckCoverStore::removeStoredFile(const QString& deckID)
{
    const auto found = m_fileNames.constFind(deckID);
    if (found == m_fileNames.constEnd() || !isSafeFileName(*found))
        return;
    try {
        QFile::remove(QDir(coverDirectory()).filePath(*found));
    } catch (const DeckCoverStoreError&) {
        // Nothing to remove from a folder that cannot be found.
    }
}

void DeckCoverStore::writeFileNames()
{
    QVariantMap stored;
    for (auto it = m_fileNames.constBegin(); it != m_fileNames.constEnd(); ++it)
        stored.insert(it.key(), it.value());
    m_store.set(fileNamesKey, stored);
}

// Photo.JPG becomes a new upper-case UUID followed by .jpg. As each adopted cover gets a fresh
// name, it cannot overwrite the old file, and reloadImages can detect a change by comparing names.
std::optional<QString> DeckCoverStore::makeFileName(const QString& sourcePath)
{
    static const QStringList accepted{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("heic"), QStringLiteral("tiff"), QStringLiteral("gif"),
                                      QStringLiteral("bmp")};
    const QString extension = QFileInfo(sourcePath).suffix().toLower();
    if (!accepted.contains(extension))
        return std::nullopt;
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'.' + extension;
}

// Tries Qt's readers first and libheif when they cannot read the bytes or return a null image. It
// runs on pool threads, so it must not touch the store's maps.
QImage DeckCoverStore::decodeCover(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (reader.canRead()) {
        const QSize size = reader.size();
        // Asking for the smaller size before reading lets the reader scale while it loads.
        // Rotation from the metadata comes afterwards and may swap the sides, but the shorter one
        // keeps its length.
        if (size.isValid() && !size.isEmpty())
            reader.setScaledSize(decodedSize(size, decodedSide));
        QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    return decodeHeif(bytes, decodedSide);
}

// Only builds the path; code that writes there has to create the folder first. It throws when no
// data folder is known, which importCoverFiles passes on to its caller.
QString DeckCoverStore::coverDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        throw DeckCoverStoreError("the application data folder is unknown");
    return QDir(base).filePath(QStringLiteral("Korvanel/DeckCovers"));
}

// Accepts a single path component only. The length is counted in UTF-8 bytes, not characters: 128
// Cyrillic letters take 256 bytes and are refused. Both slashes are refused on each platform.
bool DeckCoverStore::isSafeFileName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.toUtf8().size() > 255)
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() == 0 || c.category() == QChar::Other_Control)
            return false;
    }
    return QFileInfo(name).fileName() == name;
}

// Usually decides from the header alone, which is cheaper than decodeCover. A true result
// therefore does not promise that the whole picture decodes.
bool DeckCoverStore::isImage(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.canRead()) {
        const QSize size = reader.size();
        if (size.isValid())
            return !size.isEmpty();
        // A format that tells no size from its header: decode it.
        return !reader.read().isNull();
    }
    return isHeifImage(bytes);
}

// One value that is not a string voids the whole map, so callers get either all the stored names
// or none.
QMap<QString, QString> DeckCoverStore::storedFileNames(const SettingsStore& store)
{
    QMap<QString, QString> names;
    const std::optional<QVariantMap> stored = store.map(fileNamesKey);
    if (!stored)
        return names;
    for (auto it = stored->constBegin(); it != stored->constEnd(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return {};
        names.insert(it.key(), it.value().toString());
    }
    return names;
}

// Skips what it cannot export instead of failing: refused names, links, missing or unreadable
// files and bytes that are no image. The result can be shorter than `fileNames`.
QList<DeckCoverStore::CoverFile> DeckCoverStore::exportCoverFiles(const QMap<QString, QString>& fileNames,
                                                                  const QString& coverDirectory)
{
    QList<CoverFile> covers;
    const QDir folder(coverDirectory);
    for (auto it = fileNames.constBegin(); it != fileNames.constEnd(); ++it) {
        if (!isSafeFileName(it.value()))
            continue;
        const QString path = folder.filePath(it.value());
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError || !isImage(bytes))
            continue;
        covers.append(CoverFile{it.key(), it.value(), std::move(bytes)});
    }
    return covers;
}

// Adds to the stored covers: a deck in `fileNames` takes the imported name, other decks keep
// theirs. Entries with a refused name, no bytes or no image are skipped, whereas a failed write
// throws. Files written before the throw remain, but the settings are not changed and no signal is
// sent.
void DeckCoverStore::importCoverFiles(const QMap<QString, QByteArray>& files, const QMap<QString, QString>& fileNames,
                                      SettingsStore& store)
{
    const QString directory = coverDirectory();
    if (!QDir().mkpath(directory))
        throw DeckCoverStoreError("the covers folder cannot be made");
    const QDir folder(directory);

    QMap<QString, QString> merged = storedFileNames(store);
    for (auto it = fileNames.constBegin(); it != fileNames.constEnd(); ++it) {
        const QString& name = it.value();
        if (!isSafeFileName(name))
            continue;
        // `files` is keyed by file name, not by deck id, so several decks may refer to the same
        // bytes.
        const auto file = files.constFind(name);
        if (file == files.constEnd() || !isImage(*file))
            continue;
        // Written beside the target and renamed over it. QSaveFile writes
        // through a symbolic link, so a link of that name goes first.
        const QString path = folder.filePath(name);
        if (QFileInfo(path).isSymLink() && !QFile::remove(path))
            throw DeckCoverStoreError("a cover file cannot be replaced");
        QSaveFile target(path);
        if (!target.open(QIODevice::WriteOnly) || target.write(*file) != file->size() || !target.commit())
            throw DeckCoverStoreError("a cover file cannot be written");
        merged.insert(it.key(), name);
    }

    // Stored only after the loop, when each newly named file is in place.
    QVariantMap stored;
    for (auto it = merged.constBegin(); it != merged.constEnd(); ++it)
        stored.insert(it.key(), it.value());
    store.set(fileNamesKey, stored);
    Q_EMIT DeckCoverStoreNotifier::shared().deckCoverStoreDidChange();
}

// One notifier for the whole process, created on first use, so that an import can announce itself
// without a DeckCoverStore instance.
DeckCoverStoreNotifier& DeckCoverStoreNotifier::shared()
{
    static DeckCoverStoreNotifier notifier;
    return notifier;
}

} // namespace korvanel
