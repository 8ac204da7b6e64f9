// Opening a book at one page through the page index beside it: only the
// wanted chapter and the next are read, the count is known at once, a stale
// or missing index means the full load, and the check of the rest fails as
// the full load would or mends the index.

#include "library/LocalBookPages.h"
#include "library/LocalMediaError.h"
#include "support/ZipBuilder.h"

#include "LibraryFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace korvanel;
using namespace korvanel::test;

namespace {

// Chapter i holds i + 1 pages, each page one paragraph of 2000 letters
// naming the chapter and page.
EpubBuilder sampleBook(int chapters, const QString& marker = QString())
{
    EpubBuilder epub;
    epub.container(QStringLiteral("OEBPS/content.opf")).package(QStringLiteral("OEBPS/content.opf"), QStringLiteral("Книга"));
    for (int c = 0; c < chapters; ++c) {
        QString body;
        for (int p = 0; p <= c; ++p)
            body += QStringLiteral("<p>%1-%2 ").arg(c).arg(p) + QString(2000, QLatin1Char('a' + c % 26)) + QStringLiteral("</p>");
        if (c == chapters - 1)
            body += marker;
        epub.chapter(QStringLiteral("c%1").arg(c), QStringLiteral("OEBPS/ch%1.xhtml").arg(c), body);
    }
    return epub;
}

bool setModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace

class BookPagesTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;

private Q_SLOTS:
    void opensAtOnePageFromTheIndex()
    {
        const QString bookPath = m_folder.filePath(QStringLiteral("index.epub"));
        const QString indexPath = m_folder.filePath(QStringLiteral("index.json"));
        QVERIFY(sampleBook(6).write(bookPath));
        const QStringList all = LocalBookLoader::document(bookPath).pages;
        QCOMPARE(all.size(), 21);

        // No index yet: the full load, which writes it.
        const LocalBookPages::Opening first = LocalBookPages::open(bookPath, indexPath, 7);
        QVERIFY(!first.needsCheck);
        QCOMPARE(first.pageCount, 21);
        QCOMPARE(first.loadedPages, all);
        QVERIFY(QFileInfo::exists(indexPath));

        // Page 7 is the second page of chapter 3 (pages 6…9); chapter 4 follows.
        const LocalBookPages::Opening opening = LocalBookPages::open(bookPath, indexPath, 7);
        QVERIFY(opening.needsCheck);
        QCOMPARE(opening.pageCount, 21);
        QCOMPARE(opening.firstLoadedPage, 6);
        QCOMPARE(opening.loadedPages, all.mid(6, 4 + 5));
        QCOMPARE(*opening.page(7), all[7]);
        QVERIFY(opening.page(7)->startsWith(QStringLiteral("3-1 ")));
        QVERIFY(!opening.page(5));
        QVERIFY(!opening.page(15));

        // Beyond the end: the last page, from the last chapter.
        const LocalBookPages::Opening last = LocalBookPages::open(bookPath, indexPath, 500);
        QCOMPARE(last.firstLoadedPage, 15);
        QCOMPARE(*last.page(20), all[20]);

        QCOMPARE(LocalBookPages::checkWhole(bookPath, indexPath).document.pages, all);
    }

    void aStaleIndexMeansTheFullLoad()
    {
        const QString bookPath = m_folder.filePath(QStringLiteral("stale.epub"));
        const QString indexPath = m_folder.filePath(QStringLiteral("stale.json"));
        QVERIFY(sampleBook(3).write(bookPath));
        LocalBookPages::checkWhole(bookPath, indexPath);
        const QByteArray oldIndex = readFile(indexPath);

        // Another book in its place.
        QVERIFY(sampleBook(4).write(bookPath));
        QVERIFY(setModified(bookPath, QDateTime::currentDateTimeUtc().addSecs(60)));
        const LocalBookPages::Opening opening = LocalBookPages::open(bookPath, indexPath, 0);
        QVERIFY(!opening.needsCheck);
        QCOMPARE(opening.pageCount, 10);
        QVERIFY(readFile(indexPath) != oldIndex);
        QVERIFY(LocalBookPages::open(bookPath, indexPath, 0).needsCheck);

        // An index that is no index at all.
        QVERIFY(writeFile(indexPath, "{\"loaderVersion\":1"));
        QVERIFY(!LocalBookPages::open(bookPath, indexPath, 0).needsCheck);
        QVERIFY(LocalBookPages::open(bookPath, indexPath, 0).needsCheck);
    }

