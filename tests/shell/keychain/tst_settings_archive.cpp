// The settings archive through its controller, with every archive made here
// by libzip: the round trip (export, change, import, equal), the layout of an
// exported archive, an export that cannot write, the checks and the apply
// rules of a settings file, and a table of hostile archives, each of which
// must change no setting and write no file.

#include "../support/ZipFixtures.h"

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "deckviews/DeckCoverStore.h"
#include "model/KorvanelLocalization.h"
#include "shell/SettingsArchive.h"
#include "shell/SettingsArchiveController.h"
#include "support/FakeClock.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

// These four texts are status keys, compared with exportStatusKey() after an operation ends.
// Export and import report through that one property, so a later result replaces the earlier one.
const QString exported = QStringLiteral("Конфигурация экспортирована");
const QString exportFailed = QStringLiteral("Не удалось сохранить конфигурацию");
const QString imported = QStringLiteral("Конфигурация импортирована");
const QString importFailed = QStringLiteral("Не удалось импортировать конфигурацию");
// Milliseconds, so two minutes. It is an upper bound: the waits end as soon as the controller
// stops being busy.
constexpr int archiveWait = 120000; // the 1 GiB rows under the sanitizers

// Encodes a 16 by 12 picture of one colour in memory. Tests call it again to get the bytes they
// expect, so the same colour must give the same bytes each time within a run.
QByteArray png(Qt::GlobalColor colour = Qt::darkCyan)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A file that cannot be opened reads as an empty array, the same as an empty file. Comparing the
// result with a picture's bytes therefore still fails when the file is missing.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, so a cover can be written before its folder exists. A failed
// QVERIFY or QCOMPARE here marks the test as failed but returns only from this helper; the calling
// test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A settings file that passes every check, dark and with one cover.
QJsonObject validSettings()
{
    // Tests start from this object and spoil one part of it, so a refusal can be traced to that
    // part. Its values differ from what a fresh store exports, such as "dark" against "system",
    // which makes an applied import visible.
    return QJsonObject{
        {"formatVersion", 13},
        {"themeMode", "dark"},
        {"accentMode", "sakura"},
        {"customAccentHex", "#112233"},
        {"interfaceLanguage", "en"},
        {"autoOCR", true},
        {"deckCoverFiles", QJsonObject{{"deck-1", "cover.png"}}},
    };
}

QByteArray jsonBytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

// Every file and link under `root` with its size.
QStringList filesUnder(const QString& root)
{
    QStringList files;
    // QDir::System is needed for FIFOs and broken links, which would otherwise be missing from the
    // list. Subdirectories without FollowSymlinks keeps the walk from leaving `root` through a
    // link.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // A line looks like "taken/inner 0". Folders count as 0 because the file system decides
        // their size, and it may change without a file being added or removed for good.
        files << QDir(root).relativeFilePath(info.filePath()) + u' ' + QString::number(info.isDir() ? 0 : info.size());
    }
    // QDirIterator gives no fixed order, so the list is sorted to let two listings be compared
    // with ==.
    files.sort();
    return files;
}

// Copies the whole store, so comparing two snapshots shows added and removed keys as well as
// changed values.
QVariantMap snapshot(const SettingsStore& store)
{
    QVariantMap values;
    for (const QString& key : store.keys())
        values.insert(key, store.value(key));
    return values;
}

// The names of an archive's entries, and which are stored uncompressed.
QMap<QString, bool> entriesOf(const QString& path)
{
    // An archive that cannot be opened gives an empty map, which fails the callers' comparison of
    // the names. QMap keeps its keys sorted, so the order of entries in the archive does not
    // matter to the tests.
    QMap<QString, bool> entries;
    int error = 0;
    // ZIP_CHECKCONS adds libzip's stricter consistency checks, so an export whose headers disagree
    // with its directory fails to open here.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        // stat.name belongs to the open archive, so the name is copied into a QString before the
        // archive is discarded.
        entries.insert(QString::fromUtf8(stat.name), stat.comp_method == ZIP_CM_STORE);
    }
    // zip_discard closes and frees the handle without writing anything back, which leaves the
    // tested file as the export made it.
    zip_discard(archive);
    return entries;
}

// Takes the unpacked size from the directory, makes a buffer of that size and reads the entry in
// one call. An unreadable archive and an absent entry both give an empty array.
QByteArray entryData(const QString& path, const char* name)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    QByteArray bytes;
    if (!archive)
        return bytes;
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) == 0) {
        bytes.resize(qsizetype(stat.size));
        zip_file_t* file = zip_fopen(archive, name, 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
    }
    zip_discard(archive);
    return bytes;
}

// Holds one fresh store, model and controller for a test and drives the controller as the two
// buttons would. The settings file lives in a temporary folder, but the covers folder is shared by
// the whole process, so only one rig should exist at a time.
class ArchiveRig {
public:
    ArchiveRig()
    {
        // execute() waits for the tool to end, so the token entry is cleared before the model
        // below is given the token store.
        QProcess::execute(QStringLiteral("secret-tool"),
                          {QStringLiteral("clear"), QStringLiteral("service"), QStringLiteral("local.korvanel.mac"),
                           QStringLiteral("account"), QStringLiteral("api-token")});
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.json")));
        // The localization keeps a process-wide pointer to this store, which is why the destructor
        // sets it back to null before the store is freed.
        KorvanelLocalization::setSettingsStore(settings.get());
        model = std::make_unique<KorvanelModel>(*settings, clock, tokenStore);
        controller = std::make_unique<SettingsArchiveController>(*settings, *model);
        // The first function answers for the export, the second for the import. They read the
        // members when they are called, so a path has to be set before the operation starts. An
        // empty optional stands for a cancelled dialog.
        controller->setChooser({[this] { return exportPath; }, [this] { return importPath; }});
        // Creates .local/share in the home folder now, so that a test listing the home folder
        // before and after an import finds it in both lists.
        QDir(QDir::home().filePath(QStringLiteral(".local/share"))).mkpath(QStringLiteral("."));
        covers = DeckCoverStore::coverDirectory();
    }
    // Tears down in reverse order of use: the controller was given the model, and the model was
    // given the store. The store itself is a member and is freed after this body, when nothing
    // points to it any longer.
    ~ArchiveRig()
    {
        controller.reset();
        model.reset();
        KorvanelLocalization::setSettingsStore(nullptr);
        // The covers lie outside the rig's temporary folder and would otherwise stay for the next
        // test, where the hostile rows require that the folder does not exist.
        QDir(covers).removeRecursively();
    }

