/*
 * Keeps the list of imported media in memory and mirrors it in one JSON manifest, beside a folder
 * for each item's files. A load comes first: only one that succeeds sets m_canWrite, and without
 * that flag the list is neither changed nor written. Long file work runs on the thread pool with
 * copies of what it needs; the coroutine then takes up the result, changes the list and emits
 * signals. Imports and removals write the manifest before they publish the new list, while update
 * publishes first and then saves. Failures become text in m_errorMessage, though importSubtitles
 * throws its own.
 */
#include "library/LocalMediaLibrary.h"

#include "base/ThreadPoolWork.h"
#include "library/LocalMediaError.h"
#include "library/LocalMediaFiles.h"
#include "library/LocalMediaManifest.h"
#include "model/KorvanelLocalization.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <cmath>

namespace korvanel {
namespace {

const QString manifestName = QStringLiteral("library.json");

// The manifest's items as read and checked; an empty list without a file.
QList<LocalMediaItem> readManifest(const QString& root)
{
    // mkpath also succeeds when the folder exists, so a first start creates the root here and
    // leaves with an empty list at the next check.
    if (!QDir().mkpath(root))
        throw MediaFileError(QStringLiteral("Не удалось создать папку."), root);
    QFile file(QDir(root).filePath(manifestName));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw MediaFileError(QStringLiteral("Не удалось прочитать файл."), file.errorString());
    const QByteArray bytes = file.readAll();
    // readAll reports no failure itself and may return part of the file; the error state is tested
    // before those bytes are decoded.
    if (file.error() != QFileDevice::NoError)
        throw MediaFileError(QStringLiteral("Не удалось прочитать файл."), file.errorString());
    const LocalMediaManifest manifest = LocalMediaManifest::decode(bytes);
    manifest.validate();
    return manifest.items;
}

// Page indexes count from zero: with a pageCount of 10 an index of 12 becomes 9, and with a
// pageCount of 0 it becomes 0. The paragraph index has only a lower bound, since the item holds no
// paragraph count.
void clampIntoRange(LocalMediaItem& item)
{
    if (item.pageIndex < 0)
        item.pageIndex = 0;
    else
        item.pageIndex = std::min(item.pageIndex, std::max<qint64>(item.pageCount - 1, 0));
    if (item.paragraphIndex <= 0)
        item.paragraphIndex = 0;
    // NaN would pass a plain "less than zero" test, so finiteness is asked first. The position is
    // not held below the duration here.
    for (double* seconds : {&item.videoTime, &item.videoDuration}) {
        if (!std::isfinite(*seconds) || *seconds < 0)
            *seconds = 0;
    }
}

QString text(const QString& russian)
{
    return KorvanelLocalization::text(russian);
}

// Rethrows the stored exception to choose its text by type: a MediaFailure gives its localized
// description, another standard exception its what() read as UTF-8.
QString shownText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MediaFailure& failure) {
        return failure.localizedDescription();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    }
}

} // namespace

LocalMediaLibrary::LocalMediaLibrary(const QString& rootPath, QObject* parent)
    : QObject(parent)
    , m_rootPath(rootPath.isEmpty() ? defaultRootPath() : rootPath)
{
}

LocalMediaLibrary::~LocalMediaLibrary() = default;

QString LocalMediaLibrary::defaultRootPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("Korvanel/MediaLibrary"));
}

