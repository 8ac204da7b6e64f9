/*
 * Checks the way from romaji to kana in two stages. First the pre-pass is pinned alone: it
 * rewrites the spelling but stays in Latin letters, apart from the long vowel mark. Then the full
 * conversions are compared with the expected kana; they take the romaji as typed, with no call to
 * the pre-pass beforehand, and return an optional. Katakana is made from hiragana and not from
 * romaji, so the two conversions form a chain. The slots share no state and can run in any order.
 */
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
        // The apostrophe goes between the two n, so the first reads as ん and the second begins the
        // next syllable: min'na is みんな.
        QTest::newRow("nn before a vowel") << QStringLiteral("minna") << QStringLiteral("min'na");
        QTest::newRow("nn before y") << QStringLiteral("konnyaku") << QStringLiteral("kon'nyaku");
        QTest::newRow("nn at the start") << QStringLiteral("nna") << QStringLiteral("n'na");
        QTest::newRow("upper case") << QStringLiteral("ONNA") << QStringLiteral("ON'NA");
        // With no vowel or y behind it, the second n begins no syllable, so no apostrophe is put
        // in.
        QTest::newRow("nn at the end stays") << QStringLiteral("konn") << QStringLiteral("konn");
        QTest::newRow("apostrophe kept") << QStringLiteral("kan'i") << QStringLiteral("kan'i");
        // A hyphen turns into the long vowel mark only with a letter on both sides. The three rows
        // below lack one: at the end, at the start, and in a double hyphen, where each has the
        // other as a neighbour.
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

    // The Kunrei and Nihon-shiki spellings, pinned: what the pre-pass makes
    // of each, and that it reads as the same kana as its Hepburn spelling.
    void kunreiSpellingsReadAsHepburn_data()
    {
        QTest::addColumn<QString>("kunrei");
        QTest::addColumn<QString>("prepared");
        QTest::addColumn<QString>("hepburn");
        QTest::addColumn<QString>("hiragana");
        // The Kunrei spelling serves both as the input and as the row's name, so it has to be
        // unique in the table.
        const auto row = [](const char* kunrei, const char* prepared, const char* hepburn, const char* hiragana) {
            QTest::newRow(kunrei) << QString::fromUtf8(kunrei) << QString::fromUtf8(prepared) << QString::fromUtf8(hepburn)
                                  << QString::fromUtf8(hiragana);
        };
        row("si", "shi", "shi", "し");
        row("ti", "chi", "chi", "ち");
        row("tu", "tsu", "tsu", "つ");
        row("hu", "fu", "fu", "ふ");
        row("zi", "ji", "ji", "じ");
        row("sya", "sha", "sha", "しゃ");
        row("syu", "shu", "shu", "しゅ");
        row("syo", "sho", "sho", "しょ");
        row("tya", "cha", "cha", "ちゃ");
        row("tyu", "chu", "chu", "ちゅ");
        row("tyo", "cho", "cho", "ちょ");
        row("zya", "ja", "ja", "じゃ");
        row("zyu", "ju", "ju", "じゅ");
        row("zyo", "jo", "jo", "じょ");
        row("tukau", "tsukau", "tsukau", "つかう");
        row("syasin", "shashin", "shashin", "しゃしん");
        row("tyotto", "chotto", "chotto", "ちょっと");
        row("husi", "fushi", "fushi", "ふし");
        row("zisyo", "jisho", "jisho", "じしょ");
        row("kanzi", "kanji", "kanji", "かんじ");
        row("tizu", "chizu", "chizu", "ちず");
        // Only the last syllable is rewritten, ti to chi, and the doubling t stays in front of it:
        // t + chi gives matchi, read with a small っ. In the same way mittu gives mittsu and zassi
        // gives zasshi.
        row("matti", "matchi", "matchi", "まっち");
        row("mittu", "mittsu", "mittsu", "みっつ");
        row("zassi", "zasshi", "zasshi", "ざっし");
        // Holds no Kunrei syllable, so the doubled consonant passes through unchanged.
        row("kippu", "kippu", "kippu", "きっぷ");
        // The rewritten letters follow the case of the input, and case makes no difference to the
        // kana.
        row("SYASIN", "SHASHIN", "shashin", "しゃしん");
        // Both rules meet in one word: nn before a vowel gets its apostrophe and si becomes shi.
        // The Hepburn column has no apostrophe, as hiragana() has to deal with nn by itself.
        row("onnasi", "on'nashi", "onnashi", "おんなし");
    }

    void kunreiSpellingsReadAsHepburn()
    {
        QFETCH(QString, kunrei);
        QFETCH(QString, prepared);
        QFETCH(QString, hepburn);
        QFETCH(QString, hiragana);
        QCOMPARE(KanaTransliterator::hepburnPrepass(kunrei), prepared);
        // The Kunrei and the Hepburn spelling are converted separately and must arrive at the same
        // kana.
        QCOMPARE(KanaTransliterator::hiragana(kunrei), std::optional<QString>(hiragana));
        QCOMPARE(KanaTransliterator::hiragana(hepburn), std::optional<QString>(hiragana));
    }

    // Hepburn that holds the letters of a Kunrei syllable across its own
    // syllables is copied as it is.
    void hepburnStaysAsItIs_data()
    {
        QTest::addColumn<QString>("romaji");
        // The word contains the letters hu, which become fu when they stand alone; replacing them
        // here would give sfukudai. The chu of the next row holds the same trap.
        QTest::newRow("shu") << QStringLiteral("shukudai");
        QTest::newRow("chu") << QStringLiteral("chuugoku");
        QTest::newRow("tsu") << QStringLiteral("tsukau");
        QTest::newRow("shi") << QStringLiteral("shinbun");
        QTest::newRow("ji") << QStringLiteral("jisho");
        QTest::newRow("fu") << QStringLiteral("futsuka");
        QTest::newRow("sha") << QStringLiteral("shashin");
        QTest::newRow("ja") << QStringLiteral("jama");
    }

    void hepburnStaysAsItIs()
    {
        QFETCH(QString, romaji);
        QCOMPARE(KanaTransliterator::hepburnPrepass(romaji), romaji);
    }

    void transliteratesHepburnWords_data()
    {
        QTest::addColumn<QString>("romaji");
        QTest::addColumn<QString>("hiragana");
        QTest::addColumn<QString>("katakana");
        QTest::newRow("taberu") << QStringLiteral("taberu") << QStringLiteral("たべる") << QStringLiteral("タベル");
        // The conversion goes by sound: wa becomes わ, although the greeting is normally written
        // with は.
        QTest::newRow("konnichiwa") << QStringLiteral("konnichiwa") << QStringLiteral("こんにちわ")
                                    << QStringLiteral("コンニチワ");
        QTest::newRow("onna") << QStringLiteral("onna") << QStringLiteral("おんな") << QStringLiteral("オンナ");
        QTest::newRow("minna") << QStringLiteral("minna") << QStringLiteral("みんな") << QStringLiteral("ミンナ");
        QTest::newRow("konnyaku") << QStringLiteral("konnyaku") << QStringLiteral("こんにゃく") << QStringLiteral("コンニャク");
        // The hyphen becomes ー in hiragana as well as in katakana.
        QTest::newRow("ra-men") << QStringLiteral("ra-men") << QStringLiteral("らーめん") << QStringLiteral("ラーメン");
        QTest::newRow("gakkou") << QStringLiteral("gakkou") << QStringLiteral("がっこう") << QStringLiteral("ガッコウ");
        QTest::newRow("kitte") << QStringLiteral("kitte") << QStringLiteral("きって") << QStringLiteral("キッテ");
        QTest::newRow("chotto") << QStringLiteral("chotto") << QStringLiteral("ちょっと") << QStringLiteral("チョット");
        QTest::newRow("shinbun") << QStringLiteral("shinbun") << QStringLiteral("しんぶん") << QStringLiteral("シンブン");
        // A long vowel typed as ou stays two kana, とう, and does not turn into ー.
        QTest::newRow("toukyou") << QStringLiteral("toukyou") << QStringLiteral("とうきょう") << QStringLiteral("トウキョウ");
        // The apostrophe ends the syllable at n: かんい, where kani without it would be かに.
        QTest::newRow("kan'i") << QStringLiteral("kan'i") << QStringLiteral("かんい") << QStringLiteral("カンイ");
        QTest::newRow("sen'en") << QStringLiteral("sen'en") << QStringLiteral("せんえん") << QStringLiteral("センエン");
        QTest::newRow("hon") << QStringLiteral("hon") << QStringLiteral("ほん") << QStringLiteral("ホン");
        QTest::newRow("nihongo") << QStringLiteral("nihongo") << QStringLiteral("にほんご") << QStringLiteral("ニホンゴ");
        // Runs the irregular Hepburn syllables together without separators, so the conversion has
        // to find their borders. Here ji is read as じ and not as ぢ.
        QTest::newRow("fu tsu shi chi ji wo")
            << QStringLiteral("futsushichijiwo") << QStringLiteral("ふつしちじを") << QStringLiteral("フツシチジヲ");
    }

    void transliteratesHepburnWords()
    {
        QFETCH(QString, romaji);
        QFETCH(QString, hiragana);
        QFETCH(QString, katakana);
        QCOMPARE(KanaTransliterator::hiragana(romaji), std::optional<QString>(hiragana));
        // Starts from the expected hiragana and not from the result above, so a mistake in the
        // romaji step cannot show up as one in katakana.
        QCOMPARE(KanaTransliterator::katakana(hiragana), std::optional<QString>(katakana));
    }
};

QTEST_APPLESS_MAIN(KanaTransliterationTest)
#include "tst_kana_transliteration.moc"
