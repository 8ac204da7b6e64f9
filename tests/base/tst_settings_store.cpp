/*
 * Checks a key-value store that keeps typed values in a JSON file. The round-trip tests set a
 * value, drop the store, open a second one on the same path and compare both type and value.
 * Others cover typed reads that do not convert, signals that follow real changes only, replacement
 * of the file as a whole and damaged files that are moved aside. The tests share one temporary
 * folder, and init() clears its files before each test and each table row, so none of them sees
 * settings left by another.
 */
#include "base/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <cmath>
#include <limits>
#include <unistd.h>

using korvanel::SettingsStore;

namespace {

// Same type and same value; doubles by their bits, so -0.0 and NaN count.
bool identical(const QVariant& a, const QVariant& b)
{
    // QVariant's own == compares numbers across types, so without this check qint64(5) and 5.0
    // would count as equal.
    if (a.metaType() != b.metaType())
        return false;
    // 0.0 and -0.0 are equal under == but differ in the sign bit. Two NaNs match here only when
    // their payload bits agree as well.
    if (a.metaType().id() == QMetaType::Double)
        return std::bit_cast<quint64>(a.toDouble()) == std::bit_cast<quint64>(b.toDouble());
    // Recurses because == on whole lists would let [1] equal [1.0]. A QStringList has a type of
    // its own and is left to the plain == at the end.
    if (a.metaType().id() == QMetaType::QVariantList) {
        const auto la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!identical(la[i], lb[i]))
                return false;
        return true;
    }
    if (a.metaType().id() == QMetaType::QVariantMap) {
        const auto ma = a.toMap(), mb = b.toMap();
        // QMap returns its keys sorted, so equal key lists mean equal key sets whatever the
        // insertion order, and the lookups below find each key in both maps.
        if (ma.keys() != mb.keys())
            return false;
        for (const auto& key : ma.keys())
            if (!identical(ma[key], mb[key]))
                return false;
        return true;
    }
    return a == b;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file, so a test that
    // must tell them apart has to check for existence too.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fixture JSON written with single quotes, which stand for double quotes.
QByteArray json(const char* text)
{
    // Each single quote is replaced, so fixture text cannot contain an apostrophe of its own.
    return QByteArray(text).replace('\'', '"');
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed open marks the test as failed, but QVERIFY returns from this helper only and the
    // calling test carries on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The bytes are flushed at the latest when file goes out of scope, so a store opened after
    // this call reads them in full.
    file.write(bytes);
}

} // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("settings.json")); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Hidden names are listed too, so that a leftover dot file is removed as well. Folders are
        // not listed, so a test that creates some has to remove them itself.
        const auto entries = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : entries)
            QFile::remove(m_dir.filePath(name));
    }

    void keepsTypeAndValueAcrossReload_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");
        // 2^53 + 1 = 9007199254740993 is the first positive integer a double cannot hold; it would
        // come back as 9007199254740992. The row therefore fails if the value passes through a
        // double on its way to or from the file.
        const qint64 big = (qint64(1) << 53) + 1;
        // The type changes here, which is why the table has a separate expected column: integers
        // come back as qint64 whatever their width was.
        QTest::newRow("int widens to qint64") << QVariant(5) << QVariant(qint64(5));
        // JSON has a single number type, so the value alone could not tell 5.0 from 5 after a
        // reload.
        QTest::newRow("whole double stays double") << QVariant(5.0) << QVariant(5.0);
        QTest::newRow("text that looks like a number") << QVariant(QStringLiteral("12")) << QVariant(QStringLiteral("12"));
        QTest::newRow("flag") << QVariant(true) << QVariant(true);
        QTest::newRow("2^53+1 exactly") << QVariant(big) << QVariant(big);
        QTest::newRow("int64 max") << QVariant(std::numeric_limits<qint64>::max())
                                   << QVariant(std::numeric_limits<qint64>::max());
        QTest::newRow("int64 min") << QVariant(std::numeric_limits<qint64>::min())
                                   << QVariant(std::numeric_limits<qint64>::min());
        // 0.1 has no exact binary form, so the saved digits must be enough to rebuild the same 64
        // bits.
        QTest::newRow("0.1 exactly") << QVariant(0.1) << QVariant(0.1);
        QTest::newRow("negative zero") << QVariant(-0.0) << QVariant(-0.0);
        // JSON has no number for infinity, so this value cannot be saved as a plain JSON number.
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity())
                                  << QVariant(std::numeric_limits<double>::infinity());
        // The smallest positive double, about 4.9e-324, which becomes 0 if tiny values are flushed
        // on the way.
        QTest::newRow("denormal") << QVariant(std::numeric_limits<double>::denorm_min())
                                  << QVariant(std::numeric_limits<double>::denorm_min());
        // Above the int maximum of 2147483647: a step through a signed 32-bit integer would give
        // -294967296.
        QTest::newRow("uint widens") << QVariant(4000000000u) << QVariant(qint64(4000000000));
        QTest::newRow("empty text") << QVariant(QString()) << QVariant(QString());
        // The explicit length of 4 keeps the zero byte and what follows it; measured as a C
        // string, the array would end after the a. The byte 0xff is not valid UTF-8, so the bytes
        // cannot be saved as plain text either.
        QTest::newRow("bytes with zeros") << QVariant(QByteArray("a\0b\xff", 4)) << QVariant(QByteArray("a\0b\xff", 4));
        QTest::newRow("text list") << QVariant(QStringList{QStringLiteral("日本"), QString()})
                                   << QVariant(QStringList{QStringLiteral("日本"), QString()});
        // Elements are treated one by one: the int 1 widens to qint64, while 1.0, the text and the
        // flag keep their types.
        QTest::newRow("mixed list") << QVariant(QVariantList{1, 1.0, QStringLiteral("1"), true})
                                    << QVariant(QVariantList{qint64(1), 1.0, QStringLiteral("1"), true});
        QTest::newRow("nested map") << QVariant(
            QVariantMap{{QStringLiteral("n"), 2}, {QStringLiteral("m"), QVariantMap{{QStringLiteral("x"), 2.0}}}})
                                    << QVariant(QVariantMap{{QStringLiteral("n"), qint64(2)},
                                                            {QStringLiteral("m"), QVariantMap{{QStringLiteral("x"), 2.0}}}});
    }

    void keepsTypeAndValueAcrossReload()
    {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        {
            // The inner scope destroys this store before the next one opens the path, so the
            // second value can come only from the file.
            SettingsStore store(path());
            store.set(QStringLiteral("k"), stored);
            // Widening has to show at once, so that a reader gets the same type before and after a
            // restart.
            QVERIFY2(identical(store.value(QStringLiteral("k")), expected), "before reload");
        }
        SettingsStore reloaded(path());
        QCOMPARE(reloaded.keys(), QStringList{QStringLiteral("k")});
        const QVariant value = reloaded.value(QStringLiteral("k"));
        // Compared on its own first, so that a wrong type is reported by name; the next message
        // shows just the value as text.
        QCOMPARE(value.metaType(), expected.metaType());
        QVERIFY2(identical(value, expected), qPrintable(value.toString()));
    }

    void keepsNotANumber()
    {
        {
            SettingsStore store(path());
            store.set(QStringLiteral("k"), std::numeric_limits<double>::quiet_NaN());
        }
        SettingsStore reloaded(path());
        // A missing or wrongly typed value falls back to 0, which is not NaN, so those cases fail
        // as well. The bit pattern is not checked, unlike in identical().
        QVERIFY(std::isnan(reloaded.number(QStringLiteral("k")).value_or(0)));
    }

    void typedReadsDoNotCoerce_data()
    {
        QTest::addColumn<QVariant>("stored");
        // In this and the next three columns an empty optional means that the typed read must find
        // nothing.
        QTest::addColumn<std::optional<qint64>>("integer");
        QTest::addColumn<std::optional<double>>("number");
        QTest::addColumn<std::optional<bool>>("flag");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::newRow("text \"12\"") << QVariant(QStringLiteral("12")) << std::optional<qint64>() << std::optional<double>()
                                     << std::optional<bool>() << std::optional<QString>(QStringLiteral("12"));
        // The one widening that is allowed: number() reads the integer 1 as 1.0. The next row
        // shows that the reverse fails, since integer() refuses 1.0.
        QTest::newRow("integer 1") << QVariant(1) << std::optional<qint64>(1) << std::optional<double>(1.0)
                                   << std::optional<bool>() << std::optional<QString>();
        QTest::newRow("double 1.0") << QVariant(1.0) << std::optional<qint64>() << std::optional<double>(1.0)
                                    << std::optional<bool>() << std::optional<QString>();
        QTest::newRow("flag true") << QVariant(true) << std::optional<qint64>() << std::optional<double>()
                                   << std::optional<bool>(true) << std::optional<QString>();
        QTest::newRow("text \"true\"") << QVariant(QStringLiteral("true")) << std::optional<qint64>() << std::optional<double>()
                                       << std::optional<bool>() << std::optional<QString>(QStringLiteral("true"));
    }

    void typedReadsDoNotCoerce()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<qint64>, integer);
        QFETCH(std::optional<double>, number);
        QFETCH(std::optional<bool>, flag);
        QFETCH(std::optional<QString>, text);
        SettingsStore store(path());
        store.set(QStringLiteral("k"), stored);
        QCOMPARE(store.integer(QStringLiteral("k")), integer);
        QCOMPARE(store.number(QStringLiteral("k")), number);
        QCOMPARE(store.flag(QStringLiteral("k")), flag);
        QCOMPARE(store.text(QStringLiteral("k")), text);
        // No row stores a map, so map() has to come back empty for each of them.
        QVERIFY(!store.map(QStringLiteral("k")));
        QVERIFY(!store.integer(QStringLiteral("missing")));
        QVERIFY(!store.value(QStringLiteral("missing")).isValid());
    }

    void signalsOnlyRealChanges()
    {
        SettingsStore store(path());
        QSignalSpy spy(&store, &SettingsStore::changed);
        const QString k = QStringLiteral("k");
        // The steps share one store and each starts from the value the one before left, so their
        // order matters and none can be moved or dropped alone.
        struct Step {
            const char* what;
            std::function<void()> act;
            bool emits;
        };
        const Step steps[] = {
            {"first set", [&] { store.set(k, 5); }, true},
            {"same value", [&] { store.set(k, qint64(5)); }, false},
            {"same number as double", [&] { store.set(k, 5.0); }, true},
            {"same double", [&] { store.set(k, 5.0); }, false},
            {"text \"5\"", [&] { store.set(k, QStringLiteral("5")); }, true},
            {"equal nested map",
             [&] {
                 // The inner 1 is widened to qint64 before it is kept. The next step therefore
                 // changes nothing, while the later 1.0 is a change because the nested type
                 // differs.
                 store.set(k, QVariantMap{{QStringLiteral("a"), QVariantList{1}}});
             },
             true},
            {"same nested map",
             [&] {
                 store.set(k, QVariantMap{{QStringLiteral("a"), QVariantList{qint64(1)}}});
             },
             false},
            {"nested type change",
             [&] {
                 store.set(k, QVariantMap{{QStringLiteral("a"), QVariantList{1.0}}});
             },
             true},
            {"unsupported type refused", [&] { store.set(k, QDateTime::currentDateTimeUtc()); }, false},
            {"remove", [&] { store.remove(k); }, true},
            {"remove again", [&] { store.remove(k); }, false},
            {"invalid value on a missing key", [&] { store.set(k, QVariant()); }, false},
            {"set again", [&] { store.set(k, true); }, true},
            {"invalid value removes", [&] { store.set(k, QVariant()); }, true},
        };
        for (const Step& step : steps) {
            // Drops the signals of earlier steps, so that the count below belongs to this step
            // alone.
            spy.clear();
            step.act();
            if (step.emits) {
                QVERIFY2(spy.size() == 1, step.what);
                QCOMPARE(spy.at(0).at(0).toString(), k);
            } else {
                QVERIFY2(spy.isEmpty(), step.what);
            }
        }
        // The last step sets an invalid value on an existing key, which has to remove the key and
        // not store an empty entry.
        QVERIFY(!store.contains(k));
    }

    void negativeZeroIsAChange()
    {
        SettingsStore store(path());
        store.set(QStringLiteral("k"), 0.0);
        // Attached after the first set(), so the single signal counted below comes from the change
        // of sign alone. A comparison with == would see no change.
        QSignalSpy spy(&store, &SettingsStore::changed);
        store.set(QStringLiteral("k"), -0.0);
        QCOMPARE(spy.size(), 1);
    }

    void unsupportedValueLeavesTheStoreAlone()
    {
        SettingsStore store(path());
        store.set(QStringLiteral("k"), 1);
        // One unsupported element must refuse the whole list. The old 1 is still there afterwards,
        // so neither a shortened list nor a removal took its place.
        store.set(QStringLiteral("k"), QVariantList{1, QDateTime::currentDateTimeUtc()});
        QCOMPARE(store.integer(QStringLiteral("k")), std::optional<qint64>(1));
        // 2^64 - 1 does not fit into a qint64; it has to be refused, not wrapped to -1.
        store.set(QStringLiteral("u"), QVariant::fromValue(std::numeric_limits<quint64>::max()));
        QVERIFY(!store.contains(QStringLiteral("u")));
    }

    // The file is replaced, never rewritten in place: a second name for the
    // old file still shows the old content after a write.
    void replacesTheFileAtomically()
    {
        SettingsStore store(path());
        store.set(QStringLiteral("a"), 1);
        const QByteArray before = readAll(path());
        const QString oldName = m_dir.filePath(QStringLiteral("old-link"));
        // A hard link needs both names on one file system, which the shared folder provides.
        // link() returns 0 on success.
        QCOMPARE(::link(QFile::encodeName(path()).constData(), QFile::encodeName(oldName).constData()), 0);
        store.set(QStringLiteral("b"), QStringLiteral("two"));
        QCOMPARE(readAll(oldName), before);
        QFile::remove(oldName);

        QJsonParseError error;
        const auto document = QJsonDocument::fromJson(readAll(path()), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(document.object().value(QStringLiteral("version")).toInt(), 1);
        // QJsonObject lists its keys in sorted order, so this does not depend on which key was set
        // first.
        QCOMPARE(document.object().value(QStringLiteral("values")).toObject().keys(),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        // Hidden files count as well, so a temporary file left behind by a write would fail here.
        // The extra link had to be removed first for the same reason.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.json")});
    }

    void createsTheFolderOnFirstWrite()
    {
        // Neither a nor b exists yet, so two levels have to be created.
        const QString nested = m_dir.filePath(QStringLiteral("a/b/settings.json"));
        SettingsStore store(nested);
        store.set(QStringLiteral("k"), 1);
        QVERIFY(QFile::exists(nested));
        QDir(m_dir.filePath(QStringLiteral("a"))).removeRecursively();
    }

    void missingFileGivesAnEmptyStore()
    {
        SettingsStore store(path());
        QVERIFY(store.keys().isEmpty());
        // Opening and reading a store must not create a file; that is left to the first write.
        QVERIFY(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void movesADamagedFileAsideAndStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("garbage \x01\xff");
        QTest::newRow("empty file") << QByteArray();
        // Cut off inside a value, as a write that stopped half way would leave it.
        QTest::newRow("truncated") << json("{'version':1,'values':{'k':{'type':'int','val");
        QTest::newRow("top-level array") << QByteArray("[1,2]");
        QTest::newRow("no version") << json("{'values':{}}");
        QTest::newRow("unknown version") << json("{'version':2,'values':{}}");
        QTest::newRow("values not an object") << json("{'version':1,'values':[]}");
        // A stored value is an object with a type and a value member, so a bare 5 does not say
        // what type it has.
        QTest::newRow("untagged value") << json("{'version':1,'values':{'k':5}}");
        QTest::newRow("unknown tag") << json("{'version':1,'values':{'k':{'type':'date','value':'x'}}}");
        // Must not be cut to 5: a number that does not fit its tag counts as damage.
        QTest::newRow("int with a fraction") << json("{'version':1,'values':{'k':{'type':'int','value':5.5}}}");
        QTest::newRow("int as text") << json("{'version':1,'values':{'k':{'type':'int','value':'5'}}}");
        // Doubles may be given as text in the file, so the string is fine here and the trailing x
        // is what makes it invalid.
        QTest::newRow("double not a number") << json("{'version':1,'values':{'k':{'type':'double','value':'1.5x'}}}");
        QTest::newRow("flag as number") << json("{'version':1,'values':{'k':{'type':'bool','value':1}}}");
        QTest::newRow("bad base64") << json("{'version':1,'values':{'k':{'type':'bytes','value':'!!'}}}");
        // The bad value sits one level down, inside a map, and still has to condemn the whole
        // file.
        QTest::newRow("bad nested member") << json(
            "{'version':1,'values':{'k':{'type':'map','value':{'a':{'type':'text','value':3}}}}}");
    }

    void movesADamagedFileAsideAndStartsEmpty()
    {
        QFETCH(QByteArray, content);
        writeAll(path(), content);
        {
            SettingsStore store(path());
            QVERIFY(store.keys().isEmpty());
            QVERIFY(!QFile::exists(path()));
            // The wildcard leaves the suffix open. What counts is that exactly one such file
            // exists and that it holds the original bytes unchanged.
            const QStringList aside = QDir(m_dir.path()).entryList({QStringLiteral("settings.json.damaged-*")}, QDir::Files);
            QCOMPARE(aside.size(), 1);
            QCOMPARE(readAll(m_dir.filePath(aside.first())), content);

            // The store must stay usable after the damage: this write makes a new file, which the
            // next instance has to read back.
            store.set(QStringLiteral("k"), 7);
        }
        SettingsStore reloaded(path());
        QCOMPARE(reloaded.integer(QStringLiteral("k")), std::optional<qint64>(7));
    }

    void readsAHandWrittenFile()
    {
        writeAll(path(),
                 json("{'version':1,'values':{"
                      "'i':{'type':'int','value':9007199254740993},"
                      "'d':{'type':'double','value':'2'},"
                      "'t':{'type':'text','value':'12'},"
                      "'b':{'type':'bool','value':false}}}"));
        SettingsStore store(path());
        // A parser that reads numbers as doubles would give 9007199254740992 here.
        QCOMPARE(store.integer(QStringLiteral("i")), std::optional<qint64>(9007199254740993LL));
        // The text 2 has no fraction, so its tag alone makes it a double.
        QCOMPARE(store.value(QStringLiteral("d")).metaType().id(), int(QMetaType::Double));
        QCOMPARE(store.text(QStringLiteral("t")), std::optional<QString>(QStringLiteral("12")));
        QCOMPARE(store.flag(QStringLiteral("b")), std::optional<bool>(false));
    }
};

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settings_store.moc"
