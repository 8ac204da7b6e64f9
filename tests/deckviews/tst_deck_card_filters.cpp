// The deck detail screen's filters: stored lists read and toggled, the level,
// script and frequency tests, the search and the frequent-first order.

#include "base/SettingsStore.h"
#include "deckviews/DeckCardFilters.h"
#include "model/JSONCodec.h"

#include <QTemporaryDir>
#include <QTest>

using namespace korvanel;
using Filters = DeckCardFilters;

namespace {

// Cards are decoded from JSON rather than filled field by field, so a row can give `level` as a
// string, a number, null or a list, or leave a key out, and the codec settles what the filter
// sees.
DeckCard card(const QByteArray& json)
{
    return json::decode<DeckCard>(json);
}

// Reads displayFront() rather than the raw field, so a card without a front would be listed under
// its placeholder text.
QStringList fronts(const QList<DeckCard>& cards)
{
    QStringList texts;
    for (const DeckCard& c : cards)
        texts.append(c.displayFront());
    return texts;
}

// Comparing the id lists checks which cards passed and in what order with a single QCOMPARE.
QStringList ids(const QList<DeckCard>& cards)
{
    QStringList texts;
    for (const DeckCard& c : cards)
        texts.append(c.id());
    return texts;
}

// Levels and scripts come in their stored, comma-joined form and go through the same parsing as a
// real setting; "all" parses to an empty list, which means the filter is off. The frequency is
// handed on as raw text, so a test can pass a value that names no filter.
Filters::Choice choice(const QString& levels, const QString& scripts, const QString& frequency)
{
    return Filters::Choice{Filters::selectedLevels(levels), Filters::selectedScripts(scripts), frequency};
}

} // namespace

// The filter functions are static and work on values, so most slots need no set-up; the last one
// alone builds a settings store. A slot ending in `_data` fills the table for the slot of the same
// name, which then runs once per row, and the column names must match the QFETCH names.
class DeckCardFiltersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedListsSelectExactPieces_data();
    void storedListsSelectExactPieces();
    void togglingKeepsTheOptionOrder_data();
    void togglingKeepsTheOptionOrder();
    void labelsNameTheChoice();
    void levelTestReadsTheDisplayText_data();
    void levelTestReadsTheDisplayText();
    void scriptTestsUseScriptsNotExtensions_data();
    void scriptTestsUseScriptsNotExtensions();
    void frequencyFiltersUseTheRankBounds();
    void frequentFirstIsStable();
    void searchMatchesKanaAndCase();
    void blankSearchWithoutFiltersKeepsTheSource();
    void displayedCardsFollowTheLoadedCount();
    void choiceIsReadFromTheStore();
};

// Pieces between commas must equal a code exactly: case counts and blanks are not trimmed. The
// result comes out in the order of the options, N5 down to N1, whatever order was stored, and an
// empty result stands for no level filter.
void DeckCardFiltersTest::storedListsSelectExactPieces_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("levels");
    QTest::newRow("all") << "all"
                         << "";
    QTest::newRow("any order") << "N3,N5"
                               << "N5,N3";
    QTest::newRow("all five") << "N1,N2,N3,N4,N5"
                              << "N5,N4,N3,N2,N1";
    QTest::newRow("lower case") << "n5,n3"
                                << "";
    // Splitting at the comma leaves "N5" and " N3"; the leading blank keeps the second piece from
    // matching, so one level remains.
    QTest::newRow("space after comma") << "N5, N3"
                                       << "N5";
    QTest::newRow("other separator") << "N5;N3"
                                     << "";
    // "all" has no special force inside a list. It is just a piece that is not a code, and N5
    // beside it still counts.
    QTest::newRow("all and N5") << "all,N5"
                                << "N5";
    QTest::newRow("empty pieces") << ",,N4,"
                                  << "N4";
}

void DeckCardFiltersTest::storedListsSelectExactPieces()
{
    QFETCH(QString, stored);
    QFETCH(QString, levels);
    QStringList codes;
    // Turning each level back into its code and joining them makes one string that shows the
    // selection and its order, with "" for an empty selection.
    for (const Filters::LevelFilter level : Filters::selectedLevels(stored))
        codes.append(Filters::storedForm(level));
    QCOMPARE(codes.join(QLatin1Char(',')), levels);
}

