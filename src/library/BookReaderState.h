#pragma once
// The open book of the books module: its title, pages, page index and
// library item, and which of the grid, the opening indicator and the
// reader the module shows. The module container makes one for the window's
// life, so a book and its page survive a switch to another module.
//
// A book opens at one page (LocalBookPages): the pages of other chapters are
// read on a worker while a page of a neighbouring chapter shows, so a page
// turn rarely finds its page missing; `page()` gives nothing until it came.
// Every result of a worker is dropped when another open began meanwhile
// (`openGeneration`). Main thread only.

#include "library/LocalBookPages.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvanel {

class BookReaderState : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> title READ title NOTIFY titleChanged)
    Q_PROPERTY(qint64 pageIndex READ pageIndex WRITE setPageIndex NOTIFY pageIndexChanged)
    Q_PROPERTY(std::optional<QUuid> itemID READ itemID NOTIFY itemIDChanged)
    Q_PROPERTY(bool showsLibrary READ showsLibrary WRITE setShowsLibrary NOTIFY showsLibraryChanged)
    Q_PROPERTY(bool isLoading READ isLoading WRITE setLoading NOTIFY isLoadingChanged)

public:
    explicit BookReaderState(QObject* parent = nullptr);
    ~BookReaderState() override;

    const std::optional<QString>& title() const { return m_title; }
    void setTitle(const std::optional<QString>& title);
    qint64 pageIndex() const { return m_pageIndex; }
    void setPageIndex(qint64 index);
    const std::optional<QUuid>& itemID() const { return m_itemID; }
    void setItemID(const std::optional<QUuid>& id);
    bool showsLibrary() const { return m_showsLibrary; }
    void setShowsLibrary(bool shows);
    bool isLoading() const { return m_isLoading; }
    void setLoading(bool loading);

    // The open book's pages: how many, and the text of one once it was read.
    qint64 pageCount() const { return m_pages.size(); }
    std::optional<QString> page(qint64 index) const;
    // Pages read so far, for the tests.
    qint64 loadedPageCount() const;

    // The current open; a new one at every open.
    const QUuid& openGeneration() const { return m_openGeneration; }
    QUuid renewOpenGeneration();

    // The book opened at one page, from `bookPath` with its page index.
    void setPages(const LocalBookPages::Opening& opening, const QString& bookPath, const QString& indexPath);
    // Every page of the book, from the check of the whole file.
    void setAllPages(const QStringList& pages);
    // Reads on a worker the chapter of `page` and those on either side of
    // it that are missing (nothing for a book read whole).
    void readAhead(qint64 page);
    // Whether a read of other chapters runs, for the tests.
    bool isReadingAhead() const { return !m_reading.isEmpty(); }

Q_SIGNALS:
    void titleChanged();
    void pageIndexChanged();
    void itemIDChanged();
    void showsLibraryChanged();
    void isLoadingChanged();
    // The page count changed, or pages arrived.
    void pagesChanged();

private:
    static QCoro::Task<void> readChapter(QPointer<BookReaderState> state, QUuid generation, qint64 firstPage, QString bookPath,
                                         QString indexPath);
    void merge(const LocalBookPages::Opening& opening);

    std::optional<QString> m_title;
    QList<std::optional<QString>> m_pages;
    qint64 m_pageIndex = 0;
    std::optional<QUuid> m_itemID;
    bool m_showsLibrary = true;
    bool m_isLoading = false;
    QUuid m_openGeneration = QUuid::createUuid();
    QList<qint64> m_chapterStarts;
    QString m_bookPath;
    QString m_indexPath;
    // The first pages of the chapters being read.
    QSet<qint64> m_reading;
};

} // namespace korvanel