    void theCheckOfTheRestMendsACountAndFailsLikeTheFullLoad()
    {
        const QString bookPath = m_folder.filePath(QStringLiteral("check.epub"));
        const QString indexPath = m_folder.filePath(QStringLiteral("check.json"));
        QVERIFY(sampleBook(4).write(bookPath));
        LocalBookPages::checkWhole(bookPath, indexPath);

        // The index counts five pages for the first chapter, which has one.
        QJsonObject index = QJsonDocument::fromJson(readFile(indexPath)).object();
        QJsonArray chapters = index.value(QStringLiteral("chapters")).toArray();
        QJsonObject firstChapter = chapters[0].toObject();
        firstChapter.insert(QStringLiteral("pages"), 5);
        chapters[0] = firstChapter;
        index.insert(QStringLiteral("chapters"), chapters);
        QVERIFY(writeFile(indexPath, QJsonDocument(index).toJson()));
        const LocalBookPages::Opening wrong = LocalBookPages::open(bookPath, indexPath, 9);
        QVERIFY(wrong.needsCheck);
        QCOMPARE(wrong.pageCount, 14);
        QCOMPARE(LocalBookPages::checkWhole(bookPath, indexPath).document.pages.size(), 10);
        QCOMPARE(LocalBookPages::open(bookPath, indexPath, 9).pageCount, 10);
        // Opening inside the miscounted chapter itself notices at once.
        QVERIFY(writeFile(indexPath, QJsonDocument(index).toJson()));
        const LocalBookPages::Opening noticed = LocalBookPages::open(bookPath, indexPath, 0);
        QVERIFY(!noticed.needsCheck);
        QCOMPARE(noticed.pageCount, 10);

        // A damaged chapter that the open does not read: the check fails.
        const QString damaged = m_folder.filePath(QStringLiteral("damaged.epub"));
        const QString damagedIndex = m_folder.filePath(QStringLiteral("damaged.json"));
        EpubBuilder book = sampleBook(3);
        book.entry(QStringLiteral("OEBPS/late.xhtml"), "<p>MARKER-late</p>", ZipBuilder::Compression::stored)
            .item(QStringLiteral("late"), QStringLiteral("late.xhtml"))
            .itemref(QStringLiteral("late"));
        QVERIFY(book.write(damaged));
        LocalBookPages::checkWhole(damaged, damagedIndex);
        const QDateTime stamp = QFileInfo(damaged).lastModified();
        QVERIFY(ZipBuilder::flipByteAfter(damaged, "MARKER-"));
        QVERIFY(setModified(damaged, stamp));
        QVERIFY(LocalBookPages::open(damaged, damagedIndex, 0).needsCheck);
        try {
            LocalBookPages::checkWhole(damaged, damagedIndex);
            QFAIL("checked");
        } catch (const MediaFailure& failure) {
            QCOMPARE(failure.key(), QStringLiteral("Архив повреждён: контрольная сумма не совпадает."));
        }
    }

    void plainTextLoadsWhole()
    {
        const QString bookPath = m_folder.filePath(QStringLiteral("book.txt"));
        const QString indexPath = m_folder.filePath(QStringLiteral("book.json"));
        QVERIFY(writeFile(bookPath, QString(5000, QLatin1Char('z')).toUtf8()));
        const LocalBookPages::Opening opening = LocalBookPages::open(bookPath, indexPath, 2);
        QVERIFY(!opening.needsCheck);
        QCOMPARE(opening.pageCount, 3);
        QCOMPARE(opening.loadedPages.size(), 3);
        QVERIFY(!QFileInfo::exists(indexPath));
    }
};

QTEST_GUILESS_MAIN(BookPagesTest)
#include "tst_book_pages.moc"