// `stored[i]` is the value expected after `toggles[i]`, so both lists in a row need the same
// length.
void DeckCardFiltersTest::togglingKeepsTheOptionOrder_data()
{
    QTest::addColumn<QStringList>("toggles");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("N5 then N3") << QStringList{"N5", "N3"} << "all" << QStringList{"N5", "N5,N3"};
    QTest::newRow("N3 then N5") << QStringList{"N3", "N5"} << "all" << QStringList{"N3", "N5,N3"};
    // From "all" the first toggle selects N1 alone instead of switching it off. Each further one
    // adds a level in option order, and the fifth completes the set, which is stored as "all" and
    // not as five codes.
    QTest::newRow("all five") << QStringList{"N1", "N2", "N3", "N4", "N5"} << "all"
                              << QStringList{"N1", "N2,N1", "N3,N2,N1", "N4,N3,N2,N1", "all"};
    // Switching off the last selected level would leave nothing selected, and that too is stored
    // as "all".
    QTest::newRow("only one off") << QStringList{"N4"} << "N4" << QStringList{"all"};
    // Five codes written out are a real selection, unlike "all": toggling N1 here removes it and
    // leaves four, while the same toggle from "all" would give just "N1".
    QTest::newRow("N1 off the imported five") << QStringList{"N1"} << "N5,N4,N3,N2,N1" << QStringList{"N5,N4,N3,N2"};
    // The start splits into "N5", "x", " N3" and "N5". The unknown piece and the one with a blank
    // are dropped, the repeated N5 counts once, and N2 is added behind it.
    QTest::newRow("unknown pieces fall away") << QStringList{"N2"} << "N5,x, N3,N5" << QStringList{"N5,N2"};
}

void DeckCardFiltersTest::togglingKeepsTheOptionOrder()
{
    QFETCH(QStringList, toggles);
    QFETCH(QString, start);
    QFETCH(QStringList, stored);
    QString value = start;
    // Each result is the input of the next toggle, so a row plays a run of taps on the menu, and a
    // wrong step is caught where it happens instead of at the end.
    for (qsizetype i = 0; i < toggles.size(); ++i) {
        value = Filters::toggledFilter(toggles[i], value, Filters::levelOptions());
        QCOMPARE(value, stored[i]);
    }
    // All three scripts on is "all" again.
    QString scripts = QStringLiteral("all");
    for (const QString& script : Filters::scriptOptions())
        scripts = Filters::toggledFilter(script, scripts, Filters::scriptOptions());
    QCOMPARE(scripts, QStringLiteral("all"));
}

void DeckCardFiltersTest::labelsNameTheChoice()
{
    // Labels follow the option order too and join with a comma and a blank, while the stored form
    // has the comma alone.
    QCOMPARE(Filters::levelLabel(QStringLiteral("N3,N5")), QStringLiteral("N5, N3"));
    QCOMPARE(Filters::levelLabel(QStringLiteral("all")), QStringLiteral("Все уровни"));
    // An explicit list of all five is spelled out; it is not shortened to the label of "all".
    QCOMPARE(Filters::levelLabel(QStringLiteral("N5,N4,N3,N2,N1")), QStringLiteral("N5, N4, N3, N2, N1"));
    QCOMPARE(Filters::scriptLabel(QStringLiteral("kanji,hiragana")), QStringLiteral("Хирагана, Кандзи"));
    // An unknown piece selects nothing, so the label is that of a filter that is off.
    QCOMPARE(Filters::scriptLabel(QStringLiteral("x")), QStringLiteral("Все системы"));
    QCOMPARE(Filters::frequencyLabel(QStringLiteral("onlyFrequent")), QStringLiteral("Только частотные"));
    // The stored frequency is matched with its case. A near miss gets the label for all words, and
    // frequencyFilter() below gives a result that tests false.
    QCOMPARE(Filters::frequencyLabel(QStringLiteral("OnlyFrequent")), QStringLiteral("Все слова"));
    QCOMPARE(Filters::frequencyFilter(QStringLiteral("frequentFirst")), Filters::FrequencyFilter::frequentFirst);
    QVERIFY(!Filters::frequencyFilter(QStringLiteral("frequentfirst")));
}

