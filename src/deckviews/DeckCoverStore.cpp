#include "deckviews/DeckCoverStore.h"

#include "base/SettingsStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>

#include <libheif/heif.h>

namespace korvanel {

namespace {

const QString fileNamesKey = QStringLiteral("deckCoverFileNames");

// HEIC and AVIF, which Qt here cannot read: the container and its primary
// image's header, without decoding the picture.
bool isHeifImage(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (bytes.size() < 12 || heif_check_filetype(data, 12) == heif_filetype_no)
        return false;
    heif_context* context = heif_context_alloc();
    if (!context)
        return false;
    bool ok = false;
    if (heif_context_read_from_memory_without_copy(context, data, size_t(bytes.size()), nullptr).code == heif_error_Ok) {
        heif_image_handle* handle = nullptr;
        if (heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok && handle) {
            ok = heif_image_handle_get_width(handle) > 0 && heif_image_handle_get_height(handle) > 0;
            heif_image_handle_release(handle);
        }
    }
    heif_context_free(context);
    return ok;
}

} // namespace

QString DeckCoverStore::coverDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        throw DeckCoverStoreError("the application data folder is unknown");
    return QDir(base).filePath(QStringLiteral("Korvanel/DeckCovers"));
}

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

    QVariantMap stored;
    for (auto it = merged.constBegin(); it != merged.constEnd(); ++it)
        stored.insert(it.key(), it.value());
    store.set(fileNamesKey, stored);
    Q_EMIT DeckCoverStoreNotifier::shared().deckCoverStoreDidChange();
}

DeckCoverStoreNotifier& DeckCoverStoreNotifier::shared()
{
    static DeckCoverStoreNotifier notifier;
    return notifier;
}

} // namespace korvanel