// Setting the message that already stands emits nothing, so listeners hear only of real changes.
void LocalMediaLibrary::setErrorMessage(const std::optional<QString>& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

QString LocalMediaLibrary::folderPath(const LocalMediaItem& item) const
{
    return QDir(m_rootPath).filePath(item.idText());
}

QString LocalMediaLibrary::mediaPath(const LocalMediaItem& item) const
{
    return QDir(folderPath(item)).filePath(item.fileName);
}

QString LocalMediaLibrary::coverPath(const LocalMediaItem& item) const
{
    return QDir(folderPath(item)).filePath(QStringLiteral("cover.jpg"));
}

std::optional<QString> LocalMediaLibrary::subtitlesPath(const LocalMediaItem& item) const
{
    if (!item.subtitleFileName)
        return std::nullopt;
    return QDir(folderPath(item)).filePath(*item.subtitleFileName);
}

QString LocalMediaLibrary::manifestPath() const
{
    return QDir(m_rootPath).filePath(manifestName);
}

void LocalMediaLibrary::setItems(QList<LocalMediaItem> items)
{
    m_items = std::move(items);
    Q_EMIT itemsChanged();
}

void LocalMediaLibrary::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void LocalMediaLibrary::setImporting(bool importing)
{
    if (m_isImporting == importing)
        return;
    m_isImporting = importing;
    Q_EMIT isImportingChanged();
}

QCoro::Task<void> LocalMediaLibrary::load()
{
    if (m_hasLoaded || m_isLoading)
        co_return;
    co_await loaded();
}

// The first caller starts the load and later ones wait for the same flight. The flight is not
// reset afterwards, so the manifest is read once even when several callers arrive together.
QCoro::Task<void> LocalMediaLibrary::loaded()
{
    if (m_hasLoaded)
        co_return;
    if (!m_loadFlight.isValid()) {
        const auto work = [this](CancelToken) { return runLoad(); };
        m_loadFlight = SharedFlight<void>::start(work);
    }
    // A copy in the coroutine's frame, so that the wait does not depend on the member, which goes
    // with the store.
    const SharedFlight<void> flight = m_loadFlight;
    co_await flight.wait();
}

QCoro::Task<void> LocalMediaLibrary::runLoad()
{
    setLoading(true);
    const QPointer<LocalMediaLibrary> self(this);
    // The pool thread gets its own copy of the path and does not touch the store, which may be
    // destroyed during the read.
    const QString root = m_rootPath;
    std::optional<QList<LocalMediaItem>> result;
    std::exception_ptr failure;
    try {
        const auto read = [root] { return readManifest(root); };
        result = co_await onThreadPool(read);
    } catch (...) {
        failure = std::current_exception();
    }
    // From here on members are used, so a store destroyed during the wait must end the coroutine
    // first.
    if (!self)
        co_return;
    if (result) {
        // Slots connected to itemsChanged run inside this call, while m_canWrite is still false:
        // an update made from one of them would do nothing.
        setItems(std::move(*result));
        m_canWrite = true;
        setLoading(false);
        m_hasLoaded = true;
        co_return;
    }
    QString detail;
    try {
        std::rethrow_exception(failure);
    } catch (const MediaFailure& error) {
        detail = error.description();
    } catch (const std::exception& error) {
        detail = QString::fromUtf8(error.what());
    }
    setErrorMessage(text(LocalMediaError::text(LocalMediaError::Case::invalidLibrary)) + QLatin1Char('\n') + detail);
    setLoading(false);
    // A failed load counts as done too, so showing the library again does not retry it.
    m_hasLoaded = true;
}

std::optional<LocalMediaItem> LocalMediaLibrary::item(const std::optional<QUuid>& id) const
{
    if (!id)
        return std::nullopt;
    for (const LocalMediaItem& candidate : m_items) {
        if (candidate.id == *id)
            return candidate;
    }
    return std::nullopt;
}

// The change is applied to a copy and compared after clamping. Asking for page 99 of an item that
// already stands on the last page therefore emits no signal and writes no file. Without m_canWrite
// not even the list in memory changes.
void LocalMediaLibrary::update(const QUuid& id, bool persistChanges, const std::function<void(LocalMediaItem&)>& change)
{
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == id) {
            index = i;
            break;
        }
    }
    if (index < 0 || !m_canWrite)
        return;
    LocalMediaItem copy = m_items[index];
    change(copy);
    clampIntoRange(copy);
    // The change function may have changed the list (it is the caller's code).
    if (index >= m_items.size() || copy == m_items[index])
        return;
    m_items[index] = std::move(copy);
    Q_EMIT itemsChanged();
    if (persistChanges)
        save();
}

// Throws when the write fails; the callers decide whether to undo their work or only to show the
// message.
void LocalMediaLibrary::writeManifest(const QList<LocalMediaItem>& items) const
{
    LocalMediaManifest manifest;
    manifest.items = items;
    LocalMediaFiles::writeAtomically(manifestPath(), manifest.encode());
}

void LocalMediaLibrary::save()
{
    if (!m_canWrite)
        return;
    try {
        // A failed write leaves the list in memory as it is; a later save tries again with all of
        // it.
        writeManifest(m_items);
    } catch (const MediaFailure& failure) {
        setErrorMessage(failure.localizedDescription());
    }
}