    // Returns true when an import started and ended in time, whether it succeeded or not; the
    // caller reads the outcome from exportStatusKey(). It relies on startImport() setting busy
    // before it returns, so a controller that is idle at once means that nothing was started, as
    // after a cancel.
    bool runImport(const QString& path)
    {
        importPath = path;
        controller->startImport();
        if (!controller->busy())
            return false;
        // qWaitFor runs the event loop while it waits, so queued results can reach the controller.
        // A plain sleep would block them.
        return QTest::qWaitFor([this] { return !controller->busy(); }, archiveWait);
    }
    // The counterpart of runImport with the same meaning of the result: a failed export still
    // returns true and shows in the status key.
    bool runExport(const QString& path)
    {
        exportPath = path;
        controller->startExport();
        if (!controller->busy())
            return false;
        return QTest::qWaitFor([this] { return !controller->busy(); }, archiveWait);
    }

    // The order of declaration matters, since members are destroyed from the last to the first.
    // The folder outlives the store whose file is in it, and the clock and token store outlive the
    // model that uses them.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    FakeClock clock;
    KeychainTokenStore tokenStore;
    std::unique_ptr<KorvanelModel> model;
    std::unique_ptr<SettingsArchiveController> controller;
    // Both paths start empty, so an operation started without runExport or runImport behaves as a
    // cancelled dialog.
    std::optional<QString> exportPath;
    std::optional<QString> importPath;
    QString covers;
};

} // namespace

// The archives that take long to make are built once in initTestCase and then only read. Tests
// that go through the controller each make their own ArchiveRig, so no setting is carried from one
// row to the next.
class SettingsArchiveTest : public QObject {
    Q_OBJECT

private:
    // Kept apart from the home folder, so the hostile rows can list both places and see in which
    // of them a file appeared.
    QTemporaryDir m_fixtures;
    QString m_zerosArchive;      // settings.json of 1 GiB of zeros, declared truly
    QString m_lyingZerosArchive; // the same, declaring 100 bytes
    QString m_manyEntries;       // a good archive with 20,000 empty entries more
    QString m_manyEntriesZip64;  // the same, ended by a ZIP64 end record
    QString m_manyEntriesHidden; // the same, declaring 4 entries

    QString fixture(const QString& name) const { return m_fixtures.filePath(name); }

    // An archive with a valid settings file and its cover, plus `extra`.
    QString goodArchive(const QString& name, const QList<ZipEntry>& extra = {}) const
    {
        // Three entries come before `extra`, a number on which the entry-limit test counts. A test
        // row keeps just the path and opens the file later, so each row needs a name of its own.
        QList<ZipEntry> entries{
            {"settings.json", jsonBytes(validSettings())},
            {"deck-covers/", {}, true},
            {"deck-covers/cover.png", png()},
        };
        entries += extra;
        makeZip(fixture(name), entries);
        return fixture(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixtures.isValid());
        QVERIFY(!m_fixtures.path().startsWith(QDir::homePath())); // the fixtures are outside HOME
        m_zerosArchive = fixture(QStringLiteral("zeros.zip"));
        ZipEntry zeros{"settings.json"};
        zeros.zeros = qint64(1) << 30;
        // Deflate packs zeros about a thousand to one, so 1 GiB takes roughly 1 MiB on disk. The
        // archive thus stays far below 50 MiB and cannot be refused for its own size, which leaves
        // the unpacked size as the thing tested.
        zeros.stored = false;
        makeZip(m_zerosArchive, {zeros});
        m_lyingZerosArchive = fixture(QStringLiteral("lying-zeros.zip"));
        QVERIFY(QFile::copy(m_zerosArchive, m_lyingZerosArchive));
        // The compressed data stay the same and still unpack to 1 GiB. A reader that checks just
        // the declared 100 bytes would let them through.
        declareSize(m_lyingZerosArchive, "settings.json", 100);

        QList<ZipEntry> empty;
        for (int i = 0; i < 20000; ++i)
            empty.append({"extra/" + QByteArray::number(i)});
        // 20,000 empty entries and the three of a good archive make 20,003. The settings and the
        // cover in it are valid, so the count is the one reason to refuse it.
        m_manyEntries = goodArchive(QStringLiteral("many.zip"), empty);
        m_manyEntriesZip64 = fixture(QStringLiteral("many-zip64.zip"));
        QVERIFY(QFile::copy(m_manyEntries, m_manyEntriesZip64));
        useZip64End(m_manyEntriesZip64);
        m_manyEntriesHidden = fixture(QStringLiteral("many-hidden.zip"));
        QVERIFY(QFile::copy(m_manyEntries, m_manyEntriesHidden));
        // The directory still holds 20,003 records and just the number in the end record becomes
        // 4, so a reader that relies on that number would miss the others.
        declareEntryCount(m_manyEntriesHidden, 4);
    }

