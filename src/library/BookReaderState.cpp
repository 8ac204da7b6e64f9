/*
 * Holds what is known about the open book and fills in its pages as chapters are read. The plain
 * setters signal only a real change. setPages() makes an empty slot for each page, merge() fills
 * slots, and readAhead() starts a readChapter() coroutine for each nearby chapter still missing.
 * The open generation ties a read to one open, so a late result cannot land in another book.
 */
#include "library/BookReaderState.h"

#include "base/ThreadPoolWork.h"

#include <QPointer>

#include <algorithm>

namespace korvanel {

BookReaderState::BookReaderState(QObject* parent) : QObject(parent) {}

BookReaderState::~BookReaderState() = default;

void BookReaderState::setTitle(const std::optional<QString>& title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void BookReaderState::setPageIndex(qint64 index)
{
    if (index == m_pageIndex)
        return;
    m_pageIndex = index;
    Q_EMIT pageIndexChanged();
}

void BookReaderState::setItemID(const std::optional<QUuid>& id)
{
    if (id == m_itemID)
        return;
    m_itemID = id;
    Q_EMIT itemIDChanged();
}

void BookReaderState::setShowsLibrary(bool shows)
{
    if (shows == m_showsLibrary)
        return;
    m_showsLibrary = shows;
    Q_EMIT showsLibraryChanged();
}

void BookReaderState::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

std::optional<QString> BookReaderState::page(qint64 index) const
{
    if (index < 0 || index >= m_pages.size())
        return std::nullopt;
    return m_pages[qsizetype(index)];
}

qint64 BookReaderState::loadedPageCount() const
{
    return std::count_if(m_pages.cbegin(), m_pages.cend(), [](const std::optional<QString>& page) { return page.has_value(); });
}

QUuid BookReaderState::renewOpenGeneration()
{
    m_openGeneration = QUuid::createUuid();
    // Reads of the former open return at the generation check without removing their entries, so
    // the set is emptied here.
    m_reading.clear();
    return m_openGeneration;
}

void BookReaderState::setPages(const LocalBookPages::Opening& opening, const QString& bookPath, const QString& indexPath)
{
    m_bookPath = bookPath;
    m_indexPath = indexPath;
    m_chapterStarts = opening.chapterStarts;
    m_reading.clear();
    // The empty slots give pageCount() its final value before the texts are there.
    m_pages = QList<std::optional<QString>>(qsizetype(opening.pageCount));
    merge(opening);
    Q_EMIT pagesChanged();
}

void BookReaderState::setAllPages(const QStringList& pages)
{
    // With no chapter starts readAhead() has nothing to do; this holds even if the pages turn out
    // equal below.
    m_chapterStarts.clear();
    m_reading.clear();
    QList<std::optional<QString>> all;
    all.reserve(pages.size());
    for (const QString& page : pages)
        all.append(page);
    if (all == m_pages)
        return;
    m_pages = std::move(all);
    Q_EMIT pagesChanged();
}

void BookReaderState::merge(const LocalBookPages::Opening& opening)
{
    for (qsizetype i = 0; i < opening.loadedPages.size(); ++i) {
        const qint64 at = opening.firstLoadedPage + i;
        // A page already read keeps its text, and places outside the book are skipped.
        if (at >= 0 && at < m_pages.size() && !m_pages[qsizetype(at)])
            m_pages[qsizetype(at)] = opening.loadedPages[i];
    }
}

void BookReaderState::readAhead(qint64 page)
{
    if (m_chapterStarts.isEmpty() || page < 0 || page >= m_pages.size())
        return;
    // With chapters starting at 0, 12 and 30, page 14 gives the iterator to 30, index 2, and so
    // chapter 1. Page 12 gives chapter 1 too.
    const auto after = std::upper_bound(m_chapterStarts.cbegin(), m_chapterStarts.cend(), page);
    const qsizetype chapter = std::distance(m_chapterStarts.cbegin(), after) - 1;
    // The page's own chapter first, then the next one, then the one before.
    for (const qsizetype wanted : {chapter, chapter + 1, chapter - 1}) {
        if (wanted < 0 || wanted >= m_chapterStarts.size())
            continue;
        const qint64 first = m_chapterStarts[wanted];
        // The first page stands for its whole chapter, both as read and as being read.
        if (m_pages[qsizetype(first)] || m_reading.contains(first))
            continue;
        // Entered before the read starts, so a second call meanwhile does not read the chapter
        // again.
        m_reading.insert(first);
        readChapter(QPointer<BookReaderState>(this), m_openGeneration, first, m_bookPath, m_indexPath);
    }
}

// Paths and generation are passed by value and the state by QPointer, because the state may be
// gone when the coroutine resumes.
QCoro::Task<void> BookReaderState::readChapter(QPointer<BookReaderState> state, QUuid generation, qint64 firstPage,
                                               QString bookPath, QString indexPath)
{
    std::optional<LocalBookPages::Opening> opening;
    try {
        auto reading =
            onThreadPool([bookPath, indexPath, firstPage] { return LocalBookPages::open(bookPath, indexPath, firstPage); });
        opening = co_await std::move(reading);
    } catch (...) {
        // The check of the whole book reports what is wrong with it.
    }
    if (!state || state->m_openGeneration != generation)
        co_return;
    state->m_reading.remove(firstPage);
    // A book that now counts other pages waits for the check's pages.
    if (!opening || opening->pageCount != state->pageCount())
        co_return;
    state->merge(*opening);
    Q_EMIT state->pagesChanged();
}

} // namespace korvanel
