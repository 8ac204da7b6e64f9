/*
 * Checks how dictionary hits are keyed, grouped, shown and decoded. A word key is built from the
 * written form and the reading; grouping uses word identity to merge several entries into one hit,
 * which carries the list of its definitions, and the displayed translation is then drawn from that
 * list or from ru alone. The later slots cover decoding a whole answer and the names of the result
 * sections. Hits are mostly built by a helper that leaves unnamed fields at their defaults, so a
 * test sets just what it is about.
 */
#include "model/DictionaryHit.h"
#include "model/SearchResultSection.h"
#include "model/SearchResultWordKey.h"

#include <QTest>

using namespace korvanel;
using namespace Qt::Literals::StringLiterals;

// Lets an optional list be a column type for QTest::addColumn and QFETCH. An absent list and an
// empty one are separate cases in the translation table.
Q_DECLARE_METATYPE(std::optional<QList<QString>>)

namespace {
// The rank is optional because grouping picks its frequency data by whether an entry has one.
DictionaryHit entry(const QString& jp, const QString& kana, const QString& ru, std::optional<qint64> rank = std::nullopt)
{
    DictionaryHit hit;
    hit.jp = jp;
    hit.kana = kana;
    hit.ru = ru;
    hit.jitenRank = rank;
    return hit;
}

// Joins written form and reading as "見る/みる", so one comparison shows both the order of the groups
// and which spelling each group kept.
QStringList words(const QList<DictionaryHit>& hits)
{
    QStringList result;
    for (const DictionaryHit& hit : hits)
        result << hit.jp + u'/' + hit.kana;
    return result;
}
} // namespace

class DictionaryHitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysTheSameWordAlike_data()
    {
        QTest::addColumn<QString>("jp1");
        QTest::addColumn<QString>("kana1");
        QTest::addColumn<QString>("jp2");
        QTest::addColumn<QString>("kana2");
        QTest::addColumn<bool>("same");
        // Readings are compared after folding katakana to hiragana, so ミル and みる are one reading.
        QTest::newRow("katakana reading") << u"見る"_s << u"みる"_s << u"見る"_s << u"ミル"_s << true;
        QTest::newRow("other written form") << u"見る"_s << u"みる"_s << u"視る"_s << u"みる"_s << false;
        QTest::newRow("reading padded") << u"見る"_s << u"\u3000 みる\n"_s << u"見る"_s << u"みる"_s << true;
        // The half-width reading ends with the same key as the hiragana one: ｶﾞ, two characters,
        // must join into one が.
        QTest::newRow("half-width katakana reading") << u"学校"_s << u"ｶﾞｯｺｳ"_s << u"学校"_s << u"がっこう"_s << true;
        QTest::newRow("half-width written form") << u"ｶﾞｯｺｳ"_s << u""_s << u"ガッコウ"_s << u""_s << true;
        QTest::newRow("full-width latin and digits") << u"ＡＢ１"_s << u"えーびーわん"_s << u"AB1"_s << u"えーびーわん"_s << true;
        QTest::newRow("composition") << u"か\u3099"_s << u"か\u3099"_s << u"が"_s << u"が"_s << true;
        // Only the reading is folded to hiragana. The written form keeps its script, so ミル and みる
        // are two words although both are read みる.
        QTest::newRow("written katakana stays apart") << u"ミル"_s << u"みる"_s << u"みる"_s << u"みる"_s << false;
        // Width folding is not compatibility folding: circled and squared forms stay.
        QTest::newRow("circled digit") << u"①"_s << u"いち"_s << u"1"_s << u"いち"_s << false;
        QTest::newRow("squared word") << u"㌔"_s << u"きろ"_s << u"キロ"_s << u"きろ"_s << false;
        // With no reading, the written form カナ takes its place and folds to かな, which gives the
        // same key as the explicit reading.
        QTest::newRow("empty reading is the written form") << u"カナ"_s << QString() << u"カナ"_s << u"かな"_s << true;
    }

    void keysTheSameWordAlike()
    {
        QFETCH(QString, jp1);
        QFETCH(QString, kana1);
        QFETCH(QString, jp2);
        QFETCH(QString, kana2);
        QFETCH(bool, same);
        QCOMPARE(SearchResultWordKey::make(jp1, kana1) == SearchResultWordKey::make(jp2, kana2), same);
    }

    void buildsKeyFromFoldedParts()
    {
        // The key is the written form, a NUL, then the folded reading. With both parts empty the
        // NUL alone remains, so the key is never an empty string.
        QCOMPARE(SearchResultWordKey::make(QString(), QString()), QString(QChar(u'\0')));
        // The written part is only widened, ｶﾅ to カナ, while the reading derived from it goes on to
        // hiragana, かな.
        QCOMPARE(SearchResultWordKey::make(u"ｶﾅ"_s, QString()), u"カナ"_s + QChar(u'\0') + u"かな"_s);
        // ICU's transform writes a long-vowel mark after katakana as the vowel.
        QCOMPARE(SearchResultWordKey::make(u" ＡＢ "_s, u"ｴｰｽ"_s), u"AB"_s + QChar(u'\0') + u"ええす"_s);
    }

    void groupsEntriesByWordInFirstOrder()
    {
        // Four of the five entries are 見る with its reading in three spellings, and 視る stands
        // between them. The repeated A and the entry without a translation show what happens to
        // duplicates and to empty text.
        const QList<DictionaryHit> grouped = DictionaryHit::groupedByWord({
            entry(u"見る"_s, u"みる"_s, u"A"_s),
            entry(u"視る"_s, u"みる"_s, u"C"_s),
            entry(u"見る"_s, u"ミル"_s, u"B"_s),
            entry(u"見る"_s, u"ﾐﾙ"_s, u"A"_s),
            entry(u"見る"_s, u"みる"_s, QString()),
        });
        // The group keeps the place and the spelling of its first entry, so みる is shown and not
        // ミル.
        QCOMPARE(words(grouped), (QStringList{u"見る/みる"_s, u"視る/みる"_s}));
        // The definitions A, B and an empty one are joined by line breaks, hence the break at the
        // end. The second A adds nothing.
        QCOMPARE(grouped[0].ru, u"A\nB\n"_s);
        QCOMPARE(grouped[0].groupedDefinitions, (QList<QString>{u"A"_s, u"B"_s, QString()}));
        QCOMPARE(grouped[1].groupedDefinitions, QList<QString>{u"C"_s});
        QCOMPARE(DictionaryHit::groupedByWord({}).size(), 0);
    }

    void mergesFrequencyFromFirstRankedEntry()
    {
        DictionaryHit first = entry(u"見る"_s, u"みる"_s, u"A"_s);
        first.pos = u"v1"_s;
        first.tags = u"uk"_s;
        first.isCommon = false;
        first.frequency = DictionaryFrequency{u"low"_s};
        // Definitions already on an input entry are not carried over; the merged list is built
        // again from each entry's ru.
        first.groupedDefinitions = QList<QString>{u"ignored"_s};
        // The first entry with a rank. The third has the smaller number 9, but it comes later and
        // so must not win.
        DictionaryHit second = entry(u"見る"_s, u"みる"_s, u"B"_s, 500);
        second.pos = u"n"_s;
        second.isCommon = true;
        second.freq = DictionaryFrequency{u"high"_s};
        const DictionaryHit third = entry(u"見る"_s, u"みる"_s, u"C"_s, 9);

        const QList<DictionaryHit> grouped = DictionaryHit::groupedByWord({first, second, third});
        QCOMPARE(grouped.size(), 1);
        const DictionaryHit& hit = grouped.first();
        QCOMPARE(hit.pos, std::optional<QString>(u"v1"_s));
        QCOMPARE(hit.tags, std::optional<QString>(u"uk"_s));
        // All frequency fields come from the one ranked entry, as a set: rank 500, isCommon true,
        // freq "high". Even its empty frequency replaces the "low" of the first entry, while pos
        // and tags stay with the first. Mixing fields from two entries would describe neither.
        QCOMPARE(hit.jitenRank, std::optional<qint64>(500));
        QCOMPARE(hit.isCommon, std::optional<bool>(true));
        QCOMPARE(hit.frequency, std::nullopt);
        QCOMPARE(hit.freq, std::optional<DictionaryFrequency>(DictionaryFrequency{u"high"_s}));
        QCOMPARE(hit.groupedDefinitions, (QList<QString>{u"A"_s, u"B"_s, u"C"_s}));
        // The hit has both a rank and a freq, and the rank is what gets shown.
        QCOMPARE(hit.frequencyInfo()->value, std::optional<QString>(u"Jiten: №500"_s));

        // None ranked: everything from the first entry.
        const QList<DictionaryHit> unranked = DictionaryHit::groupedByWord({first, entry(u"見る"_s, u"みる"_s, u"B"_s)});
        QCOMPARE(unranked.first().frequency, first.frequency);
        QCOMPARE(unranked.first().isCommon, std::optional<bool>(false));
        QCOMPARE(unranked.first().jitenRank, std::nullopt);
    }

    void showsOneTranslationPerGloss_data()
    {
        QTest::addColumn<QString>("ru");
        QTest::addColumn<std::optional<QList<QString>>>("definitions");
        QTest::addColumn<QString>("expected");
        using Definitions = std::optional<QList<QString>>;
        QTest::newRow("ru alone") << u"n vs идти; ходить"_s << Definitions() << u"идти"_s;
        // The code n is dropped and the first circled sense taken, giving идти; the second gloss
        // is cut at its arrow. The ru text "x" plays no part once definitions are present.
        QTest::newRow("grouped glosses") << u"x"_s << Definitions({u"n ① идти ② ехать"_s, u"смотреть → видеть"_s})
                                         << u"идти; смотреть"_s;
        // Both first glosses reduce to идти, which is shown once. The last two differ only in
        // composition, и with a combining breve against й; they count as equal and the spelling
        // met first is kept.
        QTest::newRow("equal translations once")
            << u"x"_s << Definitions({u"идти; a"_s, u"идти; b"_s, u"и\u0306"_s, u"й"_s}) << u"идти; и\u0306"_s;
        // A list that is present but empty still takes precedence over ru, so nothing is shown. An
        // absent list would have given идти.
        QTest::newRow("present and empty") << u"идти"_s << Definitions(QList<QString>{}) << QString();
        // Codes alone have no primary translation: the cleaned gloss stands in.
        QTest::newRow("codes alone") << u"n vs"_s << Definitions() << u"n vs"_s;
        QTest::newRow("markup alone") << u"<br>※"_s << Definitions() << QString();
        // 300 characters are cut to 180, and the ellipsis comes on top of that.
        QTest::newRow("long gloss cut") << QString(300, u'я') << Definitions() << QString(180, u'я') + u'…';
    }

    void showsOneTranslationPerGloss()
    {
        QFETCH(QString, ru);
        QFETCH(std::optional<QList<QString>>, definitions);
        QFETCH(QString, expected);
        DictionaryHit hit = entry(u"行く"_s, u"いく"_s, ru);
        hit.groupedDefinitions = definitions;
        QCOMPARE(hit.displayTranslation(), expected);
    }

    void decodesDictionaryAnswer()
    {
        const DictResponse response = json::decode<DictResponse>(QByteArray(
            R"({"query":"みる","hits":[{"jp":"見る","kana":"みる","ru":"смотреть","jitenRank":120,"frequency":"high",)"
            R"("groupedDefinitions":["смотреть","видеть"]},{"jp":"視る","kana":"みる","ru":"","isCommon":false,"freq":3}]})"));
        QCOMPARE(response.query, u"みる"_s);
        QCOMPARE(response.hits.size(), 2);
        // The id joins written form, reading and translation with hyphens.
        QCOMPARE(response.hits[0].id(), u"見る-みる-смотреть"_s);
        QCOMPARE(response.hits[0].frequencyInfo()->value, std::optional<QString>(u"Jiten: №120"_s));
        QCOMPARE(response.hits[0].groupedDefinitions, (QList<QString>{u"смотреть"_s, u"видеть"_s}));
        // freq arrives here as the JSON number 3 and becomes the text "3", while the first hit
        // sends its frequency as a string. Both forms decode.
        QCOMPARE(response.hits[1].freq->displayValue, u"3"_s);
        QCOMPARE(response.hits[1].groupedDefinitions, std::nullopt);
        // A number in freq is not enough for frequency information: this hit has freq 3 and no
        // rank, and the result is empty.
        QCOMPARE(response.hits[1].frequencyInfo(), std::nullopt);

        // Three ways to refuse an answer: no query, a hit without ru, and a frequency that is an
        // object. One bad hit fails the whole answer.
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<DictResponse>(QByteArray(R"({"hits":[]})")));
        QVERIFY_THROWS_EXCEPTION(json::DecodeError,
                                 json::decode<DictResponse>(QByteArray(R"({"query":"q","hits":[{"jp":"a","kana":"b"}]})")));
        QVERIFY_THROWS_EXCEPTION(
            json::DecodeError,
            json::decode<DictResponse>(QByteArray(R"({"query":"q","hits":[{"jp":"a","kana":"b","ru":"c","frequency":{}}]})")));
    }

    void makesSectionKindsFromRawValues()
    {
        QCOMPARE(searchResultSectionKind(u"exact"_s), SearchResultSectionKind::exact);
        QCOMPARE(searchResultSectionKind(u"frequent"_s), SearchResultSectionKind::frequent);
        QCOMPARE(searchResultSectionKind(u"other"_s), SearchResultSectionKind::other);
        // Names match by exact case, and an unknown or null name gives no kind instead of a
        // default.
        QCOMPARE(searchResultSectionKind(u"Exact"_s), std::nullopt);
        QCOMPARE(searchResultSectionKind(QString()), std::nullopt);
        QStringList raw;
        for (const SearchResultSectionKind kind : allSearchResultSectionKinds)
            raw << rawValue(kind);
        // Fixes the order of the kinds as well as their raw names.
        QCOMPARE(raw, (QStringList{u"exact"_s, u"frequent"_s, u"other"_s}));
    }
};

QTEST_GUILESS_MAIN(DictionaryHitsTest)
#include "tst_dictionary_hits.moc"