    // Sets many values away from their defaults, exports them, checks the file, clears everything
    // and imports it again. The snapshot taken before the clearing is the reference for the
    // result.
    void aRoundTripRestoresTheSettingsAndCovers()
    {
        ArchiveRig rig;
        SettingsStore& store = *rig.settings;
        // Settings of the same kind get different values, such as 0.25, 0.5 and 0.75 for the three
        // volumes, so that two of them swapped on the way would be noticed.
        const QVariantMap values{
            {"themeMode", "dark"},
            {"accentMode", "custom"},
            {"customAccentHex", "#1A2B3C"},
            {"interfaceLanguage", "ja"},
            {"furiganaDisplayMode", "inline"},
            {"videoSubtitleFontSize", 30.5},
            {"videoSubtitleColorHex", "#FFEE00"},
            {"videoAutoplay", true},
            {"wordAudioVolume", 0.25},
            {"wordVideoVolume", 0.5},
            {"videoPlaybackVolume", 0.75},
            {"pauseVideoOnSubtitleHover", false},
            {"pauseVideoAtSubtitleEnd", true},
            {"skipVideoSilence", true},
            {"searchFrequencyFilter", "hideFrequent"},
            {"deckCardsLevelFilter", "N5,N4"},
            {"deckCardsScriptFilter", "kanji"},
            {"deckCardsFrequencyFilter", "onlyFrequent"},
            {"immersionPreviousInterfaceLanguage", "ru"},
            {"immersionPreviousFuriganaDisplayMode", "above"},
            {"didSuggestImmersionMode", true},
        };
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            store.set(it.key(), it.value());
        // The shortcut and autoOCR are set through the model and not the store, and are later read
        // back from it, so the test also covers that an import reaches the running model.
        rig.model->updateGlobalShortcut(40, 0x900);
        rig.model->setAutoOCR(true);
        const QByteArray red = png(Qt::red), blue = png(Qt::blue);
        writeFile(rig.covers + QStringLiteral("/A.png"), red);
        writeFile(rig.covers + QStringLiteral("/B.png"), blue);
        // deck-3 names a file that was never written. The export drops such a deck, so the map in
        // the archive has two entries and not three.
        store.set(QStringLiteral("deckCoverFileNames"),
                  QVariantMap{{"deck-1", "A.png"}, {"deck-2", "B.png"}, {"deck-3", "missing.png"}});

        const QString archive = rig.dir.filePath(QStringLiteral("out.zip"));
        QVERIFY(rig.runExport(archive));
        QCOMPARE(rig.controller->exportStatusKey(), exported);

        // The layout: the settings file and the covers folder at the root,
        // covers unchanged and stored.
        const QMap<QString, bool> entries = entriesOf(archive);
        QCOMPARE(entries.keys(), (QStringList{"deck-covers/", "deck-covers/A.png", "deck-covers/B.png", "settings.json"}));
        // True means stored without compression. A name missing from this const map would read as
        // false and fail here too.
        QVERIFY(entries["deck-covers/A.png"] && entries["deck-covers/B.png"]);
        QCOMPARE(entryData(archive, "deck-covers/A.png"), red);
        const QByteArray settingsText = entryData(archive, "settings.json");
        const QJsonObject file = QJsonDocument::fromJson(settingsText).object();
        QCOMPARE(file.size(), 25);
        QCOMPARE(file["formatVersion"].toInteger(), 13);
        QCOMPARE(file["deckCoverFiles"].toObject(), (QJsonObject{{"deck-1", "A.png"}, {"deck-2", "B.png"}}));
        QCOMPARE(file["globalShortcutKeyCode"].toInteger(), 40);
        // The fallback is true, so a key that is missing or not a boolean fails the comparison
        // instead of passing as false.
        QCOMPARE(file["showOnlyFrequentSearchResults"].toBool(true), false);
        QCOMPARE(file["immersionMode"].toObject()["hasHandledSuggestion"].toBool(), true);
        QStringList topKeys;
        // Qt indents top-level keys by four spaces and nested ones by eight, so the pattern finds
        // just the top level. The raw text has to be searched because QJsonObject sorts its keys
        // itself, and a parsed object could not show the order in the file.
        const QRegularExpression topKey(QStringLiteral("^    \"(\\w+)\":"), QRegularExpression::MultilineOption);
        for (auto it = topKey.globalMatch(QString::fromUtf8(settingsText)); it.hasNext();)
            topKeys << it.next().captured(1);
        // The same count as in the parsed object. A key written twice would appear twice here but
        // once there.
        QCOMPARE(topKeys.size(), 25);
        QStringList sorted = topKeys;
        sorted.sort();
        QCOMPARE(topKeys, sorted); // indented, keys in sorted order

        // Change everything, then import the archive back.
        const QVariantMap before = snapshot(store);
        for (const QString& key : values.keys())
            store.remove(key);
        store.remove(QStringLiteral("deckCoverFileNames"));
        QDir(rig.covers).removeRecursively();
        // Gives the model other values than the exported 40 and 0x900, so that the later checks
        // cannot pass on values that were simply left in place.
        rig.model->updateGlobalShortcut(12, 0x100);
        rig.model->setAutoOCR(false);
        // Created after the clearing, so it counts just the signals of the import.
        QSignalSpy coversChanged(&DeckCoverStoreNotifier::shared(), &DeckCoverStoreNotifier::deckCoverStoreDidChange);

        QVERIFY(rig.runImport(archive));
        QCOMPARE(rig.controller->exportStatusKey(), imported);
        QVariantMap after = snapshot(store);
        // The import adds this key, which the store did not have before. take() checks it and
        // removes it, so the rest can be compared as a whole.
        QCOMPARE(after.take(QStringLiteral("interfaceLanguageUserSelected")), QVariant(true));
        QVariantMap expected = before;
        // The one other expected difference: deck-3 had no picture to export, so it does not come
        // back.
        expected[QStringLiteral("deckCoverFileNames")] = QVariantMap{{"deck-1", "A.png"}, {"deck-2", "B.png"}};
        QCOMPARE(after, expected);
        QCOMPARE(rig.model->globalShortcutKeyCode(), 40u);
        QCOMPARE(rig.model->globalShortcutModifiers(), 0x900u);
        QCOMPARE(rig.model->isAutoOCR(), true);
        QCOMPARE(readFile(rig.covers + QStringLiteral("/A.png")), red);
        QCOMPARE(readFile(rig.covers + QStringLiteral("/B.png")), blue);
        // Two covers were restored but one signal is sent, so listeners reload once for each
        // import and not for each picture.
        QCOMPARE(coversChanged.count(), 1);
    }

