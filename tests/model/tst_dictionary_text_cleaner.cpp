/*
 * Checks the cleaner that turns dictionary glosses into display lines, a one-line text, a primary
 * translation, tag values and reading markers. Table rows pin down single rules, while seeded
 * random texts are run through the cleaner and through slower reference versions, two built on ICU
 * expressions and one on lookup tables, and the results must agree. A change to the cleaner's
 * rules therefore has to be made in the reference versions too. The memory check starts this same
 * program as a child process, whose single slot prints figures for the parent to parse.
 */
#include "model/DictionaryTextCleaner.h"

#include "base/UnicodeText.h"
#include "model/IcuRegex.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <unicode/uchar.h>

#include <cstdio>
#include <random>
#include <vector>

using namespace korvanel;
using namespace Qt::Literals::StringLiterals;
namespace Cleaner = korvanel::DictionaryTextCleaner;

using Marker = Cleaner::ReadingMarker;
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// Only a null string becomes absent. An empty string that is not null stays a present value.
std::optional<QString> opt(const QString& text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

// The regular expressions the cleaner's own scans stand for, matched by ICU:
// on any text the scans must give what these give.
QList<QString> regexLines(const QString& gloss) // for glosses without '&'
{
    // The patterns are static so that thousands of random rounds compile them once. They match
    // case exactly: <BR> is no line break here and is removed by anyTag like another tag.
    static const IcuRegex lineBreakTag{u"<br\\s*/?>"};
    static const IcuRegex closingBlockTag{u"</(p|div|li)>"};
    static const IcuRegex anyTag{u"<[^>]+>"};
    static const IcuRegex lenticularBrackets{u"【([^】]+)】"};
    static const IcuRegex innermostBraces{u"\\{([^{}]*)\\}"};
    static const IcuRegex readingMarkerTail{u"\\s*⊞.*$"};
    // Tags that break a line must become line breaks before anyTag runs, or it would delete them
    // and join the lines: "a<br>b" would give "ab".
    QString text = lineBreakTag.replaceAll(gloss, u"\n");
    text = closingBlockTag.replaceAll(text, u"\n");
    text = anyTag.replaceAll(text, u"");
    // Runs after the tags are gone, so slashes that a tag kept apart count as a pair: "/<i>/"
    // becomes "//" and then a dash.
    text.replace(u"//"_s, u" — "_s);
    text.remove(u'※');
    text = lenticularBrackets.replaceAll(text, u"$1");
    text.remove(u'¶');
    text.remove(u'◇');
    // One pass unwraps only innermost pairs: "{{x}}" becomes "{x}". The loop below removes the
    // braces that are left, including unpaired and full-width ones.
    text = innermostBraces.replaceAll(text, u"$1");
    for (const char16_t c : {u'{', u'}', u'｛', u'｝'})
        text.remove(QChar(c));
    QList<QString> result;
    static const QString breaks = u"\n\u000B\u000C\r\u0085\u2028\u2029"_s;
    qsizetype start = 0;
    // The index runs one past the last character, so the end of the text closes the last piece.
    // "a\r\nb" gives a, an empty piece between the two breaks, and b; empty pieces are dropped.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !breaks.contains(text[i]))
            continue;
        // The marker tail is cut from each piece, after splitting, so a ⊞ hides the rest of its
        // own line only. Trimming comes last because the cut can leave an empty piece.
        const QString piece = text::trimmed(readingMarkerTail.replaceAll(text.mid(start, i - start), u""));
        start = i + 1;
        if (!piece.isEmpty())
            result.append(piece);
    }
    return result;
}

QList<Cleaner::ReadingMarker> regexReadingMarkers(const QString& gloss)
{
    static const IcuRegex readingMarker{u"⊞\\s*([^\\s←]+)\\s*←\\s*∅(?:\\s*·\\s*([^()\\n]+))?\\s*(?:\\(([^)]+)\\))?"};
    QList<Cleaner::ReadingMarker> result;
    const IcuRegex::Matching matching(readingMarker, gloss);
    icu::RegexMatcher* matcher = matching.matcher();
    const text::GraphemeBoundaries characters(gloss);
    // ICU reports -1 as the start of a group that took no part in the match. A group with an edge
    // inside a user-perceived character is also treated as absent.
    const auto capture = [&](int32_t group) -> std::optional<QString> {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = matcher->start(group, status);
        const int32_t end = matcher->end(group, status);
        if (U_FAILURE(status) || start < 0 || !characters.isBoundary(start) || !characters.isBoundary(end))
            return std::nullopt;
        return text::trimmed(gloss.mid(start, end - start));
    };
    while (matcher->find()) {
        // Without a usable reading the match yields no marker. An unusable headword or note only
        // leaves its own field empty.
        if (const std::optional<QString> reading = capture(1))
            result.append(Cleaner::ReadingMarker{*reading, capture(2), capture(3)});
    }
    return result;
}

