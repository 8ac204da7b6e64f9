/*
 * Follows a search query from the typed text to the grouped results. The table tests pin the steps
 * one by one: undoing a wrong keyboard layout, turning romaji into kana candidates, and comparing
 * candidates with the fields of an entry. The last test puts whole lists of items through the
 * grouping, with sections() supplying the callbacks and names() flattening the outcome into
 * strings. Candidate lists are compared as a whole, so their order is as binding as their content.
 */
#include "lookup/SearchQueryNormalizer.h"

#include <QTest>

using namespace korvanel;
namespace N = SearchQueryNormalizer;

namespace {

// A minimal search result. The grouping reaches it only through the callbacks in sections(): both
// texts are searchable, kana also serves as the key that tells words apart, and frequent decides
// between the sections and filters.
struct Item {
    QString jp;
    QString kana;
    bool frequent = false;
};

// Writes each section as its id, a colon and the jp texts joined by commas, for example
// "other:鳥,猫". One comparison then covers which sections there are, their order and the order of
// items within them. The kana is not shown, so items meant to be told apart need different jp
// texts.
QStringList names(const QList<SearchResultSection<Item>>& sections)
{
    QStringList out;
    for (const auto& section : sections) {
        QStringList items;
        for (const Item& item : section.items)
            items.append(item.jp);
        out.append(rawValue(section.id) + u':' + items.join(u','));
    }
    return out;
}

// Leaving out exact and passing an empty list are different things: without it exact matches are
// found from the query, while an empty list means that no item is exact.
QList<SearchResultSection<Item>> sections(const QList<Item>& items, const QString& query, SearchFrequencyFilter filter,
                                          std::optional<QStringList> exact = std::nullopt)
{
    const std::function<QStringList(const Item&)> fields = [](const Item& i) { return QStringList{i.jp, i.kana}; };
    // The reading alone identifies a word, so 猫 and ネコ, both read ねこ, are duplicates of each
    // other.
    const std::function<QString(const Item&)> key = [](const Item& i) { return i.kana; };
    const std::function<bool(const Item&)> frequent = [](const Item& i) { return i.frequent; };
    // Frequent items first, otherwise in order.
    const std::function<QList<Item>(const QList<Item>&)> prioritize = [](const QList<Item>& list) {
        QList<Item> sorted = list;
        // The sort has to be stable to keep the given order among equals: bird, cat, dog becomes
        // dog, bird, cat, as only dog is frequent. Two frequent items compare as equal, which the
        // strict ordering of std::stable_sort requires.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Item& a, const Item& b) { return a.frequent && !b.frequent; });
        return sorted;
    };
    return N::resultSections<Item>(items, query, filter, fields, key, frequent, prioritize, exact);
}

} // namespace