    void oneOperationAtATimeAndACancelKeepsTheStatus()
    {
        ArchiveRig rig;
        int asked = 0;
        const QString archive = rig.dir.filePath(QStringLiteral("once.zip"));
        // These choosers count how often a path is asked for. A start that is ignored must not
        // even open a dialog, which the status alone would not show.
        rig.controller->setChooser({[&] {
                                        ++asked;
                                        return std::optional<QString>(archive);
                                    },
                                    [&] {
                                        ++asked;
                                        return std::optional<QString>();
                                    }});
        QSignalSpy busy(rig.controller.get(), &SettingsArchiveController::busyChanged);
        QSignalSpy status(rig.controller.get(), &SettingsArchiveController::exportStatusKeyChanged);

        rig.controller->startExport();
        QVERIFY(rig.controller->busy());
        rig.controller->startExport(); // both buttons are disabled meanwhile
        rig.controller->startImport();
        QCOMPARE(asked, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.controller->busy(), archiveWait);
        // One change to busy and one back. The two ignored starts add none.
        QCOMPARE(busy.count(), 2);
        QCOMPARE(status.count(), 1);
        QCOMPARE(rig.controller->exportStatusKey(), exported);

        rig.controller->startImport(); // cancelled
        // The counter shows that the import did ask for a path, so the unchanged status comes from
        // the cancel and not from an ignored start.
        QCOMPARE(asked, 2);
        QVERIFY(!rig.controller->busy());
        QCOMPARE(rig.controller->exportStatusKey(), exported);
        QCOMPARE(status.count(), 1);
    }

    void anExportWithoutCoversStillHasTheFolder()
    {
        ArchiveRig rig;
        const QString archive = rig.dir.filePath(QStringLiteral("bare.zip"));
        QVERIFY(rig.runExport(archive));
        QCOMPARE(rig.controller->exportStatusKey(), exported);
        // The folder entry is written even with no cover in it, so an exported archive has the
        // same layout in both cases.
        QCOMPARE(entriesOf(archive).keys(), (QStringList{"deck-covers/", "settings.json"}));
        const QJsonObject file = QJsonDocument::fromJson(entryData(archive, "settings.json")).object();
        QCOMPARE(file.size(), 25);
        QCOMPARE(file["themeMode"].toString(), QStringLiteral("system")); // the defaults, not written to the store
        QCOMPARE(file["deckCoverFiles"].toObject(), QJsonObject());
        // Reading the defaults for the export must not store them, or a setting the user never
        // touched would become a chosen one.
        QVERIFY(!rig.settings->contains(QStringLiteral("themeMode")));
    }

    void anExportThatCannotWriteLeavesNothing_data()
    {
        // A target that starts with a slash is used as it stands; the others are resolved inside
        // the rig's folder. /proc refuses new files even to root, where a folder with restricted
        // permissions would not.
        QTest::addColumn<QString>("target");
        QTest::newRow("a folder at the chosen path") << QStringLiteral("taken");
        QTest::newRow("under a file") << QStringLiteral("plain.txt/out.zip");
        QTest::newRow("a folder that cannot hold files") << QStringLiteral("/proc/korvanel-settings.zip");
    }
    void anExportThatCannotWriteLeavesNothing()
    {
        QFETCH(QString, target);
        ArchiveRig rig;
        // The inner folder gives "taken" some content, so the listing shows it if the export
        // removed or replaced the folder.
        QVERIFY(QDir(rig.dir.path()).mkpath(QStringLiteral("taken/inner")));
        writeFile(rig.dir.filePath(QStringLiteral("plain.txt")), "text");
        const QStringList before = filesUnder(rig.dir.path());
        rig.controller->setChooser({[] { return std::optional<QString>(); }, {}});
        rig.controller->startExport(); // cancelled: no status
        QVERIFY(!rig.controller->busy());
        QCOMPARE(rig.controller->exportStatusKey(), std::nullopt);
        rig.controller->setChooser({[&] { return std::optional<QString>(rig.exportPath); }, {}});

        // runExport returning true means that the operation ran and ended. The failure itself is
        // checked through the status key on the next line.
        QVERIFY(rig.runExport(target.startsWith(u'/') ? target : rig.dir.filePath(target)));
        QCOMPARE(rig.controller->exportStatusKey(), exportFailed);
        QStringList after = filesUnder(rig.dir.path());
        after.removeAll(QStringLiteral("settings.json ") + QString::number(QFileInfo(rig.settings->filePath()).size()));
        QStringList expected = before;
        expected.removeAll(QStringLiteral("settings.json ") + QString::number(QFileInfo(rig.settings->filePath()).size()));
        QCOMPARE(after, expected); // no partial or temporary file
    }

