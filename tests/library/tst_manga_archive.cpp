// The page images of manga archives, and the one ZIP reader under them,
// against archives made here with libzip: the reading order, what never
// counts as a page, and hostile archives refused with their exact texts.

#include "library/LocalMangaArchive.h"
#include "library/LocalMediaError.h"
#include "library/ZipArchiveReader.h"
#include "support/ZipBuilder.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace korvanel;
using namespace korvanel::test;

namespace {

const QString notAnArchive = QStringLiteral("Файл не является ZIP-архивом или повреждён.");
const QString checksum = QStringLiteral("Архив повреждён: контрольная сумма не совпадает.");
const QString unsafePage = QStringLiteral("Страница в архиве слишком велика или повреждена.");
const QString noPages = QStringLiteral("В архиве не найдены страницы манги.");

QString failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const MediaFailure& failure) {
        return failure.description();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

class MangaArchiveTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;

    QString archive(const QString& name, const ZipBuilder& zip)
    {
        QString path = m_folder.filePath(name);
        if (!zip.write(path))
            return QString();
        return path;
    }

private Q_SLOTS:
    void listsPagesInNaturalOrder()
    {
        const QString path = archive(QStringLiteral("order.cbz"),
                                     ZipBuilder()
                                         .file(QStringLiteral("ch1/p10.jpg"), "10")
                                         .file(QStringLiteral("ch1/p2.JPG"), "2")
                                         .file(QStringLiteral("ch1/p1.png"), "1")
                                         .file(QStringLiteral("ch2/p1.webp"), "c2"));
        QCOMPARE(LocalMangaArchive::pagePaths(path),
                 (QStringList{QStringLiteral("ch1/p1.png"), QStringLiteral("ch1/p2.JPG"), QStringLiteral("ch1/p10.jpg"),
                              QStringLiteral("ch2/p1.webp")}));
        QCOMPARE(LocalMangaArchive::pageData(path, QStringLiteral("ch1/p2.JPG")), QByteArray("2"));
    }

    void skipsWhatIsNoPage()
    {
        const QString path = archive(QStringLiteral("skips.zip"),
                                     ZipBuilder()
                                         .file(QStringLiteral("__MACOSX/ch1/p1.jpg"), "x")
                                         .file(QStringLiteral("ch1/._p1.jpg"), "x")
                                         .file(QStringLiteral(".hidden/p1.jpg"), "x")
                                         .file(QStringLiteral("readme.txt"), "x")
                                         .file(QStringLiteral("jpg"), "x")
                                         .folder(QStringLiteral("folder.jpg"))
                                         .folder(QStringLiteral("dir/"))
                                         .link(QStringLiteral("link.jpg"), "/etc/passwd")
                                         .file(QStringLiteral("../escape.jpg"), "x")
                                         .file(QStringLiteral("a/../../up.jpg"), "x")
                                         .file(QStringLiteral("/absolute.jpg"), "x")
                                         .file(QStringLiteral("ok/page.gif"), "page"));
        QCOMPARE(LocalMangaArchive::pagePaths(path), QStringList{QStringLiteral("ok/page.gif")});
        // A link or a name above the root is no page to read either.
        QCOMPARE(failureOf([&] { LocalMangaArchive::pageData(path, QStringLiteral("link.jpg")); }), unsafePage);
        QCOMPARE(failureOf([&] { LocalMangaArchive::pageData(path, QStringLiteral("../escape.jpg")); }), unsafePage);
        QCOMPARE(failureOf([&] { LocalMangaArchive::pageData(path, QStringLiteral("folder.jpg")); }), unsafePage);
    }

    void readsNamesWithTheDefaultEncodingRules()
    {
        // Unflagged names that are valid UTF-8 read as UTF-8 (other unflagged
        // bytes would be code page 437). Listing and lookup agree on both.
        const QString path = archive(
            QStringLiteral("names.cbz"),
            ZipBuilder()
                .file(QStringLiteral("第1話/頁2.png"), "flagged")
                .file(QStringLiteral("第1話/頁1.png"), "unflagged", ZipBuilder::Compression::stored, ZipBuilder::NameFlag::none));
        const QStringList pages = LocalMangaArchive::pagePaths(path);
        QCOMPARE(pages, (QStringList{QStringLiteral("第1話/頁1.png"), QStringLiteral("第1話/頁2.png")}));
        QCOMPARE(LocalMangaArchive::pageData(path, pages[0]), QByteArray("unflagged"));
        QCOMPARE(LocalMangaArchive::pageData(path, pages[1]), QByteArray("flagged"));
    }

    void refusesHostileArchives_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("reading");

        QTest::newRow("text files only") << archive(
            QStringLiteral("text.zip"), ZipBuilder().file(QStringLiteral("a.txt"), "a").file(QStringLiteral("b.md"), "b"))
                                         << QStringLiteral("p1.jpg") << noPages << unsafePage;

        const QString notZip = m_folder.filePath(QStringLiteral("not-a-zip.cbz"));
        QFile file(notZip);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(4096, 'x'));
        file.close();
        QTest::newRow("not a ZIP") << notZip << QStringLiteral("p1.jpg") << notAnArchive << notAnArchive;

        const QString truncated =
            archive(QStringLiteral("truncated.cbz"),
                    ZipBuilder().file(QStringLiteral("p1.jpg"), QByteArray(20000, 'a'), ZipBuilder::Compression::stored));
        ZipBuilder::truncate(truncated, 12000);
        QTest::newRow("truncated") << truncated << QStringLiteral("p1.jpg") << notAnArchive << notAnArchive;

        const QString flipped =
            archive(QStringLiteral("flipped.cbz"),
                    ZipBuilder().file(QStringLiteral("p1.jpg"), "MARKER-page-bytes", ZipBuilder::Compression::stored));
        ZipBuilder::flipByteAfter(flipped, "MARKER-");
        QTest::newRow("flipped CRC byte") << flipped << QStringLiteral("p1.jpg") << QString() << checksum;

        // 70,000,000 zero bytes deflate to little: refused by the declared size alone.
        const QString huge =
            archive(QStringLiteral("huge.cbz"), ZipBuilder().file(QStringLiteral("p1.jpg"), QByteArray(70'000'000, '\0')));
        QTest::newRow("declares 70 MB") << huge << QStringLiteral("p1.jpg") << QString() << unsafePage;

        const QString missing = archive(QStringLiteral("missing.cbz"), ZipBuilder().file(QStringLiteral("p1.jpg"), "x"));
        QTest::newRow("page not in the archive") << missing << QStringLiteral("p2.jpg") << QString() << unsafePage;
    }

    void refusesHostileArchives()
    {
        QFETCH(QString, path);
        QFETCH(QString, page);
        QFETCH(QString, listing);
        QFETCH(QString, reading);
        QVERIFY(!path.isEmpty());
        if (!listing.isEmpty())
            QCOMPARE(failureOf([&] { LocalMangaArchive::pagePaths(path); }), listing);
        else
            QVERIFY(!LocalMangaArchive::pagePaths(path).isEmpty());
        QCOMPARE(failureOf([&] { LocalMangaArchive::pageData(path, page); }), reading);
    }

    void libzipCodesStayWithTheirTexts()
    {
        const QString flipped = archive(QStringLiteral("code.cbz"),
                                        ZipBuilder().file(QStringLiteral("p.jpg"), "MARK-xyz", ZipBuilder::Compression::stored));
        QVERIFY(ZipBuilder::flipByteAfter(flipped, "MARK-"));
        try {
            LocalMangaArchive::pageData(flipped, QStringLiteral("p.jpg"));
            QFAIL("read");
        } catch (const ZipArchiveError& error) {
            QCOMPARE(error.zipCode(), 7); // ZIP_ER_CRC
        }
    }

    void aBoundStopsAtTheChunkThatPassesIt()
    {
        // Whatever the header declared, the bytes an entry produces are
        // counted chunk by chunk.
        int refusals = 0;
        BoundedChunkCollector collector(LocalMangaArchive::pageLimit, [&refusals] {
            ++refusals;
            throw LocalMediaError(LocalMediaError::Case::unsafeArchive);
        });
        const QByteArray chunk(ZipArchiveReader::chunkSize, 'x');
        const qint64 fitting = LocalMangaArchive::pageLimit / ZipArchiveReader::chunkSize;
        for (qint64 i = 0; i < fitting; ++i)
            collector.append(chunk.constData(), chunk.size());
        QCOMPARE(qint64(collector.bytes().size()), LocalMangaArchive::pageLimit);
        QCOMPARE(failureOf([&] { collector.append("y", 1); }), unsafePage);
        QCOMPARE(refusals, 1);
        QCOMPARE(qint64(collector.bytes().size()), LocalMangaArchive::pageLimit);
    }

    void anEntryIsReadInChunksToItsEnd()
    {
        QByteArray bytes(100'000, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        const QString path = archive(QStringLiteral("chunks.cbz"), ZipBuilder().file(QStringLiteral("p.png"), bytes));
        const ZipArchiveReader reader(path);
        const std::optional<ZipArchiveReader::Entry> entry = reader.find(QStringLiteral("p.png"));
        QVERIFY(entry);
        QCOMPARE(entry->size, qint64(bytes.size()));
        QList<qsizetype> sizes;
        QByteArray gathered;
        reader.extract(*entry, [&](const char* data, qsizetype size) {
            sizes.append(size);
            gathered.append(data, size);
        });
        QCOMPARE(gathered, bytes);
        QCOMPARE(sizes.first(), ZipArchiveReader::chunkSize);
        QCOMPARE(sizes.size(), 7);
        // A consumer's failure passes out unchanged.
        QCOMPARE(failureOf([&] {
                     reader.extract(*entry,
                                    [](const char*, qsizetype) { throw LocalMediaError(LocalMediaError::Case::invalidImage); });
                 }),
                 QStringLiteral("Не удалось прочитать изображение страницы."));
    }
};

QTEST_GUILESS_MAIN(MangaArchiveTest)
#include "tst_manga_archive.moc"
