// The display rows of a sense list and the cloze question of a grammar
// example, as tables.

#include "presentation/DictionaryEntry.h"
#include "presentation/GrammarPractice.h"

#include <QTest>

#include <optional>

using namespace korvanel;

// Makes the optional known to Qt's meta-type system, through which the test table stores and
// fetches its column values.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// "pos|tags|ru" per sense; an empty part is absent (pos, tags).
QList<LookupSense> senses(const QStringList& rows)
{
    QList<LookupSense> list;
    for (const QString& row : rows) {
        // value() returns an empty string for an index that is out of range, so a row with too few
        // bars is read as having empty parts.
        const QStringList parts = row.split(u'|');
        LookupSense sense;
        sense.source = QStringLiteral("jmdict");
        if (!parts.value(0).isEmpty())
            sense.pos = parts.value(0);
        if (!parts.value(1).isEmpty())
            sense.tags = parts.value(1);
        // The text may hold bars of its own, as in {彼|かれ}, so whatever follows the second bar is
        // joined back together.
        sense.ru = parts.mid(2).join(u'|');
        list.append(sense);
    }
    return list;
}

// One line per row: "<id> <kind> …".
QStringList described(const QList<DictionaryEntry>& entries)
{
    QStringList lines;
    for (const DictionaryEntry& entry : entries) {
        // The id is part of the line, so the tables also check that ids run from 0 across the
        // whole list, whatever the kind of row.
        const QString id = QString::number(entry.id) + u' ';
        // There is no default branch, so compilers that check enum switches can warn when a kind
        // is added and not described here.
        switch (entry.kind) {
        case DictionaryEntry::Kind::meaning:
            lines.append(id + QStringLiteral("meaning ") + QString::number(entry.number) + u' ' + entry.text);
            break;
        case DictionaryEntry::Kind::partOfSpeech: lines.append(id + QStringLiteral("pos ") + entry.codes.join(u',')); break;
        case DictionaryEntry::Kind::example:
            lines.append(id + QStringLiteral("example ") + entry.japanese + QStringLiteral(" = ") + entry.translation);
            break;
        case DictionaryEntry::Kind::related: lines.append(id + QStringLiteral("related ") + entry.text); break;
        }
    }
    return lines;
}

} // namespace