    void settingsFileChecks_data()
    {
        // Each row takes validSettings(), puts in `changes`, takes out `removed` and says whether
        // the import must accept the result.
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<bool>("accepted");
        const QStringList none;
        QTest::newRow("valid") << QJsonObject() << none << true;
        // Versions 1 to 13 are the range: 0 and 14 lie just outside it, 1 is the lower end, and
        // the unchanged row covers 13. Text and fractions are refused even when they are near a
        // valid number.
        QTest::newRow("format 0") << QJsonObject{{"formatVersion", 0}} << none << false;
        QTest::newRow("format 1") << QJsonObject{{"formatVersion", 1}} << none << true;
        QTest::newRow("format 14") << QJsonObject{{"formatVersion", 14}} << none << false;
        QTest::newRow("format as text") << QJsonObject{{"formatVersion", "13"}} << none << false;
        QTest::newRow("format 13.5") << QJsonObject{{"formatVersion", 13.5}} << none << false;
        QTest::newRow("no theme") << QJsonObject() << QStringList{"themeMode"} << false;
        QTest::newRow("no autoOCR") << QJsonObject() << QStringList{"autoOCR"} << false;
        // The types are strict: a number does not count as a boolean, just as the text "13" does
        // not count as a version.
        QTest::newRow("autoOCR as 1") << QJsonObject{{"autoOCR", 1}} << none << false;
        QTest::newRow("Dark") << QJsonObject{{"themeMode", "Dark"}} << none << false;
        QTest::newRow("unknown accent") << QJsonObject{{"accentMode", "purple"}} << none << false;
        QTest::newRow("unknown language") << QJsonObject{{"interfaceLanguage", "de"}} << none << false;
        QTest::newRow("bad hex") << QJsonObject{{"customAccentHex", "#12345"}} << none << false;
        // The volumes range from 0 to 1 with both ends allowed. 1.0001 and -0.1 are just outside,
        // and the row with 0 and 1 also shows that whole numbers are taken.
        QTest::newRow("volume 1.0001") << QJsonObject{{"wordAudioVolume", 1.0001}} << none << false;
        QTest::newRow("volume -0.1") << QJsonObject{{"wordVideoVolume", -0.1}} << none << false;
        QTest::newRow("volume 0 and 1") << QJsonObject{{"wordAudioVolume", 0}, {"videoPlaybackVolume", 1}} << none << true;
        QTest::newRow("video volume 2") << QJsonObject{{"videoPlaybackVolume", 2}} << none << false;
        QTest::newRow("two levels") << QJsonObject{{"deckCardsLevelFilter", "N5,N4"}} << none << true;
        QTest::newRow("level all") << QJsonObject{{"deckCardsLevelFilter", "all"}} << none << true;
        // A filter is either "all" or names separated by commas. "N5,,N4" has an empty name in the
        // middle and "N5," has one at the end, and either one fails the whole file.
        QTest::newRow("two commas") << QJsonObject{{"deckCardsLevelFilter", "N5,,N4"}} << none << false;
        QTest::newRow("trailing comma") << QJsonObject{{"deckCardsLevelFilter", "N5,"}} << none << false;
        QTest::newRow("lower-case level") << QJsonObject{{"deckCardsLevelFilter", "n5"}} << none << false;
        QTest::newRow("All") << QJsonObject{{"deckCardsLevelFilter", "All"}} << none << false;
        QTest::newRow("scripts") << QJsonObject{{"deckCardsScriptFilter", "hiragana,kanji"}} << none << true;
        QTest::newRow("unknown script") << QJsonObject{{"deckCardsScriptFilter", "romaji"}} << none << false;
        QTest::newRow("unknown deck frequency") << QJsonObject{{"deckCardsFrequencyFilter", "rare"}} << none << false;
        QTest::newRow("unknown furigana") << QJsonObject{{"furiganaDisplayMode", "below"}} << none << false;
        QTest::newRow("unknown previous language")
            << QJsonObject{{"immersionMode",
                            QJsonObject{{"enabled", false}, {"hasHandledSuggestion", true}, {"previousInterfaceLanguage", "fr"}}}}
            << none << false;
        // The immersion object may be left out altogether, as the valid row does, but when it is
        // present it must have hasHandledSuggestion.
        QTest::newRow("immersion without its flag")
            << QJsonObject{{"immersionMode", QJsonObject{{"enabled", false}}}} << none << false;
        // Not everything unknown is an error: this filter value and an unknown key are passed
        // over, while an unknown theme or accent fails the file.
        QTest::newRow("unknown search filter is no failure")
            << QJsonObject{{"searchFrequencyFilter", "whatever"}, {"unknownKey", 5}} << none << true;
        // The map is checked even though a bare settings file brings no pictures along.
        QTest::newRow("cover map of numbers") << QJsonObject{{"deckCoverFiles", QJsonObject{{"d", 5}}}} << none << false;
    }
    void settingsFileChecks()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(QStringList, removed);
        QFETCH(bool, accepted);
        ArchiveRig rig;
        QJsonObject object = validSettings();
        // insert() replaces a key that is already there, so a row can spoil a valid value as well
        // as add a new one.
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            object.insert(it.key(), it.value());
        for (const QString& key : removed)
            object.remove(key);
        const QString path = rig.dir.filePath(QStringLiteral("settings.json.txt"));
        writeFile(path, jsonBytes(object));
        const QVariantMap before = snapshot(*rig.settings);

