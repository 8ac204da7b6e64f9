// The media library store: its one load, the damaged manifest it never
// writes over, updates brought into range, saving and removing.

#include "library/LocalMediaError.h"
#include "library/LocalMediaLibrary.h"
#include "base/TaskOutcome.h"

#include "LibraryFixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace korvanel;
using namespace korvanel::test;

namespace {

// The first line of the message for every manifest the damaged-manifest rows below refuse. load()
// puts a newline and a detail after it, and for some rows the detail is this same sentence again.
const QString invalidLibraryText =
    QStringLiteral("Не удалось прочитать библиотеку. Существующие файлы сохранены; проверьте library.json.");

} // namespace

// Each test works in its own QTemporaryDir, so no store sees another test's files. Most write a
// manifest first, load it, act on the store and then check both sides: the list held in memory and
// what lies on disk.
class MediaLibraryTest : public QObject {
    Q_OBJECT
    RussianInterface m_russian;

private Q_SLOTS:
    void firstStartMakesTheFolderAndWritesNothing()
    {
        QTemporaryDir temporary;
        const QString root = temporary.filePath(QStringLiteral("Korvanel/MediaLibrary"));
        LocalMediaLibrary library(root);
        QCOMPARE(library.rootPath(), root);
        // Constructing the store must not touch the disk. The folder appears only through load().
        QVERIFY(!QFileInfo::exists(root));
        // The spy has to be attached before load(), since the first of the two expected changes
        // marks the start of loading and the second its end.
        QSignalSpy loading(&library, &LocalMediaLibrary::isLoadingChanged);
        completed(library.load());
        QVERIFY(QFileInfo(root).isDir());
        QVERIFY(library.hasLoaded());
        QVERIFY(library.canWrite());
        QVERIFY(!library.isLoading());
        QCOMPARE(loading.count(), 2);
        QVERIFY(library.items().isEmpty());
        QVERIFY(!library.errorMessage());
        // A store with nothing to keep leaves no manifest, so a missing library.json is a normal
        // state and not an error.
        QVERIFY(!QFileInfo::exists(QDir(root).filePath(QStringLiteral("library.json"))));
    }

    void theDefaultRootIsBesideTheDeckCovers()
    {
        // Only the end of the path is compared, because what comes before it depends on the
        // machine and the user.
        QVERIFY(LocalMediaLibrary::defaultRootPath().endsWith(QStringLiteral("/Korvanel/MediaLibrary")));
    }

    void aSecondLoadDoesNotWait()
    {
        QTemporaryDir temporary;
        const LocalMediaItem book = sampleItem(LocalMediaKind::book, QStringLiteral("Книга"), 3);
        QVERIFY(writeLibrary(temporary.path(), {book}));
        LocalMediaLibrary library(temporary.path());
        // The load's result needs the event loop to arrive, so the checks up to QTRY_VERIFY see
        // the store while it is still loading.
        const auto first = watch(library.load());
        QVERIFY(library.isLoading());
        const auto second = watch(library.load());
        // A second load() during the first finishes at once, with nothing loaded yet. A caller
        // must therefore look at hasLoaded() and not take a finished load() as proof that the
        // items are there.
        QVERIFY(second->finished);
        QVERIFY(!library.hasLoaded());
        QVERIFY(library.items().isEmpty());
        QTRY_VERIFY(first->finished);
        QCOMPARE(library.items(), QList<LocalMediaItem>{book});
        // After a completed load the call also finishes at once, this time with the items already
        // held.
        const auto third = watch(library.load());
        QVERIFY(third->finished);
    }