// The level test looks for the code inside the card's level text without regard to case, so "n2"
// and "JLPT N3" both pass. With a level chosen, a missing or null level fails.
void DeckCardFiltersTest::levelTestReadsTheDisplayText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("levels");
    QTest::addColumn<bool>("kept");
    QTest::newRow("code") << QByteArray(R"({"front":"a","level":"N2"})") << "N2" << true;
    QTest::newRow("lower case") << QByteArray(R"({"front":"a","level":"n2"})") << "N2" << true;
    QTest::newRow("words before") << QByteArray(R"({"front":"a","level":"JLPT N3"})") << "N3" << true;
    // A bare number does not count as the level with that digit: 2 is not taken for N2.
    QTest::newRow("number") << QByteArray(R"({"front":"a","level":2})") << "N2" << false;
    QTest::newRow("no level") << QByteArray(R"({"front":"a"})") << "N5" << false;
    QTest::newRow("null") << QByteArray(R"({"front":"a","level":null})") << "N5" << false;
    // A list of levels passes when the chosen code is any of its entries, not just the first; the
    // three rows try the first, the second and one that is not there.
    QTest::newRow("list, first") << QByteArray(R"({"front":"a","level":["N5","N4"]})") << "N5" << true;
    QTest::newRow("list, second") << QByteArray(R"({"front":"a","level":["N5","N4"]})") << "N4" << true;
    QTest::newRow("list, other") << QByteArray(R"({"front":"a","level":["N5","N4"]})") << "N1" << false;
    QTest::newRow("no level, filter off") << QByteArray(R"({"front":"a"})") << "all" << true;
}

void DeckCardFiltersTest::levelTestReadsTheDisplayText()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, levels);
    QFETCH(bool, kept);
    // The search is empty and the other two filters are off, so the level test alone decides
    // whether the single card comes back.
    const QList<DeckCard> out = Filters::filteredDeckCards({card(json)}, QString(), choice(levels, "all", "all"));
    QCOMPARE(out.size(), kept ? 1 : 0);
}

// Hiragana and katakana need the whole front to be in that script, while kanji needs just one such
// character. That is why 食べる fails the first and passes the last.
void DeckCardFiltersTest::scriptTestsUseScriptsNotExtensions_data()
{
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("scripts");
    QTest::addColumn<bool>("kept");
    QTest::newRow("hiragana") << "ねこ"
                              << "hiragana" << true;
    // The long vowel mark ー is accepted in either kana script; the コーヒー row below shows the
    // katakana side. Punctuation such as 。 or ・ is not, and one such mark fails the whole front.
    QTest::newRow("hiragana with ー") << "すーぱー"
                                      << "hiragana" << true;
    QTest::newRow("hiragana with 。") << "ねこ。"
                                      << "hiragana" << false;
    QTest::newRow("katakana as hiragana") << "カタカナ"
                                          << "hiragana" << false;
    QTest::newRow("katakana") << "コーヒー"
                              << "katakana" << true;
    QTest::newRow("katakana with ・") << "コー・ヒー"
                                      << "katakana" << false;
    QTest::newRow("kanji as hiragana") << "食べる"
                                       << "hiragana" << false;
    QTest::newRow("kanji") << "食べる"
                           << "kanji" << true;
    QTest::newRow("。 is no kanji") << "ねこ。"
                                    << "kanji" << false;
    QTest::newRow("latin") << "neko"
                           << "hiragana,katakana,kanji" << false;
    // Selected scripts are alternatives, each tried against the whole front. ひらカタ is neither all
    // hiragana nor all katakana, so choosing both does not let it through.
    QTest::newRow("mixed kana") << "ひらカタ"
                                << "hiragana,katakana" << false;
    QTest::newRow("either kana") << "カタ"
                                 << "hiragana,katakana" << true;
    QTest::newRow("no front") << ""
                              << "hiragana,katakana,kanji" << false;
}