// Both tests are tables: a data function names the cases, and the function of the same name
// without _data runs once for each.
class WordEntriesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void makesRows_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("no senses") << QStringList() << QStringList();
        QTest::newRow("empty glosses, no codes") << QStringList{u"||"_qs, u"|| \n "_qs} << QStringList();
        QTest::newRow("circled number") << QStringList{u"||① есть, кушать"_qs} << QStringList{u"0 meaning 1 есть, кушать"_qs};
        // A line without a number continues the meaning before it, and the "2)" ends that meaning
        // and starts the next.
        QTest::newRow("continuation joins") << QStringList{u"||1. идти\nпешком\n2) ехать"_qs}
                                            << QStringList{u"0 meaning 1 идти пешком"_qs, u"1 meaning 2 ехать"_qs};
        // Numbers in the output count the meanings kept and are not copied from the text: after
        // the repeat is dropped, "3." comes out as 2.
        QTest::newRow("repeated meaning takes no number")
            << QStringList{u"||1. идти\n2. идти\n3. ехать"_qs} << QStringList{u"0 meaning 1 идти"_qs, u"1 meaning 2 ехать"_qs};
        // Codes are not repeated across senses: the second sense also has n, but n was already
        // listed, so just v5k is shown.
        QTest::newRow("sense codes then tags, no repeats")
            << QStringList{u"n vs|uk|книга"_qs, u"n;v5k||читать"_qs}
            << QStringList{u"0 pos n,vs,uk"_qs, u"1 meaning 1 книга"_qs, u"2 pos v5k"_qs, u"3 meaning 2 читать"_qs};
        // Codes written in a line are compared without regard to case, so N repeats n.
        QTest::newRow("line of codes only") << QStringList{u"||n, vs\nN, vs"_qs} << QStringList{u"0 pos n,vs"_qs};
        QTest::newRow("leading codes then text")
            << QStringList{u"||adj-na тихий"_qs} << QStringList{u"0 pos adj-na"_qs, u"1 meaning 1 тихий"_qs};
        // Codes at the end of a line are moved in front of its meaning, and adj_na takes the form
        // adj-na.
        QTest::newRow("trailing codes only without leading ones")
            << QStringList{u"||тихий; спокойный adj_na"_qs} << QStringList{u"0 pos adj-na"_qs, u"1 meaning 1 тихий спокойный"_qs};
        QTest::newRow("example keeps its ruby, twice gives one")
            << QStringList{u"||{彼|かれ}は学生だ ∥ он студент\n{彼|かれ}は学生だ ∥ он студент"_qs}
            << QStringList{u"0 example {彼|かれ}は学生だ = он студент"_qs};
        QTest::newRow("double vertical line separator")
            << QStringList{u"||1. бежать\n走る ‖ бегу"_qs} << QStringList{u"0 meaning 1 бежать"_qs, u"1 example 走る = бегу"_qs};
        QTest::newRow("empty Japanese side dropped") << QStringList{u"|| ∥ только перевод"_qs} << QStringList();
        // The arrow line writes out the pending meaning before its own row, which is why the
        // meaning has id 0. The second identical arrow line is dropped.
        QTest::newRow("related flushes the meaning first")
            << QStringList{u"||1. кошка\n→ 猫舌\n→ 猫舌"_qs} << QStringList{u"0 meaning 1 кошка"_qs, u"1 related → 猫舌"_qs};
        // The end of a sense does not end a meaning: an unnumbered line in the next sense, when
        // that sense has no codes, still continues it.
        QTest::newRow("a pending meaning runs into the next sense")
            << QStringList{u"||1. большой"_qs, u"||и широкий"_qs} << QStringList{u"0 meaning 1 большой и широкий"_qs};
        QTest::newRow("only a circled number") << QStringList{u"||②"_qs} << QStringList();
        QTest::newRow("numbers in other scripts' digits")
            << QStringList{u"||١. идти\n٢) ехать"_qs} << QStringList{u"0 meaning 1 идти"_qs, u"1 meaning 2 ехать"_qs};
        QTest::newRow("ideographic space after the number")
            << QStringList{u"||1.\u3000идти"_qs} << QStringList{u"0 meaning 1 идти"_qs};
        // Both numbers are stripped, and the second one does not open another meaning.
        QTest::newRow("second number removed from the meaning")
            << QStringList{u"||1. 2. текст"_qs} << QStringList{u"0 meaning 1 текст"_qs};
        // Codes are taken off before the number is looked for, so "v5k 2) идти" gives a code row
        // and then a new meaning.
        QTest::newRow("a number after leading codes starts a meaning")
            << QStringList{u"||1. бежать\nv5k 2) идти"_qs}
            << QStringList{u"0 meaning 1 бежать"_qs, u"1 pos v5k"_qs, u"2 meaning 2 идти"_qs};
        // Once n is taken from the front, the vs at the end is left in the text as an ordinary
        // word.
        QTest::newRow("trailing codes stay when the line begins with one")
            << QStringList{u"||n книга vs"_qs} << QStringList{u"0 pos n"_qs, u"1 meaning 1 книга vs"_qs};
        QTest::newRow("commas and semicolons become spaces")
            << QStringList{u"||ADJ_NA тихий,спокойный;мирный"_qs}
            << QStringList{u"0 pos adj-na"_qs, u"1 meaning 1 тихий спокойный мирный"_qs};
        // Codes from the sense's own field keep their case, and the n read from the line is not
        // treated as a repeat of N, so two code rows appear.
        QTest::newRow("sense codes as written, line codes in code form")
            << QStringList{u"N;V5K||n\nкнига"_qs} << QStringList{u"0 pos N,V5K"_qs, u"1 pos n"_qs, u"2 meaning 1 книга"_qs};
        // The line is split at ∥ even though ‖ comes earlier in it, and ‖ then stays in the
        // Japanese side.
        QTest::newRow("double parallel preferred over the double bar")
            << QStringList{u"||走る ‖ бегу ∥ бег"_qs} << QStringList{u"0 example 走る ‖ бегу = бег"_qs};
        // A repeat means both sides are equal; the same Japanese with another translation is kept.
        QTest::newRow("same Japanese, other translation: two examples")
            << QStringList{u"||猫 ∥ кот\n猫 ∥ кошка"_qs} << QStringList{u"0 example 猫 = кот"_qs, u"1 example 猫 = кошка"_qs};
        QTest::newRow("numbered related line keeps its arrow")
            << QStringList{u"||1. → 猫舌"_qs} << QStringList{u"0 related → 猫舌"_qs};
        QTest::newRow("arrow inside a line is a meaning")
            << QStringList{u"||кошка → 猫"_qs} << QStringList{u"0 meaning 1 кошка → 猫"_qs};
        // Here the second sense has codes, so the pending meaning is written out first and the
        // text after them starts meaning 2.
        QTest::newRow("codes of the next sense end the pending meaning")
            << QStringList{u"||1. большой"_qs, u"adj-i||и широкий"_qs}
            << QStringList{u"0 meaning 1 большой"_qs, u"1 pos adj-i"_qs, u"2 meaning 2 и широкий"_qs};
        // The first й is one code point and the second is и with a combining breve. They count as
        // one meaning, so ы becomes number 2.
        QTest::newRow("canonically equal meanings are one")
            << QStringList{u"||1. й\n2. и\u0306\n3. ы"_qs} << QStringList{u"0 meaning 1 й"_qs, u"1 meaning 2 ы"_qs};
    }

    void makesRows()
    {
        QFETCH(QStringList, input);
        QFETCH(QStringList, rows);
        // Comparing whole lists catches a missing or extra row and a wrong order as well as wrong
        // text.
        QCOMPARE(described(DictionaryEntry::make(senses(input))), rows);
    }

    void asksClozeQuestions_data()
    {
        QTest::addColumn<QString>("jp");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<std::optional<QString>>("question");
        const std::optional<QString> none;
        QTest::newRow("one mark") << u"忘れない<g>ように</g>メモする。"_qs << std::optional(u"ように"_qs)
                                  << std::optional(u"忘れない＿＿＿メモする。"_qs);
        // Blanks follow the marks and not the answer: the answer is 私, yet the marked が is blanked
        // too, while the unmarked ruby group passes through.
        QTest::newRow("two marks, ruby kept") << u"<g>私</g>は{猫|ねこ}<g>が</g>好き"_qs << std::optional(u"私"_qs)
                                              << std::optional(u"＿＿＿は{猫|ねこ}＿＿＿好き"_qs);
        QTest::newRow("no answer") << u"a<g>b</g>"_qs << none << none;
        // An empty answer is treated like an absent one, although the sentence has a mark.
        QTest::newRow("empty answer") << u"a<g>b</g>"_qs << std::optional(QString()) << none;
        // The answer does occur in the sentence, but without a mark there is no question to ask.
        QTest::newRow("no mark") << u"猫が好き"_qs << std::optional(u"が"_qs) << none;
        QTest::newRow("mark across a line break is no mark") << u"a<g>b\nc</g>"_qs << std::optional(u"b"_qs) << none;
        // A greedy match would run from the first <g> to the last </g> and leave a single blank;
        // here the x between the marks survives.
        QTest::newRow("shortest match") << u"<g>a</g>x<g>b</g>"_qs << std::optional(u"a"_qs)
                                        << std::optional(u"＿＿＿x＿＿＿"_qs);
    }

    void asksClozeQuestions()
    {
        QFETCH(QString, jp);
        QFETCH(std::optional<QString>, answer);
        QFETCH(std::optional<QString>, question);
        GrammarExample example;
        example.jp = jp;
        example.answer = answer;
        QCOMPARE(GrammarPractice::question(example), question);
    }
};

// These tests work on plain data, so no GUI application is created.
QTEST_GUILESS_MAIN(WordEntriesTest)
#include "tst_word_entries.moc"