// The cleaner's reading markers as they were found with tables of run ends
// (32 bytes for each unit of the text), kept to show that the one-pass scan
// gives the same markers on texts of any length.
QList<Cleaner::ReadingMarker> tableReadingMarkers(const QString& gloss)
{
    // The markers are the matches, left to right, of
    //   ⊞\s*([^\s←]+)\s*←\s*∅(?:\s*·\s*([^()\n]+))?\s*(?:\(([^)]+)\))?
    // found here without backtracking: each step of the pattern has one way
    // to match, read from tables of where each kind of run ends, so every
    // attempt costs the same whatever follows it.
    QList<Cleaner::ReadingMarker> result;
    // Returns before the four tables are allocated, since a match has to begin with ⊞.
    if (!gloss.contains(u'⊞'))
        return result;
    const qsizetype n = gloss.size();
    const QChar* t = gloss.constData();
    // For each position i, the first position at or after i where a run of
    // white space / of [^\s←] / of [^()\n] ends, and the first ')'.
    std::vector<qsizetype> spaceEnd(size_t(n) + 1, n);
    // Each table has one entry more than the text, preset to n, so a lookup at the end of the text
    // is valid and answers "nothing further".
    std::vector<qsizetype> readingEnd(size_t(n) + 1, n);
    std::vector<qsizetype> headwordEnd(size_t(n) + 1, n);
    std::vector<qsizetype> closeAt(size_t(n) + 1, n);
    // Filled from the back, because each entry is either its own index or the answer already known
    // for the next position. For "  a" the white-space table holds 2, 2, 2, 3.
    for (qsizetype i = n - 1; i >= 0; --i) {
        const QChar c = t[i];
        const bool space = u_hasBinaryProperty(c.unicode(), UCHAR_WHITE_SPACE);
        spaceEnd[size_t(i)] = space ? spaceEnd[size_t(i) + 1] : i;
        // White space and ← end a reading, so the entry at such a character is its own index. An
        // empty run is recognised by that.
        readingEnd[size_t(i)] = space || c == u'←' ? i : readingEnd[size_t(i) + 1];
        headwordEnd[size_t(i)] = c == u'(' || c == u')' || c == u'\n' ? i : headwordEnd[size_t(i) + 1];
        closeAt[size_t(i)] = c == u')' ? i : closeAt[size_t(i) + 1];
    }
    const auto skipSpace = [&](qsizetype i) { return spaceEnd[size_t(i)]; };

    const text::GraphemeBoundaries characters(gloss);
    // The text of a group that took part in the match, on character boundaries.
    const auto capture = [&](qsizetype start, qsizetype end) -> std::optional<QString> {
        // A start of -1 marks a group that did not match. It is tested first so that it never
        // reaches the boundary lookup.
        if (start < 0 || !characters.isBoundary(start) || !characters.isBoundary(end))
            return std::nullopt;
        return text::trimmed(gloss.mid(start, end - start));
    };

    qsizetype from = 0;
    while (from < n) {
        // Finds the next place a match can begin. A ⊞ may also be part of a reading: in "⊞ ⊞a←∅"
        // the first one starts the match and the reading is "⊞a".
        const qsizetype marker = QStringView(gloss).indexOf(u'⊞', from);
        if (marker < 0)
            break;
        from = marker + 1; // where the next attempt starts when this one fails
        const qsizetype readingStart = skipSpace(marker + 1);
        const qsizetype readingStop = readingEnd[size_t(readingStart)];
        // The pattern wants at least one character of reading, so "⊞←∅" is no marker.
        if (readingStop == readingStart)
            continue;
        // Taking the longest reading cannot lose a match: a reading holds neither white space nor
        // ←, so a shorter one could not be followed by what the pattern needs next.
        qsizetype at = skipSpace(readingStop);
        if (at == n || t[at] != u'←')
            continue;
        at = skipSpace(at + 1);
        if (at == n || t[at] != u'∅')
            continue;
        at += 1;

        qsizetype headwordStart = -1;
        qsizetype headwordStop = -1;
        // The headword group is optional. If it fails, at stays just behind ∅ and neither the dot
        // nor the blanks around it are used up.
        if (const qsizetype dot = skipSpace(at); dot < n && t[dot] == u'·') {
            const qsizetype afterSpace = skipSpace(dot + 1);
            // The run goes on to a bracket, a line break or the end, blanks included. In "· 仮名
            // (устар.)" it is "仮名 " with its blank, which capture then trims.
            if (headwordEnd[size_t(afterSpace)] > afterSpace) {
                headwordStart = afterSpace;
                headwordStop = headwordEnd[size_t(afterSpace)];
            } else {
                // Nothing but '(' or ')' after the blanks: the group takes the
                // last blank that is no line break.
                qsizetype last = afterSpace - 1;
                // For "· (x)" the blank between dot and bracket becomes the headword, trimmed to a
                // present but empty text. For "·(x)" no blank exists, last stops at the dot and
                // there is no headword. The position then stays before the dot, so (x) is not read
                // as a note either.
                while (last > dot && t[last] == u'\n')
                    --last;
                if (last > dot) {
                    headwordStart = last;
                    headwordStop = last + 1;
                }
            }
            if (headwordStart >= 0)
                at = headwordStop;
        }

        qsizetype noteStart = -1;
        qsizetype noteStop = -1;
        at = skipSpace(at);
        if (at < n && t[at] == u'(') {
            const qsizetype close = closeAt[size_t(at) + 1];
            // A note needs a closing bracket and at least one character, so "()" and an unclosed
            // "(" leave the marker without one. The marker itself still counts.
            if (close < n && close > at + 1) {
                noteStart = at + 1;
                noteStop = close;
                at = close + 1;
            }
        }
        // The next search begins behind the whole match, as with find() of a regular expression. A
        // ⊞ inside a headword or note is used up and starts no marker of its own.
        from = at;

        const std::optional<QString> reading = capture(readingStart, readingStop);
        // The match is dropped but its text stays consumed, because from has already moved past
        // it. The ICU version behaves the same way.
        if (!reading)
            continue;
        result.append(Cleaner::ReadingMarker{*reading, capture(headwordStart, headwordStop), capture(noteStart, noteStop)});
    }
    return result;
}

