/*
 * Turns subtitle text into cues sorted by start and finds the cue for a playback time. The text is
 * cut into blocks at blank lines, and each block with an arrow goes to parseBlock, which reads its
 * two times through parseTime and readNumber and joins its text lines. A block that fails gives no
 * cue and the rest carry on. currentCueIndex searches by halves, so it needs the order that parse
 * leaves.
 */
#include "video/SubtitleParser.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvanel {

namespace {

const QStringView arrow = u"-->";

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Drops every "<…>" with at least one character inside, as the pattern
// "<[^>]+>" does, and keeps everything else as it stands.
QString withoutTags(QString text)
{
    qsizetype open = text.indexOf(u'<');
    if (open < 0)
        return text;
    QString kept;
    kept.reserve(text.size());
    qsizetype from = 0;
    while (open >= 0) {
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close < 0)
            break; // no tag can end any more
        // An empty "<>" is no tag. `from` stays where it was, so the pair is copied with the text
        // around it: "a<>b<i>c" gives "a<>bc".
        if (close == open + 1) {
            open = text.indexOf(u'<', open + 1);
            continue;
        }
        kept.append(QStringView(text).mid(from, open - from));
        from = close + 1;
        open = text.indexOf(u'<', from);
    }
    kept.append(QStringView(text).mid(from));
    return kept;
}

// readNumber accepts a sign, so negative fields are turned away here; otherwise "-1:30" would read
// as a time.
std::optional<double> nonNegativeField(QStringView field)
{
    const std::optional<double> value = SubtitleParser::readNumber(field);
    if (!value || *value < 0)
        return std::nullopt;
    return value;
}

std::optional<VideoSubtitleCue> parseBlock(QStringView block)
{
    QVarLengthArray<QStringView, 8> lines;
    qsizetype from = 0;
    while (true) {
        const qsizetype end = block.indexOf(u'\n', from);
        lines.append(block.mid(from, end < 0 ? block.size() - from : end - from).trimmed());
        if (end < 0)
            break;
        from = end + 1;
    }
    // Lines above the first arrow, such as a cue number, are passed over; the text starts on the
    // line after it.
    qsizetype timing = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(arrow)) {
            timing = i;
            break;
        }
    }
    if (timing < 0)
        return std::nullopt;
    const QStringView line = lines[timing];
    const qsizetype first = line.indexOf(arrow);
    // A second arrow on the timing line drops the whole block.
    if (line.indexOf(arrow, first + arrow.size()) >= 0)
        return std::nullopt;
    const std::optional<double> start = SubtitleParser::parseTime(line.left(first).trimmed().toString());
    const std::optional<double> end = SubtitleParser::parseTime(line.mid(first + arrow.size()).trimmed().toString());
    // A cue may end at the moment it starts, but not before.
    if (!start || !end || *end < *start)
        return std::nullopt;
    QString joined;
    for (qsizetype i = timing + 1; i < lines.size(); ++i) {
        const QStringView text = lines[i];
        if (text.isEmpty() || text.startsWith(u"WEBVTT", Qt::CaseInsensitive))
            continue;
        if (!joined.isEmpty())
            joined.append(u' ');
        joined.append(text);
    }
    // Tags go after the joining, so one that is split over two lines is removed too. A cue made of
    // tags alone ends up empty and is dropped.
    QString shown = withoutTags(std::move(joined));
    if (shown.isEmpty())
        return std::nullopt;
    return VideoSubtitleCue{QUuid::createUuid(), *start, *end, std::move(shown)};
}

} // namespace