// The slots come in pairs: the one ending in _data fills a table and its partner runs once for
// each row. QFETCH finds a column by name and type, so both slots have to be changed together.
class QueryNormalizerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void repairsTheRussianLayout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("latin");
        // Each letter is replaced by the Latin one on the same key: е is t, ф is a, и is b, у is
        // e, к is r and г is u.
        QTest::newRow("taberu typed on the Russian layout")
            << QStringLiteral("ефиукг") << std::optional(QStringLiteral("taberu"));
        // The text is lower-cased before it is mapped. One letter with a Latin counterpart is
        // enough for a candidate, even though ё passes through unmapped.
        QTest::newRow("upper case first, ё stays, ж is a semicolon")
            << QStringLiteral("ЁЖ") << std::optional(QStringLiteral("ё;"));
        // N is only lower-cased, е, к and о become t, r and j, and the blank and the digit are
        // kept.
        QTest::newRow("mixed") << QStringLiteral("Nеко 1") << std::optional(QStringLiteral("ntrj 1"));
        QTest::newRow("kanji") << QStringLiteral("猫") << std::optional<QString>();
        QTest::newRow("kana") << QStringLiteral("ねこ") << std::optional<QString>();
        // Lower-casing alone does not count as a repair: with no Cyrillic letter to map there is
        // no candidate, although the text has a capital.
        QTest::newRow("latin") << QStringLiteral("Neko") << std::optional<QString>();
        // The same ё that was carried along above gives no candidate by itself, since nothing was
        // mapped.
        QTest::newRow("ё alone") << QStringLiteral("ё") << std::optional<QString>();
        QTest::newRow("empty") << QString() << std::optional<QString>();
    }

    void repairsTheRussianLayout()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, latin);
        QCOMPARE(N::latinKeyboardLayoutCandidate(text), latin);
    }

    void ordersLookupCandidates_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QStringList>("batch");
        // An empty query still gives one candidate, the empty string, and not an empty list.
        QTest::newRow("empty") << QString() << QStringList{QString()} << QStringList{QString()};
        QTest::newRow("blanks") << QStringLiteral("  \n") << QStringList{QString()} << QStringList{QStringLiteral("  \n")};
        // The batch form keeps the blanks: its callers trim.
        QTest::newRow("romaji") << QStringLiteral(" taberu ")
                                << QStringList{QStringLiteral("たべる"), QStringLiteral("タベル"), QStringLiteral("taberu")}
                                << QStringList{QStringLiteral(" たべる "), QStringLiteral(" タベル ")};
        // The kana do not depend on case, but the typed spelling that closes the list keeps its
        // capitals. The batch form leaves it out when there are kana.
        QTest::newRow("upper-case romaji") << QStringLiteral(
            "TABERU") << QStringList{QStringLiteral("たべる"), QStringLiteral("タベル"), QStringLiteral("TABERU")}
                                           << QStringList{QStringLiteral("たべる"), QStringLiteral("タベル")};
        // The repaired layout is read as romaji, so the kana come first, then the Latin repair,
        // then the text as typed. The batch form keeps neither of the last two.
        QTest::newRow("russian layout") << QStringLiteral("ефиукг")
                                        << QStringList{QStringLiteral("たべる"), QStringLiteral("タベル"),
                                                       QStringLiteral("taberu"), QStringLiteral("ефиукг")}
                                        << QStringList{QStringLiteral("たべる"), QStringLiteral("タベル")};
        // A final n may be a finished ん or the start of a syllable still being typed. The reading
        // with ん comes first, then ほ with な, に, ぬ, ね and の, each in hiragana and katakana: 2 + 10
        // kana forms, and the typed text as the 13th candidate.
        QTest::newRow("final n keeps ん and completes")
            << QStringLiteral("hon")
            << QStringList{QStringLiteral("ほん"), QStringLiteral("ホン"), QStringLiteral("ほな"), QStringLiteral("ホナ"),
                           QStringLiteral("ほに"), QStringLiteral("ホニ"), QStringLiteral("ほぬ"), QStringLiteral("ホヌ"),
                           QStringLiteral("ほね"), QStringLiteral("ホネ"), QStringLiteral("ほの"), QStringLiteral("ホノ"),
                           QStringLiteral("hon")}
            << QStringList{QStringLiteral("ほん"), QStringLiteral("ホン"), QStringLiteral("ほな"), QStringLiteral("ホナ"),
                           QStringLiteral("ほに"), QStringLiteral("ホニ"), QStringLiteral("ほぬ"), QStringLiteral("ホヌ"),
                           QStringLiteral("ほね"), QStringLiteral("ホネ"), QStringLiteral("ほの"), QStringLiteral("ホノ")};
        // The k alone has no kana, so the reading without it, たべ, leads the list. The five
        // completions follow from tabeka to tabeko, again in pairs of hiragana and katakana.
        QTest::newRow("final consonants dropped")
            << QStringLiteral("tabek")
            << QStringList{QStringLiteral("たべ"),   QStringLiteral("タベ"),   QStringLiteral("たべか"), QStringLiteral("タベカ"),
                           QStringLiteral("たべき"), QStringLiteral("タベキ"), QStringLiteral("たべく"), QStringLiteral("タベク"),
                           QStringLiteral("たべけ"), QStringLiteral("タベケ"), QStringLiteral("たべこ"), QStringLiteral("タベコ"),
                           QStringLiteral("tabek")}
            << QStringList{QStringLiteral("たべ"),   QStringLiteral("タベ"),   QStringLiteral("たべか"),
                           QStringLiteral("タベカ"), QStringLiteral("たべき"), QStringLiteral("タベキ"),
                           QStringLiteral("たべく"), QStringLiteral("タベク"), QStringLiteral("たべけ"),
                           QStringLiteral("タベケ"), QStringLiteral("たべこ"), QStringLiteral("タベコ")};
        // One digit disqualifies the whole text, so not even the neko part is converted. With no
        // kana to offer, the batch form hands back the query as it came, blanks included.
        QTest::newRow("a digit is not romaji")
            << QStringLiteral(" neko1 ") << QStringList{QStringLiteral("neko1")} << QStringList{QStringLiteral(" neko1 ")};
        // Text already in Japanese is passed on as it is, with no second form in the other kana.
        QTest::newRow("japanese script") << QStringLiteral("食べる") << QStringList{QStringLiteral("食べる")}
                                         << QStringList{QStringLiteral("食べる")};
        // Two rules apply at once: the hyphen becomes ー, and the final n is both kept as ん and
        // completed to めな, めに and so on.
        QTest::newRow("prolonged vowel") << QStringLiteral(
            "ra-men") << QStringList{QStringLiteral("らーめん"), QStringLiteral("ラーメン"), QStringLiteral("らーめな"),
                                     QStringLiteral("ラーメナ"), QStringLiteral("らーめに"), QStringLiteral("ラーメニ"),
                                     QStringLiteral("らーめぬ"), QStringLiteral("ラーメヌ"), QStringLiteral("らーめね"),
                                     QStringLiteral("ラーメネ"), QStringLiteral("らーめの"), QStringLiteral("ラーメノ"),
                                     QStringLiteral("ra-men")}
                                         << QStringList{QStringLiteral("らーめん"), QStringLiteral("ラーメン"),
                                                        QStringLiteral("らーめな"), QStringLiteral("ラーメナ"),
                                                        QStringLiteral("らーめに"), QStringLiteral("ラーメニ"),
                                                        QStringLiteral("らーめぬ"), QStringLiteral("ラーメヌ"),
                                                        QStringLiteral("らーめね"), QStringLiteral("ラーメネ"),
                                                        QStringLiteral("らーめの"), QStringLiteral("ラーメノ")};
    }

    void ordersLookupCandidates()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, candidates);
        QFETCH(QStringList, batch);
        QCOMPARE(N::lookupCandidates(query), candidates);
        QCOMPARE(N::batchLookupCandidates(query), batch);
    }

    void completesAtMostFiveVowels()
    {
        // At most one completion for each of the five vowels. Capitals are accepted: CAT with an a
        // is cata, which reads かた.
        const QStringList cat = N::completedKanaCandidates(QStringLiteral("CAT"));
        QVERIFY(cat.size() <= 5);
        QVERIFY(cat.contains(QStringLiteral("かた")));
        // The plain candidate drops the t that nothing follows and reads the rest, ca, as か.
        QCOMPARE(N::hiraganaCandidate(QStringLiteral("cat")), std::optional(QStringLiteral("か")));
        // Ends in a vowel, so there is no open syllable to complete.
        QVERIFY(N::completedKanaCandidates(QStringLiteral("neko")).isEmpty());
        // The final k is not enough: the kanji in front of it keeps the text from being romaji.
        QVERIFY(N::completedKanaCandidates(QStringLiteral("猫k")).isEmpty());
        QCOMPARE(N::hiraganaCandidate(QStringLiteral("neko1")), std::optional<QString>());
        // Being made of letters only is not sufficient; where no kana can be read there is no
        // candidate.
        QCOMPARE(N::hiraganaCandidate(QStringLiteral("xyz")), std::optional<QString>());
    }

    // Romaji and hiragana are tested on the whole text: a final line break
    // makes a text neither.
    void wholeTextTestsEndAtTheRealEnd_data()
    {
        QTest::addColumn<QString>("ending");
        // In Perl-style regular expressions $ also matches just before a final line feed, so a
        // test anchored with it would take "taberu" and a line feed for romaji.
        QTest::newRow("line feed") << QStringLiteral("\n");
        QTest::newRow("carriage return") << QStringLiteral("\r");
        QTest::newRow("carriage return and line feed") << QStringLiteral("\r\n");
        QTest::newRow("next line") << QStringLiteral("\u0085");
        QTest::newRow("line separator") << QStringLiteral("\u2028");
        QTest::newRow("paragraph separator") << QStringLiteral("\u2029");
    }

    void wholeTextTestsEndAtTheRealEnd()
    {
        QFETCH(QString, ending);
        const QString query = QStringLiteral("taberu") + ending;
        QCOMPARE(N::hiraganaCandidate(query), std::optional<QString>());
        // As the text is not romaji, the batch form returns it unchanged, with the line break
        // still on it.
        QCOMPARE(N::batchLookupCandidates(query), QStringList{query});
        QVERIFY(N::completedKanaCandidates(QStringLiteral("tabek") + ending).isEmpty());
        // Trimmed first, the same query is romaji.
        QCOMPARE(N::lookupCandidates(query).value(0), QStringLiteral("たべる"));
    }

    void testsExactMatches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("exact");
        // The field is empty too, so after trimming the two would be equal; a blank query must
        // still not count as a match.
        QTest::newRow("blanks match nothing") << QStringLiteral("  ") << QStringList{QString()} << false;
        QTest::newRow("empty matches nothing") << QString() << QStringList{QString()} << false;
        // The query is trimmed before the comparison, and one equal field is enough.
        QTest::newRow("kanji") << QStringLiteral(" 猫 ") << QStringList{QStringLiteral("猫"), QStringLiteral("ねこ")} << true;
        QTest::newRow("romaji reaches the reading")
            << QStringLiteral("neko") << QStringList{QStringLiteral("猫"), QStringLiteral("ねこ")} << true;
        QTest::newRow("romaji reaches katakana") << QStringLiteral("neko") << QStringList{QStringLiteral("ネコ")} << true;
        // lookupCandidates drops a final consonant and would look up ねこ here. An exact match does
        // not, because the kana would leave out a letter that was typed.
        QTest::newRow("final consonant adds no kana") << QStringLiteral("nekok") << QStringList{QStringLiteral("ねこ")} << false;
        // The final n differs from other consonants: as ん it is a full reading of what was typed.
        QTest::newRow("final n keeps kana") << QStringLiteral("hon") << QStringList{QStringLiteral("ほん")} << true;
        QTest::newRow("width and case folded") << QStringLiteral("ＴＡＢＥＲＵ") << QStringList{QStringLiteral("taberu")} << true;
        QTest::newRow("half-width katakana") << QStringLiteral("ﾈｺ") << QStringList{QStringLiteral("ネコ")} << true;
        // Full NFKC folding would turn ① into 1. The folding here is narrower: it joins full-width
        // and half-width forms, as in the two rows above, but not this one.
        QTest::newRow("no compatibility fold") << QStringLiteral("①") << QStringList{QStringLiteral("1")} << false;
        // か followed by the combining voiced sound mark equals the single character が.
        QTest::newRow("composition") << QStringLiteral("か\u3099") << QStringList{QStringLiteral("が")} << true;
        // The layout is repaired first and the resulting taberu is then read as kana, so two
        // conversions lie between the query and the field.
        QTest::newRow("russian layout") << QStringLiteral("ефиукг") << QStringList{QStringLiteral("たべる")} << true;
        // ne reads as ね, which only begins the field; the whole field has to be equal.
        QTest::newRow("a prefix is not exact") << QStringLiteral("ne") << QStringList{QStringLiteral("ねこ")} << false;
    }

    void testsExactMatches()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, fields);
        QFETCH(bool, exact);
        QCOMPARE(N::exactMatchPredicate(query)(fields), exact);
    }

    void filtersBySearchText_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<bool>("matches");
        QTest::newRow("no fields") << QStringList() << QStringList{QStringLiteral("a")} << false;
        // Empty candidates set no condition, so a list of nothing else lets an entry through, just
        // like the empty list in the next row, which passes even without fields.
        QTest::newRow("only empty candidates") << QStringList{QStringLiteral("x")} << QStringList{QString(), QString()} << true;
        QTest::newRow("no candidates") << QStringList() << QStringList() << true;
        // A candidate may be any part of a field, compared without regard to case: nek is found in
        // neko.
        QTest::newRow("case ignored") << QStringList{QStringLiteral("Neko")} << QStringList{QStringLiteral("nEK")} << true;
        QTest::newRow("cyrillic case") << QStringList{QStringLiteral("Кошка")} << QStringList{QStringLiteral("КОШ")} << true;
        // The match is in the second field and at its end, so neither the first field nor the
        // start of a field is special.
        QTest::newRow("second field") << QStringList{QStringLiteral("猫"), QStringLiteral("ねこ")}
                                      << QStringList{QStringLiteral("こ")} << true;
        QTest::newRow("none") << QStringList{QStringLiteral("猫")} << QStringList{QStringLiteral("犬")} << false;
    }

    void filtersBySearchText()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, candidates);
        QFETCH(bool, matches);
        QCOMPARE(N::matches(fields, candidates), matches);
    }

    void testsJapaneseScriptByScriptProperty_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("japanese");
        QTest::newRow("kanji") << QStringLiteral("猫") << true;
        // 々 and the full stop 。 lie in the same Unicode block, but the script of 々 is Han while
        // that of 。 is Common. This is why the test goes by script and not by block.
        QTest::newRow("iteration mark") << QStringLiteral("々") << true;
        QTest::newRow("half-width katakana") << QStringLiteral("ｶ") << true;
        // A single Japanese character among Latin letters is enough.
        QTest::newRow("hiragana in latin") << QStringLiteral("abcの") << true;
        QTest::newRow("full stop") << QStringLiteral("。") << false;
        // Its script is Common although it sits in the Katakana block, so by itself it does not
        // make a text Japanese. The same holds for the middle dot below.
        QTest::newRow("prolonged sound mark") << QStringLiteral("ー") << false;
        QTest::newRow("middle dot and brackets") << QStringLiteral("・「」、〜") << false;
        QTest::newRow("latin") << QStringLiteral("cat") << false;
    }

    void testsJapaneseScriptByScriptProperty()
    {
        QFETCH(QString, text);
        QFETCH(bool, japanese);
        QCOMPARE(N::containsJapaneseScript(text), japanese);
    }

    // Sections come in the order exact, frequent, other, and one without items is left out. An
    // item goes into the first section that fits it, so a frequent item that matches exactly is
    // listed under exact.
    void splitsResultsIntoSections()
    {
        const Item cat{QStringLiteral("猫"), QStringLiteral("ねこ"), false};
        const Item catFrequent{QStringLiteral("ネコ"), QStringLiteral("ねこ"), true};
        const Item dog{QStringLiteral("犬"), QStringLiteral("いぬ"), true};
        const Item bird{QStringLiteral("鳥"), QStringLiteral("とり"), false};

        // The query matches cat by its jp text. Of the other two, dog is frequent and bird is not,
        // so each item lands in a section of its own whatever the input order was.
        QCOMPARE(names(sections({bird, cat, dog}, QStringLiteral("猫"), SearchFrequencyFilter::all)),
                 (QStringList{QStringLiteral("exact:猫"), QStringLiteral("frequent:犬"), QStringLiteral("other:鳥")}));
        // With these items the two filters give the same sections.
        QCOMPARE(names(sections({bird, cat, dog}, QStringLiteral("猫"), SearchFrequencyFilter::frequentFirst)),
                 names(sections({bird, cat, dog}, QStringLiteral("猫"), SearchFrequencyFilter::all)));
        // An empty list of exact queries: no item is exact.
        QCOMPARE(names(sections({bird, cat, dog}, QStringLiteral("猫"), SearchFrequencyFilter::all, QStringList())),
                 (QStringList{QStringLiteral("frequent:犬"), QStringLiteral("other:鳥,猫")}));
        // Given exact queries work even with an empty search text: 鳥 matches bird by its jp text
        // and いぬ matches dog by its reading. Dog comes first because it is frequent, not because
        // of the order of the queries.
        QCOMPARE(names(sections({bird, dog}, QString(), SearchFrequencyFilter::all,
                                QStringList{QStringLiteral("鳥"), QStringLiteral("いぬ")})),
                 (QStringList{QStringLiteral("exact:犬,鳥")}));
        // The first item of a word in prioritised order wins, in the section of its own fields.
        QCOMPARE(names(sections({cat, catFrequent}, QStringLiteral("猫"), SearchFrequencyFilter::all)),
                 (QStringList{QStringLiteral("frequent:ネコ")}));
        // A dropped item leaves no trace: the later frequent item of the same word is listed.
        QCOMPARE(names(sections({cat, catFrequent}, QStringLiteral("x"), SearchFrequencyFilter::hideFrequent)),
                 (QStringList{QStringLiteral("other:猫")}));
        // Nothing matches x, yet dog is listed: the grouping sorts the items it is given and does
        // not drop them for failing to match the query. Only the filter removes cat and bird.
        QCOMPARE(names(sections({cat, bird, dog}, QStringLiteral("x"), SearchFrequencyFilter::onlyFrequent)),
                 (QStringList{QStringLiteral("frequent:犬")}));
        // When the filter drops every item, the result is an empty list and not a list of empty
        // sections.
        QVERIFY(sections({cat, bird}, QStringLiteral("x"), SearchFrequencyFilter::onlyFrequent).isEmpty());
        QVERIFY(sections({}, QStringLiteral("x"), SearchFrequencyFilter::all).isEmpty());
    }
};

// No application object is created, as the tests call plain functions and wait for no events.
QTEST_APPLESS_MAIN(QueryNormalizerTest)
#include "tst_query_normalizer.moc"
