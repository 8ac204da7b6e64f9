#include "model/DictionaryTextCleaner.h"

#include "base/UnicodeText.h"
#include "model/IcuRegex.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace korvanel::DictionaryTextCleaner {
namespace {

// The patterns, compiled once (a function-local static is initialised once,
// even when threads race to it).
struct Patterns {
    IcuRegex lineBreakTag{u"<br\\s*/?>"};
    IcuRegex closingBlockTag{u"</(p|div|li)>"};
    IcuRegex bracesWithoutBar{u"\\{([^|{}]*)\\}"};
    IcuRegex innermostBraces{u"\\{([^{}]*)\\}"};
    IcuRegex whitespaceRun{u"\\s+"};
    IcuRegex parallelBar{u"\\s*[∥‖]\\s*"};
    IcuRegex leadingSenseNumber{u"^(?:[①②③④⑤⑥⑦⑧⑨⑩]|\\d+[.)])\\s*"};
    IcuRegex japaneseTail{u"\\s(?=[\\p{Han}\\p{Hiragana}\\p{Katakana}]{2,})"};
};

const Patterns& patterns()
{
    static const Patterns compiled;
    return compiled;
}

// ---------------------------------------------------------------------------
// Plain text steps.

// Decodes "&nbsp;", "&quot;", "&#39;", "&lt;", "&gt;" and "&amp;" in one
// left-to-right pass, so a decoded "&" never starts another reference:
// "&amp;lt;" shows as "&lt;".
QString decodeReferences(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    struct Reference {
        QStringView name;
        QChar character;
    };
    static constexpr Reference references[] = {
        {u"&nbsp;", u' '}, {u"&quot;", u'"'}, {u"&#39;", u'\''}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'},
    };
    QString result;
    result.reserve(text.size());
    const QStringView view(text);
    qsizetype i = 0;
    while (i < view.size()) {
        const qsizetype amp = view.indexOf(u'&', i);
        if (amp < 0) {
            result.append(view.mid(i));
            break;
        }
        result.append(view.mid(i, amp - i));
        i = amp;
        bool decoded = false;
        for (const Reference& reference : references) {
            if (view.mid(i).startsWith(reference.name)) {
                result.append(reference.character);
                i += reference.name.size();
                decoded = true;
                break;
            }
        }
        if (!decoded) {
            result.append(u'&');
            ++i;
        }
    }
    return result;
}

void removeCharacters(QString& text, std::initializer_list<char16_t> characters)
{
    for (const char16_t c : characters)
        text.remove(QChar(c));
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
    }
}

bool isCircledSenseNumber(QChar c)
{
    return c.unicode() >= 0x2460 && c.unicode() <= 0x2469; // ① … ⑩
}

qsizetype indexOfCircledSenseNumber(QStringView text, qsizetype from = 0)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (isCircledSenseNumber(text[i]))
            return i;
    }
    return -1;
}

// White space as ICU's "\s" reads it (the White_Space property); all of it
// is in the BMP.
bool isPatternSpace(QChar c)
{
    return u_hasBinaryProperty(c.unicode(), UCHAR_WHITE_SPACE);
}

// Every `open`, at least one character that is no `close`, and `close`
// ("<[^>]+>" for the angle brackets) replaced by what stood between them
// (`keepInside`) or by nothing; left to right, like a regular expression
// replacement, in one pass: the next `close` is looked up once for all the
// `open`s before it.
QString replaceBracketed(const QString& text, QChar open, QChar close, bool keepInside)
{
    const QStringView view(text);
    QString result;
    qsizetype copiedTo = 0;
    qsizetype nextClose = -1;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = view.indexOf(open, from);
        if (at < 0)
            break;
        if (nextClose <= at)
            nextClose = view.indexOf(close, at + 1);
        if (nextClose < 0)
            break; // no `close` after here: nothing further matches
        if (nextClose == at + 1) {
            from = at + 1;
            continue;
        }
        if (result.isEmpty())
            result.reserve(text.size());
        result.append(view.mid(copiedTo, at - copiedTo));
        if (keepInside)
            result.append(view.mid(at + 1, nextClose - at - 1));
        copiedTo = from = nextClose + 1;
    }
    if (copiedTo == 0)
        return text;
    result.append(view.mid(copiedTo));
    return result;
}