    void aDamagedManifestStaysByteForByte_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        // A detail given here must match exactly. An empty one stands for rows whose detail text
        // is not fixed, and there the test only asks that some detail follows.
        QTest::addColumn<QString>("detail");
        LocalMediaItem item = sampleItem(LocalMediaKind::book, QStringLiteral("Книга"));
        LocalMediaManifest manifest;
        manifest.items = {item};
        const QByteArray good = manifest.encode();
        QByteArray version2 = good;
        // The replacement matches only the encoder's compact form, with no space after the colon.
        // If that form changed, the manifest would stay valid and the row would fail on
        // canWrite().
        version2.replace("\"version\":1", "\"version\":2");
        QTest::newRow("version 2") << version2 << invalidLibraryText;
        // Two copies of one item share its id, which must be unique within a manifest.
        manifest.items = {item, item};
        QTest::newRow("same id twice") << manifest.encode() << invalidLibraryText;
        // As a path component, two dots would lead from the item's own folder up to its parent.
        item.fileName = QStringLiteral("..");
        manifest.items = {item};
        QTest::newRow("file name ..") << manifest.encode() << invalidLibraryText;
        QByteArray noBookmarks = good;
        // This removes the whole key and not just its value, so it needs the sample item to have
        // an empty bookmark list. A required field that is absent is refused, not filled in with a
        // default.
        noBookmarks.replace(",\"bookmarks\":[]", "");
        QTest::newRow("no bookmarks") << noBookmarks << QString();
        // Half of the bytes leave the JSON object unclosed.
        QTest::newRow("not JSON") << good.left(good.size() / 2) << QString();
    }

    void aDamagedManifestStaysByteForByte()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, detail);
        QTemporaryDir temporary;
        const QString path = temporary.filePath(QStringLiteral("library.json"));
        QVERIFY(writeFile(path, manifest));
        LocalMediaLibrary library(temporary.path());
        completed(library.load());
        // A refused manifest still counts as loaded. It is canWrite() that tells this state from a
        // usable one, with an empty list and a message beside it.
        QVERIFY(library.hasLoaded());
        QVERIFY(!library.canWrite());
        QVERIFY(library.items().isEmpty());
        QVERIFY(library.errorMessage());
        QVERIFY(library.errorMessage()->startsWith(invalidLibraryText + QLatin1Char('\n')));
        if (!detail.isEmpty())
            QCOMPARE(*library.errorMessage(), invalidLibraryText + QLatin1Char('\n') + detail);
        else
            QVERIFY(library.errorMessage()->size() > invalidLibraryText.size() + 1);

        // Nothing that writes touches it in this run, and no second load reads it again.
        const LocalMediaItem stranger = sampleItem(LocalMediaKind::book, QStringLiteral("x"));
        // save(), update() with persisting and remove() are each tried, because any one of them
        // writing the empty list would destroy what the user could still repair by hand.
        library.save();
        library.update(stranger.id, true, [](LocalMediaItem& item) { item.pageIndex = 1; });
        library.remove(stranger);
        completed(library.load());
        QCOMPARE(readFile(path), manifest);
        // The listing shows that no backup, temporary file or item folder was left beside the
        // manifest either.
        QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("library.json")});
    }

    void updatesAreBroughtIntoRangeBeforeTheyCompare_data()
    {
        // The first four columns go into the item, and the three stored ones are what must come
        // out.
        QTest::addColumn<qint64>("pageCount");
        QTest::addColumn<qint64>("pageIndex");
        QTest::addColumn<qint64>("paragraphIndex");
        QTest::addColumn<double>("videoTime");
        QTest::addColumn<qint64>("storedPage");
        QTest::addColumn<qint64>("storedParagraph");
        QTest::addColumn<double>("storedTime");
        // With 3 pages the valid indexes are 0 to 2, so 5 becomes 2. The paragraph index and the
        // time are in range and pass unchanged.
        QTest::newRow("past the last page") << qint64(3) << qint64(5) << qint64(2) << 1.5 << qint64(2) << qint64(2) << 1.5;
        // With no pages the last index would be -1, so the lower bound of 0 has to win.
        QTest::newRow("no pages") << qint64(0) << qint64(5) << qint64(0) << 0.0 << qint64(0) << qint64(0) << 0.0;
        QTest::newRow("negative page") << qint64(3) << qint64(-4) << qint64(-1) << 0.0 << qint64(0) << qint64(0) << 0.0;
        // An infinite time becomes 0. It is not cut down to the duration of 12.5 that the same
        // update sets.
        QTest::newRow("infinite time") << qint64(1) << qint64(0) << qint64(0) << std::numeric_limits<double>::infinity()
                                       << qint64(0) << qint64(0) << 0.0;
        QTest::newRow("nan time") << qint64(1) << qint64(0) << qint64(0) << std::numeric_limits<double>::quiet_NaN() << qint64(0)
                                  << qint64(0) << 0.0;
        QTest::newRow("negative time") << qint64(1) << qint64(0) << qint64(0) << -3.0 << qint64(0) << qint64(0) << 0.0;
    }

    void updatesAreBroughtIntoRangeBeforeTheyCompare()
    {
        QFETCH(qint64, pageCount);
        QFETCH(qint64, pageIndex);
        QFETCH(qint64, paragraphIndex);
        QFETCH(double, videoTime);
        QFETCH(qint64, storedPage);
        QFETCH(qint64, storedParagraph);
        QFETCH(double, storedTime);
        QTemporaryDir temporary;
        // The page count is already in the stored item, and the update leaves it alone, so the
        // index is measured against the loaded value.
        const LocalMediaItem item = sampleItem(LocalMediaKind::book, QStringLiteral("Книга"), pageCount);
        QVERIFY(writeLibrary(temporary.path(), {item}));
        LocalMediaLibrary library(temporary.path());
        completed(library.load());
        library.update(item.id, true, [&](LocalMediaItem& changed) {
            changed.pageIndex = pageIndex;
            changed.paragraphIndex = paragraphIndex;
            changed.videoTime = videoTime;
            changed.videoDuration = 12.5;
        });
        const LocalMediaItem stored = *library.item(item.id);
        QCOMPARE(stored.pageIndex, storedPage);
        QCOMPARE(stored.paragraphIndex, storedParagraph);
        // QCOMPARE allows doubles a relative tolerance, which shrinks to nothing against 0.0, so
        // the rows that expect zero accept only zero.
        QCOMPARE(stored.videoTime, storedTime);
        QCOMPARE(stored.videoDuration, 12.5);
        // What was written reads back as what is held.
        LocalMediaLibrary reopened(temporary.path());
        completed(reopened.load());
        QCOMPARE(reopened.items(), library.items());
    }

    void anUpdateThatChangesNothingWritesAndSignalsNothing()
    {
        QTemporaryDir temporary;
        LocalMediaItem item = sampleItem(LocalMediaKind::book, QStringLiteral("Книга"), 3);
        // The item starts on the last of its 3 pages, so an index of 9 clamps to 2 and equals what
        // is already held.
        item.pageIndex = 2;
        QVERIFY(writeLibrary(temporary.path(), {item}));
        const QString path = temporary.filePath(QStringLiteral("library.json"));
        // Spaces a rewrite would drop.
        QByteArray spaced = readFile(path);
        spaced.replace(",", ", ");
        QVERIFY(writeFile(path, spaced));
        LocalMediaLibrary library(temporary.path());
        completed(library.load());
        // Attached after the load, so that the signals of the load itself are not counted.
        QSignalSpy itemsChanged(&library, &LocalMediaLibrary::itemsChanged);
        library.update(item.id, true, [](LocalMediaItem& changed) { changed.pageIndex = 9; }); // clamps to 2
        library.update(item.id, true, [](LocalMediaItem&) {});
        // An id the store does not hold is ignored, without a signal or a write.
        library.update(QUuid::createUuid(), true, [](LocalMediaItem& changed) { changed.pageIndex = 0; });
        QCOMPARE(itemsChanged.count(), 0);
        QCOMPARE(readFile(path), spaced);

        // Without persisting, the change waits for save().
        library.update(item.id, false, [](LocalMediaItem& changed) { changed.pageIndex = 1; });
        // The false flag holds back only the write: the list changes and signals at once, while
        // the manifest stays as it was.
        QCOMPARE(itemsChanged.count(), 1);
        QCOMPARE(readFile(path), spaced);
        library.save();
        QCOMPARE(LocalMediaManifest::decode(readFile(path)).items.first().pageIndex, 1);
    }

    void aFailedSaveKeepsTheChangeForTheNextOne()
    {
        QTemporaryDir temporary;
        const LocalMediaItem item = sampleItem(LocalMediaKind::book, QStringLiteral("Книга"), 3);
        QVERIFY(writeLibrary(temporary.path(), {item}));
        LocalMediaLibrary library(temporary.path());
        completed(library.load());
        const QString path = temporary.filePath(QStringLiteral("library.json"));
        // A folder in the manifest's place: the rename over it fails.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        library.update(item.id, true, [](LocalMediaItem& changed) { changed.pageIndex = 2; });
        QVERIFY(library.errorMessage());
        QVERIFY(library.errorMessage()->startsWith(QStringLiteral("Не удалось записать файл.")));
        // The failed write is reported through errorMessage(), but the new page stays in memory
        // and is not rolled back.
        QCOMPARE(library.item(item.id)->pageIndex, 2);
        // rmdir() removes only an empty folder, so this also shows that nothing was written inside
        // it.
        QVERIFY(QDir().rmdir(path));
        // save() writes the held state without needing a new change.
        library.save();
        QCOMPARE(LocalMediaManifest::decode(readFile(path)).items.first().pageIndex, 2);
    }

    void removeStagesWritesAndDeletesLast()
    {
        QTemporaryDir temporary;
        const LocalMediaItem first = sampleItem(LocalMediaKind::book, QStringLiteral("Первая"), 3);
        const LocalMediaItem second = sampleItem(LocalMediaKind::manga, QStringLiteral("Вторая"), 5);
        const LocalMediaItem third = sampleItem(LocalMediaKind::video, QStringLiteral("Третья"));
        QVERIFY(writeLibrary(temporary.path(), {first, second, third}));
        // A file inside the folder means that removal has to be recursive.
        QVERIFY(writeFile(QDir(temporary.filePath(second.idText())).filePath(QStringLiteral("media.cbz")), "zip"));
        // The third item stays in the manifest but loses its folder before the store loads.
        QVERIFY(QDir(temporary.filePath(third.idText())).removeRecursively());
        LocalMediaLibrary library(temporary.path());
        completed(library.load());

        library.remove(second);
        QCOMPARE(library.items(), (QList<LocalMediaItem>{first, third}));
        QVERIFY(!QFileInfo::exists(temporary.filePath(second.idText())));
        // A folder already missing is still removed from the list.
        library.remove(third);
        QCOMPARE(library.items(), QList<LocalMediaItem>{first});
        QVERIFY(!library.errorMessage());
        QCOMPARE(LocalMediaManifest::decode(readFile(temporary.filePath(QStringLiteral("library.json")))).items,
                 QList<LocalMediaItem>{first});
        // Listing the folders also catches a leftover: the removed item's folder must be gone
        // under any name, not just under its id.
        QCOMPARE(QDir(temporary.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{first.idText()});
    }

    void aRemoveThatCannotWriteRollsBack()
    {
        QTemporaryDir temporary;
        const LocalMediaItem item = sampleItem(LocalMediaKind::book, QStringLiteral("Книга"), 3);
        QVERIFY(writeLibrary(temporary.path(), {item}));
        LocalMediaLibrary library(temporary.path());
        completed(library.load());
        const QString path = temporary.filePath(QStringLiteral("library.json"));
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        QSignalSpy itemsChanged(&library, &LocalMediaLibrary::itemsChanged);
        library.remove(item);
        // The list ends as it began, so views must not be told of a change.
        QCOMPARE(itemsChanged.count(), 0);
        QCOMPARE(library.items(), QList<LocalMediaItem>{item});
        QVERIFY(QFileInfo(temporary.filePath(item.idText())).isDir());
        QVERIFY(library.errorMessage());
        const QStringList left = QDir(temporary.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // library.json is listed among the folders because this test made it one. Two entries mean
        // that the item's folder is back under its own name, with no other copy. entryList() sorts
        // by name, so the expected order matters.
        QCOMPARE(left, (QStringList{item.idText(), QStringLiteral("library.json")}));
    }

    void progressFollowsPagesAndTime()
    {
        LocalMediaItem book = sampleItem(LocalMediaKind::book, QStringLiteral("Книга"), 10);
        QCOMPARE(book.progress(), 0.0);
        // Opening is what makes the first page count: page index 0 gives 0.0 before it and (0 + 1)
        // / 10 = 0.1 after it.
        book.lastOpenedAt = QDateTime::currentDateTimeUtc();
        QCOMPARE(book.progress(), 0.1);
        book.pageIndex = 9;
        QCOMPARE(book.progress(), 1.0);
        // Index 12 would give 13 / 10, and the result is capped at 1.0.
        book.pageIndex = 12;
        QCOMPARE(book.progress(), 1.0);
        LocalMediaItem video = sampleItem(LocalMediaKind::video, QStringLiteral("Видео"));
        video.videoTime = 30;
        // Without a duration there is nothing to divide by, so the progress is 0.
        QCOMPARE(video.progress(), 0.0);
        video.videoDuration = 60;
        // 30 / 60 gives 0.5. The test sets no opening date on the video, so its progress rests on
        // time alone.
        QCOMPARE(video.progress(), 0.5);
        // 90 / 60 is capped at 1.0, and the negative time after it is raised to 0.
        video.videoTime = 90;
        QCOMPARE(video.progress(), 1.0);
        video.videoTime = -5;
        QCOMPARE(video.progress(), 0.0);
    }
};

// This main creates a QCoreApplication only, so tests added here cannot use widgets.
QTEST_GUILESS_MAIN(MediaLibraryTest)
#include "tst_media_library.moc"