std::optional<double> SubtitleParser::readNumber(QStringView text)
{
    // [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (n == 0 || n > 400)
        return std::nullopt;
    QVarLengthArray<char, 64> ascii;
    // std::from_chars takes a leading minus but no plus, so the plus is skipped and only the minus
    // is copied.
    if (text[i] == u'+' || text[i] == u'-') {
        if (text[i] == u'-')
            ascii.append('-');
        ++i;
    }
    qsizetype digits = 0;
    while (i < n && isAsciiDigit(text[i])) {
        ascii.append(char(text[i].unicode()));
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ascii.append('.');
        ++i;
        while (i < n && isAsciiDigit(text[i])) {
            ascii.append(char(text[i].unicode()));
            ++i;
            ++digits;
        }
    }
    // At least one digit on either side of the point is needed: "5." and ".5" pass, "." and "-" do
    // not.
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ascii.append('e');
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            ascii.append(char(text[i].unicode()));
            ++i;
        }
        qsizetype exponentDigits = 0;
        while (i < n && isAsciiDigit(text[i])) {
            ascii.append(char(text[i].unicode()));
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // A well-formed number can still be out of range, as "1e999" is; it is refused here.
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> SubtitleParser::parseTime(const QString& text)
{
    // What stands before the first space; cue settings follow it.
    QStringView stamp = text;
    qsizetype from = 0;
    // Text of spaces alone leaves `stamp` as the whole text, which then fails as a number.
    while (from < text.size() && text[from] == u' ')
        ++from;
    if (from < text.size()) {
        const qsizetype space = text.indexOf(u' ', from);
        stamp = QStringView(text).mid(from, space < 0 ? text.size() - from : space - from);
    }
    QString dotted = stamp.toString();
    // SRT writes the fraction after a comma, while readNumber knows only the point.
    dotted.replace(u',', u'.');
    QVarLengthArray<QStringView, 4> fields;
    qsizetype start = 0;
    while (true) {
        const qsizetype colon = dotted.indexOf(u':', start);
        fields.append(QStringView(dotted).mid(start, colon < 0 ? dotted.size() - start : colon - start));
        // Stops at the fourth field, which is already one too many, however many colons follow.
        if (colon < 0 || fields.size() > 3)
            break;
        start = colon + 1;
    }
    if (fields.size() > 3)
        return std::nullopt;
    const std::optional<double> seconds = nonNegativeField(fields.last());
    if (!seconds)
        return std::nullopt;
    // The last field is seconds, and minutes and hours are added by the number of fields:
    // "01:02.5" is 2.5 + 1 * 60 = 62.5. Fields have no upper limit, so "90:00" is 5400.
    double total = *seconds;
    if (fields.size() == 2) {
        const std::optional<double> minutes = nonNegativeField(fields[0]);
        if (!minutes)
            return std::nullopt;
        total = *seconds + *minutes * 60;
    } else if (fields.size() == 3) {
        const std::optional<double> hours = nonNegativeField(fields[0]);
        const std::optional<double> minutes = nonNegativeField(fields[1]);
        if (!hours || !minutes)
            return std::nullopt;
        total = *seconds + (*minutes * 60 + *hours * 3600);
    }
    // Each field is finite, but the multiplied sum can still overflow, as with 1e308 hours.
    if (!std::isfinite(total))
        return std::nullopt;
    return total;
}

VideoSubtitleTrack SubtitleParser::parse(const QString& text)
{
    QString normalised = text;
    // The pairs go first: if a lone "\r" were replaced before them, each "\r\n" would become two
    // line ends and cut the block after every line.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    VideoSubtitleTrack cues;
    const QStringView all = normalised;
    qsizetype from = 0;
    while (true) {
        const qsizetype end = all.indexOf(u"\n\n", from);
        const QStringView block = all.mid(from, end < 0 ? all.size() - from : end - from);
        // Blocks without an arrow, such as a file header or a note, are passed over here.
        if (block.contains(arrow)) {
            if (std::optional<VideoSubtitleCue> cue = parseBlock(block))
                cues.append(std::move(*cue));
        }
        if (end < 0)
            break;
        from = end + 2;
    }
    std::stable_sort(cues.begin(), cues.end(),
                     [](const VideoSubtitleCue& a, const VideoSubtitleCue& b) { return a.start < b.start; });
    return cues;
}

std::optional<qsizetype> currentCueIndex(const VideoSubtitleTrack& cues, double time, bool pauseAtCueEnd, bool isPlaying)
{
    if (std::isnan(time))
        return std::nullopt;
    // The last line whose start is at most the time: the track is sorted.
    const auto after =
        std::upper_bound(cues.cbegin(), cues.cend(), time, [](double t, const VideoSubtitleCue& cue) { return t < cue.start; });
    if (after == cues.cbegin())
        return std::nullopt;
    // The candidate is the cue that started last. With cues 1–2 and 3–4, time 2.5 picks the first,
    // which has ended, so there is no current cue.
    const qsizetype index = std::distance(cues.cbegin(), after) - 1;
    const VideoSubtitleCue& cue = cues[index];
    if (time <= cue.end)
        return index;
    // Playback paused at a cue's end may stand slightly past it; the margin keeps the cue current
    // meanwhile. A cue ending at 4.0 is still found at 4.3, but only while paused.
    if (pauseAtCueEnd && !isPlaying && time <= cue.end + 0.35)
        return index;
    return std::nullopt;
}

} // namespace korvanel