// The line up to its first reading marker and the white space before it
// (the tail "\s*⊞.*$" of a line removed).
QString withoutReadingMarkerTail(const QString& line)
{
    qsizetype at = line.indexOf(u'⊞');
    if (at < 0)
        return line;
    while (at > 0 && isPatternSpace(line[at - 1]))
        --at;
    return line.left(at);
}

// Where the run of characters that pass `inRun` and starts at a position
// ends (the first position at or after it that does not pass), for callers
// whose positions never decrease: a position inside the run found last takes
// its end without reading it again.
class RunEnd {
public:
    RunEnd(QStringView text, bool (*inRun)(QChar)) : m_text(text), m_inRun(inRun) {}

    qsizetype from(qsizetype position)
    {
        if (position >= m_start && position < m_end)
            return m_end;
        qsizetype end = position;
        while (end < m_text.size() && m_inRun(m_text[end]))
            ++end;
        m_start = position;
        m_end = end;
        return end;
    }

private:
    QStringView m_text;
    bool (*m_inRun)(QChar);
    qsizetype m_start = 0;
    qsizetype m_end = 0;
};

} // namespace

const QSet<QString>& metadataCodes()
{
    static const QSet<QString> codes = {
        u"n"_s,        u"n-pr"_s,   u"n-suf"_s,   u"n-pref"_s, u"n-adv"_s,      u"n-t"_s,    u"n-proper"_s,  u"adj-i"_s,
        u"adj-ix"_s,   u"adj-na"_s, u"adj-no"_s,  u"adjno"_s,  u"adj-pn"_s,     u"adj-t"_s,  u"adj-f"_s,     u"v"_s,
        u"v1"_s,       u"v1-s"_s,   u"v2a-s"_s,   u"v4"_s,     u"v4h"_s,        u"v4r"_s,    u"v5"_s,        u"v5aru"_s,
        u"v5b"_s,      u"v5g"_s,    u"v5k"_s,     u"v5k-s"_s,  u"v5m"_s,        u"v5n"_s,    u"v5r"_s,       u"v5r-i"_s,
        u"v5s"_s,      u"v5t"_s,    u"v5u"_s,     u"v5u-s"_s,  u"v5uru"_s,      u"vz"_s,     u"vk"_s,        u"vn"_s,
        u"vr"_s,       u"vs"_s,     u"vs-c"_s,    u"vs-s"_s,   u"vs-i"_s,       u"vi"_s,     u"vt"_s,        u"v-unspec"_s,
        u"aux"_s,      u"aux-v"_s,  u"aux-adj"_s, u"adv"_s,    u"adv-to"_s,     u"conj"_s,   u"cop"_s,       u"cop-da"_s,
        u"ctr"_s,      u"exp"_s,    u"int"_s,     u"num"_s,    u"pn"_s,         u"pref"_s,   u"prt"_s,       u"suf"_s,
        u"abbr"_s,     u"arch"_s,   u"archn"_s,   u"ateji"_s,  u"col"_s,        u"colloq"_s, u"dated"_s,     u"derog"_s,
        u"e-k"_s,      u"fam"_s,    u"fem"_s,     u"hon"_s,    u"hum"_s,        u"ik"_s,     u"io"_s,        u"joc"_s,
        u"ling"_s,     u"male"_s,   u"male-sl"_s, u"music"_s,  u"obs"_s,        u"on-mim"_s, u"pol"_s,       u"rare"_s,
        u"sens"_s,     u"sl"_s,     u"vulg"_s,    u"uk"_s,     u"yojijukugo"_s, u"n1"_s,     u"n2"_s,        u"n3"_s,
        u"n4"_s,       u"n5"_s,     u"grammar"_s, u"form"_s,   u"spec"_s,       u"p"_s,      u"rentaishi"_s, u"only-kana"_s,
        u"onlykana"_s,
    };
    return codes;
}

