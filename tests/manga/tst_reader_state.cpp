// The reader state's page reads against archives written here: the decode
// at its kept size, the cache and the recorded ratios, cancellation before
// and after the decode, pages that are no image, damaged or too large, and
// AVIF pages through libheif.

#include "base/Errors.h"
#include "library/LocalMangaArchive.h"
#include "library/LocalMediaError.h"
#include "manga/MangaFixtures.h"
#include "manga/MangaReaderState.h"

#include "../library/ImageFixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace korvanel;
using namespace korvanel::test;

namespace {

// Turns a stored exception into a text the tests can compare; a null pointer gives an empty
// string. An exception_ptr can be inspected only by throwing it again, and handlers are tried in
// order, so the general one has to stay last.
QString failureText(const std::exception_ptr& failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const MediaFailure& media) {
        return media.key();
    } catch (const CancelledError&) {
        return QStringLiteral("cancelled");
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    }
    return QString();
}

} // namespace

class ReaderStateTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    // Written once before the tests and only read by them, so each test can start with a fresh
    // state over the same pages.
    QString m_archive;
    // Holds a p1.png of another size than the one in m_archive, so a mix-up of the two archives
    // shows in the image's size.
    QString m_other;

private Q_SLOTS:
    // Runs once before the other tests, and a failure here stops them all. big.png is one byte
    // over the page limit. damaged.png is stored uncompressed, so that the marker DAMAGE can be
    // found in the written archive and a byte after it changed without touching the checksum kept
    // in the zip.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_archive = m_folder.filePath(QStringLiteral("pages.cbz"));
        ZipBuilder zip;
        zip.file(QStringLiteral("p1.png"), encodedAs(paintedImage(300, 450), "png"))
            .file(QStringLiteral("p2.jpg"), encodedAs(paintedImage(400, 300), "jpeg"))
            .file(QStringLiteral("not-an-image.png"), "plain text, not a picture")
            .file(QStringLiteral("huge.png"), encodedAs(paintedImage(6000, 9000), "png"))
            .file(QStringLiteral("big.png"), QByteArray(LocalMangaArchive::pageLimit + 1, '\0'))
            .file(QStringLiteral("damaged.png"), QByteArray("DAMAGE") + QByteArray(4000, 'x'), ZipBuilder::Compression::stored);
        // The AVIF page goes in only if libheif can encode AV1 here; readsAVIF asks the same
        // question and skips itself otherwise.
        if (const std::optional<QByteArray> avif = heifEncoded(paintedImage(320, 480), heif_compression_AV1))
            zip.file(QStringLiteral("p3.avif"), *avif);
        QVERIFY(zip.write(m_archive));
        // Has to come after the write, since it changes the finished file on disk.
        QVERIFY(ZipBuilder::flipByteAfter(m_archive, "DAMAGE"));
        m_other = m_folder.filePath(QStringLiteral("other.cbz"));
        QVERIFY(ZipBuilder().file(QStringLiteral("p1.png"), encodedAs(paintedImage(200, 100), "png")).write(m_other));
    }

    void cachesAndRecordsRatios()
    {
        MangaReaderState state;
        QSignalSpy ratios(&state, &MangaReaderState::aspectRatiosChanged);
        const std::optional<QImage> first = awaitValue(state.image(m_archive, QStringLiteral("p1.png")));
        QVERIFY(first);
        QCOMPARE(first->size(), QSize(300, 450));
        // The counter tells a decoded page from a cached one, which the returned image alone would
        // not show.
        QCOMPARE(state.decodeCount(), 1);
        QCOMPARE(state.aspectRatios().value(QStringLiteral("p1.png")), 300.0 / 450.0);
        // A second request is served from the cache and writes the ratio again.
        const std::optional<QImage> second = awaitValue(state.image(m_archive, QStringLiteral("p1.png")));
        QVERIFY(second);
        QCOMPARE(state.decodeCount(), 1);
        // The signal came for the cached page too, although its ratio had not changed, so
        // listeners must cope with repeated values.
        QCOMPARE(ratios.count(), 2);
        // The same page path in another archive is another entry.
        const std::optional<QImage> other = awaitValue(state.image(m_other, QStringLiteral("p1.png")));
        QVERIFY(other);
        QCOMPARE(other->size(), QSize(200, 100));
        // The cache tells the archives apart, while ratios are looked up by the page path alone.
        QCOMPARE(state.cache().count(), 2);
        // A page without a ratio of its own borrows the first recorded one; a state that has
        // recorded nothing answers 0.7.
        QCOMPARE(state.expectedRatio(QStringLiteral("unknown.png")), state.aspectRatios().begin().value());
        MangaReaderState fresh;
        QCOMPARE(fresh.expectedRatio(QStringLiteral("p1.png")), 0.7);
    }

    // The page has 6000 × 9000 pixels, about 206 MiB at 32 bits. It is kept 4096 high, which makes
    // its width 4096 × 6000 / 9000 = 2730.67; the tolerance of one pixel leaves the rounding open.
    // The ratio must stay that of the full page, 0.6667.
    void decodesLargePagesAtTheirKeptSize()
    {
        MangaReaderState state;
        std::exception_ptr failure;
        const std::optional<QImage> page = awaitValue(state.image(m_archive, QStringLiteral("huge.png")), &failure);
        QVERIFY2(page, qPrintable(failureText(failure)));
        QCOMPARE(page->height(), 4096);
        QVERIFY(std::abs(page->width() - 2731) <= 1);
        QVERIFY(std::abs(state.aspectRatios().value(QStringLiteral("huge.png")) - 0.6667) < 0.001);
    }

    void readsAVIF()
    {
        // A tiny picture is enough to find out whether the encoder exists, without which the
        // archive holds no p3.avif.
        if (!heifEncoded(paintedImage(8, 8), heif_compression_AV1))
            QSKIP("libheif has no AV1 encoder here");
        MangaReaderState state;
        std::exception_ptr failure;
        const std::optional<QImage> page = awaitValue(state.image(m_archive, QStringLiteral("p3.avif")), &failure);
        QVERIFY2(page, qPrintable(failureText(failure)));
        QCOMPARE(page->size(), QSize(320, 480));
    }

    // Each row names a page and the text its failure must carry. A page that is not in the archive
    // and one above the size limit report the same case, unsafeArchive.
    void failuresKeepNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("no image") << QStringLiteral("not-an-image.png")
                                  << LocalMediaError::text(LocalMediaError::Case::invalidImage);
        QTest::newRow("missing") << QStringLiteral("p9.png") << LocalMediaError::text(LocalMediaError::Case::unsafeArchive);
        QTest::newRow("bad checksum") << QStringLiteral("damaged.png")
                                      << QStringLiteral("Архив повреждён: контрольная сумма не совпадает.");
        QTest::newRow("over 64 MiB") << QStringLiteral("big.png") << LocalMediaError::text(LocalMediaError::Case::unsafeArchive);
    }
    void failuresKeepNothing()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        MangaReaderState state;
        // The second attempt must fail with the same text: a failure leaves nothing behind that
        // could answer the next request. The pointer is declared inside the loop, so the first
        // failure cannot pass for the second.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::exception_ptr failure;
            QVERIFY(!awaitValue(state.image(m_archive, path), &failure));
            QCOMPARE(failureText(failure), text);
        }
        QCOMPARE(state.cache().count(), 0);
        QVERIFY(state.aspectRatios().isEmpty());
    }

    void cancelledDecodesKeepNothing()
    {
        MangaReaderState state;
        // Cancelled while the page is decoded: the decode may finish, but
        // neither the page nor its ratio is kept.
        CancelSource during;
        // A QCoro task starts running when it is called, so the request is already under way when
        // the token is cancelled in the next step. The task can only be moved, hence the std::move
        // when it is awaited.
        QCoro::Task<QImage> running = state.image(m_archive, QStringLiteral("huge.png"), during.token());
        during.cancel();
        std::exception_ptr failure;
        QVERIFY(!awaitValue(std::move(running), &failure));
        QCOMPARE(failureText(failure), QStringLiteral("cancelled"));
        // Cancelled before it starts.
        CancelSource before;
        before.cancel();
        QVERIFY(!awaitValue(state.image(m_archive, QStringLiteral("p2.jpg"), before.token()), &failure));
        QCOMPARE(failureText(failure), QStringLiteral("cancelled"));
        QCOMPARE(state.cache().count(), 0);
        QVERIFY(state.aspectRatios().isEmpty());
        // The count stays 0 even if the first decode ran to its end, because a decode whose result
        // is thrown away is not counted.
        QCOMPARE(state.decodeCount(), 0);
    }

    // The cache holds four pages, so the fifth drops p1, the one used longest ago. The ratios are
    // not dropped with their images: five remain. Asking for p1 again therefore costs a sixth
    // decode.
    void fifthPageEvictsOne()
    {
        const QString path = m_folder.filePath(QStringLiteral("five.cbz"));
        ZipBuilder zip;
        for (int i = 1; i <= 5; ++i)
            zip.file(QStringLiteral("p%1.png").arg(i), encodedAs(paintedImage(100 + i, 150), "png"));
        QVERIFY(zip.write(path));
        MangaReaderState state;
        // The order of the requests matters, as it makes p1 the oldest entry.
        for (int i = 1; i <= 5; ++i)
            QVERIFY(awaitValue(state.image(path, QStringLiteral("p%1.png").arg(i))));
        QCOMPARE(state.cache().count(), 4);
        QCOMPARE(state.aspectRatios().size(), 5);
        QVERIFY(awaitValue(state.image(path, QStringLiteral("p1.png"))));
        QCOMPARE(state.decodeCount(), 6);
    }
};

QTEST_MAIN(ReaderStateTest)
#include "tst_reader_state.moc"
