// The label codes, the frequency badge's values and the pitch graph's morae,
// levels and accessibility text, as tables.

#include "base/SettingsStore.h"
#include "model/KorvanelLocalization.h"
#include "presentation/FrequencyChart.h"
#include "presentation/PartOfSpeechLabels.h"
#include "presentation/PitchAccentGraph.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using namespace korvanel;
using namespace Qt::Literals::StringLiterals;

// Checks the free and static functions that turn dictionary data into labels, bar counts, morae
// and pitch levels, without creating a widget. Qt Test calls each slot ending in _data first to
// fill a table, then runs the slot of the same name without that ending once per row. init and
// cleanup run around each of those runs, so a row starts with a new settings file and Russian as
// the language, which the expected texts rely on. The metatype declaration lets an optional string
// serve as a table column, where no value and an empty value are separate cases.
Q_DECLARE_METATYPE(std::optional<QString>)

class WordLabelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The order matters: the store's path needs the directory, and the store must exist and hold
    // the language before it is handed over. KorvanelLocalization gets a raw pointer; ownership
    // stays with this class.
    void init()
    {
        directory = std::make_unique<QTemporaryDir>();
        store = std::make_unique<SettingsStore>(directory->filePath(QStringLiteral("settings.json")));
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(store.get());
    }

    void cleanup()
    {
        // Teardown runs in the reverse order of init. The shared pointer is cleared first so that
        // it never points at a destroyed store, and the store goes before the directory that its
        // file path lies in.
        KorvanelLocalization::setSettingsStore(nullptr);
        store.reset();
        directory.reset();
    }

    void labelsCodes_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("none") << QStringList{} << QStringList{};
        // One string may hold several codes, so the result is a flat list that can be longer than
        // the input: here one entry gives two labels.
        QTest::newRow("noun and suru verb") << QStringList{QStringLiteral("n, vs")}
                                            << QStringList{QStringLiteral("сущ."), QStringLiteral("гл.")};
        // The lookup ignores case, and the underscore does not split the code: V5K_S gives one
        // verb label, not two pieces.
        QTest::newRow("case and underscore") << QStringList{QStringLiteral("V5K_S")} << QStringList{QStringLiteral("гл.")};
        // Different codes may share a label, and repeats are kept: v5k and vt both give the verb
        // label, so it appears twice.
        QTest::newRow("two verb classes") << QStringList{QStringLiteral("v5k vt")}
                                          << QStringList{QStringLiteral("гл."), QStringLiteral("гл.")};
        QTest::newRow("jlpt and p") << QStringList{QStringLiteral("n3;P"), QStringLiteral("p")}
                                    << QStringList{QStringLiteral("N3"), QStringLiteral("P"), QStringLiteral("P")};
        // An unknown code keeps its capitals and underscore, so whatever normalising is done for
        // the lookup must not reach the output.
        QTest::newRow("unknown as written") << QStringList{QStringLiteral("Weird_Code")}
                                            << QStringList{QStringLiteral("Weird_Code")};
        // Whole phrases have to be recognised before the text is split at white space. Outer
        // spaces, the no-break space and the capital are evened out first; splitting first would
        // give two pieces instead of one label.
        QTest::newRow("priority phrase normalised")
            << QStringList{QStringLiteral("  Приор.\u00a0форма \n")} << QStringList{QStringLiteral("приор. форма")};
        QTest::newRow("rare form") << QStringList{QStringLiteral("редк. форма")} << QStringList{QStringLiteral("редк. форма")};
        QTest::newRow("grammar phrase") << QStringList{QStringLiteral("Grammar")} << QStringList{QStringLiteral("Грамматика")};
        QTest::newRow("only kana phrase") << QStringList{QStringLiteral("only kana")}
                                          << QStringList{QStringLiteral("Только кана")};
        QTest::newRow("only kana with underscore")
            << QStringList{QStringLiteral("only_kana")} << QStringList{QStringLiteral("Только кана")};
        // The comma keeps this from matching as one phrase. Its two pieces are looked up
        // separately, and both lead to the same label.
        QTest::newRow("russian pieces") << QStringList{QStringLiteral("только, кана")}
                                        << QStringList{QStringLiteral("Только кана"), QStringLiteral("Только кана")};
        // Empty pieces between separators are dropped and do not become empty labels.
        QTest::newRow("separators only") << QStringList{QStringLiteral(" ,; ")} << QStringList{};
        QTest::newRow("equal labels kept") << QStringList{QStringLiteral("adj-i"), QStringLiteral("adj-na")}
                                           << QStringList{QStringLiteral("прил."), QStringLiteral("прил.")};
        QTest::newRow("assorted") << QStringList{QStringLiteral("adj-no adv-to ctr hon sl music spec")}
                                  << QStringList{QStringLiteral("сущ. с の"), QStringLiteral("нареч. с と"),
                                                 QStringLiteral("сч. слово"), QStringLiteral("почтительное"),
                                                 QStringLiteral("сленг"),     QStringLiteral("Музыка"),
                                                 QStringLiteral("spec")};
    }

    void labelsCodes()
    {
        QFETCH(QStringList, codes);
        QFETCH(QStringList, labels);
        QCOMPARE(metadataDisplayLabels(codes), labels);
    }

    // A missing value and a null string held in the optional give the same empty list, unlike the
    // frequency badge, which tells the two apart.
    void posLabelsOfNothing()
    {
        QCOMPARE(posLabels(std::nullopt), QStringList{});
        QCOMPARE(posLabels(QString()), QStringList{});
    }

    // Table labels are translated; JLPT levels, "P" and unknown codes are not.
    void translatesOnlyTableLabels()
    {
        // The language is changed in the store that init already registered. The labels must
        // follow without registering it again.
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        // The parentheses around the expected list are needed: without them the preprocessor would
        // take the commas inside the braces as separators of macro arguments.
        QCOMPARE(metadataDisplayLabels({QStringLiteral("n vs n5 p Х_Y"), QStringLiteral("приор. форма")}),
                 (QStringList{QStringLiteral("n."), QStringLiteral("v."), QStringLiteral("N5"), QStringLiteral("P"),
                              QStringLiteral("Х_Y"), QStringLiteral("priority form")}));
    }

    // The upper limits are inclusive: up to 1000 gives five bars, up to 5000 four, up to 15000
    // three, up to 30000 two, and anything above one. A label without a usable rank gets three
    // bars, no label or an empty one gets none. The rows come in pairs on both sides of each
    // limit.
    void frequencyValues_data()
    {
        QTest::addColumn<bool>("common");
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<int>("bars");
        QTest::addColumn<QString>("description");
        const auto rank = [](int n) { return std::optional<QString>(QStringLiteral("Jiten: №%1").arg(n)); };
        const QString suffix = QStringLiteral(" · Global · CC BY-SA 4.0");
        // The common flag outranks the label: rank 90000 alone would fill one bar, but here all
        // five are filled and the description drops both the label and the suffix.
        QTest::newRow("common") << true << rank(90000) << 5 << QStringLiteral("Частое");
        QTest::newRow("common without label") << true << std::optional<QString>() << 5 << QStringLiteral("Частое");
        QTest::newRow("no label") << false << std::optional<QString>() << 0 << QStringLiteral("Нет данных");
        QTest::newRow("1000") << false << rank(1000) << 5 << QStringLiteral("Jiten: №1000") + suffix;
        QTest::newRow("1001") << false << rank(1001) << 4 << QStringLiteral("Jiten: №1001") + suffix;
        QTest::newRow("5000") << false << rank(5000) << 4 << QStringLiteral("Jiten: №5000") + suffix;
        QTest::newRow("5001") << false << rank(5001) << 3 << QStringLiteral("Jiten: №5001") + suffix;
        QTest::newRow("15000") << false << rank(15000) << 3 << QStringLiteral("Jiten: №15000") + suffix;
        QTest::newRow("15001") << false << rank(15001) << 2 << QStringLiteral("Jiten: №15001") + suffix;
        QTest::newRow("30000") << false << rank(30000) << 2 << QStringLiteral("Jiten: №30000") + suffix;
        QTest::newRow("30001") << false << rank(30001) << 1 << QStringLiteral("Jiten: №30001") + suffix;
        // Only the first run of digits is the rank: 12 gives five bars. Taking 99999, or joining
        // the runs to 1299999, would give one.
        QTest::newRow("first run counts") << false << std::optional<QString>(QStringLiteral("a12b99999")) << 5
                                          << QStringLiteral("a12b99999") + suffix;
        // The label goes into the description unchanged, markup included; nothing is escaped or
        // stripped.
        QTest::newRow("no digits") << false << std::optional<QString>(QStringLiteral("<b>often</b>")) << 3
                                   << QStringLiteral("<b>often</b>") + suffix;
        // Zero does not count as a rank. Treating it as a number below 1000 would wrongly fill
        // five bars.
        QTest::newRow("zero") << false << rank(0) << 3 << QStringLiteral("Jiten: №0") + suffix;
        // Full-width digits are not read as a number: 12 would give five bars, but the label
        // counts as one without a rank.
        QTest::newRow("full-width digits") << false << std::optional<QString>(QStringLiteral("１２")) << 3
                                           << QStringLiteral("１２") + suffix;
        QTest::newRow("too large") << false << std::optional<QString>(QStringLiteral("99999999999999999999")) << 3
                                   << QStringLiteral("99999999999999999999") + suffix;
        // The optional holds an empty string here, so the description is the bare suffix and not
        // the "no data" text of the row without a label. The bars are still zero.
        QTest::newRow("empty label") << false << std::optional<QString>(QString()) << 0 << suffix;
        // QTest checks that a streamed value has exactly the column's type, so the text is wrapped
        // in an optional first.
        const auto label = [](const QString& text) { return std::optional<QString>(text); };
        // Leading zeros do not make a number too large: the value is 12, so a test on the count of
        // digits alone would fail this row.
        QTest::newRow("leading zeros") << false << label(u"Jiten: №0000000000000000000012"_s) << 5
                                       << u"Jiten: №0000000000000000000012"_s + suffix;
        // This is 2 to the power of 64. A rank that does not fit is treated as no rank and gets
        // three bars, not the single bar of a very large one.
        QTest::newRow("20 digits, one too many for 64 bits")
            << false << label(u"18446744073709551616"_s) << 3 << u"18446744073709551616"_s + suffix;
        QTest::newRow("largest 64-bit rank")
            << false << label(u"9223372036854775807"_s) << 1 << u"9223372036854775807"_s + suffix;
        // The minus sign is passed over like other text, so the rank is 12 and not a negative
        // number.
        QTest::newRow("minus sign is not a digit") << false << label(u"№-12"_s) << 5 << u"№-12"_s + suffix;
        // The Arabic-Indic digits form the first run and cannot be used as a rank. The search does
        // not go on to 40, which would have given five bars.
        QTest::newRow("Unicode digits run first") << false << label(u"١٢ / 40"_s) << 3 << u"١٢ / 40"_s + suffix;
        // White space is not trimmed before the test for an empty label, so this one gets three
        // bars where the empty one gets none.
        QTest::newRow("white space only") << false << label(u"\u3000"_s) << 3 << u"\u3000"_s + suffix;
    }

    void frequencyValues()
    {
        QFETCH(bool, common);
        QFETCH(std::optional<QString>, value);
        QFETCH(int, bars);
        QFETCH(QString, description);
        QCOMPARE(FrequencyChart::filledBars(common, value), bars);
        QCOMPARE(FrequencyChart::accessibilityDescription(common, value), description);
    }

    // A small kana joins the mora before it, while white space and the middle dot are dropped.
    // Whatever else appears in these rows stands as a mora of its own.
    void splitsMorae_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QStringList>("morae");
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("only spaces and dots") << QStringLiteral(" ・\u3000") << QStringList{};
        QTest::newRow("small kana joins") << QStringLiteral("きょう")
                                          << QStringList{QStringLiteral("きょ"), QStringLiteral("う")};
        // With no mora before it to join, a leading small kana starts one itself.
        QTest::newRow("small kana first") << QStringLiteral("ゃあ") << QStringList{QStringLiteral("ゃ"), QStringLiteral("あ")};
        // The small っ is not among the kana that join, although it is written small: がっこう has four
        // morae, not three.
        QTest::newRow("sokuon and long vowel count")
            << QStringLiteral("がっこう")
            << QStringList{QStringLiteral("が"), QStringLiteral("っ"), QStringLiteral("こ"), QStringLiteral("う")};
        QTest::newRow("katakana, dot skipped") << QStringLiteral("チョコ・ケーキ")
                                               << QStringList{QStringLiteral("チョ"), QStringLiteral("コ"), QStringLiteral("ケ"),
                                                              QStringLiteral("ー"), QStringLiteral("キ")};
        QTest::newRow("every small kana joins")
            << QStringLiteral("かぁかぃかぅかぇかぉかゃかゅかょかゎかゕかゖカァカィカゥカェカォカャカュカョカヮカヵカヶ")
            << QStringList{QStringLiteral("かぁ"), QStringLiteral("かぃ"), QStringLiteral("かぅ"), QStringLiteral("かぇ"),
                           QStringLiteral("かぉ"), QStringLiteral("かゃ"), QStringLiteral("かゅ"), QStringLiteral("かょ"),
                           QStringLiteral("かゎ"), QStringLiteral("かゕ"), QStringLiteral("かゖ"), QStringLiteral("カァ"),
                           QStringLiteral("カィ"), QStringLiteral("カゥ"), QStringLiteral("カェ"), QStringLiteral("カォ"),
                           QStringLiteral("カャ"), QStringLiteral("カュ"), QStringLiteral("カョ"), QStringLiteral("カヮ"),
                           QStringLiteral("カヵ"), QStringLiteral("カヶ")};
        QTest::newRow("other small letters are morae")
            << QStringLiteral("くㇰㇱ") << QStringList{QStringLiteral("く"), QStringLiteral("ㇰ"), QStringLiteral("ㇱ")};
        // Skipped characters leave no boundary behind: once the space and the dot are gone, ょ
        // joins き as if they were adjacent.
        QTest::newRow("small kana across a skipped space joins")
            << QStringLiteral("き\u3000・ょう") << QStringList{QStringLiteral("きょ"), QStringLiteral("う")};
        QTest::newRow("every kind of white space skipped")
            << QStringLiteral("\tは\u00A0\nし\u2003\r\n") << QStringList{QStringLiteral("は"), QStringLiteral("し")};
        QTest::newRow("kanji and Latin letters are morae")
            << QStringLiteral("日aー") << QStringList{QStringLiteral("日"), QStringLiteral("a"), QStringLiteral("ー")};
        // The text is taken in whole user-visible characters. With a combining mark, ゃ is no
        // longer the bare small kana, so it does not join か.
        QTest::newRow("small kana with a mark is its own mora")
            << QStringLiteral("かゃ\u3099") << QStringList{QStringLiteral("か"), QStringLiteral("ゃ\u3099")};
        // The base and its mark stay together as two code points. Composing them into the single
        // character が would fail the comparison.
        QTest::newRow("combining mark stays whole")
            << QStringLiteral("か\u3099き") << QStringList{QStringLiteral("か\u3099"), QStringLiteral("き")};
    }

    void splitsMorae()
    {
        QFETCH(QString, reading);
        QFETCH(QStringList, morae);
        QCOMPARE(PitchAccentGraph::morae(reading), morae);
    }

    // True means high. Accent 0 starts low and stays high, accent 1 is high on the first mora
    // only, and accent k from 2 up is high from the second mora to the k-th. With four morae and
    // accent 2 that gives low, high, low, low.
    void pitchLevels_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("accent");
        QTest::addColumn<QList<bool>>("levels");
        QTest::newRow("none") << 0 << 0 << QList<bool>{};
        QTest::newRow("heiban") << 3 << 0 << QList<bool>{false, true, true};
        QTest::newRow("atamadaka") << 3 << 1 << QList<bool>{true, false, false};
        QTest::newRow("nakadaka") << 3 << 2 << QList<bool>{false, true, false};
        // The fall comes after the last mora, so the levels equal those of accent 0; the levels
        // alone cannot tell the two apart.
        QTest::newRow("odaka") << 3 << 3 << QList<bool>{false, true, true};
        QTest::newRow("beyond") << 3 << 7 << QList<bool>{false, true, true};
        // A negative accent is not taken as flat: no mora is raised.
        QTest::newRow("negative") << 3 << -1 << QList<bool>{false, false, false};
        QTest::newRow("one mora flat") << 1 << 0 << QList<bool>{false};
        QTest::newRow("one mora high") << 1 << 1 << QList<bool>{true};
        // Only accent 1 raises the first mora, so a single mora stays low even when the accent
        // lies beyond it.
        QTest::newRow("one mora, accent beyond it") << 1 << 2 << QList<bool>{false};
        QTest::newRow("one mora negative") << 1 << -1 << QList<bool>{false};
        QTest::newRow("two morae odaka") << 2 << 2 << QList<bool>{false, true};
        QTest::newRow("two morae atamadaka") << 2 << 1 << QList<bool>{true, false};
        QTest::newRow("four morae, fall after the second") << 4 << 2 << QList<bool>{false, true, false, false};
        QTest::newRow("four morae, fall after the third") << 4 << 3 << QList<bool>{false, true, true, false};
        // The two extreme accents guard the comparisons against integer overflow; subtracting one
        // from the smallest int, for example, would be undefined.
        QTest::newRow("largest accent") << 3 << std::numeric_limits<int>::max() << QList<bool>{false, true, true};
        QTest::newRow("smallest accent") << 3 << std::numeric_limits<int>::min() << QList<bool>{false, false, false};
    }

    void pitchLevels()
    {
        QFETCH(int, count);
        QFETCH(int, accent);
        QFETCH(QList<bool>, levels);
        QCOMPARE(PitchAccentGraph::levels(count, accent), levels);
    }

    void pitchAccessibility()
    {
        QCOMPARE(PitchAccentGraph::accessibilityLabel(0), QStringLiteral("Ровный тон"));
        QCOMPARE(PitchAccentGraph::accessibilityLabel(2), QStringLiteral("Падение после моры 2"));
        // Only 0 has a wording of its own. Other accents are put into the sentence as they are,
        // sign included, with no check against a count of morae.
        QCOMPARE(PitchAccentGraph::accessibilityLabel(-3), QStringLiteral("Падение после моры -3"));
        QCOMPARE(PitchAccentGraph::accessibilityLabel(1), QStringLiteral("Падение после моры 1"));
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        QCOMPARE(PitchAccentGraph::accessibilityLabel(2), QStringLiteral("Pitch drops after mora 2"));
    }

private:
    // Members are destroyed in reverse order, so declaring the directory first lets it outlive the
    // store if cleanup has not already released both.
    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<SettingsStore> store;
};

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included after it, or its meta-object would be missing at link time.
QTEST_MAIN(WordLabelsTest)
#include "tst_word_labels.moc"