QList<QString> lines(const QString& gloss, bool preservingFurigana)
{
    QString text = gloss;
    if (text.contains(u'<')) {
        text = patterns().lineBreakTag.replaceAll(text, u"\n");
        text = patterns().closingBlockTag.replaceAll(text, u"\n");
        text = replaceBracketed(text, u'<', u'>', false);
    }
    // Tags go before references are decoded, so an escaped tag stays visible text.
    text = decodeReferences(text);
    text.replace(u"//"_s, u" — "_s);
    removeCharacters(text, {u'※'});
    text = replaceBracketed(text, u'【', u'】', true);
    removeCharacters(text, {u'¶', u'◇'});
    if (preservingFurigana) {
        if (text.contains(u'{'))
            text = patterns().bracesWithoutBar.replaceAll(text, u"$1");
    } else {
        if (text.contains(u'{'))
            text = patterns().innermostBraces.replaceAll(text, u"$1");
        removeCharacters(text, {u'{', u'}', u'｛', u'｝'});
    }

    QList<QString> result;
    const QStringView view(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= view.size(); ++i) {
        if (i < view.size() && !isLineBreak(view[i]))
            continue;
        QString piece = view.mid(start, i - start).toString();
        start = i + 1;
        piece = withoutReadingMarkerTail(piece);
        piece = text::trimmed(piece);
        if (!piece.isEmpty())
            result.append(piece);
    }
    return result;
}

QString clean(const QString& text, qsizetype limit)
{
    QString line = lines(text, false).join(u' ');
    line = patterns().whitespaceRun.replaceAll(line, u" ");
    if (line.contains(u'∥') || line.contains(u'‖'))
        line = patterns().parallelBar.replaceAll(line, u" ∥ ");
    line = text::trimmed(line);
    line = patterns().leadingSenseNumber.replaceAll(line, u"");

    // A text never has more user-perceived characters than UTF-16 units.
    if (limit >= line.size() || limit >= text::graphemeCount(line))
        return line;
    return text::trimmed(text::graphemePrefix(line, std::max<qsizetype>(limit, 0))) + u'…';
}

QString primaryTranslation(const QString& gloss)
{
    QString s = clean(gloss, noLimit);

    // Leading part-of-speech and usage codes.
    const QStringList pieces = s.split(u' ', Qt::SkipEmptyParts);
    qsizetype codes = 0;
    while (codes < pieces.size() && isMetadataCode(pieces[codes]))
        ++codes;
    if (codes > 0)
        s = pieces.mid(codes).join(u' ');

    // The first circled sense.
    if (const qsizetype first = indexOfCircledSenseNumber(s); first >= 0) {
        s = s.mid(first + 1);
        if (const qsizetype next = indexOfCircledSenseNumber(s); next >= 0)
            s = s.left(next);
    }

    for (const char16_t separator : {u'∥', u'‖', u'⇔', u'→'}) {
        if (const qsizetype at = s.indexOf(QChar(separator)); at >= 0)
            s = s.left(at);
    }

    if (const auto tail = patterns().japaneseTail.firstMatch(s))
        s = s.left(tail->start);

    if (indexOfCircledSenseNumber(gloss) < 0) {
        if (const qsizetype at = s.indexOf(u';'); at >= 0)
            s = s.left(at);
    }

    return clean(s, displayLimit);
}

QList<QString> tagValues(const std::optional<QString>& text)
{
    QList<QString> result;
    if (!text)
        return result;
    QString normalised = *text;
    normalised.replace(QChar(0x00A0), u' ');
    const QStringView view(normalised);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= view.size(); ++i) {
        if (i < view.size()) {
            const char16_t c = view[i].unicode();
            if (c != u',' && c != u';' && c != u'|' && c != u'\n')
                continue;
        }
        QString piece = view.mid(start, i - start).toString();
        start = i + 1;
        piece.remove(QChar(u'★'));
        piece = text::trimmed(piece);
        if (!piece.isEmpty())
            result.append(piece);
    }
    return result;
}

