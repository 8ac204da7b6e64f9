// The manifest "library.json": its strict reading, its checks and its
// compact writing, which reads back to the same items.

#include "library/LocalMediaError.h"
#include "library/LocalMediaManifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace korvanel;

namespace {

// Builds an item with the sixteen keys a manifest item must carry, leaving out the two optional
// ones, lastOpenedAt and subtitleFileName. The rows below start from this valid item and change
// one thing, so a refusal can be traced to that change.
QJsonObject itemObject(const QString& id = QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"))
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("kind"), QStringLiteral("book")},
        {QStringLiteral("title"), QStringLiteral("Книга / 本")},
        {QStringLiteral("fileName"), QStringLiteral("media.epub")},
        {QStringLiteral("addedAt"), 756000000.25},
        {QStringLiteral("pageIndex"), 2},
        {QStringLiteral("pageCount"), 10},
        {QStringLiteral("paragraphIndex"), 1},
        {QStringLiteral("videoTime"), 0},
        {QStringLiteral("videoDuration"), 0},
        {QStringLiteral("coverVersion"), 0},
        {QStringLiteral("mangaMode"), QStringLiteral("spread")},
        {QStringLiteral("mangaRightToLeft"), true},
        {QStringLiteral("mangaFitWidth"), false},
        {QStringLiteral("mangaCoverAlone"), true},
        {QStringLiteral("bookmarks"), QJsonArray{3, 7}},
    };
}

// The version is a QJsonValue so that a row can pass another number, as "version 2" does.
// Manifests that are broken at the top level are written as raw text in the rows instead.
QByteArray manifestWith(const QJsonArray& items, const QJsonValue& version = 1)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("items"), items}})
        .toJson(QJsonDocument::Compact);
}

// Takes the object by value and returns the altered copy, so the item shared by the rows of a data
// function stays valid for the next row.
QJsonObject changed(QJsonObject object, const QString& key, const QJsonValue& value)
{
    // Null is not undefined: a null value goes into the object as a JSON null, which the "title
    // null" row relies on.
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

} // namespace

