/*
 * Holds the reader's shared state and serves decoded pages. Simple setters store first and then
 * signal, so a slot reads the new value. A page request looks in the cache, otherwise hands the
 * read and decode to a worker, waits without blocking the main thread, and back there records the
 * ratio and fills the cache. The worker touches only captured copies and a shared outcome, never
 * the object's members.
 */
#include "manga/MangaReaderState.h"

#include "base/Errors.h"
#include "library/LocalMangaArchive.h"
#include "library/LocalMediaError.h"
#include "library/LocalMediaFiles.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <exception>
#include <memory>

namespace korvanel {
namespace {

// What the worker hands back; read on the main thread only after the run
// has finished and the caller's token is still untouched.
struct DecodeOutcome {
    // Stays null when the decode was skipped, cancelled or gave no picture.
    QImage image;
    std::exception_ptr error;
};

} // namespace

MangaReaderState::MangaReaderState(QObject* parent) : QObject(parent) {}

MangaReaderState::~MangaReaderState() = default;

// Setting the value already held returns without a signal, so a slot that writes the same value
// back cannot start a loop; the setters down to setMiningEnabled do likewise.
void MangaReaderState::setItemID(const std::optional<QUuid>& id)
{
    if (m_itemID == id)
        return;
    m_itemID = id;
    Q_EMIT itemIDChanged();
}

void MangaReaderState::setShowsLibrary(bool shows)
{
    if (m_showsLibrary == shows)
        return;
    m_showsLibrary = shows;
    Q_EMIT showsLibraryChanged();
}

void MangaReaderState::setPagePaths(const QStringList& paths)
{
    if (m_pagePaths == paths)
        return;
    m_pagePaths = paths;
    Q_EMIT pagePathsChanged();
}

void MangaReaderState::setPageIndex(qint64 index)
{
    if (m_pageIndex == index)
        return;
    m_pageIndex = index;
    Q_EMIT pageIndexChanged();
}

void MangaReaderState::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void MangaReaderState::setMiningEnabled(bool enabled)
{
    if (m_miningEnabled == enabled)
        return;
    m_miningEnabled = enabled;
    Q_EMIT miningEnabledChanged();
}

// Replaces the whole table and signals even when nothing changed, unlike the setters above.
void MangaReaderState::setAspectRatios(const QHash<QString, double>& ratios)
{
    m_aspectRatios = ratios;
    Q_EMIT aspectRatiosChanged();
}

double MangaReaderState::expectedRatio(const QString& pagePath) const
{
    const auto own = m_aspectRatios.constFind(pagePath);
    if (own != m_aspectRatios.constEnd() && *own > 0)
        return *own;
    // A neighbouring page stands in for an unknown one; QHash has no fixed order, so which
    // positive ratio comes first is arbitrary.
    for (const double ratio : m_aspectRatios) {
        if (ratio > 0)
            return ratio;
    }
    return 0.7;
}

void MangaReaderState::recordRatio(const QString& pagePath, const QImage& image)
{
    // Keeps a null image from dividing by zero.
    if (image.height() <= 0)
        return;
    // Written on every hit too, so observers hear of every served page.
    m_aspectRatios.insert(pagePath, double(image.width()) / double(image.height()));
    Q_EMIT aspectRatiosChanged();
}

QImage MangaReaderState::decodePage(const QString& archivePath, const QString& pagePath)
{
    const QByteArray bytes = LocalMangaArchive::pageData(archivePath, pagePath);
    return LocalMediaFiles::thumbnail(bytes, pageMaximumSize);
}

QCoro::Task<QImage> MangaReaderState::image(QString archivePath, QString pagePath, CancelToken token)
{
    const QString key = MangaPageCache::key(archivePath, pagePath);
    if (std::optional<QImage> cached = m_cache.find(key)) {
        recordRatio(pagePath, *cached);
        co_return *cached;
    }
    // Shared by the worker and the coroutine, so it stays valid whichever of them ends first.
    const auto outcome = std::make_shared<DecodeOutcome>();
    const auto decode = [archivePath, pagePath, outcome](QPromise<void>& promise) {
        if (promise.isCanceled())
            return;
        try {
            QImage decoded = decodePage(archivePath, pagePath);
            if (!promise.isCanceled())
                outcome->image = std::move(decoded);
        } catch (...) {
            outcome->error = std::current_exception();
        }
    };
    // Taken before the wait, because the object can be destroyed while the coroutine is suspended.
    const QPointer<MangaReaderState> self(this);
    QFuture<void> running = QtConcurrent::run(decode);
    const auto cancelRun = [running]() mutable { running.cancel(); };
    CancelRegistration link = token.onCancel(cancelRun);
    co_await qCoro(running).waitForFinished();
    link.reset();
    // Checked before the outcome is looked at, so a cancelled request ends as cancelled and not as
    // a decode failure or an invalid image.
    token.throwIfCancelled();
    // The window may have closed while the page was decoded.
    if (!self)
        throw CancelledError();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if (outcome->image.isNull())
        throw LocalMediaError(LocalMediaError::Case::invalidImage);
    ++m_decodeCount;
    QImage decoded = outcome->image;
    recordRatio(pagePath, decoded);
    m_cache.insert(key, decoded);
    co_return decoded;
}

} // namespace korvanel
