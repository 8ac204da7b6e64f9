#include "lookup/JapaneseWordTokenizer.h"
#include "lookup/SearchQueryNormalizer.h"

#include <QTest>

using namespace korvanel;

namespace {

QStringList cut(const QString& text, const QList<TextRange>& ranges)
{
    QStringList words;
    for (const TextRange& range : ranges)
        words.append(text.mid(range.start, range.end - range.start));
    return words;
}

} // namespace

// MeCab with the IPA dictionary: ranges are UTF-16 indices of the text.
class WordTokenizerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(JapaneseWordTokenizer::shared().isAvailable()); }

    void splitsIntoWordsWithLetters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("sentence") << QStringLiteral("今日は猫を食べた。cat 123 東京タワー")
                                  << QStringList{QStringLiteral("今日"), QStringLiteral("は"),        QStringLiteral("猫"),
                                                 QStringLiteral("を"),   QStringLiteral("食べ"),      QStringLiteral("た"),
                                                 QStringLiteral("cat"),  QStringLiteral("東京タワー")};
        // Leading blanks (ASCII and U+3000) belong to no word.
        QTest::newRow("leading blanks") << QStringLiteral("  猫\u3000\u3000犬 \t cat")
                                        << QStringList{QStringLiteral("猫"), QStringLiteral("犬"), QStringLiteral("cat")};
        // Characters outside the BMP take two UTF-16 units and four UTF-8 bytes.
        QTest::newRow("emoji and supplementary kanji")
            << QStringLiteral("😀猫😀 𠮷野家で食べる")
            << QStringList{QStringLiteral("猫"), QStringLiteral("𠮷"), QStringLiteral("野家"), QStringLiteral("で"),
                           QStringLiteral("食べる")};
        QTest::newRow("digits and punctuation only") << QStringLiteral("123 、。!? 4.5") << QStringList();
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("blanks") << QStringLiteral(" \n ") << QStringList();
    }

    void splitsIntoWordsWithLetters()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        const QList<TextRange> ranges = SearchQueryNormalizer::ocrTokenRanges(text);
        QCOMPARE(cut(text, ranges), words);
        for (qsizetype i = 1; i < ranges.size(); ++i)
            QVERIFY(ranges[i - 1].end <= ranges[i].start);
    }

    void everyTokenIsCutAtCharacterBoundaries()
    {
        // Punctuation, emoji and the ideographic space are tokens too; their
        // ranges still cut whole characters, without the leading ASCII blanks.
        const QString text = QStringLiteral(" 😀。a\u3000 猫😀");
        const QList<TextRange> tokens = JapaneseWordTokenizer::shared().tokens(text);
        QCOMPARE(cut(text, tokens).join(u'|'), QStringLiteral("😀|。|a|\u3000|猫|😀"));
    }

    void survivesHostileText()
    {
        // A NUL, a lone surrogate and a long run must neither crash nor misplace a range.
        QString text = QStringLiteral("猫") + QChar(u'\0') + QStringLiteral("犬") + QChar(0xD800) + QStringLiteral("鳥");
        text += QString(10000, QChar(u'あ'));
        for (const TextRange& range : SearchQueryNormalizer::ocrTokenRanges(text)) {
            QVERIFY(range.start >= 0);
            QVERIFY(range.start < range.end);
            QVERIFY(range.end <= text.size());
        }
    }
};

QTEST_APPLESS_MAIN(WordTokenizerTest)
#include "tst_word_tokenizer.moc"
