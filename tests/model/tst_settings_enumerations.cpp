/*
 * Checks the settings enumerations through allCases, rawValue and fromRawValue, and the choice of
 * a default interface language. Two templates reduce an enumeration to its raw strings in order
 * and a round-trip verdict; a data table computes both for six enumerations and one test body
 * judges them. The remaining tests feed in strings that must parse or be refused, and language
 * lists for both overloads of interfaceLanguageSystemDefault. The overload without arguments reads
 * a replaceable source that lives outside the test object, so the test installs one for each row
 * and clears it after the comparison.
 */
#include "model/SettingsEnumerations.h"

#include <QSet>
#include <QTest>

using namespace korvanel;

namespace {

// Keeps the order allCases yields, so one comparison with a literal list catches a renamed,
// missing, added or moved case.
template<typename E>
QStringList rawValuesInOrder()
{
    QStringList values;
    for (E value : allCases<E>())
        values << rawValue(value);
    return values;
}

template<typename E>
bool everyCaseRoundTrips()
{
    // The set catches a case listed twice: three entries with one repeated leave two distinct
    // values, the sizes differ and the result is false.
    QSet<E> seen;
    for (E value : allCases<E>()) {
        // fromRawValue gives an optional, and an empty one is unequal to every value, so a string
        // that does not parse fails here just like one that parses to another case.
        if (fromRawValue<E>(rawValue(value)) != value)
            return false;
        seen.insert(value);
    }
    return seen.size() == allCases<E>().size();
}

} // namespace

class SettingsEnumerationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsCasesInDeclarationOrder_data()
    {
        QTest::addColumn<QStringList>("actual");
        QTest::addColumn<QStringList>("expected");
        // The verdict is computed while the row is built, where the enumeration type is still
        // known; the test body then needs only strings and a bool and serves all the types.
        QTest::addColumn<bool>("roundTrips");
        QTest::newRow("KorvanelModule") << rawValuesInOrder<KorvanelModule>()
                                        << QStringList{"dashboard", "mining", "decks", "books",
                                                       "manga",     "review", "video", "appSettings"}
                                        << everyCaseRoundTrips<KorvanelModule>();
        QTest::newRow("ThemeMode") << rawValuesInOrder<ThemeMode>() << QStringList{"system", "light", "dark"}
                                   << everyCaseRoundTrips<ThemeMode>();
        QTest::newRow("AccentMode") << rawValuesInOrder<AccentMode>()
                                    << QStringList{"automatic", "brand",  "system",   "sakura", "matcha",
                                                   "winter",    "sunset", "tanabata", "custom"}
                                    << everyCaseRoundTrips<AccentMode>();
        QTest::newRow("InterfaceLanguage") << rawValuesInOrder<InterfaceLanguage>() << QStringList{"system", "ru", "en", "ja"}
                                           << everyCaseRoundTrips<InterfaceLanguage>();
        QTest::newRow("FuriganaDisplayMode")
            << rawValuesInOrder<FuriganaDisplayMode>() << QStringList{"inline", "above", "hidden"}
            << everyCaseRoundTrips<FuriganaDisplayMode>();
        QTest::newRow("SearchFrequencyFilter")
            << rawValuesInOrder<SearchFrequencyFilter>() << QStringList{"all", "frequentFirst", "onlyFrequent", "hideFrequent"}
            << everyCaseRoundTrips<SearchFrequencyFilter>();
    }

    void listsCasesInDeclarationOrder()
    {
        QFETCH(QStringList, actual);
        QFETCH(QStringList, expected);
        QFETCH(bool, roundTrips);
        QCOMPARE(actual, expected);
        QVERIFY(roundTrips);
    }

    void makesValuesOnlyFromExactRawValues()
    {
        QCOMPARE(fromRawValue<InterfaceLanguage>(u"ru"), InterfaceLanguage::russian);
        // The enumerator's name is not its raw value: russian is written "ru".
        QCOMPARE(fromRawValue<InterfaceLanguage>(u"russian"), std::nullopt);
        QCOMPARE(fromRawValue<InterfaceLanguage>(u"RU"), std::nullopt);
        QCOMPARE(fromRawValue<InterfaceLanguage>(u""), std::nullopt);
        QCOMPARE(fromRawValue<AccentMode>(u"brand"), AccentMode::brand);
        QCOMPARE(fromRawValue<FuriganaDisplayMode>(u"inline"), FuriganaDisplayMode::inline_);
        // The underscore exists only because inline is a C++ keyword; it must not leak into the
        // raw value.
        QCOMPARE(fromRawValue<FuriganaDisplayMode>(u"inline_"), std::nullopt);
        QCOMPARE(fromRawValue<ThemeMode>(u" dark"), std::nullopt);
        QCOMPARE(fromRawValue<KorvanelModule>(u"appsettings"), std::nullopt);
    }

    void picksSystemDefaultFromFirstPreferredLanguage_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<InterfaceLanguage>("expected");
        QTest::newRow("ja-JP") << QStringList{"ja-JP", "en-US"} << InterfaceLanguage::japanese;
        QTest::newRow("bare ja") << QStringList{"ja"} << InterfaceLanguage::japanese;
        QTest::newRow("en-GB") << QStringList{"en-GB", "ja-JP"} << InterfaceLanguage::english;
        QTest::newRow("upper case") << QStringList{"EN-us"} << InterfaceLanguage::english;
        // Japanese in second place is not considered: an unsupported first language goes straight
        // to the Russian fallback.
        QTest::newRow("only the first counts") << QStringList{"de-DE", "ja-JP"} << InterfaceLanguage::russian;
        QTest::newRow("ru-RU") << QStringList{"ru-RU"} << InterfaceLanguage::russian;
        QTest::newRow("empty list") << QStringList{} << InterfaceLanguage::russian;
        QTest::newRow("C locale") << QStringList{"C"} << InterfaceLanguage::russian;
    }

    void picksSystemDefaultFromFirstPreferredLanguage()
    {
        QFETCH(QStringList, preferred);
        QFETCH(InterfaceLanguage, expected);
        QCOMPARE(interfaceLanguageSystemDefault(preferred), expected);

        // The list is captured by copy, so the installed source does not depend on this function's
        // locals.
        setPreferredLanguagesSource([preferred] { return preferred; });
        QCOMPARE(interfaceLanguageSystemDefault(), expected);
        setPreferredLanguagesSource({});
    }
};

// Nothing here needs a window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(SettingsEnumerationsTest)
#include "tst_settings_enumerations.moc"