// Works in an order that can be undone: the folder is renamed, the manifest written without the
// item, and only then are the files deleted. If the write fails, the rename is reversed and the
// item stays listed.
void LocalMediaLibrary::remove(const LocalMediaItem& item)
{
    if (!m_canWrite)
        return;
    const QString folder = folderPath(item);
    // Staging lies under the same root, so the move is a rename within one folder, and the fresh
    // id keeps names from colliding.
    const QString staging = QDir(m_rootPath).filePath(QStringLiteral("removed-") + upperCaseUuidText(QUuid::createUuid()));
    // An item whose folder is already gone can still be taken off the list.
    const bool moved = QFileInfo::exists(folder);
    if (moved && !QDir().rename(folder, staging)) {
        setErrorMessage(MediaFileError(QStringLiteral("Не удалось переместить папку."), folder).localizedDescription());
        return;
    }
    QList<LocalMediaItem> remaining;
    for (const LocalMediaItem& candidate : std::as_const(m_items)) {
        if (candidate.id != item.id)
            remaining.append(candidate);
    }
    try {
        writeManifest(remaining);
    } catch (const MediaFailure& failure) {
        if (moved)
            QDir().rename(staging, folder);
        setErrorMessage(failure.localizedDescription());
        return;
    }
    setItems(std::move(remaining));
    if (moved && !QDir(staging).removeRecursively())
        setErrorMessage(MediaFileError(QStringLiteral("Не удалось удалить папку."), staging).localizedDescription());
}

QCoro::Task<std::optional<LocalMediaItem>> LocalMediaLibrary::importFile(QString sourcePath, LocalMediaKind kind)
{
    const QPointer<LocalMediaLibrary> self(this);
    co_await loaded();
    // Checked after the wait, when m_canWrite is settled. Of two calls waiting for the same load,
    // the first to go on sets the importing flag and the second returns nothing.
    if (!self || !m_canWrite || m_isImporting)
        co_return std::nullopt;
    setImporting(true);
    setErrorMessage(std::nullopt);

    const QUuid id = QUuid::createUuid();
    const QString folder = QDir(m_rootPath).filePath(upperCaseUuidText(id));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::optional<LocalMediaItem> imported;
    std::exception_ptr failure;
    try {
        const auto work = [sourcePath, kind, id, folder, now] {
            return LocalMediaFiles::importFile(sourcePath, kind, id, folder, now);
        };
        imported = co_await onThreadPool(work);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        // Nobody is left to list the item, so its copied files go; the path is a local, not a
        // member.
        QDir(folder).removeRecursively();
        co_return std::nullopt;
    }
    if (!failure) {
        // Built from the items as they are now: changes made meanwhile stay.
        QList<LocalMediaItem> listed = m_items;
        listed.append(*imported);
        try {
            // Written before the list is published: a failure here deletes the folder below and
            // the item never appears.
            writeManifest(listed);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        QDir(folder).removeRecursively();
        setErrorMessage(shownText(failure));
        setImporting(false);
        co_return std::nullopt;
    }
    QList<LocalMediaItem> items = m_items;
    items.append(*imported);
    setItems(std::move(items));
    setImporting(false);
    co_return imported;
}

QCoro::Task<void> LocalMediaLibrary::replaceCover(LocalMediaItem item, QString imagePath)
{
    const QPointer<LocalMediaLibrary> self(this);
    const QString target = coverPath(item);
    std::exception_ptr failure;
    try {
        const auto work = [imagePath, target] {
            LocalMediaFiles::writeJPEG(LocalMediaFiles::thumbnailFromFile(imagePath, LocalMediaFiles::coverSize), target);
            return true;
        };
        co_await onThreadPool(work);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setErrorMessage(shownText(failure));
        co_return;
    }
    // A new cover overwrites the same path, so the raised number is what tells views to show it
    // afresh. An item removed meanwhile is not found by update, and nothing changes.
    update(item.id, true, [](LocalMediaItem& changed) { ++changed.coverVersion; });
}

// Being a coroutine, it delivers its exceptions when the caller awaits the task, not at the call
// itself.
QCoro::Task<QString> LocalMediaLibrary::importSubtitles(QString sourcePath, QUuid id)
{
    const std::optional<LocalMediaItem> found = item(id);
    if (!found || !m_canWrite)
        throw LocalMediaError(LocalMediaError::Case::invalidLibrary);
    // The stored name must pass the manifest's own check, or the next start
    // could not read the library.
    const QString fileName = LocalMediaFiles::subtitlesFileName(sourcePath);
    // Never over the item's own media file.
    if (fileName == found->fileName)
        throw LocalMediaError(LocalMediaError::Case::unsupportedFormat);
    const QString target = QDir(folderPath(*found)).filePath(fileName);
    const QPointer<LocalMediaLibrary> self(this);
    const auto work = [sourcePath, target] { return LocalMediaFiles::storeSubtitles(sourcePath, target); };
    // The text is returned even if the store or the item went away during the wait; only the entry
    // in the list is then skipped.
    const QString subtitles = co_await onThreadPool(work);
    if (self)
        update(id, true, [fileName](LocalMediaItem& changed) { changed.subtitleFileName = fileName; });
    co_return subtitles;
}

} // namespace korvanel
