// The furigana clean-up, the segment parser and the flow layout's line
// breaks and placement, as tables.

#include "base/UnicodeText.h"
#include "presentation/FuriganaText.h"

#include <QTest>

using namespace korvanel;
using Segment = FuriganaText::Segment;
using Segments = QList<Segment>;
using Sizes = QList<QSizeF>;
using Breaks = QList<QList<qsizetype>>;

// The macro specialises a Qt template, so it stands outside all namespaces. Both types are used as
// columns in the tables below.
Q_DECLARE_METATYPE(Segments)
Q_DECLARE_METATYPE(std::optional<qreal>)

namespace {

// Makes one plain segment of each entry, whatever its length, so a character built of several code
// points is written as one string.
Segments plains(const QStringList& characters)
{
    Segments out;
    for (const QString& c : characters)
        out.append(Segment::plain(c));
    return out;
}

// Reduces a layout to the item indices of each line, so a table can state the breaks as {{0, 1},
// {2}} and check the sizes separately.
Breaks breaksOf(const FuriganaFlowLayout::Layout& layout)
{
    Breaks out;
    for (const FuriganaFlowLayout::Line& line : layout.lines) {
        QList<qsizetype> indices;
        for (const FuriganaFlowLayout::Item& item : line.items)
            indices.append(item.index);
        out.append(indices);
    }
    return out;
}

} // namespace

namespace QTest {
// QCOMPARE prints through this when segments differ. {食|た}べる becomes "{食|た} · べ · る", which shows
// the borders between segments.
template<>
char* toString(const Segments& segments)
{
    QStringList parts;
    // Both values go into one arg() call, so a "%2" inside the text is not taken for a
    // placeholder.
    for (const Segment& s : segments)
        parts << (s.kind == Segment::Kind::plain ? s.text : QStringLiteral("{%1|%2}").arg(s.text, s.reading));
    // QTest frees the returned text with delete[], so it must be a copy made by qstrdup().
    return qstrdup(parts.join(QStringLiteral(" · ")).toUtf8().constData());
}
} // namespace QTest

