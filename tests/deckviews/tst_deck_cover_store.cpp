// The deck covers' files and map as the settings archive uses them (the
// file-name rule, the image check with HEIC through libheif, export from the
// covers folder and import into it), and the store object of the decks
// screen: decoding at tile size, choosing and removing covers, the legacy
// migration.

#include "base/SettingsStore.h"
#include "deckviews/DeckCoverStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <libheif/heif.h>

using namespace korvanel;

namespace {

// Returns the encoded bytes of a small one-colour picture. QBuffer writes straight into `bytes`,
// so no file is needed.
QByteArray encodedImage(const char* format, QSize size = QSize(8, 6))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// libheif hands out the encoded file through this callback. `userdata` is the QByteArray given to
// heif_context_write(), and each piece is added at its end; a code other than Ok would report the
// write as failed.
heif_error appendBytes(heif_context*, const void* data, size_t size, void* userdata)
{
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// A small HEIC picture made with libheif's HEVC encoder; empty without one.
QByteArray heicImage()
{
    QByteArray bytes;
    // Whether libheif can encode HEVC depends on how it was built and which plugins are there.
    // Callers take the empty result as a sign to leave out their HEIC part.
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        return bytes;
    heif_context* context = heif_context_alloc();
    heif_image* image = nullptr;
    heif_image_create(64, 64, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, 64, 64, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // A row in memory can be longer than its 64 * 3 = 192 bytes of pixels, so each row starts at y
    // * stride and just the pixel part is filled. The grey value rises with y up to 63 * 4 = 252,
    // which still fits a byte.
    for (int y = 0; y < 64; ++y)
        std::fill(plane + y * stride, plane + y * stride + 64 * 3, uint8_t(y * 4));
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    // `encoder` stays null when none could be obtained, so it is checked before use and again
    // before release. If encoding fails, `bytes` is still empty.
    if (encoder && heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok) {
        heif_writer writer{1, appendBytes};
        heif_context_write(context, &writer, &bytes);
    }
    if (encoder)
        heif_encoder_release(encoder);
    // These are C objects without destructors, so success and failure both run down to these calls
    // instead of returning early.
    heif_image_release(image);
    heif_context_free(context);
    return bytes;
}

// Opening for writing empties an existing file, so this also replaces a file under the same name.
// A failed check here marks the test as failed but returns from this helper alone; the calling
// test runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, so a comparison with expected bytes fails on its
// own and needs no separate check that the file exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A cover painted in two colours, so a decoded copy can be told by its
// top-left pixel.
QByteArray paintedCover(QColor color, const char* format = "PNG", QSize size = QSize(120, 80))
{
    // The image starts with undefined pixels; the first fill covers all of it. The second starts
    // at half the width and runs past the right edge, where the painter cuts it off.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), color);
    painter.fillRect(QRect(QPoint(size.width() / 2, 0), size), Qt::white);
    // Painting has to be finished before the image is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// JPEG is lossy and may shift a colour slightly, so each channel may differ by up to 11.
bool sameColor(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
}

} // namespace

// The covers folder and the settings file are separate: pictures live under a data folder inside
// m_home, and the map from deck id to file name lives in m_store. init() renews both, so tests do
// not depend on each other's order. The static functions get folder or store passed in, while the
// object tests build a DeckCoverStore and wait for its signals, because decoding and adopting
// finish later.
class DeckCoverStoreTest : public QObject {
    Q_OBJECT

private:
    // Kept for the whole run. Besides the data folder it holds the pictures that tests place
    // outside the covers folder.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
    QString m_covers;

private Q_SLOTS:
    // Qt Test calls this once, before everything else. With XDG_DATA_HOME set to the temporary
    // folder, the covers folder is looked up there instead of in the user's own data, so it has to
    // be set before the first coverDirectory() call in init().
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    }
    // Runs before each test and before each row of a data-driven one.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<SettingsStore>(m_dir->filePath(QStringLiteral("settings.json")));
        // Removes the covers of the previous test. The folder itself is then missing too, so a
        // test that puts files in it has to call mkpath() first.
        QDir(m_home.filePath(QStringLiteral("data"))).removeRecursively();
        m_covers = DeckCoverStore::coverDirectory();
    }

    void theCoversFolderIsUnderTheApplicationData()
    {
        QVERIFY(m_covers.startsWith(m_home.filePath(QStringLiteral("data")) + u'/'));
        QVERIFY(m_covers.endsWith(QStringLiteral("/Korvanel/DeckCovers")));
        QVERIFY(!QFileInfo::exists(m_covers)); // locating it makes nothing
    }

    // The name must be a single path component without separators or control characters. A leading
    // dot is allowed; just the names "." and ".." are refused.
    void fileNameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("a cover name") << QStringLiteral("0F8A1C2E-1111-2222-3333-444455556666.png") << true;
        QTest::newRow("unicode") << QStringLiteral("обложка.jpg") << true;
        QTest::newRow("a blank inside") << QStringLiteral("my cover.png") << true;
        QTest::newRow("leading dot") << QStringLiteral(".hidden.png") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("dot dot") << QStringLiteral("..") << false;
        QTest::newRow("slash") << QStringLiteral("a/b.png") << false;
        QTest::newRow("climbing") << QStringLiteral("../x.png") << false;
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << false;
        // A backslash is refused even where it is an ordinary character in a file name, so a name
        // means the same on every system.
        QTest::newRow("backslash") << QStringLiteral("..\\x.png") << false;
        // C functions end a name at NUL and would see just "a.png", so the checked name and the
        // opened one would differ.
        QTest::newRow("NUL") << QStringLiteral("a.png") + QChar(0) + QStringLiteral("x") << false;
        QTest::newRow("line break") << QStringLiteral("a\n.png") << false;
        // U+0085 lies above ASCII, so a check for codes below 32 alone would let it through.
        QTest::newRow("C1 control") << QStringLiteral("a") + QChar(0x85) + QStringLiteral(".png") << false;
        // 251 letters and the 4 characters of ".png" make exactly 255 bytes, the longest name
        // allowed; the next row has one more.
        QTest::newRow("255 bytes") << QString(251, u'a') + QStringLiteral(".png") << true;
        QTest::newRow("256 bytes") << QString(252, u'a') + QStringLiteral(".png") << false;
        // 128 letters are well below 255 characters, but each takes two bytes in UTF-8, which
        // makes 256. The limit counts bytes.
        QTest::newRow("256 bytes of two-byte letters") << QString(128, QChar(0x0436)) << false;
    }
    void fileNameRule()
    {
        QFETCH(QString, name);
        // QTEST compares with the column named "safe" of the current row, so that column needs no
        // QFETCH.
        QTEST(DeckCoverStore::isSafeFileName(name), "safe");
    }