void DeckCardFiltersTest::scriptTestsUseScriptsNotExtensions()
{
    QFETCH(QString, front);
    QFETCH(QString, scripts);
    QFETCH(bool, kept);
    DeckCard c;
    // The empty row stands for a card that has no front at all, so the field is left unset instead
    // of being given an empty string.
    if (!front.isEmpty())
        c.front = front;
    const QList<DeckCard> out = Filters::filteredDeckCards({c}, QString(), choice("all", scripts, "all"));
    QCOMPARE(out.size(), kept ? 1 : 0);
}

// A card is frequent when its rank lies from 1 to 100000, both ends included. A missing rank, 0
// and negative ranks count as not frequent, so the two filters split the six cards without
// overlap: two on one side, four on the other.
void DeckCardFiltersTest::frequencyFiltersUseTheRankBounds()
{
    const QList<DeckCard> cards{
        card(R"({"cardId":"none","front":"a"})"),
        card(R"({"cardId":"0","front":"a","jitenRank":0})"),
        card(R"({"cardId":"1","front":"a","jitenRank":1})"),
        card(R"({"cardId":"100000","front":"a","jitenRank":100000})"),
        card(R"({"cardId":"100001","front":"a","jitenRank":100001})"),
        card(R"({"cardId":"-3","front":"a","jitenRank":-3})"),
    };
    QCOMPARE(ids(Filters::filteredDeckCards(cards, QString(), choice("all", "all", "onlyFrequent"))),
             (QStringList{"1", "100000"}));
    QCOMPARE(ids(Filters::filteredDeckCards(cards, QString(), choice("all", "all", "hideFrequent"))),
             (QStringList{"none", "0", "100001", "-3"}));
    // A frequency value that names no filter neither drops nor reorders a card.
    QCOMPARE(ids(Filters::filteredDeckCards(cards, QString(), choice("all", "all", "nonsense"))), ids(cards));
}

// Frequent cards come first by rising rank: c (20), then a and d, which share 500 and keep their
// source order. The rest follow as they stood, b without a rank and e, whose 200000 lies past the
// bound.
void DeckCardFiltersTest::frequentFirstIsStable()
{
    const QList<DeckCard> cards{
        card(R"({"cardId":"a","front":"a","jitenRank":500})"),    card(R"({"cardId":"b","front":"b"})"),
        card(R"({"cardId":"c","front":"c","jitenRank":20})"),     card(R"({"cardId":"d","front":"d","jitenRank":500})"),
        card(R"({"cardId":"e","front":"e","jitenRank":200000})"),
    };
    QCOMPARE(ids(Filters::filteredDeckCards(cards, QString(), choice("all", "all", "frequentFirst"))),
             (QStringList{"c", "a", "d", "b", "e"}));
}

// The text is compared with the reading and the back as well as the front, and Latin letters find
// kana: "neko" finds ねこ. Case and outer blanks do not matter. In the last check card 1 matches the
// text but has no level, so N5 still drops it: a card must pass both tests.
void DeckCardFiltersTest::searchMatchesKanaAndCase()
{
    const QList<DeckCard> cards{
        card(R"({"cardId":"1","front":"猫","reading":"ねこ","back":"Кошка"})"),
        card(R"({"cardId":"2","front":"犬","reading":"いぬ","back":"собака"})"),
        card(R"({"cardId":"3"})"),
    };
    const Filters::Choice none = choice("all", "all", "all");
    QCOMPARE(ids(Filters::filteredDeckCards(cards, QStringLiteral("neko"), none)), QStringList{"1"});
    QCOMPARE(ids(Filters::filteredDeckCards(cards, QStringLiteral("КОШ"), none)), QStringList{"1"});
    QCOMPARE(ids(Filters::filteredDeckCards(cards, QStringLiteral("  СОБАКА "), none)), QStringList{"2"});
    // A card without a front is shown as "Карточка", and found by it.
    QCOMPARE(ids(Filters::filteredDeckCards(cards, QStringLiteral("карточка"), none)), QStringList{"3"});
    // The search runs before the level test.
    QCOMPARE(Filters::filteredDeckCards(cards, QStringLiteral("neko"), choice("N5", "all", "all")).size(), 0);
}