// The length counts picks from the alphabet, from 0 to maxLength, and a pick may be several units
// long. Drawing from mt19937 directly keeps the texts the same with different standard libraries
// for a given seed, which the standard distributions do not promise.
QString randomText(std::mt19937& random, const QList<QString>& alphabet, int maxLength)
{
    QString text;
    const int length = int(random() % unsigned(maxLength + 1));
    for (int i = 0; i < length; ++i)
        text += alphabet[qsizetype(random() % unsigned(alphabet.size()))];
    return text;
}
} // namespace

class DictionaryTextCleanerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitsGlossIntoDisplayLines_data()
    {
        QTest::addColumn<QString>("gloss");
        QTest::addColumn<bool>("furigana");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("double slash") << u"a//b"_s << false << QStringList{u"a — b"_s};
        QTest::newRow("lenticular brackets") << u"【разг.】 слово"_s << false << QStringList{u"разг. слово"_s};
        QTest::newRow("reading marker tail") << u"слово ⊞ よみ ← ∅"_s << false << QStringList{u"слово"_s};
        QTest::newRow("marker ends at its line") << u"слово ⊞ よみ\nвторая"_s << false << QStringList{u"слово"_s, u"вторая"_s};
        QTest::newRow("break and block tags")
            << u"a<br>b</p>c<br />d</li>e"_s << false << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
        QTest::newRow("upper-case tag is just a tag") << u"a<BR>b"_s << false << QStringList{u"ab"_s};
        QTest::newRow("escaped tag stays visible") << u"&lt;b&gt;"_s << false << QStringList{u"<b>"_s};
        QTest::newRow("markup alone") << u"<i></i>※¶◇<br>"_s << false << QStringList{};
        // With furigana kept, braces survive only around a group that has a bar. Plain braces such
        // as those of {слово} are unwrapped in either mode.
        QTest::newRow("furigana kept") << u"{漢字|かんじ} и {слово}"_s << true << QStringList{u"{漢字|かんじ} и слово"_s};
        // Dropping furigana removes the braces alone; the bar and the reading behind it stay in
        // the text.
        QTest::newRow("furigana dropped") << u"{漢字|かんじ} и {слово}"_s << false << QStringList{u"漢字|かんじ и слово"_s};
        QTest::newRow("full-width braces") << u"｛слово｝ and {слово} {{x}}"_s << false << QStringList{u"слово and слово x"_s};
        QTest::newRow("every line break kind")
            << u"a\r\nb\u2028c\u0085d\u000be\u2029 f "_s << false << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s};
        QTest::newRow("nbsp and quotes") << u"&quot;a&nbsp;b&#39;"_s << false << QStringList{u"\"a b'"_s};
        // References are decoded once: an escaped reference shows as written.
        QTest::newRow("escaped lt") << u"&amp;lt;b&amp;gt;"_s << false << QStringList{u"&lt;b&gt;"_s};
        QTest::newRow("escaped quot") << u"&amp;quot;"_s << false << QStringList{u"&quot;"_s};
        QTest::newRow("escaped amp") << u"&amp;amp; &amp;"_s << false << QStringList{u"&amp; &"_s};
        QTest::newRow("escaped nbsp") << u"&amp;nbsp;"_s << false << QStringList{u"&nbsp;"_s};
        QTest::newRow("bare ampersand") << u"R&D &am"_s << false << QStringList{u"R&D &am"_s};
    }

    void splitsGlossIntoDisplayLines()
    {
        QFETCH(QString, gloss);
        QFETCH(bool, furigana);
        QFETCH(QStringList, expected);
        QCOMPARE(Cleaner::lines(gloss, furigana), expected);
    }

    void cleansToOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QString>("expected");
        const qsizetype unlimited = Cleaner::noLimit;
        QTest::newRow("circled number and bar") << u"①  первое ∥второе"_s << unlimited << u"первое ∥ второе"_s;
        QTest::newRow("double bar") << u"a‖b"_s << unlimited << u"a ∥ b"_s;
        QTest::newRow("parenthesised number") << u"2) слово"_s << unlimited << u"слово"_s;
        // A leading number needs no blank after its dot: "12." is taken as the sense number and "5
        // кг" is left.
        QTest::newRow("decimal read as number") << u"12.5 кг"_s << unlimited << u"5 кг"_s;
        QTest::newRow("full-width sense number") << u"１２. слово"_s << unlimited << u"слово"_s;
        QTest::newRow("only one number") << u"1. 2. слово"_s << unlimited << u"2. слово"_s;
        QTest::newRow("whitespace folded") << u" a\u3000\t b<br>c "_s << unlimited << u"a b c"_s;
        QTest::newRow("fits exactly") << u"abcdefghij"_s << qsizetype(10) << u"abcdefghij"_s;
        // The limit counts the text before the ellipsis, so a cut result can be one character
        // longer than the limit: 4 gives "abcd" and then the sign.
        QTest::newRow("cut") << u"abcdefghij"_s << qsizetype(4) << u"abcd…"_s;
        // The first four characters are "abc ". The blank is trimmed before the ellipsis is added.
        QTest::newRow("cut is trimmed") << u"abc defghij"_s << qsizetype(4) << u"abc…"_s;
        QTest::newRow("limit zero") << u"abc"_s << qsizetype(0) << u"…"_s;
        // Empty text fits a limit of zero and gets no ellipsis, unlike the row before.
        QTest::newRow("empty limit zero") << QString() << qsizetype(0) << QString();
        // Six UTF-16 units, three user-perceived characters.
        QTest::newRow("combining marks fit") << u"e\u0301e\u0301e\u0301"_s << qsizetype(3) << u"e\u0301e\u0301e\u0301"_s;
        QTest::newRow("combining marks cut") << u"e\u0301e\u0301e\u0301"_s << qsizetype(2) << u"e\u0301e\u0301…"_s;
        // The joined family is 8 UTF-16 units and the flag 4, but each is one character for the
        // limit. A cut by units would split them.
        QTest::newRow("emoji sequences cut")
            << u"👨‍👩‍👧🇯🇵ab"_s << qsizetype(2) << u"👨‍👩‍👧🇯🇵…"_s;
        QTest::newRow("emoji sequences fit")
            << u"👨‍👩‍👧🇯🇵"_s << qsizetype(2) << u"👨‍👩‍👧🇯🇵"_s;
    }

    void cleansToOneLine()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, limit);
        QFETCH(QString, expected);
        QCOMPARE(Cleaner::clean(text, limit), expected);
    }

    void findsPrimaryTranslation_data()
    {
        QTest::addColumn<QString>("gloss");
        QTest::addColumn<QString>("expected");
        // The codes n and vs are dropped from the front, then the text is cut at the semicolon.
        QTest::newRow("codes and semicolon") << u"n vs идти; ходить"_s << u"идти"_s;
        QTest::newRow("code then circled senses") << u"n ① идти ② ехать"_s << u"идти"_s;
        QTest::newRow("leading circled sense") << u"① идти; ходить ② ехать"_s << u"ехать"_s;
        QTest::newRow("arrow") << u"идти → ехать"_s << u"идти"_s;
        QTest::newRow("double arrow") << u"идти ⇔ стоять"_s << u"идти"_s;
        QTest::newRow("parallel bar") << u"идти ‖ ехать"_s << u"идти"_s;
        // Two Japanese characters at the end, 行く, are removed as a tail. The next row has a single
        // kanji, which stays.
        QTest::newRow("japanese tail") << u"идти 行く"_s << u"идти"_s;
        QTest::newRow("one kanji is no tail") << u"идти 行"_s << u"идти 行"_s;
        QTest::newRow("codes alone") << u"n vs"_s << QString();
        // Codes are dropped at the front only, so an n after the translation belongs to the text.
        QTest::newRow("late code stays") << u"идти n"_s << u"идти n"_s;
        QTest::newRow("code case and underscore") << u"ADJ_NA тихий"_s << u"тихий"_s;
        QTest::newRow("markup") << u"<b>n</b> 【разг.】 идти"_s << u"разг. идти"_s;
        QTest::newRow("long gloss cut") << QString(200, u'я') << QString(180, u'я') + u'…';
    }

    void findsPrimaryTranslation()
    {
        QFETCH(QString, gloss);
        QFETCH(QString, expected);
        QCOMPARE(Cleaner::primaryTranslation(gloss), expected);
    }

    void splitsTagValues_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("separators and star") << opt(u"n, vs;uk|★p"_s) << QStringList{u"n"_s, u"vs"_s, u"uk"_s, u"p"_s};
        // Blanks are trimmed from the ends of a value but do not separate values, unlike the
        // comma, semicolon, bar, star and line break.
        QTest::newRow("spaces do not split") << opt(u"vs uk"_s) << QStringList{u"vs uk"_s};
        QTest::newRow("no-break space trimmed") << opt(u"\u00a0vs\u00a0\nuk"_s) << QStringList{u"vs"_s, u"uk"_s};
        QTest::newRow("separators alone") << opt(u", ;"_s) << QStringList{};
        QTest::newRow("absent") << std::optional<QString>() << QStringList{};
    }

    void splitsTagValues()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(QStringList, expected);
        QCOMPARE(Cleaner::tagValues(text), expected);
    }

    void findsReadingMarkers_data()
    {
        QTest::addColumn<QString>("gloss");
        QTest::addColumn<QList<Marker>>("expected");
        QTest::newRow("full marker") << u"⊞ かな ← ∅ · 仮名 (устар.)"_s << QList<Marker>{{u"かな"_s, u"仮名"_s, u"устар."_s}};
        QTest::newRow("bare marker") << u"⊞かな←∅"_s << QList<Marker>{{u"かな"_s, {}, {}}};
        QTest::newRow("two markers in order")
            << u"a ⊞ かな ← ∅ (x)\nb ⊞ カナ ← ∅"_s << QList<Marker>{{u"かな"_s, {}, u"x"_s}, {u"カナ"_s, {}, {}}};
        // QString("") is a present, empty headword; {} in this place would mean an absent one. The
        // optional comparison in the test tells them apart.
        QTest::newRow("blank headword is empty, not absent")
            << u"⊞ かな ← ∅ · (x)"_s << QList<Marker>{{u"かな"_s, QString(""), u"x"_s}};
        // The combining mark belongs to ⊞, so the reading starts inside a character.
        QTest::newRow("reading off character boundary") << u"⊞\u0301かな ← ∅"_s << QList<Marker>{};
        QTest::newRow("no empty-set sign") << u"⊞ かな ←"_s << QList<Marker>{};
    }

    void findsReadingMarkers()
    {
        QFETCH(QString, gloss);
        QFETCH(QList<Marker>, expected);
        const QList<Marker> markers = Cleaner::readingMarkers(gloss);
        // QCOMPARE leaves the slot when it fails, so the loop below can index both lists by the
        // same number.
        QCOMPARE(markers.size(), expected.size());
        for (qsizetype i = 0; i < markers.size(); ++i) {
            QCOMPARE(markers[i].reading, expected[i].reading);
            QCOMPARE(markers[i].headword, expected[i].headword);
            QCOMPARE(markers[i].note, expected[i].note);
        }
    }

    // Short texts made of the characters the patterns turn on, many of them.
    void scansMatchTheRegularExpressions()
    {
        // A fixed seed makes a failing text come back on the next run.
        std::mt19937 random(20261219);
        // There is no '&' among the characters because the reference version does not decode
        // references. Whole pieces such as "br" and "</p>" make complete tags likely in texts of
        // at most 16 picks.
        const QList<QString> lineAlphabet = {u"<"_s, u">"_s, u"a"_s,  u" "_s, u"【"_s, u"】"_s,     u"⊞"_s,   u"\n"_s,
                                             u"{"_s, u"}"_s, u"br"_s, u"/"_s, u"\t"_s, u"\u3000"_s, u"</p>"_s};
        // The combining accent and the emoji put group edges inside characters, which exercises
        // the boundary checks. The odd white space tests what counts as a blank and what as a line
        // break.
        const QList<QString> markerAlphabet = {u"⊞"_s, u"←"_s,      u"∅"_s,      u"·"_s,      u"("_s,
                                               u")"_s, u"\n"_s,     u" "_s,      u"\u0085"_s, u"\u000B"_s,
                                               u"a"_s, u"\u0301"_s, u"\u3000"_s, u"😀"_s,      u"カ"_s};
        for (int round = 0; round < 4000; ++round) {
            const QString gloss = randomText(random, lineAlphabet, 16);
            QCOMPARE(Cleaner::lines(gloss, false), regexLines(gloss));
            const QString marked = randomText(random, markerAlphabet, 16);
            const QList<Marker> markers = Cleaner::readingMarkers(marked);
            const QList<Marker> expected = regexReadingMarkers(marked);
            QVERIFY2(markers == expected, qPrintable(marked));
        }
    }

    // Longer texts, where markers, runs and failed attempts cross one
    // another: the one-pass scan finds what the tables found.
    void readingMarkersMatchTheTableScan()
    {
        std::mt19937 random(20261220);
        // ⊞ and the blank are listed twice to be picked more often, and " ← " and " ∅ " are whole
        // pieces so that complete markers turn up.
        const QList<QString> alphabet = {u"⊞"_s,  u"⊞"_s,      u"←"_s,      u"∅"_s,   u"·"_s,   u"("_s,   u")"_s,
                                         u"\n"_s, u" "_s,      u" "_s,      u"\r"_s,  u"a"_s,   u"カ"_s,  u"\u0301"_s,
                                         u"😀"_s,  u"\u3000"_s, u"\u0085"_s, u" ← "_s, u" ∅ "_s, u"<b>"_s, u"{a|b}"_s};
        for (int round = 0; round < 3000; ++round) {
            // The first 2900 rounds draw up to 64 picks and the last 100 up to 4000.
            const QString text = randomText(random, alphabet, round < 2900 ? 64 : 4000);
            const QList<Marker> markers = Cleaner::readingMarkers(text);
            QVERIFY2(markers == tableReadingMarkers(text), qPrintable(text));
            // The expression can backtrack, so it is kept to short texts. The size is measured in
            // units, so a text of fewer than 64 picks can be passed over as well.
            if (text.size() <= 64)
                QVERIFY2(markers == regexReadingMarkers(text), qPrintable(text));
        }
        // Long runs of markers that never complete, and markup before them.
        for (const QString& unit : {u"⊞ a ← "_s, u"⊞ かな ← ∅ ("_s, u"<b>{a|b}⊞ ⊞a←"_s, u"⊞⊞ ← ∅ · "_s, u"⊞a←∅·\n\n"_s}) {
            const QString text = unit.repeated(2000) + u"⊞ かな ← ∅ · 仮名 (устар.)"_s;
            QVERIFY(Cleaner::readingMarkers(text) == tableReadingMarkers(text));
        }
    }

    // A long text of markers costs no memory in proportion to its length
    // beyond its markers: read in a child process of this test, whose
    // resident size is read before and after.
    void readingMarkersKeepNoTablePerUnit()
    {
        QProcess child;
        // Naming a slot on the command line makes Qt Test run that slot alone. A fresh process is
        // used so that memory taken by earlier slots does not blur the figures.
        child.start(QCoreApplication::applicationFilePath(), {u"scanMarkersInAChild"_s});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        const QByteArray output = child.readAllStandardOutput();
        // Qt Test writes its own log to the same output, so the line is found by its tag.
        const qsizetype at = output.indexOf("markers-child ");
        QVERIFY2(at >= 0, output.constData());
        // The line holds four fields: the tag, the number of markers, and the size before and
        // after, in KiB.
        const QList<QByteArray> fields = output.mid(at).split('\n').value(0).split(' ');
        QCOMPARE(fields.size(), 4);
        // The child's text has no ∅, so no marker may be found. The growth measured below is then
        // not the result list.
        QCOMPARE(fields[1], QByteArray("0"));
        // The text is 8 MiB; tables of run ends would take 128 MiB more.
        const qint64 growthKiB = fields[3].toLongLong() - fields[2].toLongLong();
        QVERIFY2(growthKiB < 16 * 1024, qPrintable(QString::number(growthKiB)));
    }

    // Run by readingMarkersKeepNoTablePerUnit in a child process.
    void scanMarkersInAChild()
    {
        // In an ordinary run of all slots the name is not among the arguments and the slot is
        // skipped.
        if (!QCoreApplication::arguments().contains(u"scanMarkersInAChild"_s))
            QSKIP("only in the child process of readingMarkersKeepNoTablePerUnit");
        const auto residentKiB = [] {
            // This file exists on Linux. Where it cannot be opened both readings are -1 and the
            // parent computes a growth of 0.
            QFile status(u"/proc/self/status"_s);
            if (!status.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray& line : status.readAll().split('\n')) {
                // VmHWM is the peak resident size, so memory that the scan has already released by
                // the second reading still shows. Skipping the six characters of the label leaves
                // "1234 kB", of which the first field is the number.
                if (line.startsWith("VmHWM:"))
                    return line.mid(6).trimmed().split(' ').value(0).toLongLong();
            }
            return qint64(-1);
        };
        // Each repeat is 6 units: 4194304 / 6 gives 699050 repeats, and with the final x the text
        // has 4194301 units of 2 bytes.
        const QString text = u"⊞ a ← "_s.repeated(4 * 1024 * 1024 / 6) + u"x"_s;
        // Read after the text is built, so the text's own memory is already in the first figure.
        const qint64 before = residentKiB();
        const QList<Marker> markers = Cleaner::readingMarkers(text);
        std::printf("markers-child %lld %lld %lld\n", qint64(markers.size()), before, residentKiB());
        std::fflush(stdout);
    }

    void recognisesMetadataCodes_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("isCode");
        // Codes are recognised whatever their case, as this row and "V5K-S" show.
        QTest::newRow("upper case") << u"N"_s << true;
        QTest::newRow("underscore") << u"adj_na"_s << true;
        QTest::newRow("upper case and hyphen") << u"V5K-S"_s << true;
        QTest::newRow("level") << u"n5"_s << true;
        // The whole word has to be a code: "nouns" merely begins with n. Nothing is trimmed
        // either, so a padded " n" is refused.
        QTest::newRow("word") << u"nouns"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("padded") << u" n"_s << false;
    }

    void recognisesMetadataCodes()
    {
        QFETCH(QString, word);
        QFETCH(bool, isCode);
        QCOMPARE(Cleaner::isMetadataCode(word), isCode);
    }

    void holdsTheCodeSet()
    {
        const QSet<QString>& codes = Cleaner::metadataCodes();
        // The exact count makes an entry added or lost by accident visible. Update it when the set
        // is changed on purpose.
        QCOMPARE(codes.size(), 105);
        // Codes are stored in lower case, although upper-case words are recognised too. An entry
        // with a capital letter fails here.
        for (const QString& code : codes)
            QCOMPARE(code, code.toLower());
    }
};

QTEST_GUILESS_MAIN(DictionaryTextCleanerTest)
#include "tst_dictionary_text_cleaner.moc"
