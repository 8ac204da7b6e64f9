#include "lookup/KanaTransliterator.h"

#include <QTest>

using namespace korvanel;

// The pre-pass and ICU's transforms together, on ordinary Hepburn romaji.
class KanaTransliterationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void prepassMarksSyllabicNAndProlongedVowels_data()
    {
        QTest::addColumn<QString>("romaji");
        QTest::addColumn<QString>("prepared");
        QTest::newRow("nn before a vowel") << QStringLiteral("minna") << QStringLiteral("min'na");
        QTest::newRow("nn before y") << QStringLiteral("konnyaku") << QStringLiteral("kon'nyaku");
        QTest::newRow("nn at the start") << QStringLiteral("nna") << QStringLiteral("n'na");
        QTest::newRow("upper case") << QStringLiteral("ONNA") << QStringLiteral("ON'NA");
        QTest::newRow("nn at the end stays") << QStringLiteral("konn") << QStringLiteral("konn");
        QTest::newRow("apostrophe kept") << QStringLiteral("kan'i") << QStringLiteral("kan'i");
        QTest::newRow("hyphen between letters") << QStringLiteral("ra-men") << QStringLiteral("raーmen");
        QTest::newRow("trailing hyphen stays") << QStringLiteral("ra-") << QStringLiteral("ra-");
        QTest::newRow("leading hyphen stays") << QStringLiteral("-ra") << QStringLiteral("-ra");
        QTest::newRow("double hyphen stays") << QStringLiteral("a--b") << QStringLiteral("a--b");
        QTest::newRow("empty") << QString() << QString();
    }

    void prepassMarksSyllabicNAndProlongedVowels()
    {
        QFETCH(QString, romaji);
        QFETCH(QString, prepared);
        QCOMPARE(KanaTransliterator::hepburnPrepass(romaji), prepared);
    }

    void transliteratesHepburnWords_data()
    {
        QTest::addColumn<QString>("romaji");
        QTest::addColumn<QString>("hiragana");
        QTest::addColumn<QString>("katakana");
        QTest::newRow("taberu") << QStringLiteral("taberu") << QStringLiteral("たべる") << QStringLiteral("タベル");
        QTest::newRow("konnichiwa") << QStringLiteral("konnichiwa") << QStringLiteral("こんにちわ")
                                    << QStringLiteral("コンニチワ");
        QTest::newRow("onna") << QStringLiteral("onna") << QStringLiteral("おんな") << QStringLiteral("オンナ");
        QTest::newRow("minna") << QStringLiteral("minna") << QStringLiteral("みんな") << QStringLiteral("ミンナ");
        QTest::newRow("konnyaku") << QStringLiteral("konnyaku") << QStringLiteral("こんにゃく") << QStringLiteral("コンニャク");
        QTest::newRow("ra-men") << QStringLiteral("ra-men") << QStringLiteral("らーめん") << QStringLiteral("ラーメン");
        QTest::newRow("gakkou") << QStringLiteral("gakkou") << QStringLiteral("がっこう") << QStringLiteral("ガッコウ");
        QTest::newRow("kitte") << QStringLiteral("kitte") << QStringLiteral("きって") << QStringLiteral("キッテ");
        QTest::newRow("chotto") << QStringLiteral("chotto") << QStringLiteral("ちょっと") << QStringLiteral("チョット");
        QTest::newRow("shinbun") << QStringLiteral("shinbun") << QStringLiteral("しんぶん") << QStringLiteral("シンブン");
        QTest::newRow("toukyou") << QStringLiteral("toukyou") << QStringLiteral("とうきょう") << QStringLiteral("トウキョウ");
        QTest::newRow("kan'i") << QStringLiteral("kan'i") << QStringLiteral("かんい") << QStringLiteral("カンイ");
        QTest::newRow("sen'en") << QStringLiteral("sen'en") << QStringLiteral("せんえん") << QStringLiteral("センエン");
        QTest::newRow("hon") << QStringLiteral("hon") << QStringLiteral("ほん") << QStringLiteral("ホン");
        QTest::newRow("nihongo") << QStringLiteral("nihongo") << QStringLiteral("にほんご") << QStringLiteral("ニホンゴ");
        QTest::newRow("fu tsu shi chi ji wo")
            << QStringLiteral("futsushichijiwo") << QStringLiteral("ふつしちじを") << QStringLiteral("フツシチジヲ");
    }

    void transliteratesHepburnWords()
    {
        QFETCH(QString, romaji);
        QFETCH(QString, hiragana);
        QFETCH(QString, katakana);
        QCOMPARE(KanaTransliterator::hiragana(romaji), std::optional<QString>(hiragana));
        QCOMPARE(KanaTransliterator::katakana(hiragana), std::optional<QString>(katakana));
    }
};

QTEST_APPLESS_MAIN(KanaTransliterationTest)
#include "tst_kana_transliteration.moc"