// The tests follow the way of a text: sanitized() cleans it, segments() splits it into ruby groups
// and single characters, and the flow layout breaks sizes into lines and places them. Most methods
// have a _data partner whose rows run one by one.
class FuriganaMarkupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sanitizes_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("br slash") << QStringLiteral("a<br/>b") << QStringLiteral("a\nb");
        QTest::newRow("br space slash") << QStringLiteral("a<br />b") << QStringLiteral("a\nb");
        QTest::newRow("br ideographic space") << QStringLiteral("a<br\u3000/>b") << QStringLiteral("a\nb");
        // Only the lower-case form becomes a line feed. <BR> is removed like any other tag, and
        // the two letters join.
        QTest::newRow("upper-case br removed") << QStringLiteral("a<BR>b") << QStringLiteral("ab");
        QTest::newRow("tags removed") << QStringLiteral("<b>猫</b><img src=\"file:///etc/passwd\">") << QStringLiteral("猫");
        // Tags are removed before entities are decoded. In the other order the decoded <b> would
        // be taken for a tag and vanish.
        QTest::newRow("entities after tags") << QStringLiteral("&lt;b&gt;") << QStringLiteral("<b>");
        // The order of decoding shows here: &amp;lt; first becomes &lt; and then <. &nbsp; is
        // handled before &amp;, so &amp;nbsp; further down ends as the text &nbsp;.
        QTest::newRow("amp before lt") << QStringLiteral("&amp;lt;") << QStringLiteral("<");
        QTest::newRow("entities") << QStringLiteral("a&nbsp;b&quot;&#39;&amp;") << QStringLiteral("a b\"'&");
        // The two slashes become a dash with a space on either side. The spaces already in the
        // text stay, which gives two on each side.
        QTest::newRow("double slash") << QStringLiteral("x // y") << QStringLiteral("x  —  y");
        QTest::newRow("marks and brackets") << QStringLiteral("【注】※◇") << QStringLiteral("注");
        QTest::newRow("brace without bar") << QStringLiteral("{注}") << QStringLiteral("注");
        QTest::newRow("empty braces") << QStringLiteral("a{}b") << QStringLiteral("ab");
        // Two levels of braces come off and no more, so the next row, with three, keeps one pair.
        QTest::newRow("two levels") << QStringLiteral("{{a}}") << QStringLiteral("a");
        QTest::newRow("three levels") << QStringLiteral("{{{a}}}") << QStringLiteral("{a}");
        QTest::newRow("ruby stays") << QStringLiteral("{食|た}べる") << QStringLiteral("{食|た}べる");
        // An opening brace or bracket without its end is no markup, so it stays in the text.
        QTest::newRow("unbalanced left alone") << QStringLiteral("{食|た べる<") << QStringLiteral("{食|た べる<");
        QTest::newRow("plain br") << QStringLiteral("a<br>b") << QStringLiteral("a\nb");
        QTest::newRow("encoded br stays text") << QStringLiteral("a&lt;br&gt;b") << QStringLiteral("a<br>b");
        QTest::newRow("amp before nbsp") << QStringLiteral("&amp;nbsp;") << QStringLiteral("&nbsp;");
        QTest::newRow("tag across lines") << QStringLiteral("<span\nclass=x>a") << QStringLiteral("a");
        // Whatever stands between < and > counts as a tag, even in a comparison. The spaces on
        // both sides of it remain.
        QTest::newRow("angle brackets as a tag") << QStringLiteral("1 < 2 > 0") << QStringLiteral("1  0");
        // Pairs are taken from the left, so the third slash is left over after the dash.
        QTest::newRow("triple slash") << QStringLiteral("a///b") << QStringLiteral("a — /b");
        QTest::newRow("slashes inside braces") << QStringLiteral("{a//b}") << QStringLiteral("a — b");
        // Lenticular brackets are removed only around some text, whereas an empty pair of braces
        // goes entirely.
        QTest::newRow("empty lenticular stays") << QStringLiteral("【】") << QStringLiteral("【】");
        QTest::newRow("lenticular around ruby") << QStringLiteral("【{食|た}】") << QStringLiteral("{食|た}");
        // The text inside the brackets must be put back literally; \1 and \0 in it are not
        // references to a captured group.
        QTest::newRow("capture with a backslash") << QStringLiteral("{a\\1}【\\0】") << QStringLiteral("a\\1\\0");
    }

    void sanitizes()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(FuriganaText::sanitized(input), expected);
    }

    void splitsSegments_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<Segments>("expected");
        QTest::newRow("empty") << QString() << Segments{};
        QTest::newRow("ruby then plain") << QStringLiteral("{食|た}べる")
                                         << Segments{Segment::ruby(QStringLiteral("食"), QStringLiteral("た")),
                                                     Segment::plain(QStringLiteral("べ")), Segment::plain(QStringLiteral("る"))};
        // Without a reading the group is no ruby, and its braces and bar become ordinary
        // characters, one segment each.
        QTest::newRow("empty reading is no ruby")
            << QStringLiteral("{食|}")
            << plains({QStringLiteral("{"), QStringLiteral("食"), QStringLiteral("|"), QStringLiteral("}")});
        // The first bar divides base from reading, and any further bar belongs to the reading.
        QTest::newRow("bar in reading") << QStringLiteral("{a|b|c}")
                                        << Segments{Segment::ruby(QStringLiteral("a"), QStringLiteral("b|c"))};
        QTest::newRow("readings not trimmed")
            << QStringLiteral("x{ 日本 | にほん }")
            << Segments{Segment::plain(QStringLiteral("x")), Segment::ruby(QStringLiteral(" 日本 "), QStringLiteral(" にほん "))};
        // Four segments: an emoji with a skin tone, an e with a combining accent, a joined family
        // and a flag made of two code points. Splitting by code point would tear each of them
        // apart.
        QTest::newRow("graphemes kept whole") << QStringLiteral("👍🏽e\u0301👨‍👩‍👧🇯🇵")
                                              << plains({QStringLiteral("👍🏽"), QStringLiteral("e\u0301"),
                                                         QStringLiteral("👨‍👩‍👧"), QStringLiteral("🇯🇵")});
        QTest::newRow("line feed is a character")
            << QStringLiteral("a\nb") << plains({QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("b")});
        QTest::newRow("two groups side by side") << QStringLiteral("{日|に}{本|ほん}")
                                                 << Segments{Segment::ruby(QStringLiteral("日"), QStringLiteral("に")),
                                                             Segment::ruby(QStringLiteral("本"), QStringLiteral("ほん"))};
        // A reading cannot contain a brace, so the whole text falls back to its seven single
        // characters.
        QTest::newRow("brace in the reading is no ruby")
            << QStringLiteral("{a|{b}}")
            << plains({QStringLiteral("{"), QStringLiteral("a"), QStringLiteral("|"), QStringLiteral("{"), QStringLiteral("b"),
                       QStringLiteral("}"), QStringLiteral("}")});
        QTest::newRow("empty base is no ruby")
            << QStringLiteral("{|x}")
            << plains({QStringLiteral("{"), QStringLiteral("|"), QStringLiteral("x"), QStringLiteral("}")});
        // The accent would normally join the character before it. After a ruby group it has none
        // to join and stands alone.
        QTest::newRow("mark after a group is its own character")
            << QStringLiteral("{日|に}\u0301")
            << Segments{Segment::ruby(QStringLiteral("日"), QStringLiteral("に")), Segment::plain(QStringLiteral("\u0301"))};
        QTest::newRow("emoji base") << QStringLiteral("{👍🏽|いいね}!")
                                    << Segments{Segment::ruby(QStringLiteral("👍🏽"), QStringLiteral("いいね")),
                                                Segment::plain(QStringLiteral("!"))};
        // A base cannot contain a brace either, so the group starts at the inner brace and the
        // outer one stays as a character.
        QTest::newRow("unbalanced braces") << QStringLiteral("{{日|に}")
                                           << Segments{Segment::plain(QStringLiteral("{")),
                                                       Segment::ruby(QStringLiteral("日"), QStringLiteral("に"))};
    }

    void splitsSegments()
    {
        QFETCH(QString, input);
        QFETCH(Segments, expected);
        QCOMPARE(FuriganaText::segments(input), expected);
    }

    // Hostile service text is cleaned and split in bounded time, and the
    // parts join to the text without its markup.
    void hostileTextStaysText_data()
    {
        QTest::addColumn<QString>("input");
        // Every bracket could start a tag and none is closed, so a search to the end from each one
        // would cost quadratic time. The braces in the next row do the same for groups.
        QTest::newRow("5000 opening brackets") << QString(5000, QChar(u'<'));
        QTest::newRow("5000 opening braces") << QString(5000, QChar(u'{'));
        QTest::newRow("braces and bars") << QStringLiteral("{|").repeated(2500);
        QTest::newRow("emoji run") << QStringLiteral("👨‍👩‍👧‍👦🏳️‍🌈").repeated(400);
        QTest::newRow("500 ruby groups") << QStringLiteral("{漢字|かんじ}とひらがなの文").repeated(500);
    }

    void hostileTextStaysText()
    {
        QFETCH(QString, input);
        const QString cleaned = FuriganaText::sanitized(input);
        const Segments segments = FuriganaText::segments(cleaned);
        QString joined;
        for (const Segment& s : segments) {
            joined += s.text;
            // A plain segment is exactly one visible character, even in the emoji run, where one
            // character takes many code units.
            if (s.kind == Segment::Kind::plain)
                QCOMPARE(text::graphemeCount(s.text), qsizetype(1));
        }
        // Splitting must neither lose a whole text nor make one out of nothing.
        QCOMPARE(joined.isEmpty(), cleaned.isEmpty());
        // Readings, braces and bars are missing from the joined text: {漢字|かんじ} shrinks from 8
        // units to 2. Without ruby groups both lengths can be equal.
        QVERIFY(joined.size() <= cleaned.size());
    }

    void readsDisplayMode_data()
    {
        QTest::addColumn<std::optional<QString>>("raw");
        QTest::addColumn<FuriganaDisplayMode>("mode");
        // An absent setting and an unknown one both give the mode above, so reading the setting
        // cannot fail.
        QTest::newRow("absent") << std::optional<QString>() << FuriganaDisplayMode::above;
        QTest::newRow("inline") << std::optional<QString>(QStringLiteral("inline")) << FuriganaDisplayMode::inline_;
        QTest::newRow("hidden") << std::optional<QString>(QStringLiteral("hidden")) << FuriganaDisplayMode::hidden;
        QTest::newRow("above") << std::optional<QString>(QStringLiteral("above")) << FuriganaDisplayMode::above;
        // The comparison is case-sensitive, so "Inline" counts as unknown.
        QTest::newRow("unknown") << std::optional<QString>(QStringLiteral("Inline")) << FuriganaDisplayMode::above;
    }

    void readsDisplayMode()
    {
        QFETCH(std::optional<QString>, raw);
        QFETCH(FuriganaDisplayMode, mode);
        QCOMPARE(FuriganaText::displayMode(raw), mode);
    }

    void breaksLines_data()
    {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<std::optional<qreal>>("width");
        QTest::addColumn<qreal>("spacing");
        QTest::addColumn<Breaks>("breaks");
        QTest::addColumn<QSizeF>("size");
        const Sizes three{QSizeF(10, 5), QSizeF(10, 8), QSizeF(10, 5)};
        QTest::newRow("no items") << Sizes{} << std::optional<qreal>(100) << 1.0 << Breaks{} << QSizeF(0, 0);
        // An empty optional means no limit, unlike a width of 0. The line is 10 + 1 + 10 + 1 + 10
        // = 32 wide and as high as its tallest item, 8.
        QTest::newRow("no width: one line") << three << std::optional<qreal>() << 1.0 << Breaks{{0, 1, 2}} << QSizeF(32, 8);
        QTest::newRow("exact fit stays") << three << std::optional<qreal>(32) << 1.0 << Breaks{{0, 1, 2}} << QSizeF(32, 8);
        // The third item would need 32, so it moves down. The first line is 21 wide, and the
        // height adds both lines and the spacing of 4 between them: 17.
        QTest::newRow("one point less breaks")
            << three << std::optional<qreal>(31) << 1.0 << Breaks{{0, 1}, {2}} << QSizeF(21, 8 + 4 + 5);
        QTest::newRow("spacing zero") << three << std::optional<qreal>(20) << 0.0 << Breaks{{0, 1}, {2}} << QSizeF(20, 8 + 4 + 5);
        // An item wider than the limit gets a line of its own and keeps its size, so the layout
        // reports 50, more than the 20 allowed.
        QTest::newRow("wide item alone, unshrunk") << Sizes{QSizeF(5, 5), QSizeF(50, 9), QSizeF(5, 5)} << std::optional<qreal>(20)
                                                   << 1.0 << Breaks{{0}, {1}, {2}} << QSizeF(50, 5 + 4 + 9 + 4 + 5);
        // A line takes at least one item even when nothing fits, so there are no empty lines and
        // the breaking comes to an end.
        QTest::newRow("zero width") << three << std::optional<qreal>(0) << 1.0 << Breaks{{0}, {1}, {2}}
                                    << QSizeF(10, 5 + 4 + 8 + 4 + 5);
    }

    void breaksLines()
    {
        QFETCH(Sizes, sizes);
        QFETCH(std::optional<qreal>, width);
        QFETCH(qreal, spacing);
        QFETCH(Breaks, breaks);
        QFETCH(QSizeF, size);
        // The first value is the gap between items and the second the gap between lines. The sums
        // in the table count on 4 for the latter.
        const FuriganaFlowLayout flow{spacing, 4};
        const FuriganaFlowLayout::Layout layout = flow.makeLayout(sizes, width);
        QCOMPARE(breaksOf(layout), breaks);
        QCOMPARE(QSizeF(layout.width, layout.height), size);
    }

    // Items of a line share their bottom edge; the next line starts below
    // the tallest item plus the line spacing.
    void placesBottomAligned()
    {
        const FuriganaFlowLayout flow{1, 4};
        const Sizes sizes{QSizeF(10, 5), QSizeF(10, 8), QSizeF(10, 5)};
        // A width of 21 holds two items with their gap, 10 + 1 + 10, so the third starts a second
        // line.
        const FuriganaFlowLayout::Layout layout = flow.makeLayout(sizes, 21);
        const QList<QPointF> origins = flow.place(layout, QRectF(3, 7, 21, layout.height));
        // Counted from the rectangle's corner (3, 7): the first item is 3 lower than the line's
        // tallest, the second starts at 3 + 10 + 1 = 14, and the third at 7 + 8 + 4 = 19. The
        // outer parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(origins, (QList<QPointF>{QPointF(3, 7 + 3), QPointF(14, 7), QPointF(3, 7 + 8 + 4)}));
        QVERIFY(flow.place(flow.makeLayout({}, 10), QRectF(0, 0, 10, 0)).isEmpty());
    }
};

// Only strings and sizes are handled here, so an application object without a GUI is enough and no
// display is needed.
QTEST_GUILESS_MAIN(FuriganaMarkupTest)
#include "tst_furigana_markup.moc"
