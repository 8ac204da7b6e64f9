/*
 * Table-driven tests of how cards are decoded from JSON, shown, identified, edited and merged with
 * list metadata. Most tests come in pairs: a function ending in _data fills rows with JSON and
 * expected results, and its namesake runs once per row, decodes the JSON and checks one behaviour.
 * Encoded output is mostly judged by writtenAs, which compares parsed JSON, so an absent field and
 * a wrongly written one both show up. The tests share one settings store, whose interface language
 * decides the fallback front text; it is set to Russian before the first test, and a test that
 * changes it has to put it back.
 */
#include "base/SettingsStore.h"
#include "model/DeckCard.h"
#include "model/DeckCardIntegration.h"
#include "model/DeckCardResponses.h"
#include "model/KorvanelCard.h"
#include "model/KorvanelLocalization.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>
#include <random>

using namespace korvanel;
using namespace Qt::Literals::StringLiterals;

namespace {

using Decoder = std::function<void(const QByteArray&)>;

// Hides the decoded type behind one signature, so a table row can choose which answer type its
// JSON is read as. The decoded value is dropped: callers only care whether decoding throws.
template<class T>
Decoder decoderOf()
{
    // T is fixed when the lambda is created, so nothing is captured and copies stored in table
    // rows stay valid after the _data function returns.
    return [](const QByteArray& bytes) { json::decode<T>(bytes); };
}

// Whether `value` is written as the JSON `expected` (member order aside).
template<class T>
bool writtenAs(const T& value, const QByteArray& expected)
{
    // Both sides are parsed again before comparing, so spacing and member order don't matter,
    // while a missing, extra or renamed member still makes them differ.
    const QByteArray written = json::encode(value);
    if (json::decode<JSONValue>(written) == json::decode<JSONValue>(expected))
        return true;
    // QVERIFY around this helper would report only the expression text, so the two documents are
    // printed here to make a failing row readable.
    qWarning("written: %s\nexpected: %s", written.constData(), expected.constData());
    return false;
}

// Shorthand for the success path. A member of the wrong type makes the decoder throw
// json::DecodeError, so rows that expect a failure go through a Decoder instead.
DeckCard card(const QByteArray& json)
{
    return json::decode<DeckCard>(json);
}

// QCOMPARE wants the same type on both sides; this turns a plain literal such as 31 into the
// std::optional<qint64> that the card fields and accessors hold.
std::optional<qint64> some(qint64 value)
{
    return value;
}

// The merge as written out plainly, for comparison with the hashed one.
QList<DeckCard> naiveOrdered(const QList<DeckCard>& details, const QList<KorvanelCard>& metadata)
{
    // Metadata drives the loop and so decides both the order and the membership of the result;
    // details only supply content. With details 1, 2, 1 and metadata 2, 1, 1, 3 the result is 2,
    // 1.
    QList<DeckCard> result;
    QStringList seen;
    for (const KorvanelCard& entry : metadata) {
        // An entry without an identifier can't be matched, and a repeated one was settled by its
        // first appearance, so later createdAt and jitenRank values for the same card are ignored.
        if (!entry.cardId || seen.contains(*entry.cardId))
            continue;
        seen.append(*entry.cardId);
        // The search runs to the end without a break, so among details sharing an identifier the
        // last one wins. That is the opposite of the metadata side, where the first wins.
        const DeckCard* last = nullptr;
        for (const DeckCard& candidate : details) {
            // entry.cardId is known to hold a value here, so a detail without an identifier
            // compares unequal and is passed over.
            if (candidate.cardId == entry.cardId)
                last = &candidate;
        }
        if (!last)
            continue;
        // The two fields are assigned even when the entry lacks them, so an absent value clears
        // the one the card had. The remaining fields, addedAt and created_at among them, keep the
        // card's own values.
        DeckCard copy = *last;
        copy.createdAt = entry.createdAt;
        copy.jitenRank = entry.jitenRank;
        result.append(copy);
    }
    return result;
}

} // namespace

// Lets a Decoder travel through QVariant, which the test data table uses for its columns. The
// macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Decoder)

class DeckCardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the tests. The rows expecting "Карточка" rely on the language
    // set here rather than on the machine's own settings.
    void initTestCase()
    {
        // The store's file lives in this temporary directory, so the run has to stop early if the
        // directory couldn't be created.
        QVERIFY(directory.isValid());
        store = std::make_unique<SettingsStore>(directory.filePath(u"settings.json"_s));
        store->set(u"interfaceLanguage"_s, u"ru"_s);
        // Only a raw pointer is handed over; the test object keeps ownership, which is why
        // cleanupTestCase has to withdraw it.
        KorvanelLocalization::setSettingsStore(store.get());
    }

    // Called once after the last test. The pointer is withdrawn before the store is destroyed; in
    // the other order the localization would be left holding a dangling pointer.
    void cleanupTestCase()
    {
        KorvanelLocalization::setSettingsStore(nullptr);
        store.reset();
    }

    // Each member reads into its own field and is written back under its own
    // name: a member read into a sibling field would come back renamed.
    void keepsEveryMemberUnderItsOwnName_data()
    {
        // The column name has to match the variable name given to QFETCH in the test function, and
        // the type has to match too, or the fetch fails at run time.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("texts") << QByteArray(
            R"({"cardId":"c1","front":"F","back":"B","reading":"R","jp":"J","kana":"K","ru":"Р","state":"review","due":"2025-03-01"})");
        // The four spellings are separate fields. None is folded into another, so a card carrying
        // all of them is written back with four members.
        QTest::newRow("four names of the added time")
            << QByteArray(R"({"createdAt":"a","addedAt":"b","created_at":"c","added_at":"d"})");
        QTest::newRow("nested word") << QByteArray(
            R"({"word":{"jp":"猫","kana":"ねこ","ru":"кошка","accent":1,"pitch":{"accent":"1"}}})");
        // An empty object is a present word, not a missing one, and has to come back as {} rather
        // than vanish.
        QTest::newRow("empty word") << QByteArray(R"({"word":{}})");
        // false and 0 are real values. Code that tested the value instead of its presence would
        // drop both members on writing.
        QTest::newRow("flag and rank") << QByteArray(R"({"suspended":false,"jitenRank":0})");
        // These members accept whatever JSON shape arrives: text, list, object, number or boolean.
        // The empty text and the empty list are included because they must survive as well.
        QTest::newRow("loosely typed members of every type")
            << QByteArray(R"({"level":"N5","partOfSpeech":["n","vs"],"exampleJp":{"jp":"猫だ"},"exampleRu":"",)"
                          R"("accent":2,"pitch":{"accent":2,"pattern":[0,1]},"note":true,"snippet":1.5,"tags":[],)"
                          R"("image":"/api/media/i.png","audio":{"url":"/api/media/a.mp3"},"video":{"videoId":"dQw4w9WgXcQ"}})");
        QTest::newRow("three saved contexts") << QByteArray(
            R"({"scene":{"kind":"manga","snippet":"s1","image":"/i"},"textContext":{"kind":"reading","snippet":"s2"},)"
            R"("context":"s3"})");
    }
    void keepsEveryMemberUnderItsOwnName()
    {
        QFETCH(QByteArray, json);
        QVERIFY(writtenAs(card(json), json));
    }

    // The round trip above cannot see two fields that trade keys; each
    // member's own value must land in its own field.
    void readsEachMemberIntoItsField()
    {
        // The text values repeat their own key, so a value that lands in the wrong field names the
        // key it came from. word, suspended and jitenRank can't hold plain text and are checked
        // one by one below.
        const QByteArray json = R"({"cardId":"cardId","front":"front","back":"back","reading":"reading","jp":"jp",)"
                                R"("kana":"kana","ru":"ru","state":"state","due":"due","createdAt":"createdAt",)"
                                R"("addedAt":"addedAt","created_at":"created_at","added_at":"added_at","level":"level",)"
                                R"("partOfSpeech":"partOfSpeech","exampleJp":"exampleJp","exampleRu":"exampleRu",)"
                                R"("accent":"accent","pitch":"pitch","note":"note","snippet":"snippet","context":"context",)"
                                R"("textContext":"textContext","tags":"tags","image":"image","audio":"audio","video":"video",)"
                                R"("scene":"scene",)"
                                R"("word":{"jp":"word"},"suspended":true,"jitenRank":31})";
        const DeckCard read = card(json);
        // The table holds pointers into read, so read has to stay alive and unchanged while the
        // loops run.
        const std::pair<const char*, const std::optional<QString>*> texts[] = {
            {"cardId", &read.cardId},
            {"front", &read.front},
            {"back", &read.back},
            {"reading", &read.reading},
            {"jp", &read.jp},
            {"kana", &read.kana},
            {"ru", &read.ru},
            {"state", &read.state},
            {"due", &read.due},
            {"createdAt", &read.createdAt},
            {"addedAt", &read.addedAt},
            {"created_at", &read.created_at},
            {"added_at", &read.added_at},
        };
        for (const auto& [key, value] : texts)
            QCOMPARE(*value, std::optional<QString>(QString::fromLatin1(key)));
        // Members of free JSON shape are stored as JSONValue, so they need a table of their own
        // and are compared through displayString.
        const std::pair<const char*, const std::optional<JSONValue>*> values[] = {
            {"level", &read.level},         {"partOfSpeech", &read.partOfSpeech},
            {"exampleJp", &read.exampleJp}, {"exampleRu", &read.exampleRu},
            {"accent", &read.accent},       {"pitch", &read.pitch},
            {"note", &read.note},           {"snippet", &read.snippet},
            {"context", &read.context},     {"textContext", &read.textContext},
            {"tags", &read.tags},           {"image", &read.image},
            {"audio", &read.audio},         {"video", &read.video},
            {"scene", &read.scene},
        };
        for (const auto& [key, value] : values)
            QCOMPARE((*value)->displayString(), std::optional<QString>(QString::fromLatin1(key)));
        QCOMPARE(read.suspended, std::optional<bool>(true));
        QCOMPARE(read.jitenRank, some(31));
        QCOMPARE(read.word->jp, std::optional<QString>(u"word"_s));
        // Guards against a field being added without a check here. The two tables hold 13 and 15
        // entries, and suspended, jitenRank and word add 3, so jsonFields must describe exactly 31
        // members. A new field needs an entry above, not just a larger number.
        QCOMPARE(std::tuple_size_v<std::remove_cvref_t<decltype(DeckCard::jsonFields)>>,
                 size_t(std::size(texts) + std::size(values) + 3));
    }

    // A JSON null reads the same as a missing member, whatever the field's type, and neither it
    // nor the unknown member x is written back.
    void nullMembersAreAbsent()
    {
        const DeckCard read = card(R"({"cardId":null,"level":null,"scene":null,"word":null,"jitenRank":null,"x":1})");
        QVERIFY(writtenAs(read, "{}"));
        QVERIFY(!read.cardId && !read.level && !read.word);
    }

    // Decoding is all or nothing: one bad member in one card rejects the complete answer instead
    // of skipping that card. The first row shows it, with a good card "a" standing before the bad
    // one.
    void failsTheWholeAnswer_data()
    {
        QTest::addColumn<Decoder>("decode");
        QTest::addColumn<QByteArray>("json");
        const Decoder page = decoderOf<DeckCardsResponse>();
        const Decoder list = decoderOf<CardsResponse>();
        QTest::newRow("suspended as text") << page << QByteArray(R"({"cards":[{"cardId":"a"},{"suspended":"true"}]})");
        QTest::newRow("word as text") << page << QByteArray(R"({"cards":[{"word":"猫"}]})");
        QTest::newRow("rank as text") << page << QByteArray(R"({"cards":[{"jitenRank":"12"}]})");
        // jitenRank has to be a whole number. 1.5 is refused here, while frequencyLabel shows that
        // 1234.0 is accepted as 1234.
        QTest::newRow("rank 1.5") << page << QByteArray(R"({"cards":[{"jitenRank":1.5}]})");
        QTest::newRow("card id as number") << page << QByteArray(R"({"cards":[{"cardId":5}]})");
        QTest::newRow("word kana as number") << page << QByteArray(R"({"cards":[{"word":{"kana":5}}]})");
        QTest::newRow("front as list") << page << QByteArray(R"({"cards":[{"front":["a"]}]})");
        // cards is the required member of a page; total and the other page members may be missing,
        // as the bare page in decodesPages shows.
        QTest::newRow("no cards") << page << QByteArray(R"({"total":3})");
        // A facet entry needs both its name and its count, although the facets object itself is
        // optional.
        QTest::newRow("anki deck without name") << page << QByteArray(R"({"cards":[],"facets":{"ankiDecks":[{"count":2}]}})");
        QTest::newRow("anki deck without count") << page << QByteArray(R"({"cards":[],"facets":{"ankiDecks":[{"name":"a"}]}})");
        QTest::newRow("state count as text") << page << QByteArray(R"({"cards":[],"facets":{"state":{"new":"2"}}})");
        QTest::newRow("deck without name") << page << QByteArray(R"({"cards":[],"deck":{"id":"d"}})");
        QTest::newRow("list without cards") << list << QByteArray(R"({"hasMore":false})");
        QTest::newRow("list entry rank as text") << list << QByteArray(R"({"cards":[{"cardId":"a","jitenRank":"3"}]})");
        QTest::newRow("list entry word as text") << list << QByteArray(R"({"cards":[{"word":"猫"}]})");
        // ok is required even when a card is present, whereas the card may be left out when ok is
        // there.
        QTest::newRow("stored card without ok") << decoderOf<CreateCustomCardResponse>() << QByteArray(R"({"card":{}})");
        QTest::newRow("stored card with a wrong member")
            << decoderOf<CreateCustomCardResponse>() << QByteArray(R"({"ok":true,"card":{"suspended":1}})");
    }
    void failsTheWholeAnswer()
    {
        QFETCH(Decoder, decode);
        QFETCH(QByteArray, json);
        // The macro passes only if a DecodeError is thrown. A normal return or an exception of an
        // unrelated type fails the row.
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, decode(json));
    }

    // The success side of failsTheWholeAnswer: full answers, then the smallest ones still
    // accepted, to show which members are optional.
    void decodesPages()
    {
        const auto page = json::decode<DeckCardsResponse>(
            R"({"deck":{"id":"d1","name":"Колода"},"cards":[{"cardId":"a"},{"front":"B"}],"total":120,"filtered":2,)"
            R"("page":1,"pageCount":60,"perPage":2,"facets":{"state":{"new":3,"review":1},"paused":1,"active":4,"vocab":5,)"
            R"("anki":0,"ankiDecks":[{"name":"Core 2k","count":7}]}})");
        QCOMPARE(page.deck->name, u"Колода"_s);
        QCOMPARE(page.cards.size(), 2);
        QCOMPARE(page.cards[1].displayFront(), u"B"_s);
        QCOMPARE(page.total, some(120));
        QCOMPARE(page.pageCount, some(60));
        QCOMPARE(page.facets->state->value(u"new"_s), 3);
        // A count of zero stays distinct from a count that wasn't sent, so this compares with an
        // optional holding 0, not with an empty one.
        QCOMPARE(page.facets->anki, some(0));
        QCOMPARE(page.facets->ankiDecks->first().name, u"Core 2k"_s);

        // Only the list itself is given. The other members checked here must come out empty rather
        // than filled with defaults such as total 0.
        const auto bare = json::decode<DeckCardsResponse>(R"({"cards":[]})");
        QVERIFY(bare.cards.isEmpty() && !bare.deck && !bare.total && !bare.facets);

        const auto list = json::decode<CardsResponse>(
            R"({"cards":[{"cardId":"a","type":"vocab","state":"new","due":"d","suspended":true,)"
            R"("word":{"jp":"猫","accent":0},"createdAt":"t","jitenRank":12}],"limit":200,"hasMore":true,"nextCursor":"n"})");
        const KorvanelCard& entry = list.cards.first();
        QCOMPARE(entry.type, std::optional<QString>(u"vocab"_s));
        // Accent 0 is a valid position, so the accessor has to return it instead of treating zero
        // as "no accent".
        QCOMPARE(entry.word->pitchAccent(), some(0));
        QCOMPARE(entry.jitenRank, some(12));
        QCOMPARE(list.nextCursor, std::optional<QString>(u"n"_s));
        QVERIFY(!list.offset);

        const auto stored = json::decode<CreateCustomCardResponse>(R"({"ok":true,"card":{"cardId":"n1","front":"F"}})");
        QVERIFY(stored.ok);
        QCOMPARE(stored.card->id(), u"n1"_s);
        QVERIFY(!json::decode<CreateCustomCardResponse>(R"({"ok":false})").card);
    }

    // The rows pin the fallback order. Front: front, jp, the word's jp, reading, kana, then the
    // localized "Card". Back: back, ru, the word's ru, then empty. Reading: reading, kana, the
    // word's kana, then empty. A text that is blank after trimming counts as missing and passes
    // the turn on.
    void displayTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("back");
        QTest::addColumn<QString>("reading");
        QTest::newRow("blank front gives way to jp")
            << QByteArray(R"({"front":"  ","jp":"猫"})") << u"猫"_s << QString() << QString();
        // The strings are raw, so the JSON decoder resolves these escapes, not the compiler.
        // Trimming has to cover Unicode spaces too: the line separator, the no-break space and the
        // ideographic space.
        QTest::newRow("trimmed") << QByteArray(R"({"front":" \n猫 \t","back":"\u2028кошка\u00a0","reading":"\u3000ねこ\r\n"})")
                                 << u"猫"_s << u"кошка"_s << u"ねこ"_s;
        QTest::newRow("only kana") << QByteArray(R"({"kana":"ねこ"})") << u"ねこ"_s << QString() << u"ねこ"_s;
        // An empty card still gets a visible front, but its back and reading stay empty. The
        // Russian word comes from the language set in initTestCase.
        QTest::newRow("nothing") << QByteArray("{}") << u"Карточка"_s << QString() << QString();
        QTest::newRow("only blanks") << QByteArray(R"({"front":" ","back":"\n","reading":"\t","word":{"jp":" "}})")
                                     << u"Карточка"_s << QString() << QString();
        QTest::newRow("front first") << QByteArray(
            R"({"front":"F","jp":"J","word":{"jp":"W","ru":"w","kana":"k"},"reading":"R","kana":"K","back":"B","ru":"r"})")
                                     << u"F"_s << u"B"_s << u"R"_s;
        QTest::newRow("then jp, ru, kana") << QByteArray(
            R"({"front":"","jp":"J","word":{"jp":"W","ru":"w","kana":"k"},"reading":"","kana":"K","ru":"r"})")
                                           << u"J"_s << u"r"_s << u"K"_s;
        QTest::newRow("then the word") << QByteArray(R"({"word":{"jp":"W","ru":"w","kana":"k"},"reading":"R","kana":"K"})")
                                       << u"W"_s << u"w"_s << u"R"_s;
        QTest::newRow("word only") << QByteArray(R"({"word":{"jp":"W","ru":"w","kana":"k"}})") << u"W"_s << u"w"_s << u"k"_s;
        QTest::newRow("reading as front") << QByteArray(R"({"reading":"R","kana":"K"})") << u"R"_s << QString() << u"R"_s;
        QTest::newRow("kana before the word's kana")
            << QByteArray(R"({"word":{"kana":"k"},"kana":"K"})") << u"K"_s << QString() << u"K"_s;
        // The word's kana serves as a reading but never as a front, so the same card shows "k" as
        // its reading and the localized fallback as its front.
        QTest::newRow("the word's kana is no front")
            << QByteArray(R"({"word":{"kana":"k"}})") << u"Карточка"_s << QString() << u"k"_s;
    }
    void displayTexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, front);
        QFETCH(QString, back);
        QFETCH(QString, reading);
        const DeckCard read = card(json);
        QCOMPARE(read.displayFront(), front);
        QCOMPARE(read.displayBack(), back);
        QCOMPARE(read.displayReading(), reading);
    }

    void fallbackFrontInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("front");
        QTest::newRow("en") << u"en"_s << u"Card"_s;
        QTest::newRow("ja") << u"ja"_s << u"カード"_s;
        QTest::newRow("ru") << u"ru"_s << u"Карточка"_s;
    }
    void fallbackFrontInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, front);
        // Decoded before the language changes, to show that the fallback text is looked up on each
        // call and not stored in the card.
        const DeckCard empty = card("{}");
        store->set(u"interfaceLanguage"_s, language);
        QCOMPARE(empty.displayFront(), front);
        // Without a cardId the identity is built from the displayed front, so for a card with no
        // texts it follows the interface language: "deck-card-Card" in English, "deck-card-カード" in
        // Japanese.
        QCOMPARE(empty.id(), u"deck-card-"_s + front);
        // The store is shared with the other tests, and displayTexts expects the Russian fallback.
        store->set(u"interfaceLanguage"_s, u"ru"_s);
    }

    // A cardId that is present is used as it stands, even when empty; only an absent or null one
    // leads to a derived identity. The two types derive differently: a deck card from its
    // displayed front, a list entry from its word's jp.
    void identityGoesByPresence_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("deckCardId");
        QTest::addColumn<QString>("listEntryId");
        QTest::newRow("card id") << QByteArray(R"({"cardId":"c1","front":"A","word":{"jp":"W"}})") << u"c1"_s << u"c1"_s;
        QTest::newRow("empty card id") << QByteArray(R"({"cardId":"","front":"A","word":{"jp":"W"}})") << QString() << QString();
        QTest::newRow("no card id") << QByteArray(R"({"front":"A","word":{"jp":"W"}})") << u"deck-card-A"_s << u"card-W"_s;
        // The deck card's front " A " is trimmed by displayFront before it enters the identity.
        // The list entry's jp is taken by presence alone, so an empty text gives the bare prefix
        // "card-".
        QTest::newRow("null card id") << QByteArray(R"({"cardId":null,"front":" A ","word":{"jp":""}})") << u"deck-card-A"_s
                                      << u"card-"_s;
    }
    void identityGoesByPresence()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, deckCardId);
        QFETCH(QString, listEntryId);
        QCOMPARE(card(json).id(), deckCardId);
        QCOMPARE(json::decode<KorvanelCard>(json).id(), listEntryId);
    }

    // With neither a cardId nor a word's jp, a list entry has nothing stable to derive an identity
    // from, and id() makes a random one. Having only kana doesn't help.
    void listEntryWithoutIdentifiersGetsANewIdentityEachTime_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("nothing") << QByteArray("{}");
        QTest::newRow("word without jp") << QByteArray(R"({"word":{"kana":"ねこ"}})");
    }
    void listEntryWithoutIdentifiersGetsANewIdentityEachTime()
    {
        QFETCH(QByteArray, json);
        const KorvanelCard entry = json::decode<KorvanelCard>(json);
        // Matches an upper-case version 4 UUID after the prefix: the third group starts with 4 and
        // the fourth with 8, 9, A or B. It is static so the pattern is built once for both rows.
        static const QRegularExpression form(u"^card-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"_s);
        // Both calls are made on the same unchanged entry. The identity isn't remembered, so code
        // that needs a stable key has to call id() once and keep the result.
        const QString first = entry.id();
        const QString second = entry.id();
        QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
        QVERIFY2(form.match(second).hasMatch(), qPrintable(second));
        QVERIFY(first != second);
    }

    // Sources are tried in order: accent, pitch.accent, the word's accent, the word's
    // pitch.accent. The first that reads as a whole number wins; an unusable value is skipped and
    // doesn't end the search.
    void pitchAccent_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<qint64>>("position");
        const std::optional<qint64> none;
        // 0 ends the search, so the 3 in pitch is not reached. A check for a non-zero accent would
        // break this row.
        QTest::newRow("accent 0") << QByteArray(R"({"accent":0,"pitch":{"accent":3}})") << some(0);
        QTest::newRow("accent as text") << QByteArray(R"({"accent":"3"})") << some(3);
        QTest::newRow("accent 2.0") << QByteArray(R"({"accent":2.0})") << some(2);
        // 2.5 is neither rounded nor cut to 2: it isn't a whole number, so pitch supplies 4. The
        // row before shows that 2.0 does count as 2.
        QTest::newRow("accent 2.5 falls to pitch") << QByteArray(R"({"accent":2.5,"pitch":{"accent":4}})") << some(4);
        QTest::newRow("accent 2.5 alone") << QByteArray(R"({"accent":2.5})") << none;
        QTest::newRow("pitch text x falls to the word")
            << QByteArray(R"({"pitch":{"accent":"x"},"word":{"accent":5}})") << some(5);
        // Text is parsed strictly, without trimming, so " 2" is passed over. The word's "-1" is
        // then accepted, as a sign is allowed and negative numbers aren't filtered out.
        QTest::newRow("blank before the digit") << QByteArray(R"({"accent":" 2","word":{"accent":"-1"}})") << some(-1);
        QTest::newRow("true is no integer") << QByteArray(R"({"accent":true})") << none;
        QTest::newRow("signed") << QByteArray(R"({"accent":"+7"})") << some(7);
        // The largest signed 64-bit value is still read exactly; one more, in the next row, is out
        // of range and gives no position rather than a wrapped or clamped one.
        QTest::newRow("largest") << QByteArray(R"({"accent":"9223372036854775807"})") << some(std::numeric_limits<qint64>::max());
        QTest::newRow("past the range") << QByteArray(R"({"accent":"9223372036854775808"})") << none;
        QTest::newRow("full-width digit") << QByteArray(R"({"accent":"２"})") << none;
        // pitch is searched only when it is an object. The text "2" isn't taken as the accent
        // itself, so the word's pitch supplies 1.
        QTest::newRow("pitch not an object") << QByteArray(R"({"pitch":"2","word":{"pitch":{"accent":1}}})") << some(1);
        QTest::newRow("own pitch beats the word") << QByteArray(R"({"pitch":{"accent":"6"},"word":{"accent":1}})") << some(6);
        QTest::newRow("word accent beats word pitch") << QByteArray(R"({"word":{"accent":"2","pitch":{"accent":3}}})") << some(2);
        QTest::newRow("word's own fall-through") << QByteArray(R"({"word":{"accent":"x","pitch":{"accent":3}}})") << some(3);
        QTest::newRow("nothing") << QByteArray(R"({"word":{"jp":"猫"}})") << none;
    }
    void pitchAccent()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<qint64>, position);
        QCOMPARE(card(json).pitchAccent(), position);
    }

    // A label exists for ranks from 1 to 100000 inclusive. The rows sit on both sides of each end:
    // 0 and 100001 give none, 1 and 100000 give one. The number is written without digit grouping.
    void frequencyLabel_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<QString>>("label");
        const std::optional<QString> none;
        QTest::newRow("0") << QByteArray(R"({"jitenRank":0})") << none;
        QTest::newRow("-1") << QByteArray(R"({"jitenRank":-1})") << none;
        QTest::newRow("100001") << QByteArray(R"({"jitenRank":100001})") << none;
        QTest::newRow("absent") << QByteArray("{}") << none;
        QTest::newRow("1") << QByteArray(R"({"jitenRank":1})") << std::optional<QString>(u"Jiten: №1"_s);
        QTest::newRow("1234") << QByteArray(R"({"jitenRank":1234.0})") << std::optional<QString>(u"Jiten: №1234"_s);
        QTest::newRow("100000") << QByteArray(R"({"jitenRank":100000})") << std::optional<QString>(u"Jiten: №100000"_s);
    }
    void frequencyLabel()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<QString>, label);
        const std::optional<FrequencyInfo> info = card(json).frequencyInfo();
        // Presence is compared first, so a row that expects no label fails here if one appears,
        // and the value is looked at only when both sides have one.
        QCOMPARE(info.has_value(), label.has_value());
        if (info) {
            QVERIFY(!info->isCommon);
            QCOMPARE(info->value, label);
        }
    }

    // scene, textContext and context are tried in that order, and the first that decodes
    // completely as a context is returned. Unlike a bad member of the card itself, a malformed
    // context isn't an error; the next one is tried.
    void savedContext_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("snippet"); // empty: none
        QTest::newRow("scene without kind") << QByteArray(
            R"({"scene":{"snippet":"s1"},"textContext":{"kind":"reading","snippet":"s2"}})")
                                            << u"s2"_s;
        QTest::newRow("scene as text") << QByteArray(R"({"scene":"s1","textContext":{"kind":"reading","snippet":"s2"}})")
                                       << u"s2"_s;
        QTest::newRow("scene first") << QByteArray(
            R"({"scene":{"kind":"manga","snippet":"s1"},"textContext":{"kind":"reading","snippet":"s2"}})")
                                     << u"s1"_s;
        // A kind of 1 rules out textContext, so context supplies "s3". Its unknown member extra is
        // ignored and doesn't disqualify it.
        QTest::newRow("kind of the wrong type")
            << QByteArray(R"({"textContext":{"kind":1,"snippet":"s2"},"context":{"kind":"reading","snippet":"s3","extra":[1]}})")
            << u"s3"_s;
        // image may be missing, but when present it has to have the right type. The 5 makes the
        // entire scene unusable, even though its kind and snippet are fine.
        QTest::newRow("optional member of the wrong type")
            << QByteArray(R"({"scene":{"kind":"k","snippet":"s1","image":5},"context":{"kind":"k","snippet":"s3"}})") << u"s3"_s;
        QTest::newRow("array") << QByteArray(R"({"scene":[{"kind":"k","snippet":"s1"}]})") << QString();
        QTest::newRow("none usable") << QByteArray(R"({"scene":{},"textContext":"t","context":{"kind":"k"}})") << QString();
        QTest::newRow("nothing") << QByteArray("{}") << QString();
    }
    void savedContext()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, snippet);
        const std::optional<MiningContext> saved = card(json).savedMiningContext();
        // An empty snippet in the row stands for "no context", so this checks presence in both
        // directions.
        QCOMPARE(saved.has_value(), !snippet.isEmpty());
        if (saved)
            QCOMPARE(saved->snippet, snippet);
    }

    void videoExample_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("videoId"); // empty: none
        QTest::newRow("object") << QByteArray(R"({"video":{"videoId":"dQw4w9WgXcQ","startMs":1500}})") << u"dQw4w9WgXcQ"_s;
        // Only the video member is consulted. Unlike the saved contexts there is no fallback, so a
        // usable videoId inside scene doesn't help.
        QTest::newRow("without id") << QByteArray(R"({"video":{"startMs":1500},"scene":{"videoId":"dQw4w9WgXcQ"}})") << QString();
        // A wrong type in startMs rejects the complete video context, not just the start time.
        QTest::newRow("start as text") << QByteArray(R"({"video":{"videoId":"dQw4w9WgXcQ","startMs":"1"}})") << QString();
        QTest::newRow("text") << QByteArray(R"({"video":"dQw4w9WgXcQ"})") << QString();
    }
    void videoExample()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, videoId);
        const std::optional<MiningVideoContext> video = card(json).miningVideoContext();
        QCOMPARE(video.has_value(), !videoId.isEmpty());
        if (video)
            QCOMPARE(video->videoId, videoId);
    }

    // An "update" request edits seven fields: front, back, reading, partOfSpeech, exampleJp,
    // exampleRu and note. Only those present in the request change. The suspended flag follows its
    // own rule, shown by the later rows.
    void applyingEditorUpdate_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray base =
            R"({"cardId":"c","front":"A","back":"B","jp":"J","ru":"R","kana":"K","note":{"x":1},"suspended":false})";
        QTest::newRow("front only")
            << base << QByteArray(R"({"action":"update","front":"X"})")
            << QByteArray(
                   R"({"cardId":"c","front":"X","back":"B","jp":"J","ru":"R","kana":"K","note":{"x":1},"suspended":false})");
        // An empty text is an edit, not an omission, so back and note become "". Members that held
        // other JSON shapes, such as the list in partOfSpeech or the number in note, are replaced
        // by plain text.
        QTest::newRow("all seven, empty texts too")
            << QByteArray(R"({"jp":"J","partOfSpeech":["n"],"note":3,"exampleJp":{"a":1}})")
            << QByteArray(
                   R"({"action":"update","front":"F","back":"","reading":"R","partOfSpeech":"n","exampleJp":"例","exampleRu":"пример","note":""})")
            << QByteArray(
                   R"({"jp":"J","front":"F","back":"","reading":"R","partOfSpeech":"n","exampleJp":"例","exampleRu":"пример","note":""})");
        // The request shares member names with the card, but cardId, snippet and image must not
        // leak into it, and audio must not appear on a card that had none.
        QTest::newRow("other request members are not applied")
            << QByteArray(R"({"cardId":"c","snippet":"s","image":"i"})")
            << QByteArray(
                   R"({"action":"update","cardId":"d","cardIds":["e"],"toDeckId":"t","snippet":"S","image":"I","audio":"U"})")
            << QByteArray(R"({"cardId":"c","snippet":"s","image":"i"})");
        QTest::newRow("suspend") << QByteArray(R"({"cardId":"c"})") << QByteArray(R"({"action":"suspend"})")
                                 << QByteArray(R"({"cardId":"c","suspended":true})");
        QTest::newRow("unsuspend") << base << QByteArray(R"({"action":"unsuspend"})") << base;
        // An explicit suspended in the request outranks what the action implies: "unsuspend" alone
        // would give false, but the field makes it true.
        QTest::newRow("the field beats the action")
            << base << QByteArray(R"({"action":"unsuspend","suspended":true})")
            << QByteArray(
                   R"({"cardId":"c","front":"A","back":"B","jp":"J","ru":"R","kana":"K","note":{"x":1},"suspended":true})");
        QTest::newRow("bury") << base << QByteArray(R"({"action":"bury"})") << base;
        // Texts are applied only for "update", so front stays "A", while the flag is taken from
        // the request under this action as well.
        QTest::newRow("move edits nothing but the flag")
            << base << QByteArray(R"({"action":"move","toDeckId":"d2","front":"X","suspended":true})")
            << QByteArray(
                   R"({"cardId":"c","front":"A","back":"B","jp":"J","ru":"R","kana":"K","note":{"x":1},"suspended":true})");
        // Action names are compared with case, so "Update" matches nothing and the card comes back
        // unchanged.
        QTest::newRow("actions are exact") << base << QByteArray(R"({"action":"Update","front":"X"})") << base;
        QTest::newRow("suspend on an empty card")
            << QByteArray("{}") << QByteArray(R"({"action":"suspend","front":"X"})") << QByteArray(R"({"suspended":true})");
    }
    void applyingEditorUpdate()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, expected);
        const DeckCard before = card(json);
        // The edit returns a changed copy. Keeping before around allows the last check to prove
        // that the source card wasn't touched.
        const DeckCard after = before.applyingEditorUpdate(json::decode<CardActionRequest>(request));
        QVERIFY(writtenAs(after, expected));
        QVERIFY(writtenAs(before, json)); // the card itself is left alone
    }

    // Edited texts go into front, back and reading, which come first in the display order, so they
    // hide the older jp, ru and kana without deleting them.
    void editedCardShowsTheEditedTexts()
    {
        CardActionRequest request;
        request.action = u"update"_s;
        request.front = u"犬"_s;
        request.back = u"собака"_s;
        request.reading = u"いぬ"_s;
        const DeckCard edited =
            card(R"({"jp":"猫","ru":"кошка","kana":"ねこ","word":{"jp":"猫"}})").applyingEditorUpdate(request);
        QCOMPARE(edited.displayFront(), u"犬"_s);
        QCOMPARE(edited.displayBack(), u"собака"_s);
        QCOMPARE(edited.displayReading(), u"いぬ"_s);
        QCOMPARE(edited.jp, std::optional<QString>(u"猫"_s));
    }

    // 2^53 + 1 and the ends of the 64-bit range do not survive a trip through
    // doubles; the edit must give them back digit for digit.
    void editKeepsWholeNumbersExact()
    {
        // As a double, 9007199254740993 would round to 9007199254740992 and 9007199254740995 to
        // 9007199254740996. The values sit in a typed field, a free member, a list and a nested
        // object, so a detour through double in any of these places shows.
        const QByteArray json = R"({"cardId":"c","jitenRank":9007199254740993,"level":9007199254740993,)"
                                R"("tags":[9223372036854775807,-9223372036854775808,0.5],"scene":{"id":9007199254740995}})";
        CardActionRequest request;
        request.action = u"update"_s;
        request.note = u"n"_s;
        const DeckCard edited = card(json).applyingEditorUpdate(request);
        QCOMPARE(edited.jitenRank, some(9007199254740993));
        QCOMPARE(edited.level->exactInteger(), some(9007199254740993));
        QCOMPARE(edited.scene->member(u"id"_s)->exactInteger(), some(9007199254740995));
        // The written bytes are searched directly instead of using writtenAs, because parsing both
        // sides again could round them alike and hide the loss. The patterns therefore depend on
        // the encoder writing no spaces.
        const QByteArray written = json::encode(edited);
        QVERIFY2(written.contains(R"("jitenRank":9007199254740993)"), written.constData());
        QVERIFY2(written.contains(R"("level":9007199254740993)"), written.constData());
        QVERIFY2(written.contains(R"([9223372036854775807,-9223372036854775808,0.5])"), written.constData());
        QVERIFY2(written.contains(R"({"id":9007199254740995})"), written.constData());
        // Confirms that the edit really took place, so the exact numbers above aren't those of an
        // untouched card.
        QVERIFY2(written.contains(R"("note":"n")"), written.constData());
    }

    // Rows give details, metadata and the merged list. Metadata sets order and membership; a card
    // appears only if both sides know its identifier.
    void ordered_data()
    {
        QTest::addColumn<QByteArray>("details");
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<QByteArray>("expected");
        // Card 1 has two details, of which the last, "C", is used, and two metadata entries, of
        // which the first, t1 with rank 10, is used. Entry 3 has no detail and is dropped, leaving
        // 2 and then 1.
        QTest::newRow("duplicates on both sides")
            << QByteArray(R"([{"cardId":"1","front":"A"},{"cardId":"2","front":"B"},{"cardId":"1","front":"C"}])")
            << QByteArray(R"([{"cardId":"2","createdAt":"t2","jitenRank":20},{"cardId":"1","createdAt":"t1","jitenRank":10},)"
                          R"({"cardId":"1","createdAt":"t1b","jitenRank":11},{"cardId":"3","createdAt":"t3"}])")
            << QByteArray(
                   R"([{"cardId":"2","front":"B","createdAt":"t2","jitenRank":20},{"cardId":"1","front":"C","createdAt":"t1","jitenRank":10}])");
        QTest::newRow("empty metadata") << QByteArray(R"([{"cardId":"1"},{"cardId":"2"}])") << QByteArray("[]")
                                        << QByteArray("[]");
        // createdAt and jitenRank belong to the metadata: the entry lacks both, so "old" and 5
        // disappear. Its state and word aren't copied over, and the card's other time fields stay.
        QTest::newRow("absent values clear the card's")
            << QByteArray(R"([{"cardId":"1","createdAt":"old","jitenRank":5,"addedAt":"kept","created_at":"kept"}])")
            << QByteArray(R"([{"cardId":"1","state":"new","word":{"jp":"x"}}])")
            << QByteArray(R"([{"cardId":"1","addedAt":"kept","created_at":"kept"}])");
        // Missing identifiers never match one another, nor is a card matched by its text: front
        // "A" and the word "A" don't meet. Both are left out.
        QTest::newRow("without identifiers") << QByteArray(R"([{"front":"A"},{"cardId":"1"},{"cardId":"2"}])")
                                             << QByteArray(R"([{"word":{"jp":"A"}},{"cardId":"2"},{},{"cardId":"1"}])")
                                             << QByteArray(R"([{"cardId":"2"},{"cardId":"1"}])");
        QTest::newRow("metadata order, first entry wins")
            << QByteArray(R"([{"cardId":"a"},{"cardId":"b"},{"cardId":"c"}])")
            << QByteArray(
                   R"([{"cardId":"c","jitenRank":1},{"cardId":"a","jitenRank":2},{"cardId":"c","jitenRank":3},{"cardId":"b"}])")
            << QByteArray(R"([{"cardId":"c","jitenRank":1},{"cardId":"a","jitenRank":2},{"cardId":"b"}])");
        // An empty identifier is still an identifier, so the two sides match on it, in line with
        // the presence rule for id().
        QTest::newRow("empty identifier") << QByteArray(R"([{"cardId":"","front":"E"}])") << QByteArray(R"([{"cardId":""}])")
                                          << QByteArray(R"([{"cardId":"","front":"E"}])");
        // "e" plus a combining accent and the single character "é" count as one identifier. The
        // later detail wins, giving front "2" and its spelling of the cardId; the first metadata
        // entry wins, giving rank 1. A hash key has to respect this equivalence, not just the
        // comparison.
        QTest::newRow("canonically equivalent identifiers")
            << QByteArray(R"([{"cardId":"cafe\u0301","front":"1"},{"cardId":"caf\u00e9","front":"2"}])")
            << QByteArray(R"([{"cardId":"cafe\u0301","jitenRank":1},{"cardId":"caf\u00e9","jitenRank":2}])")
            << QByteArray(R"([{"cardId":"caf\u00e9","front":"2","jitenRank":1}])");
    }
    void ordered()
    {
        QFETCH(QByteArray, details);
        QFETCH(QByteArray, metadata);
        QFETCH(QByteArray, expected);
        const QList<DeckCard> merged =
            DeckCardIntegration::ordered(json::decode<QList<DeckCard>>(details), json::decode<QList<KorvanelCard>>(metadata));
        QVERIFY(writtenAs(merged, expected));
    }

    // Compares the merge with naiveOrdered on larger random input. The identifiers are plain
    // digits, which have no second canonical spelling, so the simple equality used by naiveOrdered
    // gives the same matches.
    void orderedMatchesThePlainMerge()
    {
        // The fixed seed repeats the same input on every run. The raw generator output is reduced
        // with % because the results of the standard distributions may differ between libraries.
        std::mt19937 random(20250301);
        for (int round = 0; round < 20; ++round) {
            QList<DeckCard> details;
            QList<KorvanelCard> metadata;
            for (int i = 0; i < 120; ++i) {
                DeckCard detail;
                // About one detail in ten has no identifier. The other identifiers come from 0 to
                // 59, so 120 details are certain to contain duplicates or gaps for the merge to
                // deal with.
                if (random() % 10)
                    detail.cardId = QString::number(random() % 60);
                // The running index marks the detail, so picking the wrong one of two duplicates
                // changes the output.
                detail.front = QString::number(i);
                // A recognizable value that the merge must replace or clear; if "own" remained in
                // a result, the metadata hadn't been applied.
                detail.createdAt = u"own"_s;
                details.append(detail);
            }
            for (int i = 0; i < 150; ++i) {
                KorvanelCard entry;
                // Identifiers run up to 79 here but only to 59 above, so some entries refer to
                // cards that have no details.
                if (random() % 10)
                    entry.cardId = QString::number(random() % 80);
                // Roughly half the entries lack a creation time, and independently half lack a
                // rank, so clearing a value is exercised as often as setting one.
                if (random() % 2)
                    entry.createdAt = QString::number(i);
                if (random() % 2)
                    entry.jitenRank = i;
                metadata.append(entry);
            }
            // The encoded bytes are compared, which covers the order of the cards and their
            // contents in one step.
            QCOMPARE(json::encode(DeckCardIntegration::ordered(details, metadata)),
                     json::encode(naiveOrdered(details, metadata)));
        }
    }

private:
    // Declared before store because members are destroyed in reverse order: the store goes first,
    // while the directory holding its file still exists.
    QTemporaryDir directory;
    std::unique_ptr<SettingsStore> store;
};

// Runs the tests with a core application and no GUI. The .moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DeckCardTest)
#include "tst_deck_card.moc"