        QVERIFY(rig.runImport(path));
        QCOMPARE(rig.controller->exportStatusKey(), accepted ? imported : importFailed);
        // No accepted row changes the theme, so "dark" shows that the file was applied. For a
        // refused one the whole store must be as it was, which rules out applying the keys that
        // came before the bad one.
        if (accepted)
            QCOMPARE(rig.settings->text(QStringLiteral("themeMode")), QStringLiteral("dark"));
        else
            QCOMPARE(snapshot(*rig.settings), before);
    }

    void applyRules()
    {
        ArchiveRig rig;
        SettingsStore& store = *rig.settings;
        // Values are stored beforehand so that "left alone" can be told from "reset to the
        // default".
        store.set(QStringLiteral("videoSubtitleFontSize"), 28.0);
        store.set(QStringLiteral("searchFrequencyFilter"), QStringLiteral("all"));
        store.set(QStringLiteral("wordAudioVolume"), 0.3);
        QJsonObject object = validSettings();
        object["interfaceLanguage"] = "ja";
        object["furiganaDisplayMode"] = "hidden";
        // This size and the colour "red" are not taken, but the import still succeeds and each
        // setting keeps its earlier state. A bad customAccentHex, in contrast, fails the whole
        // file.
        object["videoSubtitleFontSize"] = 60;
        object["videoSubtitleColorHex"] = "red";
        // With a filter value that is not known, the older boolean decides:
        // showOnlyFrequentSearchResults is true, so the store ends up with "onlyFrequent" in place
        // of the earlier "all".
        object["searchFrequencyFilter"] = "whatever";
        object["showOnlyFrequentSearchResults"] = true;
        object["globalShortcutKeyCode"] = 40;
        object["globalShortcutModifiers"] = 0;
        // A bare file's cover map is of no use, and its extension may be anything.
        const QString path = rig.dir.filePath(QStringLiteral("exported-settings"));
        writeFile(path, jsonBytes(object));
        QSignalSpy coversChanged(&DeckCoverStoreNotifier::shared(), &DeckCoverStoreNotifier::deckCoverStoreDidChange);

        QVERIFY(rig.runImport(path));
        QCOMPARE(rig.controller->exportStatusKey(), imported);
        QCOMPARE(store.number(QStringLiteral("videoSubtitleFontSize")), 28.0);
        QVERIFY(!store.contains(QStringLiteral("videoSubtitleColorHex")));
        QCOMPARE(store.text(QStringLiteral("searchFrequencyFilter")), QStringLiteral("onlyFrequent"));
        QCOMPARE(store.number(QStringLiteral("wordAudioVolume")), 0.3); // absent in the file
        // The file has no immersionMode object and the test never sets this flag, so the import
        // itself sets it here.
        QCOMPARE(store.flag(QStringLiteral("didSuggestImmersionMode")), true);
        QCOMPARE(store.flag(QStringLiteral("interfaceLanguageUserSelected")), true);
        QCOMPARE(rig.model->globalShortcutKeyCode(), 45u); // a zero mask is not taken
        QCOMPARE(rig.model->isAutoOCR(), true);
        // A bare file leaves the covers alone: no signal is sent and its map, which names
        // cover.png, is not stored.
        QCOMPARE(coversChanged.count(), 0);
        QVERIFY(!store.contains(QStringLiteral("deckCoverFileNames")));

        // The same file named .ZIP is read as an archive, and is none.
        const QString zipNamed = rig.dir.filePath(QStringLiteral("settings.ZIP"));
        // The content is the JSON that was just accepted, so the name alone makes the difference.
        // The ending is compared without regard to case.
        QVERIFY(QFile::copy(path, zipNamed));
        QVERIFY(rig.runImport(zipNamed));
        QCOMPARE(rig.controller->exportStatusKey(), importFailed);
    }

    void aGoodArchiveImportsItsCover()
    {
        // The baseline of the hostile table: the same archive, unspoilt.
        ArchiveRig rig;
        QVERIFY(rig.runImport(goodArchive(QStringLiteral("good.zip"))));
        QCOMPARE(rig.controller->exportStatusKey(), imported);
        QCOMPARE(rig.settings->text(QStringLiteral("themeMode")), QStringLiteral("dark"));
        // png() with no argument makes the same picture as the one goodArchive() packed, so equal
        // bytes show that the cover was not encoded again.
        QCOMPARE(readFile(rig.covers + QStringLiteral("/cover.png")), png());
    }

    void coversThatCannotBeUsedAreSkipped()
    {
        ArchiveRig rig;
        QJsonObject object = validSettings();
        // Four of the five decks have a cover that cannot be used: a link, a file that is no
        // picture, a name not in the archive and "..". Each is skipped alone, and the import still
        // succeeds with the fifth.
        object["deckCoverFiles"] = QJsonObject{
            {"link", "link.png"}, {"words", "words.png"}, {"gone", "gone.png"}, {"dots", ".."}, {"good", "cover.png"}};
        ZipEntry link{"deck-covers/link.png", "/etc/passwd"};
        link.symlink = true;
        makeZip(fixture(QStringLiteral("skips.zip")),
                {{"settings.json", jsonBytes(object)},
                 {"deck-covers/cover.png", png()},
                 {"deck-covers/words.png", "no image"},
                 link});
        QVERIFY(rig.runImport(fixture(QStringLiteral("skips.zip"))));
        QCOMPARE(rig.controller->exportStatusKey(), imported);
        // Hidden files are listed too, so a temporary file left over from a skipped cover would
        // show up.
        QCOMPARE(QDir(rig.covers).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"cover.png"});
        QCOMPARE(DeckCoverStore::storedFileNames(*rig.settings), (QMap<QString, QString>{{"good", "cover.png"}}));
    }

    void hostileFilesAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        // The lambdas passed to it run at once, so all the files exist before the first row is
        // tested, and a row carries just its path.
        const auto row = [](const char* name, const QString& path) { QTest::newRow(name) << path; };

        writeFile(fixture(QStringLiteral("not-a.zip")), "PK but not really an archive");
        row("not a ZIP", fixture(QStringLiteral("not-a.zip")));
        row("truncated", [&] {
            const QString path = goodArchive(QStringLiteral("truncated.zip"));
            // A ZIP keeps its directory and end record at the end of the file, so cutting it in
            // half removes both.
            truncateTo(path, QFileInfo(path).size() / 2);
            return path;
        }());
        row("CRC byte flipped", [&] {
            const QString path = goodArchive(QStringLiteral("crc.zip"));
            damageCRC(path, "settings.json");
            return path;
        }());
        row("a cover's CRC byte flipped", [&] {
            const QString path = goodArchive(QStringLiteral("cover-crc.zip"));
            // Unlike a cover that is no picture, a cover whose data do not match their checksum
            // fails the whole archive.
            damageCRC(path, "deck-covers/cover.png");
            return path;
        }());
        row("a data byte changed", [&] {
            const QString path = goodArchive(QStringLiteral("data.zip"));
            // The new text has the same length, so offsets and sizes still hold while the recorded
            // checksum no longer fits the data.
            replaceBytes(path, "\"sakura\"", "\"sakurA\"");
            return path;
        }());
        makeZip(fixture(QStringLiteral("none.zip")), {{"deck-covers/", {}, true}, {"deck-covers/cover.png", png()}});
        row("no settings file", fixture(QStringLiteral("none.zip")));
        makeZip(fixture(QStringLiteral("nested.zip")), {{"korvanel/settings.json", jsonBytes(validSettings())}});
        row("settings file in a folder", fixture(QStringLiteral("nested.zip")));
        ZipEntry encrypted{"settings.json", jsonBytes(validSettings())};
        encrypted.encrypted = true;
        makeZip(fixture(QStringLiteral("encrypted.zip")), {encrypted});
        row("encrypted", fixture(QStringLiteral("encrypted.zip")));
        makeZip(fixture(QStringLiteral("large.zip")),
                {{"settings.json", jsonBytes(validSettings()) + QByteArray(1024 * 1024, ' ')}});
        row("settings over 1 MiB", fixture(QStringLiteral("large.zip")));
        row("1 GiB of zeros", m_zerosArchive);
        row("1 GiB of zeros declared as 100 bytes", m_lyingZerosArchive);
        row("a cover over 10 MiB", [&] {
            const QString path = fixture(QStringLiteral("big-cover.zip"));
            makeZip(path,
                    {{"settings.json", jsonBytes(validSettings())},
                     {"deck-covers/cover.png", png() + QByteArray(10 * 1024 * 1024, 'x')}});
            return path;
        }());
        row("a cover declaring a false size", [&] {
            const QString path = goodArchive(QStringLiteral("lying-cover.zip"));
            declareSize(path, "deck-covers/cover.png", 10);
            return path;
        }());
        row("20,000 empty entries", m_manyEntries);
        row("20,000 entries behind a ZIP64 end record", m_manyEntriesZip64);
        row("20,000 entries under a declared count of 4", m_manyEntriesHidden);
        // The bad name is an extra entry that no setting refers to. Skipping it would not be
        // enough: the archive around it is good, and the row still expects a refusal.
        row("climbing name", goodArchive(QStringLiteral("climb.zip"), {{"../settings.json", "x"}}));
        row("climbing cover", goodArchive(QStringLiteral("climb-cover.zip"), {{"deck-covers/../../x.png", png()}}));
        row("absolute name", goodArchive(QStringLiteral("absolute.zip"), {{"/tmp/settings.json", "x"}}));
        row("backslash name", goodArchive(QStringLiteral("backslash.zip"), {{"..\\settings.json", "x"}}));
        row("NUL in a name", [&] {
            const QString path = goodArchive(QStringLiteral("nul.zip"), {{"evil#name", "x"}});
            // The NUL is patched in afterwards because libzip takes names as C strings. The length
            // 9 is given because the literal would otherwise end at the NUL after "evil", and it
            // equals that of "evil#name", so the headers stay right.
            replaceBytes(path, "evil#name", QByteArray("evil\0name", 9));
            return path;
        }());
        row("NUL in the settings name", [&] {
            const QString path = fixture(QStringLiteral("nul-settings.zip"));
            makeZip(path, {{"settings.json#", jsonBytes(validSettings())}});
            // "settings.json" has 13 characters and the NUL makes 14, as long as the name it
            // replaces. Read as a C string the name would look like the right one.
            replaceBytes(path, "settings.json#", QByteArray("settings.json\0", 14));
            return path;
        }());
        row("settings file as a symlink", [&] {
            ZipEntry link{"settings.json", "/etc/passwd"};
            link.symlink = true;
            makeZip(fixture(QStringLiteral("symlink.zip")), {link});
            return fixture(QStringLiteral("symlink.zip"));
        }());
        row("a second settings file", [&] {
            // libzip does not add a second entry under a name that exists, so the entry gets
            // another last letter and is renamed in the raw bytes. Both names have 13 characters.
            const QString path = goodArchive(QStringLiteral("twice.zip"), {{"settings.jsoX", jsonBytes(validSettings())}});
            replaceBytes(path, "settings.jsoX", "settings.json");
            return path;
        }());
        row("bad JSON", [&] {
            makeZip(fixture(QStringLiteral("bad-json.zip")), {{"settings.json", "{\"formatVersion\": 13,"}});
            return fixture(QStringLiteral("bad-json.zip"));
        }());
        row("a failed check", [&] {
            QJsonObject object = validSettings();
            // An archive's settings file goes through the same checks as a bare one, where "Dark"
            // is refused too.
            object["themeMode"] = "Dark";
            makeZip(fixture(QStringLiteral("check.zip")), {{"settings.json", jsonBytes(object)}});
            return fixture(QStringLiteral("check.zip"));
        }());
        row("over 50 MiB", [&] {
            const QString path = fixture(QStringLiteral("huge.zip"));
            ZipEntry padding{"padding.bin"};
            // The settings file beside it is valid and the padding is named by nothing, so the
            // size of the archive is what counts.
            padding.zeros = 51 * 1024 * 1024;
            makeZip(path, {{"settings.json", jsonBytes(validSettings())}, padding});
            return path;
        }());
        row("a bare file over 1 MiB", [&] {
            const QString path = fixture(QStringLiteral("large.json"));
            // Trailing spaces again keep the JSON valid, this time in a file that is read
            // directly.
            writeFile(path, jsonBytes(validSettings()) + QByteArray(2 * 1024 * 1024, ' '));
            return path;
        }());
        row("a symlink to a good archive", [&] {
            const QString path = fixture(QStringLiteral("link.zip"));
            // The target is as good as the archive in the baseline test, so the row is refused for
            // being a link and for nothing else.
            QFile::link(goodArchive(QStringLiteral("target.zip")), path);
            return path;
        }());
        row("a FIFO", [&] {
            // A normal blocking open of a FIFO for reading waits until someone writes to it. The
            // import has to look at the file type first, or it would hang until archiveWait runs
            // out.
            const QString path = fixture(QStringLiteral("fifo.json"));
            ::mkfifo(QFile::encodeName(path).constData(), 0600);
            return path;
        }());
        row("a folder", [&] {
            QDir(m_fixtures.path()).mkpath(QStringLiteral("folder.zip"));
            return fixture(QStringLiteral("folder.zip"));
        }());
        row("missing", fixture(QStringLiteral("missing.zip")));
    }
    // The entry count is known from the directory's raw bytes before libzip
    // reads a record: an archive of too many is refused for that alone.
    void tooManyEntriesAreRefusedBeforeAnyIsRead_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("counted") << m_manyEntries;
        QTest::newRow("counted by a ZIP64 end record") << m_manyEntriesZip64;
        QTest::newRow("more records than the count says") << m_manyEntriesHidden;
    }
    void tooManyEntriesAreRefusedBeforeAnyIsRead()
    {
        QFETCH(QString, path);
        QByteArray reason;
        try {
            // Calls the reader directly because the controller reports the same key for each
            // refusal. The text of the error shows which check stopped the archive, and if nothing
            // is thrown, `reason` stays empty and the comparison fails.
            SettingsArchive::read(path);
        } catch (const SettingsArchiveError& error) {
            reason = error.what();
        }
        QCOMPARE(reason, QByteArray("the archive has more entries than an export writes"));
    }

    void anArchiveAtTheEntryLimitImports()
    {
        QList<ZipEntry> empty;
        // Starts at 3 because goodArchive() already holds the settings file, the folder and the
        // cover. With a limit of 10, for instance, i would run from 3 to 9 and add 7 entries,
        // which makes exactly 10.
        for (qint64 i = 3; i < SettingsArchive::maximumEntryCount; ++i)
            empty.append({"extra/" + QByteArray::number(i)});
        const QString path = goodArchive(QStringLiteral("limit.zip"), empty);
        // The empty extra entries are read past and do not appear among the covers.
        QCOMPARE(SettingsArchive::read(path).coverFiles.keys(), QStringList{QStringLiteral("cover.png")});
        const QString zip64 = fixture(QStringLiteral("limit-zip64.zip"));
        QVERIFY(QFile::copy(path, zip64));
        // The count from a ZIP64 end record has the same limit, so an archive exactly at it must
        // still be read.
        useZip64End(zip64);
        QCOMPARE(SettingsArchive::read(zip64).coverFiles.keys(), QStringList{QStringLiteral("cover.png")});

        ArchiveRig rig;
        QVERIFY(rig.runImport(path));
        QCOMPARE(rig.controller->exportStatusKey(), imported);
        QCOMPARE(rig.settings->value(QStringLiteral("themeMode")).toString(), QStringLiteral("dark"));
    }

    void hostileFilesAreRefused()
    {
        QFETCH(QString, path);
        ArchiveRig rig;
        // The fixtures say "dark" and autoOCR true, so the opposite is set first. Otherwise a
        // setting wrongly taken from the archive could equal the old value and go unseen.
        rig.settings->set(QStringLiteral("themeMode"), QStringLiteral("light"));
        rig.model->setAutoOCR(false);
        const QVariantMap settingsBefore = snapshot(*rig.settings);
        // Taken after the rig is built and the settings are changed, so files written by the setup
        // are already in the list.
        const QStringList homeBefore = filesUnder(QDir::homePath());
        const QStringList fixturesBefore = filesUnder(m_fixtures.path());
        QSignalSpy coversChanged(&DeckCoverStoreNotifier::shared(), &DeckCoverStoreNotifier::deckCoverStoreDidChange);

        // Even a missing file or a folder has to make the controller busy and then idle again. A
        // refusal that never starts the operation would fail here.
        QVERIFY(rig.runImport(path));

        QCOMPARE(rig.controller->exportStatusKey(), importFailed);
        QCOMPARE(snapshot(*rig.settings), settingsBefore);
        QCOMPARE(rig.model->isAutoOCR(), false);
        QCOMPARE(coversChanged.count(), 0);
        // The sizes in the listing also reveal a file that was overwritten, which a list of names
        // would not show.
        QCOMPARE(filesUnder(QDir::homePath()), homeBefore);
        QCOMPARE(filesUnder(m_fixtures.path()), fixturesBefore);
        // The covers folder must not even be created. This holds because the destructor of each
        // earlier rig removed it.
        QVERIFY(!QFileInfo::exists(rig.covers));
    }
};

QTEST_MAIN(SettingsArchiveTest)
#include "tst_settings_archive.moc"
