/*
 * Checks how lookup answers are decoded from JSON and what the decoded records then work out: the
 * text and rank of a frequency, the groups and readings a hit stands for, a hit narrowed to one
 * spelling, and the splitting of words into batches. Decoding tests start from JSON text, while
 * the others build records in memory with the helpers below, so they do not depend on the decoder.
 * In table tests a slot ending in _data supplies the rows, and its partner runs once per row. The
 * tests share no state and need no order.
 */
#include "model/FrequencyInfo.h"
#include "model/LookupBatchLimits.h"
#include "model/LookupRecords.h"

#include <QTest>

using namespace korvanel;
using namespace Qt::Literals::StringLiterals;

// QTest carries table columns through the meta-type system. The macro specialises a template in
// the global namespace, so it must stay outside the anonymous one below.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
using Batches = QList<QList<QString>>;

QList<QString> repeated(const QString& word, qsizetype count)
{
    return QList<QString>(count, word);
}

// Each gloss becomes one sense, in order. The accent and the three frequency members stay unset; a
// test that needs one assigns it afterwards.
LookupGroup group(const QString& jp, const QString& kana, const QList<QString>& glosses = {},
                  std::optional<qint64> rank = std::nullopt)
{
    LookupGroup result;
    result.jp = jp;
    result.kana = kana;
    for (const QString& gloss : glosses)
        result.senses.append({u"jmdict"_s, std::nullopt, std::nullopt, gloss});
    result.jitenRank = rank;
    return result;
}

// Members a caller does not choose get fixed values, so a later check can tell where a value came
// from: jitenRank 77 belongs to the hit, while ranks such as 100 or 300 are given to groups.
LookupHit hit(const QString& jp, const QString& kana, const QList<LookupGroup>& groups,
              std::optional<qint64> headGroups = std::nullopt)
{
    LookupHit result;
    result.jp = jp;
    result.kana = kana;
    result.ru = u"gloss"_s;
    result.groups = groups;
    result.headGroups = headGroups;
    result.matchLength = 2;
    result.contextual = true;
    result.jitenRank = 77;
    return result;
}

QList<qsizetype> batchSizes(const Batches& batches)
{
    QList<qsizetype> sizes;
    for (const QList<QString>& batch : batches)
        sizes.append(batch.size());
    return sizes;
}
} // namespace

class LookupRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesFrequencyOfAnyScalar_data()
    {
        // Raw JSON text, put unquoted into the object, so a row that stands for a string has to
        // bring its own quotes.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<std::optional<QString>>("expected");
        // Wraps the text in the column's exact type. QTest does not convert row values, so a bare
        // QString would not fit the optional column.
        const auto text = [](const QString& s) { return std::optional<QString>(s); };
        QTest::newRow("integer") << QByteArray("5") << text(u"5"_s);
        QTest::newRow("string") << QByteArray(R"("5")") << text(u"5"_s);
        QTest::newRow("string kept as sent") << QByteArray(R"(" top 5 ")") << text(u" top 5 "_s);
        QTest::newRow("fraction") << QByteArray("2.5") << text(u"2.5"_s);
        QTest::newRow("whole with fraction part") << QByteArray("5.0") << text(u"5"_s);
        QTest::newRow("negative") << QByteArray("-12") << text(u"-12"_s);
        QTest::newRow("shortest double") << QByteArray("0.1") << text(u"0.1"_s);
        // 2^64 does not fit an integer, so it goes through a double and comes out with 17
        // significant digits, the rest filled with zeros.
        QTest::newRow("past 64 bits") << QByteArray("18446744073709551616") << text(u"18446744073709552000"_s);
        QTest::newRow("true") << QByteArray("true") << text(u"Частое"_s);
        // False still gives a frequency, with an empty text; only null leaves the member unset.
        // The partner slot tells the two apart by has_value().
        QTest::newRow("false") << QByteArray("false") << text(QString(u""_s));
        QTest::newRow("null") << QByteArray("null") << std::optional<QString>();
    }

    void decodesFrequencyOfAnyScalar()
    {
        QFETCH(QByteArray, value);
        QFETCH(std::optional<QString>, expected);
        const QByteArray json = R"({"jp":"a","kana":"b","senses":[],"frequency":)" + value + "}";
        const LookupGroup decoded = json::decode<LookupGroup>(json);
        QCOMPARE(decoded.frequency.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(decoded.frequency->displayValue, *expected);
        QCOMPARE(decoded.freq, std::nullopt); // the three members stay apart
        QCOMPARE(decoded.frequencyRank, std::nullopt);
    }

    void refusesFrequencyObjectOrArray_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("object") << QByteArray(R"({"rank":5})");
        QTest::newRow("array") << QByteArray("[5]");
    }

    void refusesFrequencyObjectOrArray()
    {
        QFETCH(QByteArray, value);
        // The first group is good and the second carries the bad value, so the error path must
        // name index 1.
        const QByteArray json = R"({"query":"q","hit":{"jp":"a","kana":"b","ru":"c","groups":[)"
                                R"({"jp":"a","kana":"b","senses":[],"freq":1},{"jp":"a","kana":"b","senses":[],"freq":)"
            + value + "}]}}";
        try {
            json::decode<LookupResult>(json);
            QFAIL("decoded a frequency object or array");
        } catch (const json::DecodeError& error) {
            QCOMPARE(error.path(), u"hit.groups[1].freq"_s);
            QVERIFY2(error.reason().contains(u"Unsupported frequency value"_s), qPrintable(error.message()));
            QVERIFY2(error.reason().contains(u"expected a string"_s), qPrintable(error.message()));
        }
    }

    void decodesLookupAnswers()
    {
        // The unknown member extra has to be skipped, although it is an array. An accent of 0 is a
        // real position, not a missing one.
        const QByteArray json = R"({"query":"行く","hit":{"jp":"行く","kana":"いく","matchLength":2,"headGroups":1,)"
                                R"("contextual":false,"ru":"идти","jitenRank":42,"extra":[1],"groups":[)"
                                R"({"jp":"行く","kana":"いく","accent":0,"pos":"v5k-s","isCommon":true,"jitenRank":42,)"
                                R"("senses":[{"source":"jmdict","tags":"uk","ru":"идти"}]}]}})";
        const LookupResult result = json::decode<LookupResult>(json);
        QCOMPARE(result.query, u"行く"_s);
        QVERIFY(result.hit);
        QCOMPARE(result.hit->headGroups, std::optional<qint64>(1));
        QCOMPARE(result.hit->contextual, std::optional<bool>(false));
        QCOMPARE(result.hit->groups.size(), 1);
        const LookupGroup& g = result.hit->groups.first();
        QCOMPARE(g.id(), u"行く-いく-0"_s);
        QCOMPARE(g.isCommon, std::optional<bool>(true));
        QCOMPARE(g.frequencyInfo(), FrequencyInfo::fromJitenRank(42));
        QCOMPARE(g.senses.first().pos, std::nullopt);
        QCOMPARE(g.senses.first().tags, std::optional<QString>(u"uk"_s));

        QCOMPARE(json::decode<LookupResult>(QByteArray(R"({"query":"x","hit":null})")).hit, std::nullopt);
        QCOMPARE(json::decode<LookupResult>(QByteArray(R"({"query":"x"})")).hit, std::nullopt);

        const LookupBatchResponse batch = json::decode<LookupBatchResponse>(
            QByteArray(R"({"queries":["a","b"],"hits":{"a":null,"b":{"jp":"b","kana":"び","ru":"r","groups":[]}}})"));
        QCOMPARE(batch.queries, (QList<QString>{u"a"_s, u"b"_s}));
        // The null answer must keep its entry. value() gives an empty optional for a missing key
        // too, so the size is what shows that a is there.
        QCOMPARE(batch.hits.size(), 2);
        QCOMPARE(batch.hits.value(u"a"_s), std::nullopt);
        QCOMPARE(batch.hits.value(u"b"_s)->kana, u"び"_s);
    }

    void refusesMalformedLookupAnswers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("hit without groups") << QByteArray(R"({"query":"q","hit":{"jp":"a","kana":"b","ru":"c"}})");
        QTest::newRow("sense without source") << QByteArray(
            R"({"query":"q","hit":{"jp":"a","kana":"b","ru":"c","groups":[{"jp":"a","kana":"b","senses":[{"ru":"x"}]}]}})");
        // Ranks take numbers only. The text "5" is refused here, though a frequency member would
        // accept it.
        QTest::newRow("rank as string") << QByteArray(
            R"({"query":"q","hit":{"jp":"a","kana":"b","ru":"c","groups":[],"jitenRank":"5"}})");
        QTest::newRow("flag as number") << QByteArray(
            R"({"query":"q","hit":{"jp":"a","kana":"b","ru":"c","groups":[],"contextual":1}})");
        QTest::newRow("null query") << QByteArray(R"({"query":null})");
        QTest::newRow("batch without hits") << QByteArray(R"({"queries":[]})");
    }

    void refusesMalformedLookupAnswers()
    {
        // A variable named json does not hide the json namespace, because the lookup of a name
        // before :: skips variables.
        QFETCH(QByteArray, json);
        // The record type is picked from the opening bytes. A new batch row must begin with
        // exactly these characters, or it goes to LookupResult and may throw for the wrong reason.
        if (QByteArrayView(json).startsWith(R"({"queries")"))
            QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<LookupBatchResponse>(json));
        else
            QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<LookupResult>(json));
    }

    void labelsRanksInRange_data()
    {
        QTest::addColumn<std::optional<qint64>>("rank");
        QTest::addColumn<QString>("label");
        // A null label means that no info is expected. Ranks from 1 to 100000 get a label; 0,
        // negative numbers and 100001 get nothing, not a clamped value.
        QTest::newRow("absent") << std::optional<qint64>() << QString();
        QTest::newRow("zero") << std::optional<qint64>(0) << QString();
        QTest::newRow("negative") << std::optional<qint64>(-5) << QString();
        QTest::newRow("over the top") << std::optional<qint64>(100001) << QString();
        QTest::newRow("one") << std::optional<qint64>(1) << u"Jiten: №1"_s;
        QTest::newRow("top") << std::optional<qint64>(100000) << u"Jiten: №100000"_s;
        QTest::newRow("middle") << std::optional<qint64>(1234) << u"Jiten: №1234"_s;
    }

    void labelsRanksInRange()
    {
        QFETCH(std::optional<qint64>, rank);
        QFETCH(QString, label);
        const std::optional<FrequencyInfo> info = FrequencyInfo::fromJitenRank(rank);
        QCOMPARE(info.has_value(), !label.isNull());
        if (info) {
            QCOMPARE(info->value, std::optional<QString>(label));
            QVERIFY(!info->isCommon);
        }
    }

    void readsFirstNumberOfLabel_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<std::optional<qint64>>("rank");
        const auto text = [](const QString& s) { return std::optional<QString>(s); };
        const auto rank = [](qint64 r) { return std::optional<qint64>(r); };
        QTest::newRow("label") << text(u"Jiten: №1234"_s) << rank(1234);
        QTest::newRow("first of two runs") << text(u"12 из 40"_s) << rank(12);
        QTest::newRow("no digits") << text(u"Частое"_s) << std::optional<qint64>();
        QTest::newRow("absent value") << std::optional<QString>() << std::optional<qint64>();
        QTest::newRow("leading zeros") << text(u"№007"_s) << rank(7);
        QTest::newRow("leading zeros past 19 digits") << text(u"№0000000000000000000012"_s) << rank(12);
        QTest::newRow("largest") << text(u"9223372036854775807"_s) << rank(std::numeric_limits<qint64>::max());
        // One above the largest qint64 and still 19 digits long, so a length check alone would not
        // catch it.
        QTest::newRow("19 digits past the range") << text(u"9223372036854775808"_s) << std::optional<qint64>();
        // The first run settles the result. It is too large, so there is no rank, and the 5 after
        // it is not tried.
        QTest::newRow("20 digits") << text(u"x 12345678901234567890 y 5"_s) << std::optional<qint64>();
        // Full-width and Arabic-Indic digits are decimal digits to ICU: the
        // first run is not ASCII, so there is no rank, even with 34 after it.
        QTest::newRow("full-width digits") << text(u"№１２ и 34"_s) << std::optional<qint64>();
        QTest::newRow("full-width after ascii") << text(u"56１２"_s) << std::optional<qint64>();
        QTest::newRow("arabic-indic digits") << text(u"\u0661\u0662 5"_s) << std::optional<qint64>();
        QTest::newRow("superscript is no digit") << text(u"²5"_s) << rank(5);
        QTest::newRow("sign not taken") << text(u"-42"_s) << rank(42);
        // This digit takes two UTF-16 units. The scan has to classify whole code points; unit by
        // unit it would see no digit there and answer 3.
        QTest::newRow("a digit beyond the basic plane") << text(u"\U0001D7D9 3"_s) << std::optional<qint64>();
        QTest::newRow("other scripts around ascii digits") << text(u"ранг №12 · 頻度"_s) << rank(12);
    }

    void readsFirstNumberOfLabel()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(std::optional<qint64>, rank);
        const FrequencyInfo info{false, value};
        QCOMPARE(info.numericRank(), rank);
    }

    void picksPrimaryHeadwordGroup_data()
    {
        QTest::addColumn<std::optional<qint64>>("headGroups");
        QTest::addColumn<QString>("expectedKana"); // null: no primary group
        // The hit reads いく and the groups read ゆく, いく, いく. Searching them all finds a matching
        // reading past the first group. With one head group only ゆく is in reach, and it is
        // returned although its reading differs.
        QTest::newRow("all groups searched") << std::optional<qint64>() << u"いく"_s;
        QTest::newRow("one head group") << std::optional<qint64>(1) << u"ゆく"_s;
        // A count larger than the list is cut to its length; zero and negative counts leave
        // nothing to search.
        QTest::newRow("count above the list") << std::optional<qint64>(9) << u"いく"_s;
        QTest::newRow("no head groups") << std::optional<qint64>(0) << QString();
        QTest::newRow("negative count") << std::optional<qint64>(-2) << QString();
    }

    void picksPrimaryHeadwordGroup()
    {
        QFETCH(std::optional<qint64>, headGroups);
        QFETCH(QString, expectedKana);
        const LookupHit h =
            hit(u"行く"_s, u"いく"_s, {group(u"行く"_s, u"ゆく"_s), group(u"往く"_s, u"いく"_s), group(u"行く"_s, u"いく"_s)},
                headGroups);
        const std::optional<LookupGroup> primary = h.primaryHeadwordGroup();
        QCOMPARE(primary.has_value(), !expectedKana.isNull());
        if (primary)
            QCOMPARE(primary->kana, expectedKana);
    }

    void offersEachReadingOnce()
    {
        // The marker gives かな first; the group's padded かな adds nothing.
        const LookupHit markerAndGroup =
            hit(u"仮名"_s, u"かめい"_s, {group(u"仮名"_s, u" かな "_s, {u"буква ⊞ かな ← ∅ · 仮名 (устар.)"_s})});
        // The text after ⊞ supplies the variant: かな as reading, 仮名 as headword and устар. as note,
        // without its brackets. The group's reading equals かな once trimmed, so one variant
        // remains.
        QCOMPARE(markerAndGroup.readingVariants(), (QList<LookupReadingVariant>{{u"かな"_s, u"仮名"_s, u"устар."_s, true}}));

        // Group readings: a kana-only group has no headword; canonically
        // equivalent readings count once; a blank reading is skipped.
        const LookupHit groups =
            hit(u"学校"_s, u"がっこう"_s,
                {group(u"学校"_s, u"がっこう"_s), group(u"がっこう"_s, u"がっこう"_s), group(u"学校"_s, u"か\u3099っこう"_s),
                 group(u"ガッコウ"_s, u"ガッコウ"_s), group(u"学"_s, u" "_s)});
        // Five groups give two variants. The third spells が as か plus U+3099 and equals the first
        // only after normalisation; keep the escape, since an editor may compose the pair.
        // Katakana is not folded into hiragana, so ガッコウ stays separate. The last member is false
        // for the reading that equals the hit's own kana.
        QCOMPARE(groups.readingVariants(),
                 (QList<LookupReadingVariant>{{u"がっこう"_s, u"学校"_s, std::nullopt, false},
                                              {u"ガッコウ"_s, std::nullopt, std::nullopt, true}}));
    }

    void narrowsHitToSpelling()
    {
        // Two groups share the spelling 行く and lie inside the head count of 2; 逝く lies outside it.
        // The group ranks differ from the hit's 77 on purpose.
        const LookupHit iku = hit(u"行く"_s, u"いく"_s,
                                  {group(u"行く"_s, u"いく"_s, {u"① идти ② ехать"_s}, 100),
                                   group(u"行く"_s, u"ゆく"_s, {u"<b>идти</b>"_s}, 300), group(u"逝く"_s, u"ゆく"_s)},
                                  2);

        // No reading: both head groups match, the first gives the reading.
        const std::optional<LookupHit> any = iku.matchingSpelling(u"行く"_s, std::nullopt, false);
        QVERIFY(any);
        QCOMPARE(any->jp, u"行く"_s);
        QCOMPARE(any->kana, u"いく"_s);
        QCOMPARE(any->groups.size(), 2);
        QCOMPARE(any->headGroups, std::optional<qint64>(2));
        QCOMPARE(any->ru, u"идти ② ехать"_s);
        QCOMPARE(any->jitenRank, std::optional<qint64>(77)); // the hit's own: first match is the headword
        QCOMPARE(any->matchLength, std::optional<qint64>(2));
        QCOMPARE(any->contextual, std::optional<bool>(true));

        // One reading: only its group, unless head matches are preserved.
        const std::optional<LookupHit> yuku = iku.matchingSpelling(u"行く"_s, u"ゆく"_s, false);
        QVERIFY(yuku);
        QCOMPARE(yuku->kana, u"ゆく"_s);
        // groups[1] is the ゆく group, and the result now follows it: a head count of 1, the gloss
        // without its bold tags, and rank 300 in place of 77, because ゆく is not the hit's own
        // reading.
        QCOMPARE(yuku->groups, QList<LookupGroup>{iku.groups[1]});
        QCOMPARE(yuku->headGroups, std::optional<qint64>(1));
        QCOMPARE(yuku->ru, u"идти"_s);
        QCOMPARE(yuku->jitenRank, std::optional<qint64>(300));
        // With the last argument true, ゆく still selects the match, but both head groups are kept
        // in their old order.
        QCOMPARE(iku.matchingSpelling(u"行く"_s, u"ゆく"_s, true)->groups, iku.groups.first(2));

        // An empty reading matches any reading.
        QCOMPARE(iku.matchingSpelling(u"行く"_s, QString(u""_s), false)->kana, u"いく"_s);

        // Past the head groups nothing matches; the hit answers for itself.
        QCOMPARE(iku.matchingSpelling(u"逝く"_s, std::nullopt, false), std::nullopt);
        // Its only group is spelled 視る, so no group matches 見る and the result can only come from
        // the hit itself. It is returned unchanged when spelling and reading agree.
        const LookupHit bare = hit(u"見る"_s, u"みる"_s, {group(u"視る"_s, u"みる"_s)});
        QCOMPARE(bare.matchingSpelling(u"見る"_s, std::nullopt, true), std::optional<LookupHit>(bare));
        QCOMPARE(bare.matchingSpelling(u"見る"_s, u"み\u308b"_s, true), std::optional<LookupHit>(bare));
        QCOMPARE(bare.matchingSpelling(u"見る"_s, u"けん"_s, true), std::nullopt);
    }

    void formsIdentities()
    {
        // A missing accent is written as -1, hence the double dash before the 1. Accent 0
        // therefore gets an id of its own.
        QCOMPARE(group(u"行く"_s, u"いく"_s).id(), u"行く-いく--1"_s);
        LookupGroup accented = group(u"行く"_s, u"いく"_s);
        accented.accent = 0;
        QCOMPARE(accented.id(), u"行く-いく-0"_s);
        QCOMPARE(hit(u"行く"_s, u"いく"_s, {}).id(), u"行く-いく-gloss"_s);
        QCOMPARE((LookupReadingVariant{u"かな"_s, std::nullopt, u"n"_s, true}).id(), u"かな--n"_s);
        QCOMPARE((LookupSense{u"src"_s, std::nullopt, std::nullopt, u"ru"_s}).id(), u"src-ru"_s);
    }

    void splitsWordsIntoBatches_data()
    {
        QTest::addColumn<QList<QString>>("words");
        QTest::addColumn<QList<qsizetype>>("sizes");
        QTest::newRow("empty list") << QList<QString>() << QList<qsizetype>();
        // Two limits apply at once: 80 words, and 5200 UTF-8 bytes with one comma counted between
        // neighbouring words. Rows with short words reach the first limit, rows with long words
        // the second.
        QTest::newRow("80 words") << repeated(u"a"_s, 80) << QList<qsizetype>{80};
        QTest::newRow("81 words") << repeated(u"a"_s, 81) << QList<qsizetype>{80, 1};
        QTest::newRow("161 words") << repeated(u"a"_s, 161) << QList<qsizetype>{80, 80, 1};
        // 2599 + 1 + 2599 = 5199 fits; 2600 + 1 + 2600 = 5201 does not.
        QTest::newRow("two of 2599 bytes") << repeated(QString(2599, u'x'), 3) << QList<qsizetype>{2, 1};
        QTest::newRow("one of 2600 bytes") << repeated(QString(2600, u'x'), 3) << QList<qsizetype>{1, 1, 1};
        // Exactly 5200 bytes with the comma: 2599 + 1 + 2600.
        QTest::newRow("exactly 5200") << QList<QString>{QString(2599, u'x'), QString(2600, u'y')} << QList<qsizetype>{2};
        QTest::newRow("one byte over") << QList<QString>{QString(2600, u'x'), QString(2600, u'y')} << QList<qsizetype>{1, 1};
        QTest::newRow("one word of 5200") << QList<QString>{QString(5200, u'x')} << QList<qsizetype>{1};
        // Dropped words do not close a batch: a and b end up together although a 5201-byte word
        // stood between them.
        QTest::newRow("empty and 5201 dropped")
            << QList<QString>{QString(), u"a"_s, QString(5201, u'x'), u"b"_s} << QList<qsizetype>{2};
        // Counted in UTF-8 bytes, not characters: 1732 × 3 + 1 + 3 = 5200.
        QTest::newRow("kana count three bytes")
            << QList<QString>{QString(1732, u'か'), u"abc"_s, u"d"_s} << QList<qsizetype>{2, 1};
        QTest::newRow("kanji over 5200 bytes") << QList<QString>{QString(1734, u'語')} << QList<qsizetype>{};
    }

    void splitsWordsIntoBatches()
    {
        QFETCH(QList<QString>, words);
        QFETCH(QList<qsizetype>, sizes);
        const Batches batches = LookupBatchLimits::batches(words);
        QCOMPARE(batchSizes(batches), sizes);

        // Every batch within both limits; the carried words keep their order.
        QList<QString> carried;
        // Joining with commas measures a batch as the limit does; the words alone would miss up to
        // 79 bytes.
        for (const QList<QString>& batch : batches) {
            QVERIFY(!batch.isEmpty());
            QVERIFY(batch.size() <= LookupBatchLimits::maxWords);
            QVERIFY(batch.join(u',').toUtf8().size() <= LookupBatchLimits::maxBytes);
            carried += batch;
        }
        // Rebuilds from the input what may be carried: non-empty words of at most 5200 bytes.
        // Comparing whole lists catches a lost, doubled or reordered word, which the sizes would
        // not show.
        QList<QString> expected;
        for (const QString& word : words) {
            if (!word.isEmpty() && word.toUtf8().size() <= LookupBatchLimits::maxBytes)
                expected.append(word);
        }
        QCOMPARE(carried, expected);
    }

    void countsUtf8LikeTheEncoder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << u"abc"_s;
        QTest::newRow("cyrillic") << u"слово"_s;
        QTest::newRow("kana") << u"かな"_s;
        // Both characters are surrogate pairs: four UTF-16 units in total but 8 UTF-8 bytes, where
        // three bytes per unit would give 12.
        QTest::newRow("supplementary") << u"𠮷😀"_s;
        // A surrogate without its partner has no UTF-8 form, so the encoder puts a substitute
        // there, and the count has to include the same number of bytes.
        QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) + u'a';
        QTest::newRow("lone low surrogate") << u'a' + QString(QChar(0xDC00));
    }

    void countsUtf8LikeTheEncoder()
    {
        QFETCH(QString, text);
        QCOMPARE(LookupBatchLimits::utf8Length(text), text.toUtf8().size());
    }
};

QTEST_GUILESS_MAIN(LookupRecordsTest)
#include "tst_lookup_records.moc"
