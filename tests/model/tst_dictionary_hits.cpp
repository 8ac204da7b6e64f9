#include "model/SearchResultSection.h"
#include "model/SearchResultWordKey.h"

#include <QTest>

using namespace korvanel;
using namespace Qt::Literals::StringLiterals;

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
        QTest::newRow("katakana reading") << u"見る"_s << u"みる"_s << u"見る"_s << u"ミル"_s << true;
        QTest::newRow("other written form") << u"見る"_s << u"みる"_s << u"視る"_s << u"みる"_s << false;
        QTest::newRow("reading padded") << u"見る"_s << u"\u3000 みる\n"_s << u"見る"_s << u"みる"_s << true;
        QTest::newRow("half-width katakana reading") << u"学校"_s << u"ｶﾞｯｺｳ"_s << u"学校"_s << u"がっこう"_s << true;
        QTest::newRow("half-width written form") << u"ｶﾞｯｺｳ"_s << u""_s << u"ガッコウ"_s << u""_s << true;
        QTest::newRow("full-width latin and digits") << u"ＡＢ１"_s << u"えーびーわん"_s << u"AB1"_s << u"えーびーわん"_s << true;
        QTest::newRow("composition") << u"か\u3099"_s << u"か\u3099"_s << u"が"_s << u"が"_s << true;
        QTest::newRow("written katakana stays apart") << u"ミル"_s << u"みる"_s << u"みる"_s << u"みる"_s << false;
        // Width folding is not compatibility folding: circled and squared forms stay.
        QTest::newRow("circled digit") << u"①"_s << u"いち"_s << u"1"_s << u"いち"_s << false;
        QTest::newRow("squared word") << u"㌔"_s << u"きろ"_s << u"キロ"_s << u"きろ"_s << false;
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
        QCOMPARE(SearchResultWordKey::make(QString(), QString()), QString(QChar(u'\0')));
        QCOMPARE(SearchResultWordKey::make(u"ｶﾅ"_s, QString()), u"カナ"_s + QChar(u'\0') + u"かな"_s);
        // ICU's transform writes a long-vowel mark after katakana as the vowel.
        QCOMPARE(SearchResultWordKey::make(u" ＡＢ "_s, u"ｴｰｽ"_s), u"AB"_s + QChar(u'\0') + u"ええす"_s);
    }

    void makesSectionKindsFromRawValues()
    {
        QCOMPARE(searchResultSectionKind(u"exact"_s), SearchResultSectionKind::exact);
        QCOMPARE(searchResultSectionKind(u"frequent"_s), SearchResultSectionKind::frequent);
        QCOMPARE(searchResultSectionKind(u"other"_s), SearchResultSectionKind::other);
        QCOMPARE(searchResultSectionKind(u"Exact"_s), std::nullopt);
        QCOMPARE(searchResultSectionKind(QString()), std::nullopt);
        QStringList raw;
        for (const SearchResultSectionKind kind : allSearchResultSectionKinds)
            raw << rawValue(kind);
        QCOMPARE(raw, (QStringList{u"exact"_s, u"frequent"_s, u"other"_s}));
    }
};

QTEST_GUILESS_MAIN(DictionaryHitsTest)
#include "tst_dictionary_hits.moc"
