// The deck-cards cache file: its name for a token, the whole-map atomic
// write, and reading back, where anything unreadable is an empty cache.

#include "core/DeckCardsCacheLoad.h"
#include "core/DeckCardsCacheStore.h"
#include "core/SameValue.h"
#include "model/JSONCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace korvanel;

namespace {

// Puts the cache store through naming, saving and loading against a throwaway data folder, then
// drives the background reader through start, clear and a change to its held copy. The helpers
// build a card with values that are easy to damage and read or plant raw bytes, so tests can look
// at the file itself as well as at the round trip. The data folder is redirected before the first
// test and its Korvanel folder deleted before each one, so every test starts without cache files
// and makes what it needs.
DeckCard card(const QString& id, const QString& front)
{
    DeckCard c;
    c.cardId = id;
    c.front = front;
    c.back = QStringLiteral("перевод");
    c.level = json::decode<JSONValue>(QByteArray("\"N4\""));
    c.jitenRank = 1234;
    // The number is 2^53 + 1, which a double cannot hold: a codec going through double would turn
    // it into 9007199254740992. The save test searches the file for the exact digits.
    c.scene = json::decode<JSONValue>(QByteArray(R"({"kind":"reading","snippet":"言葉を学ぶ","n":9007199254740993})"));
    return c;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty bytes as an empty one, so a check that
    // some text is absent means something only after the file is known to exist.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    // init() has removed the folder, and opening a file for writing does not create its parents.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // QVERIFY returns from this helper alone; the failure is recorded, but the calling test
    // carries on. The file is closed, and so flushed, when the helper ends, before the caller
    // loads it.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class DeckCardsCacheStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    QString folder() const { return m_data.filePath(QStringLiteral("Korvanel")); }
    // Dereferences the optional, so the token must not be empty: fileURL() gives nullopt for that.
    QString pathOf(const QString& token) const { return DeckCardsCacheStore::fileURL(token)->toLocalFile(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // Has to happen before the first call into the store, so that its path falls inside the
        // temporary folder and not in the user's own data.
        qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
        QCoreApplication::setApplicationName(QStringLiteral("Korvanel"));
    }

    // Runs before each data row too. A folder that is already gone is no error, and the
    // empty-token test relies on it being absent.
    void init() { QDir(folder()).removeRecursively(); }

    void namesTheFileAfterTheDigestOfTheToken()
    {
        QCOMPARE(DeckCardsCacheStore::fileURL(QString()), std::nullopt);
        // SHA-256 of "abc".
        QCOMPARE(pathOf(QStringLiteral("abc")),
                 folder() + "/deck-cards-v2-ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.json");
        QVERIFY(DeckCardsCacheStore::fileURL(QStringLiteral("abc"))->isLocalFile());
        QCOMPARE(pathOf(QStringLiteral("abc")), pathOf(QStringLiteral("abc")));
        // The token's case counts: folding it would let two different tokens share one cache file.
        QVERIFY(pathOf(QStringLiteral("ABC")) != pathOf(QStringLiteral("abc")));
        // Hashed as UTF-8: SHA-256 of the bytes of "é" (c3 a9).
        QCOMPARE(QFileInfo(pathOf(QStringLiteral("é"))).fileName(),
                 QStringLiteral("deck-cards-v2-%1.json")
                     .arg(QString::fromLatin1(QCryptographicHash::hash("\xc3\xa9", QCryptographicHash::Sha256).toHex())));
        const QString name = QFileInfo(pathOf(QStringLiteral("kv_token"))).fileName();
        // The prefix "deck-cards-v2-" has 14 characters and ".json" has 5, so an 83-character name
        // leaves the 64 hex digits of a SHA-256.
        const QString digest = name.mid(14, name.size() - 14 - 5);
        QCOMPARE(digest.size(), 64);
        for (const QChar c : digest)
            QVERIFY(QStringLiteral("0123456789abcdef").contains(c));
        QVERIFY(!name.contains(QStringLiteral("kv_token")));
    }

    void savesTheWholeMapAndReadsItBack()
    {
        DeckCardsCacheStore::Cache cache;
        // c3 stands before c1 on purpose: card order within a deck must survive, and sorting by id
        // would show up in the at(0) check below.
        cache.insert(QStringLiteral("deck-2"),
                     {card(QStringLiteral("c3"), QStringLiteral("水")), card(QStringLiteral("c1"), QStringLiteral("火"))});
        // A deck without cards must come back as an entry with an empty list, not vanish from the
        // map.
        cache.insert(QStringLiteral("deck-1"), {});
        DeckCardsCacheStore::save(cache, QStringLiteral("kv_token"));

        QVERIFY(QFileInfo::exists(pathOf(QStringLiteral("kv_token")))); // the folder was made
        const DeckCardsCacheStore::Cache read = DeckCardsCacheStore::load(QStringLiteral("kv_token"));
        QVERIFY(sameValue(read, cache));
        QCOMPARE(read.value(QStringLiteral("deck-2")).at(0).cardId, std::optional<QString>(QStringLiteral("c3")));
        QVERIFY(readAll(pathOf(QStringLiteral("kv_token"))).contains("\"deck-1\":[]"));
        QVERIFY(readAll(pathOf(QStringLiteral("kv_token"))).contains("9007199254740993")); // whole numbers stay exact
        QVERIFY(!readAll(pathOf(QStringLiteral("kv_token"))).contains("kv_token"));
        // Hidden files are counted as well, since a temporary file could have a name starting with
        // a dot.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary file left

        // Another token has a file of its own; the first stays as it was.
        DeckCardsCacheStore::save({}, QStringLiteral("kv_other"));
        // An empty map is still written, as an empty object; only an empty token stops a save.
        QCOMPARE(readAll(pathOf(QStringLiteral("kv_other"))), QByteArray("{}"));
        QVERIFY(sameValue(DeckCardsCacheStore::load(QStringLiteral("kv_token")), cache));
        QVERIFY(DeckCardsCacheStore::load(QStringLiteral("kv_other")).isEmpty());

        // A later save replaces the whole file.
        DeckCardsCacheStore::Cache smaller;
        smaller.insert(QStringLiteral("deck-3"), {card(QStringLiteral("c9"), QStringLiteral("木"))});
        DeckCardsCacheStore::save(smaller, QStringLiteral("kv_token"));
        // deck-1 and deck-2 are gone: a save replaces and does not merge with what the file held.
        QVERIFY(sameValue(DeckCardsCacheStore::load(QStringLiteral("kv_token")), smaller));
    }

    void writesNothingForTheEmptyToken()
    {
        DeckCardsCacheStore::save({{QStringLiteral("d"), {}}}, QString());
        // Not even the folder may be created, so the token has to be checked before any path is
        // made.
        QVERIFY(!QFileInfo::exists(folder()));
        QVERIFY(DeckCardsCacheStore::load(QString()).isEmpty());
    }

    void readsAnythingUnusableAsAnEmptyCache_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("truncated") << QByteArray(R"({"d1":[{"cardId":"c1","front":"水"})");
        QTest::newRow("array") << QByteArray(R"([{"cardId":"c1"}])");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("member not a list") << QByteArray(R"({"d1":{"cardId":"c1"}})");
        // The card in d1 is valid, yet the result must be empty: one bad card voids the whole file
        // instead of giving a partial cache.
        QTest::newRow("one card of the wrong type") << QByteArray(R"({"d1":[{"cardId":"c1"}],"d2":[{"cardId":5}]})");
        QTest::newRow("not UTF-8") << QByteArray("{\"d1\":[{\"front\":\"\xff\"}]}");
        // The length is given because the first byte is zero; without it the array would end there
        // and repeat the "empty file" row.
        QTest::newRow("binary") << QByteArray("\x00\x01\x02garbage", 10);
    }

    void readsAnythingUnusableAsAnEmptyCache()
    {
        QFETCH(QByteArray, content);
        writeAll(pathOf(QStringLiteral("kv_token")), content);
        QVERIFY(DeckCardsCacheStore::load(QStringLiteral("kv_token")).isEmpty());
    }

    void readsAMissingOrUnreadableFileAsAnEmptyCache()
    {
        QVERIFY(DeckCardsCacheStore::load(QStringLiteral("kv_token")).isEmpty());
        // A folder where the file should be: nothing to read, and a save changes nothing.
        QVERIFY(QDir().mkpath(pathOf(QStringLiteral("kv_token"))));
        QVERIFY(DeckCardsCacheStore::load(QStringLiteral("kv_token")).isEmpty());
        DeckCardsCacheStore::save({{QStringLiteral("d"), {}}}, QStringLiteral("kv_token"));
        QVERIFY(QFileInfo(pathOf(QStringLiteral("kv_token"))).isDir());
    }

    // The model's copy, read on the thread pool: the last started token
    // wins, a clear drops a read still running, and the file is read as it
    // was when the read ran.
    void readsInTheBackgroundForTheLastStartedToken()
    {
        const DeckCardsCacheStore::Cache first{{QStringLiteral("d-first"), {card(QStringLiteral("c1"), QStringLiteral("一"))}}};
        const DeckCardsCacheStore::Cache second{{QStringLiteral("d-second"), {card(QStringLiteral("c2"), QStringLiteral("二"))}}};
        DeckCardsCacheStore::save(first, QStringLiteral("kv_first"));
        DeckCardsCacheStore::save(second, QStringLiteral("kv_second"));

        DeckCardsCacheLoad load;
        QVERIFY(load.cards().isEmpty()); // nothing started
        load.start(QStringLiteral("kv_first"));
        // No event loop runs between start() and cards(), so cards() itself has to see the read
        // through before it returns.
        QVERIFY(sameValue(load.cards(), first));
        QVERIFY(sameValue(load.cards(), first)); // read once, then held

        load.start(QStringLiteral("kv_first"));
        // Replaces the first read before anyone has asked for its result; whichever finishes last,
        // the first token's cards must not show up.
        load.start(QStringLiteral("kv_second"));
        QVERIFY(sameValue(load.cards(), second));

        load.start(QStringLiteral("kv_first"));
        load.clear();
        QVERIFY(load.cards().isEmpty());

        load.start(QStringLiteral("kv_second"));
        load.start(QString()); // no file name: nothing is read, nothing kept
        QVERIFY(load.cards().isEmpty());

        // The held copy is the model's to change; the file stays as it was.
        load.start(QStringLiteral("kv_first"));
        // cards() hands out the held map itself, so the removal stays. The next call must not read
        // the file again, or the deck would reappear.
        load.cards().remove(QStringLiteral("d-first"));
        QVERIFY(load.cards().isEmpty());
        QVERIFY(sameValue(DeckCardsCacheStore::load(QStringLiteral("kv_first")), first));
    }
};

QTEST_GUILESS_MAIN(DeckCardsCacheStoreTest)
#include "tst_deck_cards_cache_store.moc"
