#pragma once
// The manga reader's state that outlives its screen: the open item, its
// page list and current page, whether the grid or the reader shows, whether
// an archive is being opened, the mining switch, the aspect ratio of every
// page decoded so far, the decoded-page cache and the token of the newest
// open. The module container keeps one for the window's life; the screen
// changes it through its setters. Main thread only; pages are read and
// decoded on the thread pool.

#include "base/Cancellation.h"
#include "manga/MangaPageCache.h"
#include "manga/MangaRecognitionQueue.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvanel {

class MangaReaderState : public QObject {
    Q_OBJECT
public:
    // The longer side of a decoded page, in pixels.
    static constexpr int pageMaximumSize = 4096;

    explicit MangaReaderState(QObject* parent = nullptr);
    ~MangaReaderState() override;

    const std::optional<QUuid>& itemID() const { return m_itemID; }
    void setItemID(const std::optional<QUuid>& id);
    bool showsLibrary() const { return m_showsLibrary; }
    void setShowsLibrary(bool shows);
    const QStringList& pagePaths() const { return m_pagePaths; }
    void setPagePaths(const QStringList& paths);
    qint64 pageIndex() const { return m_pageIndex; }
    void setPageIndex(qint64 index);
    bool isLoading() const { return m_isLoading; }
    void setLoading(bool loading);
    bool miningEnabled() const { return m_miningEnabled; }
    void setMiningEnabled(bool enabled);
    // Width over height of each page decoded so far, by page path.
    const QHash<QString, double>& aspectRatios() const { return m_aspectRatios; }
    void setAspectRatios(const QHash<QString, double>& ratios);
    // The page's own ratio, else any recorded one, else 0.7.
    double expectedRatio(const QString& pagePath) const;

    // The token of the newest open.
    const QUuid& generation() const { return m_generation; }
    void setGeneration(const QUuid& generation) { m_generation = generation; }

    // The page decoded to at most 4096 pixels on its longer side, from the
    // cache or read from the archive and decoded on the thread pool. Records
    // the page's ratio and caches the image. Throws the archive's failures,
    // LocalMediaError invalidImage, and CancelledError when `token` fires
    // (a decode cancelled before its read or after its decode keeps nothing).
    QCoro::Task<QImage> image(QString archivePath, QString pagePath, CancelToken token = {});

    // The decoding itself, as the worker runs it.
    static QImage decodePage(const QString& archivePath, const QString& pagePath);

    const MangaPageCache& cache() const { return m_cache; }
    // The page recognitions of every page view of the window.
    MangaRecognitionQueue& recognitionQueue() { return m_recognitionQueue; }
    // How many pages were decoded (not taken from the cache).
    int decodeCount() const { return m_decodeCount; }

Q_SIGNALS:
    void itemIDChanged();
    void showsLibraryChanged();
    void pagePathsChanged();
    void pageIndexChanged();
    void isLoadingChanged();
    void miningEnabledChanged();
    void aspectRatiosChanged();

private:
    void recordRatio(const QString& pagePath, const QImage& image);

    std::optional<QUuid> m_itemID;
    bool m_showsLibrary = true;
    QStringList m_pagePaths;
    qint64 m_pageIndex = 0;
    bool m_isLoading = false;
    bool m_miningEnabled = false;
    QHash<QString, double> m_aspectRatios;
    MangaPageCache m_cache;
    QUuid m_generation = QUuid::createUuid();
    int m_decodeCount = 0;
    MangaRecognitionQueue m_recognitionQueue;
};

} // namespace korvanel