// Separates the two stages of loading. Decoding refuses text whose shape or types are wrong, while
// validate() refuses well-formed manifests with an unacceptable version, repeated ids or bad file
// names. Both report invalidLibrary. Qt Test calls each _data slot first and then runs the slot of
// the same name once for each row.
class MediaManifestTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAnItemWithItsEighteenFields()
    {
        // The id goes in as lower case so that the check on the written bytes shows encode()
        // producing upper case and not just repeating its input.
        QJsonObject object = itemObject(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
        object.insert(QStringLiteral("lastOpenedAt"), 756000100.5);
        object.insert(QStringLiteral("subtitleFileName"), QStringLiteral("subtitles.srt"));
        // An unknown key must not make decoding fail. It is not kept in the item either, so it
        // plays no part in the round trip.
        object.insert(QStringLiteral("somethingNew"), QStringLiteral("ignored"));
        const LocalMediaManifest manifest = LocalMediaManifest::decode(manifestWith(QJsonArray{object}));
        QCOMPARE(manifest.items.size(), 1);
        const LocalMediaItem& item = manifest.items.first();
        QCOMPARE(item.id, QUuid(QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430C8")));
        QCOMPARE(item.kind, LocalMediaKind::book);
        QCOMPARE(item.title, QStringLiteral("Книга / 本"));
        // Seconds since 2001-01-01 UTC: 978307200 + 756000000.25 in Unix time.
        QCOMPARE(item.addedAt.toMSecsSinceEpoch(), (978307200LL + 756000000LL) * 1000 + 250);
        // 756000100.5 becomes 1734307300500 ms. The fractions .25 and .5 are exact in binary, so
        // whole milliseconds can be compared without a tolerance.
        QCOMPARE(item.lastOpenedAt->toMSecsSinceEpoch(), (978307200LL + 756000100LL) * 1000 + 500);
        QCOMPARE(item.pageIndex, 2);
        QCOMPARE(item.pageCount, 10);
        QCOMPARE(item.paragraphIndex, 1);
        QCOMPARE(item.subtitleFileName, std::optional<QString>(QStringLiteral("subtitles.srt")));
        QCOMPARE(item.mangaMode, MangaReadingMode::spread);
        QCOMPARE(item.bookmarks, (QList<qint64>{3, 7}));
        // There is no return value to check: validate() throws on a bad manifest, and an exception
        // that escapes fails the test.
        manifest.validate();

        // Written back: upper-case id, the same items, the optional keys only when present.
        const QByteArray written = manifest.encode();
        QVERIFY(written.contains("\"6BA7B810-9DAD-11D1-80B4-00C04FD430C8\""));
        QCOMPARE(LocalMediaManifest::decode(written).items, manifest.items);

        LocalMediaManifest bare = LocalMediaManifest::decode(manifestWith(QJsonArray{itemObject()}));
        QVERIFY(!bare.items.first().lastOpenedAt);
        QVERIFY(!bare.items.first().subtitleFileName);
        const QByteArray bareWritten = bare.encode();
        QVERIFY(!bareWritten.contains("lastOpenedAt"));
        QVERIFY(!bareWritten.contains("subtitleFileName"));
        // Compact output has no line breaks between tokens, and a line break inside a JSON string
        // would be escaped.
        QVERIFY(!bareWritten.contains('\n'));
    }

    void readsWholeNumbersAndNullOptionals_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("pageCount");
        // The compact form has no space after a colon, which the search texts below depend on. A
        // text that is not found leaves the item unchanged, and the row would then pass without
        // testing its case.
        const QByteArray base = QJsonDocument(itemObject()).toJson(QJsonDocument::Compact);
        auto with = [&base](const QByteArray& from, const QByteArray& to) {
            QByteArray item = base;
            item.replace(from, to);
            return "{\"version\":1,\"items\":[" + item + "]}";
        };
        // The number is edited as text because a QJsonValue holds a value and not its spelling, so
        // 10.0 and 1e1 could not be told from 10.
        QTest::newRow("integral double") << with("\"pageCount\":10", "\"pageCount\":10.0") << qint64(10);
        QTest::newRow("exponent") << with("\"pageCount\":10", "\"pageCount\":1e1") << qint64(10);
        QTest::newRow("null optional") << with("\"pageCount\":10",
                                               "\"pageCount\":10,\"lastOpenedAt\":null,\"subtitleFileName\":null")
                                       << qint64(10);
        QTest::newRow("escaped slash") << with("Книга / 本", "Книга \\/ 本") << qint64(10);
        // A double cannot hold 2^63 - 1 and would round it to 2^63, so this row fails if the
        // number is read through a double.
        QTest::newRow("largest integer") << with("\"pageCount\":10", "\"pageCount\":9223372036854775807")
                                         << std::numeric_limits<qint64>::max();
    }

    void readsWholeNumbersAndNullOptionals()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, pageCount);
        const LocalMediaManifest manifest = LocalMediaManifest::decode(json);
        QCOMPARE(manifest.items.first().pageCount, pageCount);
        // An explicit null and an absent key both end as an empty optional.
        QVERIFY(!manifest.items.first().lastOpenedAt);
        QCOMPARE(manifest.items.first().title, QStringLiteral("Книга / 本"));
    }

    void refusesABadManifest_data()
    {
        QTest::addColumn<QByteArray>("json");
        const QJsonObject item = itemObject();
        QTest::newRow("not JSON") << QByteArray("{\"version\":1,");
        QTest::newRow("not an object") << QByteArray("[]");
        QTest::newRow("no version") << QByteArray("{\"items\":[]}");
        QTest::newRow("version null") << QByteArray("{\"version\":null,\"items\":[]}");
        // Text is not converted to a number, even when it spells a valid version.
        QTest::newRow("version text") << QByteArray("{\"version\":\"1\",\"items\":[]}");
        QTest::newRow("no items") << QByteArray("{\"version\":1}");
        QTest::newRow("items not an array") << QByteArray("{\"version\":1,\"items\":{}}");
        QTest::newRow("item not an object") << manifestWith(QJsonArray{1});
        QTest::newRow("missing bookmarks") << manifestWith(QJsonArray{changed(item, QStringLiteral("bookmarks"), {})});
        QTest::newRow("title null") << manifestWith(QJsonArray{changed(item, QStringLiteral("title"), QJsonValue::Null)});
        QTest::newRow("unknown kind") << manifestWith(QJsonArray{changed(item, QStringLiteral("kind"), QStringLiteral("pdf"))});
        QTest::newRow("unknown manga mode") << manifestWith(
            QJsonArray{changed(item, QStringLiteral("mangaMode"), QStringLiteral("scroll"))});
        // A fraction is refused, not rounded, whereas 10.0 is accepted above because its value is
        // whole.
        QTest::newRow("fractional page") << manifestWith(QJsonArray{changed(item, QStringLiteral("pageIndex"), 1.5)});
        // 1e19 is a whole number but lies above the qint64 limit of about 9.22e18.
        QTest::newRow("page beyond 64 bits") << manifestWith(QJsonArray{changed(item, QStringLiteral("pageCount"), 1e19)});
        QTest::newRow("flag as number") << manifestWith(QJsonArray{changed(item, QStringLiteral("mangaFitWidth"), 0)});
        QTest::newRow("date as text") << manifestWith(
            QJsonArray{changed(item, QStringLiteral("addedAt"), QStringLiteral("2024-01-01"))});
        QTest::newRow("bookmark fraction") << manifestWith(
            QJsonArray{changed(item, QStringLiteral("bookmarks"), QJsonArray{1.5})});
        QTest::newRow("id not a UUID") << manifestWith(QJsonArray{changed(item, QStringLiteral("id"), QStringLiteral("abc"))});
        // QUuid itself parses the form with braces, so decoding has to be stricter than that
        // parser.
        QTest::newRow("id in braces") << manifestWith(
            QJsonArray{changed(item, QStringLiteral("id"), QStringLiteral("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}"))});
        QTest::newRow("subtitles as number") << manifestWith(QJsonArray{changed(item, QStringLiteral("subtitleFileName"), 3)});
    }

    void refusesABadManifest()
    {
        QFETCH(QByteArray, json);
        try {
            LocalMediaManifest::decode(json);
            // Reached only if decode() returned normally. An exception of another type is not
            // caught here and fails the test too.
            QFAIL("decoded");
        } catch (const LocalMediaError& error) {
            QCOMPARE(error.kind(), LocalMediaError::Case::invalidLibrary);
        }
    }

    void failsTheChecksOfALoad_data()
    {
        QTest::addColumn<QByteArray>("json");
        const QJsonObject item = itemObject();
        const QJsonObject other = itemObject(QStringLiteral("00000000-0000-0000-0000-000000000001"));
        // Decoding takes 2 as a version, since it is a whole number; the refusal comes from
        // validate().
        QTest::newRow("version 2") << manifestWith(QJsonArray{item}, 2);
        QTest::newRow("same id twice") << manifestWith(QJsonArray{item, item});
        // The ids differ as text but are the same UUID, so duplicates must be found by value.
        QTest::newRow("same id in two cases") << manifestWith(
            QJsonArray{item, changed(item, QStringLiteral("id"), QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"))});
        QTest::newRow("file name ..") << manifestWith(
            QJsonArray{changed(item, QStringLiteral("fileName"), QStringLiteral(".."))});
        QTest::newRow("file name .") << manifestWith(QJsonArray{changed(item, QStringLiteral("fileName"), QStringLiteral("."))});
        QTest::newRow("file name empty") << manifestWith(QJsonArray{changed(item, QStringLiteral("fileName"), QString())});
        QTest::newRow("file name with slash")
            << manifestWith(QJsonArray{changed(item, QStringLiteral("fileName"), QStringLiteral("../media.epub"))});
        // The bad name is in the second item, so the check must go beyond the first. The other
        // item has its own id, which rules out a duplicate as the cause.
        QTest::newRow("file name with backslash")
            << manifestWith(QJsonArray{other, changed(item, QStringLiteral("fileName"), QStringLiteral("a\\b"))});
        // The name is "media.epub", a NUL, then "x". Code that treats it as a C string would stop
        // at the NUL and see a harmless name.
        QTest::newRow("file name with NUL") << manifestWith(
            QJsonArray{changed(item, QStringLiteral("fileName"), QStringLiteral("media.epub%1x").arg(QChar(0)))});
        // An absent subtitle name is fine, but one that is present must be usable, so empty text
        // is not treated as absent.
        QTest::newRow("subtitles empty") << manifestWith(
            QJsonArray{changed(item, QStringLiteral("subtitleFileName"), QString())});
        QTest::newRow("subtitles .") << manifestWith(
            QJsonArray{changed(item, QStringLiteral("subtitleFileName"), QStringLiteral("."))});
    }

    void failsTheChecksOfALoad()
    {
        QFETCH(QByteArray, json);
        // Decoding stays outside the try block: these rows must decode, and an exception here
        // fails the test instead of counting as the expected refusal.
        const LocalMediaManifest manifest = LocalMediaManifest::decode(json);
        try {
            manifest.validate();
            QFAIL("accepted");
        } catch (const LocalMediaError& error) {
            QCOMPARE(error.kind(), LocalMediaError::Case::invalidLibrary);
        }
    }

    // A name may end in a dot. "subtitles." passes, while a name that is just "." is refused
    // above, so the check must compare the whole name.
    void acceptsTheNamesItsWritersMake()
    {
        LocalMediaManifest manifest = LocalMediaManifest::decode(
            manifestWith(QJsonArray{changed(itemObject(), QStringLiteral("subtitleFileName"), QStringLiteral("subtitles."))}));
        manifest.validate();
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(MediaManifestTest)
#include "tst_media_manifest.moc"