void DeckCardFiltersTest::blankSearchWithoutFiltersKeepsTheSource()
{
    QList<DeckCard> cards;
    // Each card gets its own id, so a dropped, doubled or moved card would show when the id lists
    // are compared.
    for (int i = 0; i < 7; ++i)
        cards.append(card(QStringLiteral(R"({"cardId":"c%1","front":"語%1"})").arg(i).toUtf8()));
    const Filters::Choice none = choice("all", "all", "all");
    QCOMPARE(ids(Filters::filteredDeckCards(cards, QString(), none)), ids(cards));
    // Blanks, tabs and line breaks alone count as no search, not as text to be found.
    QCOMPARE(ids(Filters::filteredDeckCards(cards, QStringLiteral(" \n\t "), none)), ids(cards));
    QCOMPARE(fronts(Filters::filteredDeckCards({}, QString(), none)), QStringList());
}

void DeckCardFiltersTest::displayedCardsFollowTheLoadedCount()
{
    // A cached deck of 300 cards, 120 of which pass: 50 rows per loaded page.
    QList<DeckCard> cards;
    // Two of every five cards get N5 (i % 5 is 0 or 1), which makes 300 / 5 * 2 = 120 spread
    // through the deck rather than standing in one block.
    for (int i = 0; i < 300; ++i)
        cards.append(
            card(QStringLiteral(R"({"cardId":"c%1","front":"a","level":"%2"})").arg(i).arg(i % 5 < 2 ? "N5" : "N4").toUtf8()));
    const QList<DeckCard> filtered = Filters::filteredDeckCards(cards, QString(), choice("N5", "all", "all"));
    QCOMPARE(filtered.size(), 120);
    QCOMPARE(Filters::displayedCards(filtered, 50).size(), 50);
    QCOMPARE(Filters::displayedCards(filtered, 100).size(), 100);
    // Asking for more rows than passed the filters gives just those that exist: 150 asked, 120
    // returned.
    QCOMPARE(Filters::displayedCards(filtered, 150).size(), 120);
    QCOMPARE(Filters::displayedCards(filtered, 0).size(), 0);
    // The rows shown are the first ones of the filtered list in the same order, so loading more
    // adds at the end and does not move what is already on screen.
    QCOMPARE(ids(Filters::displayedCards(filtered, 50)), ids(filtered.first(50)));
}

void DeckCardFiltersTest::choiceIsReadFromTheStore()
{
    QTemporaryDir dir;
    // The settings file does not exist yet in the fresh folder, so the first read shows the
    // defaults: no levels, no scripts and the frequency "all".
    SettingsStore store(dir.filePath(QStringLiteral("settings.json")));
    Filters::Choice read = Filters::Choice::read(store);
    QVERIFY(read.levels.isEmpty());
    QVERIFY(read.scripts.isEmpty());
    QCOMPARE(read.frequency, QStringLiteral("all"));
    store.set(Filters::levelKey, QStringLiteral("N4,N1"));
    store.set(Filters::scriptKey, QStringLiteral("kanji"));
    store.set(Filters::frequencyKey, QStringLiteral("hideFrequent"));
    // The choice holds values taken at the moment of reading, so it has to be read again after the
    // store changes.
    read = Filters::Choice::read(store);
    QCOMPARE(read.levels, (QList<Filters::LevelFilter>{Filters::LevelFilter::n4, Filters::LevelFilter::n1}));
    QCOMPARE(read.scripts, QList<Filters::ScriptFilter>{Filters::ScriptFilter::kanji});
    QCOMPARE(read.frequency, QStringLiteral("hideFrequent"));
    // A value of another type reads as the default.
    store.set(Filters::levelKey, qint64(5));
    QVERIFY(Filters::Choice::read(store).levels.isEmpty());
}

// Q_OBJECT stands in this .cpp and not in a header, so moc's output has to be included at the end,
// after the class is complete.
QTEST_MAIN(DeckCardFiltersTest)
#include "tst_deck_card_filters.moc"