    void imageCheck_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("image");
        QTest::newRow("PNG") << encodedImage("PNG") << true;
        QTest::newRow("JPEG") << encodedImage("JPEG") << true;
        QTest::newRow("BMP") << encodedImage("BMP") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("text") << QByteArray("not an image at all, only words") << false;
        // The signature is right but no picture follows it. An image has to decode; its first
        // bytes are not enough.
        QTest::newRow("a PNG signature only") << encodedImage("PNG").left(8) << false;
        // The literal holds zero bytes, so its length of 24 is given; without it the array would
        // end at the first byte. It is split after \x18 because the "f" that follows would be read
        // as another hex digit.
        QTest::newRow("HEIC brand without a picture") << QByteArray("\x00\x00\x00\x18"
                                                                    "ftypheic\x00\x00\x00\x00"
                                                                    "mif1heic",
                                                                    24)
                                                      << false;
        const QByteArray heic = heicImage();
        if (!heic.isEmpty())
            QTest::newRow("HEIC") << heic << true;
    }
    void imageCheck()
    {
        QFETCH(QByteArray, bytes);
        QTEST(DeckCoverStore::isImage(bytes), "image");
    }

    // The map is taken whole or not at all: one value that is not text makes the entire map read
    // as empty, including the good entry for d1. A setting that was never written reads as empty
    // too.
    void storedMapIsReadAsAWhole()
    {
        QVERIFY(DeckCoverStore::storedFileNames(*m_store).isEmpty());
        m_store->set(QStringLiteral("deckCoverFileNames"),
                     QVariantMap{{QStringLiteral("d1"), QStringLiteral("a.png")}, {QStringLiteral("d2"), 5}});
        QVERIFY(DeckCoverStore::storedFileNames(*m_store).isEmpty()); // one value is no text
        m_store->set(QStringLiteral("deckCoverFileNames"), QVariantMap{{QStringLiteral("d1"), QStringLiteral("a.png")}});
        QCOMPARE(DeckCoverStore::storedFileNames(*m_store), (QMap<QString, QString>{{"d1", "a.png"}}));
    }

    void exportTakesOnlySafeNamedRegularImages()
    {
        QVERIFY(QDir().mkpath(m_covers));
        const QByteArray png = encodedImage("PNG");
        writeFile(m_covers + QStringLiteral("/good.png"), png);
        writeFile(m_covers + QStringLiteral("/words.png"), "no image");
        writeFile(m_home.filePath(QStringLiteral("outside.png")), png);
        // The link leads to a valid picture outside the covers folder. It is left out because it
        // is a link, not because of its content.
        QVERIFY(QFile::link(m_home.filePath(QStringLiteral("outside.png")), m_covers + QStringLiteral("/link.png")));
        QVERIFY(QDir().mkpath(m_covers + QStringLiteral("/folder.png")));
        // Nine entries, of which two go out. The others fail one by one: no file, no image, a
        // link, a folder, an empty name and two names with a slash.
        const QMap<QString, QString> names{
            {"good", "good.png"},   {"twin", "good.png"},    {"missing", "gone.png"},
            {"words", "words.png"}, {"link", "link.png"},    {"folder", "folder.png"},
            {"empty", ""},          {"slash", "x/good.png"}, {"climb", "../outside.png"},
        };

        const QList<DeckCoverStore::CoverFile> covers = DeckCoverStore::exportCoverFiles(names, m_covers);

        // Two decks may share one file, and each gets its own entry. QMap runs through its keys in
        // order, so "good" comes before "twin".
        QCOMPARE(covers.size(), 2);
        QCOMPARE(covers[0].deckID, QStringLiteral("good"));
        QCOMPARE(covers[1].deckID, QStringLiteral("twin"));
        for (const auto& cover : covers) {
            QCOMPARE(cover.fileName, QStringLiteral("good.png"));
            QCOMPARE(cover.bytes, png); // unchanged bytes
        }
    }

    void importWritesCheckedCoversAndMergesTheMap()
    {
        const QByteArray png = encodedImage("PNG");
        const QByteArray jpeg = encodedImage("JPEG");
        QVERIFY(QDir().mkpath(m_covers));
        writeFile(m_covers + QStringLiteral("/same.png"), "old bytes");
        writeFile(m_home.filePath(QStringLiteral("victim.png")), "keep me");
        // Writing through this link would change the file outside the folder. The import has to
        // replace the link itself, which the checks on linked.png and victim.png below confirm.
        QVERIFY(QFile::link(m_home.filePath(QStringLiteral("victim.png")), m_covers + QStringLiteral("/linked.png")));
        m_store->set(QStringLiteral("deckCoverFileNames"),
                     QVariantMap{{QStringLiteral("kept"), QStringLiteral("kept.png")},
                                 {QStringLiteral("replaced"), QStringLiteral("before.png")}});
        // The import is a static function with no object to emit from, so the news goes through
        // the shared notifier.
        QSignalSpy notified(&DeckCoverStoreNotifier::shared(), &DeckCoverStoreNotifier::deckCoverStoreDidChange);

        const QMap<QString, QByteArray> files{
            {"same.png", png}, {"new.jpg", jpeg}, {"linked.png", png}, {"words.png", "no image"}, {"../victim.png", png},
        };
        const QMap<QString, QString> names{
            {"replaced", "same.png"}, {"added", "new.jpg"},     {"link", "linked.png"},
            {"words", "words.png"},   {"absent", "absent.png"}, {"climb", "../victim.png"},
        };
        DeckCoverStore::importCoverFiles(files, names, *m_store);

        QCOMPARE(readFile(m_covers + QStringLiteral("/same.png")), png);
        QCOMPARE(readFile(m_covers + QStringLiteral("/new.jpg")), jpeg);
        QVERIFY(!QFileInfo(m_covers + QStringLiteral("/linked.png")).isSymLink());
        QCOMPARE(readFile(m_covers + QStringLiteral("/linked.png")), png);
        QCOMPARE(readFile(m_home.filePath(QStringLiteral("victim.png"))), QByteArray("keep me"));
        QVERIFY(!QFileInfo::exists(m_covers + QStringLiteral("/words.png")));
        // Just same.png, new.jpg and linked.png may be there. The System and Hidden flags also
        // list broken links and dot files, so leftovers of the writing would show up.
        QCOMPARE(QDir(m_covers).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 3);
        // The import merges: "kept" stays though the import does not mention it, and "replaced"
        // gets its new name. Decks whose file was refused or not supplied ("words", "climb",
        // "absent") get no entry.
        const QMap<QString, QString> expected{
            {"kept", "kept.png"}, {"replaced", "same.png"}, {"added", "new.jpg"}, {"link", "linked.png"}};
        QCOMPARE(DeckCoverStore::storedFileNames(*m_store), expected);
        // One import gives one announcement, however many files it wrote.
        QCOMPARE(notified.count(), 1);

        // Nothing to copy still announces the import.
        DeckCoverStore::importCoverFiles({}, {{"x", "y.png"}}, *m_store);
        QCOMPARE(notified.count(), 2);
        QCOMPARE(DeckCoverStore::storedFileNames(*m_store), expected);
    }

    void anObjectDecodesTheStoredCovers()
    {
        QVERIFY(QDir().mkpath(m_covers));
        writeFile(m_covers + QStringLiteral("/red.png"), paintedCover(Qt::red));
        writeFile(m_covers + QStringLiteral("/words.png"), "no image");
        m_store->set(QStringLiteral("deckCoverFileNames"),
                     QVariantMap{{QStringLiteral("red"), QStringLiteral("red.png")},
                                 {QStringLiteral("gone"), QStringLiteral("gone.png")},
                                 {QStringLiteral("words"), QStringLiteral("words.png")},
                                 {QStringLiteral("climb"), QStringLiteral("../red.png")}});
        DeckCoverStore covers(*m_store);
        // Decoding ends after the constructor has returned and is reported through the event loop,
        // so a spy attached now still catches the signal.
        QSignalSpy changed(&covers, &DeckCoverStore::imagesChanged);
        QVERIFY(changed.wait());
        // One of the four entries gives a picture. For the others the file is missing, holds no
        // image or has a name that climbs out of the folder, and none of them stops the rest.
        QCOMPARE(covers.images().keys(), QStringList{QStringLiteral("red")});
        QVERIFY(sameColor(covers.image(QStringLiteral("red"))->pixelColor(0, 0), Qt::red));
        QVERIFY(!covers.image(QStringLiteral("gone")));
        // Names whose file is missing stay in the map.
        QCOMPARE(covers.fileNames().size(), 4);
        QCOMPARE(DeckCoverStore::storedFileNames(*m_store).size(), 4);

        // A file replaced under the same name (as an import does) shows anew.
        writeFile(m_covers + QStringLiteral("/red.png"), paintedCover(Qt::blue));
        covers.reloadImages();
        QVERIFY(changed.wait());
        QVERIFY(sameColor(covers.image(QStringLiteral("red"))->pixelColor(0, 0), Qt::blue));
    }

    void coversAreDecodedAtTileSize()
    {
        const QImage large = DeckCoverStore::decodeCover(paintedCover(Qt::green, "JPEG", QSize(1800, 1200)));
        // Large covers shrink with their proportions kept: 1800 by 1200 becomes 900 by 600. Small
        // ones, as below, are not enlarged.
        QCOMPARE(large.size(), QSize(900, 600));
        const QImage small = DeckCoverStore::decodeCover(paintedCover(Qt::green, "PNG", QSize(90, 40)));
        QCOMPARE(small.size(), QSize(90, 40));
        QVERIFY(DeckCoverStore::decodeCover("no image").isNull());
        const QByteArray heic = heicImage();
        // The checks above have already run by now; the skip concerns the HEIC part alone.
        if (heic.isEmpty())
            QSKIP("libheif has no HEVC encoder here");
        const QImage decoded = DeckCoverStore::decodeCover(heic);
        QCOMPARE(decoded.size(), QSize(64, 64));
    }

    // An empty expected extension means the source is refused. The extension is read without
    // regard to case and written in lower case. "tiff" is accepted while "tif" is not.
    void fileNamesKeepSevenExtensions_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("extension");
        QTest::newRow("JPG") << "/p/Photo.JPG"
                             << "jpg";
        QTest::newRow("jpeg") << "/p/a.jpeg"
                              << "jpeg";
        QTest::newRow("heic") << "/p/a.HEIC"
                              << "heic";
        QTest::newRow("tiff") << "/p/a.tiff"
                              << "tiff";
        QTest::newRow("tif") << "/p/a.tif"
                             << "";
        QTest::newRow("webp") << "/p/a.webp"
                              << "";
        QTest::newRow("none") << "/p/a"
                              << "";
    }

    void fileNamesKeepSevenExtensions()
    {
        QFETCH(QString, source);
        QFETCH(QString, extension);
        const std::optional<QString> name = DeckCoverStore::makeFileName(source);
        if (extension.isEmpty()) {
            QVERIFY(!name);
            return;
        }
        QVERIFY(name);
        // The new name is an upper-case UUID plus the extension, so nothing of the source's own
        // name remains and two decks can choose files of the same name. The pattern is static so
        // that it is compiled once for all rows.
        static const QRegularExpression shape(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.(.+)$"));
        const QRegularExpressionMatch match = shape.match(*name);
        QVERIFY2(match.hasMatch(), qPrintable(*name));
        QCOMPARE(match.captured(1), extension);
    }

    void aChosenCoverReplacesTheOldOneAfterItIsWritten()
    {
        QVERIFY(QDir().mkpath(m_covers));
        writeFile(m_covers + QStringLiteral("/old.png"), paintedCover(Qt::red));
        m_store->set(QStringLiteral("deckCoverFileNames"), QVariantMap{{QStringLiteral("d"), QStringLiteral("old.png")}});
        DeckCoverStore covers(*m_store);
        QSignalSpy changed(&covers, &DeckCoverStore::imagesChanged);
        // The first decoding has to be over before a cover is chosen, so that the picture checked
        // later can only come from the new file.
        QVERIFY(changed.wait());

        const QByteArray chosen = paintedCover(Qt::blue, "JPEG");
        const QString source = m_home.filePath(QStringLiteral("Chosen.JPG"));
        writeFile(source, chosen);
        // The spy is attached before the call, so the signal cannot be missed. The outcome is
        // known once it arrives.
        QSignalSpy adopted(&covers, &DeckCoverStore::coverAdopted);
        covers.adoptCoverFile(QStringLiteral("d"), source);
        QVERIFY(adopted.wait());
        // The file name is generated, so the test has to look it up in the map.
        const QString name = covers.fileNames().value(QStringLiteral("d"));
        QVERIFY(name.endsWith(QStringLiteral(".jpg")));
        QCOMPARE(readFile(m_covers + u'/' + name), chosen); // the exact bytes
        QVERIFY(!QFileInfo::exists(m_covers + QStringLiteral("/old.png")));
        QVERIFY(sameColor(covers.image(QStringLiteral("d"))->pixelColor(0, 0), Qt::blue));
        QCOMPARE(DeckCoverStore::storedFileNames(*m_store), (QMap<QString, QString>{{QStringLiteral("d"), name}}));
        // Just the new file remains: the old one is deleted and no temporary file is left behind.
        QCOMPARE(QDir(m_covers).entryList(QDir::Files).size(), 1);
    }

    void refusedChoicesChangeNothing_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        // The bytes are a valid PNG, so it is the extension that gets this row refused. The "no
        // image" row is the reverse: a good extension with content that does not decode.
        QTest::newRow("webp") << "a.webp" << paintedCover(Qt::blue);
        QTest::newRow("tif") << "a.tif" << paintedCover(Qt::blue, "TIFF");
        QTest::newRow("no image") << "a.png" << QByteArray("words, not a picture");
        // An empty name tells the test to write nothing and pass a path that does not exist.
        QTest::newRow("missing") << "" << QByteArray();
    }

    void refusedChoicesChangeNothing()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QVERIFY(QDir().mkpath(m_covers));
        writeFile(m_covers + QStringLiteral("/old.png"), paintedCover(Qt::red));
        m_store->set(QStringLiteral("deckCoverFileNames"), QVariantMap{{QStringLiteral("d"), QStringLiteral("old.png")}});
        DeckCoverStore covers(*m_store);
        QSignalSpy changed(&covers, &DeckCoverStore::imagesChanged);
        QVERIFY(changed.wait());
        QString source = m_home.filePath(QStringLiteral("absent.png"));
        if (!fileName.isEmpty()) {
            source = m_home.filePath(fileName);
            writeFile(source, bytes);
        }
        QSignalSpy refused(&covers, &DeckCoverStore::coverRefused);
        covers.adoptCoverFile(QStringLiteral("d"), source);
        QVERIFY(refused.wait());
        // Name, picture and file of the old cover must all survive a refusal, which means nothing
        // of the old one may be given up before the new one is accepted.
        QCOMPARE(covers.fileNames().value(QStringLiteral("d")), QStringLiteral("old.png"));
        QVERIFY(sameColor(covers.image(QStringLiteral("d"))->pixelColor(0, 0), Qt::red));
        QCOMPARE(QDir(m_covers).entryList(QDir::Files), QStringList{QStringLiteral("old.png")});
    }

    void removingACoverDropsItsFileAndEntries()
    {
        QVERIFY(QDir().mkpath(m_covers));
        writeFile(m_covers + QStringLiteral("/a.png"), paintedCover(Qt::red));
        writeFile(m_covers + QStringLiteral("/b.png"), paintedCover(Qt::blue));
        m_store->set(QStringLiteral("deckCoverFileNames"),
                     QVariantMap{{QStringLiteral("a"), QStringLiteral("a.png")}, {QStringLiteral("b"), QStringLiteral("b.png")}});
        DeckCoverStore covers(*m_store);
        QSignalSpy changed(&covers, &DeckCoverStore::imagesChanged);
        QVERIFY(changed.wait());
        // Removal takes effect at once: the picture, the file and the stored entry are checked
        // right after the call, without waiting for a signal.
        covers.removeCover(QStringLiteral("a"));
        QVERIFY(!covers.image(QStringLiteral("a")));
        QVERIFY(covers.image(QStringLiteral("b")));
        QVERIFY(!QFileInfo::exists(m_covers + QStringLiteral("/a.png")));
        QCOMPARE(DeckCoverStore::storedFileNames(*m_store), (QMap<QString, QString>{{"b", "b.png"}}));
        // A cover already gone is removed without complaint.
        covers.removeCover(QStringLiteral("never"));
        QCOMPARE(covers.fileNames().size(), 1);
    }

    // Legacy bookmarks are turned into covers when a store object is built. The three decks cover
    // the cases: "new" resolves to a picture, "has" already owns a cover and is not asked about,
    // and "lost" does not resolve.
    void legacyBookmarksMigrateThroughTheResolver()
    {
        const QString picture = m_home.filePath(QStringLiteral("legacy.PNG"));
        writeFile(picture, paintedCover(Qt::red));
        m_store->set(QStringLiteral("deckCoverFileNames"), QVariantMap{{QStringLiteral("has"), QStringLiteral("has.png")}});
        m_store->set(QStringLiteral("deckCoverBookmarks"),
                     QVariantMap{{QStringLiteral("new"), QByteArray("bm-ok")},
                                 {QStringLiteral("has"), QByteArray("bm-ok")},
                                 {QStringLiteral("lost"), QByteArray("bm-lost")}});
        QStringList asked;
        // Each question is noted, so the test can count which bookmarks were tried as well as what
        // came of them.
        const auto resolver = [&](const QByteArray& bookmark) -> std::optional<QString> {
            asked.append(QString::fromUtf8(bookmark));
            return bookmark == "bm-ok" ? std::optional<QString>(picture) : std::nullopt;
        };
        {
            // The inner block ends the first store's life before the second is built on the same
            // settings.
            DeckCoverStore covers(*m_store, resolver);
            QSignalSpy changed(&covers, &DeckCoverStore::imagesChanged);
            QVERIFY(changed.wait());
            QVERIFY(covers.image(QStringLiteral("new")));
            QVERIFY(covers.fileNames().value(QStringLiteral("new")).endsWith(QStringLiteral(".png")));
            QCOMPARE(covers.fileNames().value(QStringLiteral("has")), QStringLiteral("has.png"));
            QVERIFY(!covers.fileNames().contains(QStringLiteral("lost")));
            QCOMPARE(asked.size(), 2); // the deck with a cover is skipped
            covers.removeCover(QStringLiteral("new"));
        }
        // The legacy setting is never written; an unresolved bookmark and a
        // removed cover whose bookmark resolves are tried again.
        QCOMPARE(m_store->map(QStringLiteral("deckCoverBookmarks"))->size(), 3);
        asked.clear();
        DeckCoverStore again(*m_store, resolver);
        // "new" lost its entry through removeCover() and "lost" never had one, so both are asked
        // about again; "has" is still skipped.
        QCOMPARE(asked.size(), 2);
        // No wait is needed here: migrated names are in the map when the constructor returns, and
        // just the pictures come later.
        QVERIFY(again.fileNames().contains(QStringLiteral("new")));

        // The desktop's own resolver finds nothing: the setting stays as it was.
        const QMap<QString, QString> before = DeckCoverStore::storedFileNames(*m_store);
        DeckCoverStore plain(*m_store);
        QCOMPARE(plain.fileNames(), before);
    }

    void anUnwritableFolderFailsTheImport()
    {
        // Only the parent folder is made. The covers path itself is then taken by a plain file, so
        // the folder cannot be created.
        QVERIFY(QDir().mkpath(QFileInfo(m_covers).path()));
        writeFile(m_covers, "a file where the folder belongs");
        QSignalSpy notified(&DeckCoverStoreNotifier::shared(), &DeckCoverStoreNotifier::deckCoverStoreDidChange);
        // Files are written before the map is stored and the change announced, so a failed write
        // leaves the settings without an entry and sends no signal.
        QVERIFY_THROWS_EXCEPTION(DeckCoverStoreError,
                                 DeckCoverStore::importCoverFiles({{"a.png", encodedImage("PNG")}}, {{"d", "a.png"}}, *m_store));
        QCOMPARE(notified.count(), 0);
        QVERIFY(!m_store->contains(QStringLiteral("deckCoverFileNames")));
    }
};

// A core application is enough: QImage and filling rectangles on it need no window system, and the
// event loop that delivers the store's signals is still there.
QTEST_GUILESS_MAIN(DeckCoverStoreTest)
#include "tst_deck_cover_store.moc"
