// Importing files into a real library folder: videos probed through FFmpeg
// with a cover from the right frame, books and manga with their pages and
// covers, subtitles and chosen covers; every failure leaves no item, no
// folder and no manifest entry behind. Also the thumbnails the covers use.

#include "base/TaskOutcome.h"
#include "library/LocalBookPages.h"
#include "library/LocalMediaError.h"
#include "library/LocalMediaFiles.h"
#include "library/LocalMediaLibrary.h"
#include "support/ZipBuilder.h"

#include "ImageFixtures.h"
#include "LibraryFixtures.h"

#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(korvanel::LocalMediaKind)

using namespace korvanel;
using namespace korvanel::test;

namespace {

const QString unsupported = QStringLiteral("Этот формат файла не поддерживается.");
const QString invalidImage = QStringLiteral("Не удалось прочитать изображение страницы.");

bool runFFmpeg(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
    if (!process.waitForFinished(120'000) || process.exitCode() != 0) {
        qWarning() << process.readAllStandardError();
        return false;
    }
    return true;
}

// A grey test picture whose brightness tells the time: 20 + 5 per second.
QStringList timedClip(double seconds, const QString& size, const QString& path)
{
    return {QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("testsrc2=size=%1:rate=4:duration=%2,format=yuv420p,geq=lum='20+5*T':cb=128:cr=128")
                .arg(size)
                .arg(seconds),
            QStringLiteral("-c:v"),
            QStringLiteral("libx264"),
            QStringLiteral("-preset"),
            QStringLiteral("ultrafast"),
            QStringLiteral("-qp"),
            QStringLiteral("0"),
            QStringLiteral("-g"),
            QStringLiteral("8"),
            path};
}

int lumaAtCentre(const QImage& image)
{
    return qGray(image.pixel(image.width() / 2, image.height() / 2));
}

// The grey of the clip's frame at `seconds` once its video-range luma is
// shown in full range.
int greyAt(double seconds)
{
    return qRound((20 + 5 * seconds - 16) * 255.0 / 219.0);
}

QStringList itemFolders(const QString& root)
{
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

QString failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const MediaFailure& failure) {
        return failure.key();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

class MediaImportTest : public QObject {
    Q_OBJECT
    RussianInterface m_russian;
    QTemporaryDir m_sources;

    QString source(const QString& name) const { return m_sources.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty());
        QVERIFY(runFFmpeg(timedClip(30, QStringLiteral("160x120"), source(QStringLiteral("Film.MP4")))));
        QVERIFY(runFFmpeg(timedClip(60, QStringLiteral("1600x900"), source(QStringLiteral("long.mkv")))));
        // Wide pictures marked to be shown a quarter turned.
        QVERIFY(runFFmpeg(timedClip(1, QStringLiteral("320x160"), source(QStringLiteral("flat.mp4")))));
        QVERIFY(
            runFFmpeg({QStringLiteral("-i"), source(QStringLiteral("flat.mp4")), QStringLiteral("-c"), QStringLiteral("copy"),
                       QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90"), source(QStringLiteral("turned.mov"))}));
        QVERIFY(runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                           QStringLiteral("-f"), QStringLiteral("mp4"), source(QStringLiteral("sound.mp4"))}));
        // The same clip with its picture data blanked: it opens, but no frame decodes.
        QByteArray blank = readFile(source(QStringLiteral("Film.MP4")));
        const qsizetype mdat = blank.indexOf("mdat");
        QVERIFY(mdat > 4);
        const quint32 boxSize = quint32(uchar(blank[mdat - 4])) << 24 | quint32(uchar(blank[mdat - 3])) << 16
            | quint32(uchar(blank[mdat - 2])) << 8 | quint32(uchar(blank[mdat - 1]));
        QVERIFY(boxSize > 8 && mdat - 4 + qsizetype(boxSize) <= blank.size());
        for (qsizetype i = mdat + 4; i < mdat - 4 + qsizetype(boxSize); ++i)
            blank[i] = 0;
        QVERIFY(writeFile(source(QStringLiteral("blank.mp4")), blank));
        QByteArray noise(65536, '\0');
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919) % 251);
        QVERIFY(writeFile(source(QStringLiteral("noise.webm")), noise));

        const QByteArray coverPNG = encoded(paintedImage(1200, 600), "png");
        QVERIFY(EpubBuilder()
                    .container(QStringLiteral("OEBPS/content.opf"))
                    .package(QStringLiteral("OEBPS/content.opf"), QStringLiteral("Кокоро"),
                             QStringLiteral("<meta name=\"cover\" content=\"cover\"/>"))
                    .chapter(QStringLiteral("c1"), QStringLiteral("OEBPS/c1.xhtml"), QStringLiteral("<p>先生と私</p>"))
                    .chapter(QStringLiteral("c2"), QStringLiteral("OEBPS/c2.xhtml"), QString(3000, QLatin1Char('x')))
                    .item(QStringLiteral("cover"), QStringLiteral("cover.png"))
                    .entry(QStringLiteral("OEBPS/cover.png"), coverPNG)
                    .write(source(QStringLiteral("kokoro.epub"))));
        QVERIFY(EpubBuilder()
                    .container(QStringLiteral("content.opf"))
                    .package(QStringLiteral("content.opf"), QString(), QStringLiteral("<meta name=\"cover\" content=\"c\"/>"))
                    .chapter(QStringLiteral("a"), QStringLiteral("a.xhtml"), QStringLiteral("text"))
                    .item(QStringLiteral("c"), QStringLiteral("c.png"))
                    .entry(QStringLiteral("c.png"), "not an image")
                    .write(source(QStringLiteral("Без обложки.epub"))));
        QVERIFY(EpubBuilder()
                    .container(QStringLiteral("c.opf"))
                    .package(QStringLiteral("c.opf"))
                    .write(source(QStringLiteral("empty.epub"))));
        QVERIFY(writeFile(source(QStringLiteral("paper.pdf")), "%PDF-1.4"));
        QVERIFY(QDir().mkpath(source(QStringLiteral("folder.zip"))));

        QVERIFY(ZipBuilder()
                    .file(QStringLiteral("vol/p2.png"), encoded(paintedImage(300, 400), "png"))
                    .file(QStringLiteral("vol/p10.png"), encoded(paintedImage(300, 400), "png"))
                    .file(QStringLiteral("vol/p1.jpg"), encoded(paintedImage(1000, 2000), "jpeg"))
                    .write(source(QStringLiteral("Том 1.cbz"))));
        QVERIFY(ZipBuilder().file(QStringLiteral("a.txt"), "a").write(source(QStringLiteral("text.zip"))));
        QVERIFY(ZipBuilder().file(QStringLiteral("p1.png"), "not a picture").write(source(QStringLiteral("broken.cbz"))));
        QVERIFY(writeFile(source(QStringLiteral("cover.png")), encoded(paintedImage(1600, 800), "png")));
    }

    void importsEachKindAndReopensThem()
    {
        QTemporaryDir root;
        std::optional<LocalMediaItem> video;
        std::optional<LocalMediaItem> book;
        std::optional<LocalMediaItem> manga;
        {
            LocalMediaLibrary library(root.path());
            video = completed(library.importFile(source(QStringLiteral("Film.MP4")), LocalMediaKind::video));
            QVERIFY2(video, qPrintable(library.errorMessage().value_or(QString())));
            QCOMPARE(video->title, QStringLiteral("Film"));
            QCOMPARE(video->fileName, QStringLiteral("media.mp4"));
            QVERIFY(qAbs(video->videoDuration - 30.0) < 0.5);
            QCOMPARE(video->pageCount, 0);
            QCOMPARE(video->mangaMode, MangaReadingMode::single);
            QVERIFY(video->mangaRightToLeft && !video->mangaFitWidth && video->mangaCoverAlone);
            QCOMPARE(readFile(library.mediaPath(*video)), readFile(source(QStringLiteral("Film.MP4"))));
            // The frame at 3 s, a tenth of the length.
            const QImage videoCover(library.coverPath(*video));
            QCOMPARE(videoCover.size(), QSize(160, 120));
            QVERIFY2(qAbs(lumaAtCentre(videoCover) - greyAt(3)) <= 2, qPrintable(QString::number(lumaAtCentre(videoCover))));

            book = completed(library.importFile(source(QStringLiteral("kokoro.epub")), LocalMediaKind::book));
            QVERIFY2(book, qPrintable(library.errorMessage().value_or(QString())));
            QCOMPARE(book->title, QStringLiteral("Кокоро"));
            QCOMPARE(book->fileName, QStringLiteral("media.epub"));
            QCOMPARE(book->pageCount, 3);
            QCOMPARE(QImage(library.coverPath(*book)).size(), QSize(800, 400));
            QVERIFY(QFileInfo::exists(QDir(library.folderPath(*book)).filePath(QStringLiteral("pages.json"))));
            QVERIFY(LocalBookPages::open(library.mediaPath(*book),
                                         QDir(library.folderPath(*book)).filePath(QStringLiteral("pages.json")), 1)
                        .needsCheck);

            manga = completed(library.importFile(source(QStringLiteral("Том 1.cbz")), LocalMediaKind::manga));
            QVERIFY2(manga, qPrintable(library.errorMessage().value_or(QString())));
            QCOMPARE(manga->title, QStringLiteral("Том 1"));
            QCOMPARE(manga->pageCount, 3);
            // The first page in natural order is the 1000×2000 JPEG.
            QCOMPARE(QImage(library.coverPath(*manga)).size(), QSize(400, 800));

            QCOMPARE(library.items(), (QList<LocalMediaItem>{*video, *book, *manga}));
            QStringList folders{video->idText(), book->idText(), manga->idText()};
            folders.sort();
            QCOMPARE(itemFolders(root.path()), folders);
            QVERIFY(!library.isImporting());
        }

        // After a restart: the same items, which update and remove as before.
        LocalMediaLibrary reopened(root.path());
        completed(reopened.load());
        QCOMPARE(reopened.items(), (QList<LocalMediaItem>{*video, *book, *manga}));
        reopened.update(book->id, true, [](LocalMediaItem& item) {
            item.pageIndex = 2;
            item.lastOpenedAt = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
        });
        reopened.remove(*video);
        LocalMediaLibrary third(root.path());
        completed(third.load());
        QCOMPARE(third.items().size(), 2);
        QCOMPARE(third.items().first().pageIndex, 2);
        QCOMPARE(third.items().first().progress(), 1.0);
        QVERIFY(!QFileInfo::exists(root.filePath(video->idText())));
    }

    void aVideoCoverComesFromAtMostFiveSecondsAndStandsUpright()
    {
        QTemporaryDir root;
        LocalMediaLibrary library(root.path());
        const std::optional<LocalMediaItem> long_ =
            completed(library.importFile(source(QStringLiteral("long.mkv")), LocalMediaKind::video));
        QVERIFY2(long_, qPrintable(library.errorMessage().value_or(QString())));
        QCOMPARE(long_->fileName, QStringLiteral("media.mkv"));
        const QImage cover(library.coverPath(*long_));
        QCOMPARE(cover.size(), QSize(800, 450));
        QVERIFY2(qAbs(lumaAtCentre(cover) - greyAt(5)) <= 2, qPrintable(QString::number(lumaAtCentre(cover))));

        const std::optional<LocalMediaItem> turned =
            completed(library.importFile(source(QStringLiteral("turned.mov")), LocalMediaKind::video));
        QVERIFY(turned);
        QCOMPARE(QImage(library.coverPath(*turned)).size(), QSize(160, 320));
    }

    void aVideoWithoutAFrameHasNoCover()
    {
        QTemporaryDir root;
        LocalMediaLibrary library(root.path());
        const std::optional<LocalMediaItem> video =
            completed(library.importFile(source(QStringLiteral("blank.mp4")), LocalMediaKind::video));
        QVERIFY2(video, qPrintable(library.errorMessage().value_or(QString())));
        QVERIFY(video->videoDuration > 29);
        QVERIFY(!QFileInfo::exists(library.coverPath(*video)));
        QCOMPARE(library.items().size(), 1);
    }

    void aFailedImportLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<LocalMediaKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("PDF as a book") << source(QStringLiteral("paper.pdf")) << LocalMediaKind::book << unsupported;
        QTest::newRow("folder named .zip") << source(QStringLiteral("folder.zip")) << LocalMediaKind::manga << unsupported;
        QTest::newRow("missing file") << source(QStringLiteral("absent.mp4")) << LocalMediaKind::video << unsupported;
        QTest::newRow("book as manga") << source(QStringLiteral("kokoro.epub")) << LocalMediaKind::manga << unsupported;
        QTest::newRow("text files as manga") << source(QStringLiteral("text.zip")) << LocalMediaKind::manga
                                             << QStringLiteral("В архиве не найдены страницы манги.");
        QTest::newRow("first page no image") << source(QStringLiteral("broken.cbz")) << LocalMediaKind::manga << invalidImage;
        QTest::newRow("book without text") << source(QStringLiteral("empty.epub")) << LocalMediaKind::book
                                           << QStringLiteral("В книге не найден читаемый текст.");
        QTest::newRow("audio only") << source(QStringLiteral("sound.mp4")) << LocalMediaKind::video << unsupported;
        QTest::newRow("not media") << source(QStringLiteral("noise.webm")) << LocalMediaKind::video
                                   << QStringLiteral("Не удалось открыть видео.");
    }

