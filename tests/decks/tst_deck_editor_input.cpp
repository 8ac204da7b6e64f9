// The editor sheets' rules without a window: the route ids, the card draft's
// limits and changed texts, the deck name and description limits, and the
// split of a typed word list.

#include "decks/BulkWordsSheet.h"
#include "decks/CardEditorDraft.h"
#include "decks/DeckEditorRoute.h"
#include "decks/DeckMetadataEditor.h"
#include "model/JSONCodec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace korvanel;

namespace {

// `count` user-perceived characters, each `unit`.
QString repeated(const QString& unit, int count)
{
    // The count is of whole units, so the text's size() can be far larger: 500 of thumbsUpMedium
    // are 2000 UTF-16 units and 2000 of eAcute are 4000. A limit that read size() would refuse
    // rows below that must pass.
    QString text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

// Two code points, each a surrogate pair, so neither a count of units (4) nor one of code points
// (2) gives the 1 that the limits go by.
const QString thumbsUpMedium = QStringLiteral("\U0001F44D\U0001F3FD"); // one character, four UTF-16 units
const QString eAcute = QStringLiteral("e\u0301");                      // one character, two code points

// An absent id or front (nullopt) is not the same as an empty one. The other members keep
// DeckCard's defaults until the caller sets them.
DeckCard cardWith(std::optional<QString> id, std::optional<QString> front)
{
    DeckCard card;
    card.cardId = std::move(id);
    card.front = std::move(front);
    return card;
}

QJsonObject bodyOf(const CardActionRequest& request)
{
    // Parsing the encoded bytes back makes the comparison independent of key order and spacing.
    // Bytes that do not parse give an empty object, which matches none of the expected bodies.
    return QJsonDocument::fromJson(json::encode(request)).object();
}

} // namespace

// Qt Test runs a slot once for each row added by the slot of the same name ending in _data, so a
// new case usually needs only a row. The class has no members, so nothing passes from one row to
// the next.
class DeckEditorInputTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void routeIDs_data()
    {
        // Each id is computed while its row is built, so the columns hold plain strings and the
        // route type need not be known to the meta-type system.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("edit with card ID") << DeckEditorRoute::edit(cardWith(QStringLiteral("c7"), QStringLiteral("猫"))).id()
                                           << "edit-c7";
        // The front stands in for a missing id, behind "deck-card-". With the front missing too,
        // the next row falls back to "Карточка", the text that draftFromCard expects as the front
        // of such a card.
        QTest::newRow("edit without card ID")
            << DeckEditorRoute::edit(cardWith(std::nullopt, QStringLiteral("猫"))).id() << QString::fromUtf8("edit-deck-card-猫");
        QTest::newRow("edit without any front")
            << DeckEditorRoute::edit(cardWith(std::nullopt, std::nullopt)).id() << QString::fromUtf8("edit-deck-card-Карточка");
        QTest::newRow("move two") << DeckEditorRoute::move({QStringLiteral("a"), QStringLiteral("b")}).id() << "move-a,b";
        // The ids are joined with commas after a fixed prefix, so an empty selection still leaves
        // the dash.
        QTest::newRow("move none") << DeckEditorRoute::move({}).id() << "move-";
        QTest::newRow("create") << DeckEditorRoute::create().id() << "create";
        QTest::newRow("bulk") << DeckEditorRoute::bulk().id() << "bulk";
    }
    void routeIDs()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(id, expected);
    }

    void draftValidity_data()
    {
        // A draft is valid while the front has at most 500 and the back at most 2000
        // user-perceived characters, and neither is blank. Lengths are tested in pairs, at the
        // limit and one above it, so a comparison that is off by one fails in one of the two rows.
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("back");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "猫"
                               << "кошка" << true;
        QTest::newRow("front of 500") << repeated(QStringLiteral("猫"), 500) << "кошка" << true;
        QTest::newRow("front of 501") << repeated(QStringLiteral("猫"), 501) << "кошка" << false;
        QTest::newRow("front of 500 emoji") << repeated(thumbsUpMedium, 500) << "кошка" << true;
        QTest::newRow("front of 501 emoji") << repeated(thumbsUpMedium, 501) << "кошка" << false;
        QTest::newRow("back of 2000 combined") << "猫" << repeated(eAcute, 2000) << true;
        QTest::newRow("back of 2001 combined") << "猫" << repeated(eAcute, 2001) << false;
        // 1 + 499 + 1 = 501 characters, one too many. Trimming before counting would give 499 and
        // let it pass.
        QTest::newRow("front counted untrimmed") << " " + repeated(QStringLiteral("猫"), 499) + " "
                                                 << "кошка" << false;
        QTest::newRow("blank front") << " \n\t "
                                     << "кошка" << false;
        QTest::newRow("empty back") << "猫"
                                    << "" << false;
        // U+3000 is the ideographic space: blankness is judged by Unicode white space, not just by
        // the ASCII kinds.
        QTest::newRow("blank back") << "猫"
                                    << "\u3000\n"
                                    << false;
    }
    void draftValidity()
    {
        QFETCH(QString, front);
        QFETCH(QString, back);
        QFETCH(bool, valid);
        // The remaining texts stay empty, which shows that only the two sides are required.
        CardEditorDraft draft;
        draft.front = front;
        draft.back = back;
        QCOMPARE(draft.isValid(), valid);
    }

    void draftFromCard()
    {
        DeckCard card = cardWith(QStringLiteral("c1"), QStringLiteral(" 猫 "));
        // A number is accepted as the part of speech and becomes its decimal text, "1", because
        // the draft holds what a text field can show.
        card.partOfSpeech = JSONValue::fromInteger(1);
        card.note = JSONValue::fromString(QStringLiteral("заметка"));
        const CardEditorDraft draft{std::optional<DeckCard>(card)};
        QCOMPARE(draft.front, QStringLiteral("猫"));
        QCOMPARE(draft.back, QString()); // no back text: cannot be saved until one is typed
        QVERIFY(!draft.isValid());
        QCOMPARE(draft.partOfSpeech, QStringLiteral("1"));
        QCOMPARE(draft.note, QStringLiteral("заметка"));
        // No card at all means a new card, and must give the same draft as the default
        // constructor, without the "Карточка" fallback checked next for a card that lacks a front.
        QCOMPARE(CardEditorDraft(std::nullopt), CardEditorDraft());
        QCOMPARE(CardEditorDraft(std::optional<DeckCard>(cardWith(QStringLiteral("c2"), std::nullopt))).front,
                 QStringLiteral("Карточка"));
    }

    void changesCarryOnlyChangedTexts_data()
    {
        // `member` names the one text to type into, and an empty name leaves the draft untouched.
        // `expected` is the whole body, so a key sent needlessly fails the row just as a missing
        // one does.
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("nothing") << ""
                                 << "" << QByteArray(R"({"action":"update","cardId":"c1"})");
        QTest::newRow("only the note") << "note"
                                       << "новая" << QByteArray(R"({"action":"update","cardId":"c1","note":"новая"})");
        // An emptied text is sent as "", not left out: a key that is absent means unchanged, so
        // leaving it out would lose the clearing.
        QTest::newRow("reading emptied") << "reading"
                                         << "" << QByteArray(R"({"action":"update","cardId":"c1","reading":""})");
        // Spaces and the line break go out untrimmed. In the raw string \n is a JSON escape that
        // the parser turns into the line break, while in the typed text it is the line break
        // itself.
        QTest::newRow("back as typed") << "back"
                                       << " кот \n"
                                       << QByteArray(R"({"action":"update","cardId":"c1","back":" кот \n"})");
        // The comparison is by value, so typing the same text again counts as no change.
        QTest::newRow("old front typed again") << "front"
                                               << "猫" << QByteArray(R"({"action":"update","cardId":"c1"})");
    }
    void changesCarryOnlyChangedTexts()
    {
        QFETCH(QString, member);
        QFETCH(QString, typed);
        QFETCH(QByteArray, expected);
        DeckCard card = cardWith(QStringLiteral("c1"), QStringLiteral("猫"));
        card.back = QStringLiteral("кошка");
        card.reading = QStringLiteral("ねこ");
        card.partOfSpeech = JSONValue::fromInteger(1);
        // Both sides of the comparison are drafts made from the same card. The integer part of
        // speech is "1" in each, so the conversion to text does not itself show up as a change.
        const CardEditorDraft reference{std::optional<DeckCard>(card)};
        CardEditorDraft draft = reference;
        if (member == QLatin1String("note"))
            draft.note = typed;
        else if (member == QLatin1String("reading"))
            draft.reading = typed;
        else if (member == QLatin1String("back"))
            draft.back = typed;
        else if (member == QLatin1String("front"))
            draft.front = typed;
        const CardActionRequest request = draft.changes(reference, QStringLiteral("c1"));
        QCOMPARE(bodyOf(request), QJsonDocument::fromJson(expected).object());
        // Equality has to agree with the changes: the draft equals its reference in just those
        // rows where only the action and the card id are sent.
        QCOMPARE(draft == reference, expected == R"({"action":"update","cardId":"c1"})");
    }

    void creationSendsAllSevenKeys()
    {
        CardEditorDraft draft;
        draft.front = QStringLiteral(" 猫 ");
        draft.back = QStringLiteral("кошка");
        const QJsonObject body = QJsonDocument::fromJson(json::encode(draft.creation())).object();
        // Unlike an update, a creation sends untouched texts too. Front and the five keys below
        // account for six of the seven, which leaves no room for an action or a card id besides
        // the back.
        QCOMPARE(body.keys().size(), 7);
        QCOMPARE(body.value(QStringLiteral("front")).toString(), QStringLiteral(" 猫 "));
        // A missing key would yield an undefined value, which is not equal to an empty string, so
        // this checks presence as well as content.
        for (const char* key : {"reading", "partOfSpeech", "exampleJp", "exampleRu", "note"})
            QCOMPARE(body.value(QLatin1String(key)), QJsonValue(QString()));
    }

    void deckMetadataLimits_data()
    {
        // Saving needs a change in either text, a name that is not blank and has at most 80
        // characters, and a description of at most 300.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("unchanged") << "N5"
                                   << "слова" << false;
        QTest::newRow("renamed") << "N4"
                                 << "слова" << true;
        // The change is looked for in the untrimmed texts: " N5 " differs from "N5", so it may be
        // saved.
        QTest::newRow("spaces around only") << " N5 "
                                            << "слова" << true;
        QTest::newRow("blank name") << " \n"
                                    << "слова" << false;
        QTest::newRow("name of 80") << repeated(thumbsUpMedium, 80) << "слова" << true;
        // 1 + 79 + 1 = 81, so the surrounding spaces count towards the limit of 80 here as well.
        QTest::newRow("name of 79 with spaces counts 81") << " " + repeated(QStringLiteral("я"), 79) + " "
                                                          << "слова" << false;
        QTest::newRow("description of 300") << "N5" << repeated(eAcute, 300) << true;
        QTest::newRow("description of 301") << "N5" << repeated(eAcute, 301) << false;
        // An empty description is allowed, while a blank name is not.
        QTest::newRow("description cleared") << "N5"
                                             << "" << true;
    }
    void deckMetadataLimits()
    {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(bool, allowed);
        Deck deck;
        deck.id = QStringLiteral("n5");
        deck.name = QStringLiteral("N5");
        deck.description = QStringLiteral("слова");
        QCOMPARE(DeckMetadataEditor::canSave(deck, name, description), allowed);
    }

    void bulkSplit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        // The text is cut at the separators, each piece is trimmed and empty pieces are dropped.
        // The doubled line break and the \r\n pair each leave an empty piece between two cuts, and
        // " , " leaves spaces around its neighbours.
        QTest::newRow("six separators") << QStringLiteral("猫、犬;鳥\n\n魚 , 馬\t牛\r\n羊")
                                        << QStringList{"猫", "犬", "鳥", "魚", "馬", "牛", "羊"};
        QTest::newRow("duplicates stay") << "猫,猫" << QStringList{"猫", "猫"};
        // Only the outer spaces go. A space inside a phrase does not separate words.
        QTest::newRow("phrase with spaces") << "  手 を 洗う  " << QStringList{"手 を 洗う"};
        QTest::newRow("no other separators") << QStringLiteral("猫，犬；鳥 魚") << QStringList{QStringLiteral("猫，犬；鳥 魚")};
        // Nothing but blanks gives an empty list, not a list with one empty word.
        QTest::newRow("blank") << " \n \r\n\t " << QStringList{};
        QTest::newRow("emoji kept whole") << QStringLiteral("\U0001F44D\U0001F3FD,e\u0301")
                                          << QStringList{QStringLiteral("\U0001F44D\U0001F3FD"), QStringLiteral("e\u0301")};
        // A word keeps every character that is not white space around it.
        QTest::newRow("byte order mark after a blank") << QStringLiteral(" \uFEFFa") << QStringList{QStringLiteral("\uFEFFa")};
        // U+FEFF is not white space, so it makes a word even when nothing else is left after
        // trimming.
        QTest::newRow("byte order mark alone") << QStringLiteral(" \uFEFF") << QStringList{QStringLiteral("\uFEFF")};
        // The surrogate is appended as a QChar because a string literal cannot name one. It must
        // come out unchanged; a round trip through UTF-8 would turn it into a replacement
        // character.
        QTest::newRow("lone surrogate") << (QStringLiteral(" a") + QChar(char16_t(0xD800)) + QStringLiteral(" "))
                                        << QStringList{QStringLiteral("a") + QChar(char16_t(0xD800))};
    }
    void bulkSplit()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(BulkWordInput::words(text), words);
    }
};

// The .moc include after this is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(DeckEditorInputTest)
#include "tst_deck_editor_input.moc"