QList<ReadingMarker> readingMarkers(const QString& gloss)
{
    // The markers are the matches, left to right, of
    //   ⊞\s*([^\s←]+)\s*←\s*∅(?:\s*·\s*([^()\n]+))?\s*(?:\(([^)]+)\))?
    // found here without backtracking: each step of the pattern has one way
    // to match. An attempt that fails is tried again from the next ⊞, and
    // attempts may cross the same runs of characters; but at each step the
    // positions only grow from one attempt to the next (each is a growing
    // function of where its ⊞ stands, and an attempt that matches moves the
    // next one past its end), so each step keeps the run it found last
    // (`RunEnd`) and reads every unit of the text at most once.
    QList<ReadingMarker> result;
    if (!gloss.contains(u'⊞'))
        return result;
    const QStringView text(gloss);
    const qsizetype n = text.size();
    const auto isSpace = [](QChar c) { return isPatternSpace(c); };
    const auto inReading = [](QChar c) { return !isPatternSpace(c) && c != u'←'; };
    const auto inHeadword = [](QChar c) { return c != u'(' && c != u')' && c != u'\n'; };
    const auto notClose = [](QChar c) { return c != u')'; };
    RunEnd afterMarker(text, isSpace);
    RunEnd readingRun(text, inReading);
    RunEnd beforeArrow(text, isSpace);
    RunEnd afterArrow(text, isSpace);
    RunEnd beforeDot(text, isSpace);
    RunEnd afterDot(text, isSpace);
    RunEnd headwordRun(text, inHeadword);
    RunEnd beforeNote(text, isSpace);
    RunEnd noteRun(text, notClose);
    // The blank a headword of nothing but blanks takes, for the last middle dot.
    qsizetype blankDot = -1;
    qsizetype blankAt = -1;

    std::optional<text::GraphemeBoundaries> characters;
    // The text of a group that took part in the match, on character boundaries.
    const auto capture = [&](qsizetype start, qsizetype end) -> std::optional<QString> {
        if (start < 0)
            return std::nullopt;
        if (!characters)
            characters.emplace(gloss);
        if (!characters->isBoundary(start) || !characters->isBoundary(end))
            return std::nullopt;
        return text::trimmed(gloss.mid(start, end - start));
    };

    qsizetype from = 0;
    while (from < n) {
        const qsizetype marker = text.indexOf(u'⊞', from);
        if (marker < 0)
            break;
        from = marker + 1; // where the next attempt starts when this one fails
        const qsizetype readingStart = afterMarker.from(marker + 1);
        const qsizetype readingStop = readingRun.from(readingStart);
        if (readingStop == readingStart)
            continue;
        qsizetype at = beforeArrow.from(readingStop);
        if (at == n || text[at] != u'←')
            continue;
        at = afterArrow.from(at + 1);
        if (at == n || text[at] != u'∅')
            continue;
        at += 1;

        qsizetype headwordStart = -1;
        qsizetype headwordStop = -1;
        if (const qsizetype dot = beforeDot.from(at); dot < n && text[dot] == u'·') {
            const qsizetype afterSpace = afterDot.from(dot + 1);
            if (const qsizetype stop = headwordRun.from(afterSpace); stop > afterSpace) {
                headwordStart = afterSpace;
                headwordStop = stop;
            } else {
                // Nothing but '(' or ')' after the blanks: the group takes the
                // last blank that is no line break.
                if (dot != blankDot) {
                    qsizetype last = afterSpace - 1;
                    while (last > dot && text[last] == u'\n')
                        --last;
                    blankDot = dot;
                    blankAt = last > dot ? last : -1;
                }
                if (blankAt >= 0) {
                    headwordStart = blankAt;
                    headwordStop = blankAt + 1;
                }
            }
            if (headwordStart >= 0)
                at = headwordStop;
        }

        qsizetype noteStart = -1;
        qsizetype noteStop = -1;
        at = beforeNote.from(at);
        if (at < n && text[at] == u'(') {
            const qsizetype close = noteRun.from(at + 1);
            if (close < n && close > at + 1) {
                noteStart = at + 1;
                noteStop = close;
                at = close + 1;
            }
        }
        from = at;

        const std::optional<QString> reading = capture(readingStart, readingStop);
        if (!reading)
            continue;
        result.append(ReadingMarker{*reading, capture(headwordStart, headwordStop), capture(noteStart, noteStop)});
    }
    return result;
}

bool isMetadataCode(const QString& word)
{
    QString code = word.toLower();
    code.replace(u'_', u'-');
    return metadataCodes().contains(text::nfc(code));
}

} // namespace korvanel::DictionaryTextCleaner