    void aFailedImportLeavesNothingBehind()
    {
        QFETCH(QString, path);
        QFETCH(LocalMediaKind, kind);
        QFETCH(QString, message);
        QTemporaryDir root;
        LocalMediaLibrary library(root.path());
        library.setErrorMessage(QStringLiteral("earlier"));
        const std::optional<LocalMediaItem> item = completed(library.importFile(path, kind));
        QVERIFY(!item);
        QCOMPARE(library.errorMessage(), std::optional<QString>(message));
        QVERIFY(library.items().isEmpty());
        QVERIFY(!library.isImporting());
        QVERIFY(itemFolders(root.path()).isEmpty());
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("library.json"))));
    }

    void aBookCoverThatIsNoImageGivesNoCover()
    {
        QTemporaryDir root;
        LocalMediaLibrary library(root.path());
        const std::optional<LocalMediaItem> book =
            completed(library.importFile(source(QStringLiteral("Без обложки.epub")), LocalMediaKind::book));
        QVERIFY(book);
        QCOMPARE(book->title, QStringLiteral("Без обложки"));
        QVERIFY(!QFileInfo::exists(library.coverPath(*book)));
    }

    void oneImportAtATimeAndNoneOverADamagedLibrary()
    {
        QTemporaryDir root;
        LocalMediaLibrary library(root.path());
        // Joins the load that runs rather than failing beside it.
        const auto loading = watch(library.load());
        // The moment the first import starts, a second one is refused at
        // once and leaves the banner as it is.
        std::shared_ptr<TaskOutcome<std::optional<LocalMediaItem>>> second;
        std::optional<QString> bannerAfterSecond;
        library.setErrorMessage(QStringLiteral("banner"));
        connect(&library, &LocalMediaLibrary::isImportingChanged, this, [&] {
            if (!library.isImporting() || second)
                return;
            second = watch(library.importFile(source(QStringLiteral("Film.MP4")), LocalMediaKind::video));
            bannerAfterSecond = library.errorMessage();
        });
        const auto first = watch(library.importFile(source(QStringLiteral("kokoro.epub")), LocalMediaKind::book));
        QTRY_VERIFY(second);
        QVERIFY(second->finished);
        QVERIFY(!*second->value);
        QCOMPARE(bannerAfterSecond, std::optional<QString>(QStringLiteral("banner")));
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, 30'000);
        QVERIFY(loading->finished);
        QVERIFY(*first->value);
        QCOMPARE(library.items().size(), 1);

        QTemporaryDir damaged;
        QVERIFY(writeFile(damaged.filePath(QStringLiteral("library.json")), "{"));
        LocalMediaLibrary refusing(damaged.path());
        const std::optional<LocalMediaItem> none =
            completed(refusing.importFile(source(QStringLiteral("kokoro.epub")), LocalMediaKind::book));
        QVERIFY(!none);
        QVERIFY(refusing.errorMessage()->startsWith(
            QStringLiteral("Не удалось прочитать библиотеку. Существующие файлы сохранены; проверьте library.json.\n")));
        QCOMPARE(readFile(damaged.filePath(QStringLiteral("library.json"))), QByteArray("{"));
        QVERIFY(itemFolders(damaged.path()).isEmpty());
    }

    void aManifestThatCannotBeWrittenDropsTheImport()
    {
        QTemporaryDir root;
        LocalMediaLibrary library(root.path());
        completed(library.load());
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("library.json"))));
        const std::optional<LocalMediaItem> item =
            completed(library.importFile(source(QStringLiteral("kokoro.epub")), LocalMediaKind::book));
        QVERIFY(!item);
        QVERIFY(library.errorMessage()->startsWith(QStringLiteral("Не удалось записать файл.")));
        QVERIFY(library.items().isEmpty());
        QCOMPARE(itemFolders(root.path()), QStringList{QStringLiteral("library.json")});
    }

    void storesSubtitlesUnderANameTheManifestReads()
    {
        QTemporaryDir root;
        LocalMediaLibrary library(root.path());
        const std::optional<LocalMediaItem> video =
            completed(library.importFile(source(QStringLiteral("Film.MP4")), LocalMediaKind::video));
        QVERIFY(video);
        const QString folder = library.folderPath(*video);

        QVERIFY(writeFile(source(QStringLiteral("Movie.SRT")), "1\n00:00:01,000 --> 00:00:02,000\nこんにちは\n"));
        QCOMPARE(completed(library.importSubtitles(source(QStringLiteral("Movie.SRT")), video->id)),
                 QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nこんにちは\n"));
        QCOMPARE(library.item(video->id)->subtitleFileName, std::optional<QString>(QStringLiteral("subtitles.srt")));
        QVERIFY(writeFile(source(QStringLiteral("Movie.vtt")), "WEBVTT\n"));
        completed(library.importSubtitles(source(QStringLiteral("Movie.vtt")), video->id));
        QCOMPARE(library.item(video->id)->subtitleFileName, std::optional<QString>(QStringLiteral("subtitles.vtt")));
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("subtitles.srt"))));
        QVERIFY(writeFile(source(QStringLiteral("Notes.TXT")), "1 --> 2\nline\n"));
        completed(library.importSubtitles(source(QStringLiteral("Notes.TXT")), video->id));
        QCOMPARE(library.item(video->id)->subtitleFileName, std::optional<QString>(QStringLiteral("subtitles.txt")));

        QVERIFY(writeFile(source(QStringLiteral("exact.srt")), QByteArray(10'485'760, 'a')));
        completed(library.importSubtitles(source(QStringLiteral("exact.srt")), video->id));
        QCOMPARE(QFileInfo(QDir(folder).filePath(QStringLiteral("subtitles.srt"))).size(), 10'485'760);

        // Each refusal leaves the stored name as it was.
        QVERIFY(writeFile(source(QStringLiteral("over.vtt")), QByteArray(10'485'761, 'a')));
        QVERIFY(writeFile(source(QStringLiteral("sjis.srt")), QByteArray("\x93\xfa\x96\x7b\x8c\xea")));
        QVERIFY(writeFile(source(QStringLiteral("movie.s\\rt")), "1"));
        QVERIFY(writeFile(source(QStringLiteral("movie.срт")), "1"));
        // Only srt, vtt and txt, each under its fixed name: the outside name picks nothing else.
        QVERIFY(writeFile(source(QStringLiteral("Movie")), "no extension"));
        QVERIFY(writeFile(source(QStringLiteral("movie.mp4")), "1 --> 2\nline\n"));
        QVERIFY(writeFile(source(QStringLiteral("movie.ass")), "1 --> 2\nline\n"));
        for (const QString& name :
             {QStringLiteral("over.vtt"), QStringLiteral("sjis.srt"), QStringLiteral("movie.s\\rt"), QStringLiteral("movie.срт"),
              QStringLiteral("folder.zip"), QStringLiteral("Movie"), QStringLiteral("movie.mp4"), QStringLiteral("movie.ass")}) {
            QCOMPARE(failureOf([&] { completed(library.importSubtitles(source(name), video->id)); }), unsupported);
        }
        QCOMPARE(failureOf([&] { completed(library.importSubtitles(source(QStringLiteral("Movie.vtt")), QUuid::createUuid())); }),
                 QStringLiteral("Не удалось прочитать библиотеку. Существующие файлы сохранены; проверьте library.json."));
        QCOMPARE(library.item(video->id)->subtitleFileName, std::optional<QString>(QStringLiteral("subtitles.srt")));
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("subtitles.s\\rt"))));

        // The next start reads what was written.
        LocalMediaLibrary reopened(root.path());
        completed(reopened.load());
        QVERIFY(reopened.canWrite());
        QCOMPARE(reopened.items(), library.items());
    }

    void neverWritesSubtitlesOverTheMediaFile()
    {
        QTemporaryDir root;
        LocalMediaItem item = sampleItem(LocalMediaKind::video, QStringLiteral("Clip"));
        item.fileName = QStringLiteral("subtitles.srt"); // a manifest edited by hand
        QVERIFY(writeLibrary(root.path(), {item}));
        LocalMediaLibrary library(root.path());
        completed(library.load());
        QVERIFY(library.canWrite());
        const QString media = library.mediaPath(item);
        QVERIFY(writeFile(media, "the video"));
        QVERIFY(writeFile(source(QStringLiteral("lines.srt")), "1 --> 2\nline\n"));
        QCOMPARE(failureOf([&] { completed(library.importSubtitles(source(QStringLiteral("lines.srt")), item.id)); }),
                 unsupported);
        QCOMPARE(readFile(media), QByteArray("the video"));
        QVERIFY(!library.item(item.id)->subtitleFileName);
    }

    void replacesACoverOrKeepsTheOld()
    {
        QTemporaryDir root;
        LocalMediaLibrary library(root.path());
        const std::optional<LocalMediaItem> book =
            completed(library.importFile(source(QStringLiteral("kokoro.epub")), LocalMediaKind::book));
        QVERIFY(book);
        const QByteArray oldCover = readFile(library.coverPath(*book));
        completed(library.replaceCover(*book, source(QStringLiteral("paper.pdf"))));
        QCOMPARE(library.errorMessage(), std::optional<QString>(invalidImage));
        QCOMPARE(readFile(library.coverPath(*book)), oldCover);
        QCOMPARE(library.item(book->id)->coverVersion, 0);

        completed(library.replaceCover(*book, source(QStringLiteral("cover.png"))));
        QCOMPARE(library.item(book->id)->coverVersion, 1);
        QCOMPARE(QImage(library.coverPath(*book)).size(), QSize(800, 400));
        QVERIFY(readFile(library.coverPath(*book)) != oldCover);
    }

    void thumbnailsAreDecodedDownToTheirSize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("redOnTop");
        QTest::newRow("PNG scaled down") << encoded(paintedImage(2000, 1000), "png") << 800 << QSize(800, 400) << false;
        QTest::newRow("small stays") << encoded(paintedImage(300, 200), "png") << 800 << QSize(300, 200) << false;
        QTest::newRow("webp") << encoded(paintedImage(1000, 1000), "webp") << 600 << QSize(600, 600) << false;
        // Red left of blue, turned clockwise: red on top.
        QTest::newRow("EXIF orientation") << jpegTurnedClockwise(paintedImage(600, 300)) << 400 << QSize(200, 400) << true;
        if (const std::optional<QByteArray> heic = heifEncoded(paintedImage(1000, 500), heif_compression_HEVC))
            QTest::newRow("HEIC") << *heic << 800 << QSize(800, 400) << false;
        else
            qWarning("libheif has no HEVC encoder here: no HEIC row");
        if (const std::optional<QByteArray> avif = heifEncoded(paintedImage(1000, 500), heif_compression_AV1))
            QTest::newRow("AVIF") << *avif << 800 << QSize(800, 400) << false;
        else
            qWarning("libheif has no AV1 encoder here: no AVIF row");
    }

    void thumbnailsAreDecodedDownToTheirSize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, maximum);
        QFETCH(QSize, size);
        QFETCH(bool, redOnTop);
        const QImage image = LocalMediaFiles::thumbnail(bytes, maximum);
        QCOMPARE(image.size(), size);
        const QColor topLeft = image.pixelColor(image.width() / 4, image.height() / 4);
        const QColor bottomRight = image.pixelColor(image.width() * 3 / 4, image.height() * 3 / 4);
        QVERIFY(topLeft.red() > 150 && topLeft.blue() < 100);
        QVERIFY(bottomRight.blue() > 150 && bottomRight.red() < 100);
        if (redOnTop) {
            const QColor bottomLeft = image.pixelColor(image.width() / 4, image.height() * 3 / 4);
            QVERIFY(bottomLeft.blue() > 150);
        }
        // What the covers are written as reads back at the same size.
        QTemporaryDir folder;
        const QString cover = folder.filePath(QStringLiteral("cover.jpg"));
        LocalMediaFiles::writeJPEG(image, cover);
        QCOMPARE(QImageReader(cover).format(), QByteArray("jpeg"));
        QCOMPARE(QImage(cover).size(), size);
    }

    void whatIsNoImageIsRefused()
    {
        QCOMPARE(failureOf([] { LocalMediaFiles::thumbnail("not an image", 800); }), invalidImage);
        QCOMPARE(failureOf([] { LocalMediaFiles::thumbnail(QByteArray(), 800); }), invalidImage);
        QByteArray cut = encoded(paintedImage(200, 200), "png");
        cut.truncate(40);
        QCOMPARE(failureOf([&] { LocalMediaFiles::thumbnail(cut, 800); }), invalidImage);
    }
};

QTEST_GUILESS_MAIN(MediaImportTest)
#include "tst_media_import.moc"
