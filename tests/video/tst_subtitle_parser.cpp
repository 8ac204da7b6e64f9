// The subtitle parser: the rules of its blocks, times and texts, and the
// same cues as libavformat's SRT and WebVTT demuxers on generated files.

#include "video/SubtitleParser.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>
#include <limits>

using namespace korvanel;

// Test data columns carry their values by metatype, and the starts, ends and bounds below are
// lists of doubles. The macro specialises a global template, so it has to stay outside the unnamed
// namespace.
Q_DECLARE_METATYPE(QList<double>)

namespace {

// Times are whole milliseconds. The text is the raw packet, with its tags and line feeds, so it
// has to be brought to the parser's form before comparing.
struct DemuxedCue {
    qint64 startMs;
    qint64 endMs;
    QString text;
};

// Every packet of the file as libavformat's demuxer reads it.
QList<DemuxedCue> demux(const QString& path)
{
    AVFormatContext* format = nullptr;
    // Given a null context, libavformat allocates one itself. When opening fails the result is an
    // empty list, which the count check in matchesLibavformat turns into a failure.
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return {};
    QList<DemuxedCue> cues;
    // Packets read ahead while probing are buffered by libavformat, so the loop below still
    // receives the first cues.
    avformat_find_stream_info(format, nullptr);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        // Timestamps count in units of their stream's time base, so both the start and the
        // duration are rescaled to milliseconds before they are added.
        const AVRational base = format->streams[packet->stream_index]->time_base;
        const qint64 start = av_rescale_q(packet->pts, base, AVRational{1, 1000});
        const qint64 length = av_rescale_q(packet->duration, base, AVRational{1, 1000});
        // The size is passed explicitly instead of relying on a terminating zero. fromUtf8 copies
        // the bytes, which must happen before the packet is unreferenced below.
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(packet->data), packet->size);
        cues.append({start, start + length, text});
        // Releases the packet's data but keeps the packet itself for the next read.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return cues;
}

QString stamp(qint64 ms, QChar decimal, bool hours)
{
    // 3,723,045 ms with a comma gives 01:02:03,045 with hours and 62:03,045 without: in the short
    // form the minutes run past 59 instead of wrapping, so no time is lost.
    const QString base = hours
        ? QStringLiteral("%1:%2:%3")
              .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
              .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
              .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        : QStringLiteral("%1:%2").arg(ms / 60'000, 2, 10, QLatin1Char('0')).arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'));
    // The zero padding matters: 45 ms has to be written as 045, since a bare 45 after the decimal
    // mark would read as 450 ms.
    return base + decimal + QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// A well-formed file of `count` cues in time order, texts with tags and
// one or two lines.
QString generated(int count, bool vtt, QList<std::pair<qint64, qint64>>* times)
{
    static const QStringList words{QStringLiteral("今日は"), QStringLiteral("雨"),      QStringLiteral("word"),
                                   QStringLiteral("привет"), QStringLiteral("a&amp;b"), QStringLiteral("{\\an8}x")};
    // The seed is the count, so a repeated run writes the same file and a failing cue can be found
    // again at the same index.
    QRandomGenerator random(count);
    QString text = vtt ? QStringLiteral("WEBVTT\n\n") : QString();
    qint64 at = 500;
    for (int i = 0; i < count; ++i) {
        // Starts never go backwards, because the next one is drawn from this start and not from
        // the end. Cues may therefore overlap or start together, but file order is also time
        // order, which lets both readers be compared index by index. The end is at least 1 ms
        // later.
        const qint64 start = at + random.bounded(0, 2000);
        const qint64 end = start + random.bounded(1, 4000);
        at = start;
        times->append({start, end});
        // The entity and the brace code among the words must come through unchanged, while the
        // italics around the second word of each third cue must go.
        const QString first = words[random.bounded(words.size())] + QLatin1Char(' ')
            + (i % 3 == 0 ? QStringLiteral("<i>%1</i>").arg(words[random.bounded(words.size())])
                          : words[random.bounded(words.size())]);
        const QString second = i % 2 == 0 ? QStringLiteral("<b>line %1</b>").arg(i) : QString();
        if (vtt)
            text += QStringLiteral("cue-%1\n").arg(i);
        else
            text += QString::number(i + 1) + QLatin1Char('\n');
        text += stamp(start, vtt ? u'.' : u',', true) + QStringLiteral(" --> ") + stamp(end, vtt ? u'.' : u',', true);
        // Settings follow the end time on each fourth WebVTT cue, and the parser has to cut them
        // off at the space.
        if (vtt && i % 4 == 0)
            text += QStringLiteral(" align:start position:10%");
        text += QLatin1Char('\n') + first + QLatin1Char('\n');
        if (!second.isEmpty())
            text += second + QLatin1Char('\n');
        // The empty line is what ends a cue. Without it the next number and timing line would
        // become part of this cue's text.
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

class SubtitleParserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsBlocks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<double>>("starts");
        QTest::addColumn<QList<double>>("ends");
        QTest::addColumn<QStringList>("texts");
        const QList<double> none;
        QTest::newRow("empty") << QString() << none << none << QStringList();
        QTest::newRow("no arrow") << QStringLiteral("1\nhello\n\n2\nworld") << none << none << QStringList();
        QTest::newRow("srt with CRLF") << QStringLiteral(
            "1\r\n00:00:01,500 --> 00:00:02,000\r\nOne\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,250\r\nTwo\r\n")
                                       << QList<double>{1.5, 3.0} << QList<double>{2.0, 4.25}
                                       << QStringList{QStringLiteral("One"), QStringLiteral("Two")};
        // A carriage return alone ends a line, so two in a row make the empty line between cues.
        // The hours may be left out.
        QTest::newRow("lone CR") << QStringLiteral("00:01.000 --> 00:02.000\rA\r\r00:03.000 --> 00:04.000\rB")
                                 << QList<double>{1, 3} << QList<double>{2, 4}
                                 << QStringList{QStringLiteral("A"), QStringLiteral("B")};
        QTest::newRow("timing line first") << QStringLiteral("00:00:01,000 --> 00:00:02,000\nText") << QList<double>{1}
                                           << QList<double>{2} << QStringList{QStringLiteral("Text")};
        // The header block holds no arrow and so gives no cue. The line "intro" above the timing
        // line is ignored, and so is whatever follows the space after the end time.
        QTest::newRow("webvtt header, ids and settings")
            << QStringLiteral("WEBVTT - a title\nX-TIMESTAMP-MAP=LOCAL:00:00:00.000,MPEGTS:0\n\nintro\n00:01.000 --> "
                              "00:04.000 align:start position:10%\nHello\n")
            << QList<double>{1} << QList<double>{4} << QStringList{QStringLiteral("Hello")};
        QTest::newRow("no spaces around the arrow") << QStringLiteral("00:00:02,000-->00:00:03,000\nx") << QList<double>{2}
                                                    << QList<double>{3} << QStringList{QStringLiteral("x")};
        // A tab does not part the settings from the end time as a space does, so the whole cue is
        // dropped.
        QTest::newRow("settings after a tab")
            << QStringLiteral("00:01.000 --> 00:04.000\talign:start\nx") << none << none << QStringList();
        // An end before the start drops the cue, but an end equal to the start, in the next row,
        // keeps it.
        QTest::newRow("end before start") << QStringLiteral("00:05.000 --> 00:04.000\nx") << none << none << QStringList();
        QTest::newRow("zero length") << QStringLiteral("00:05.000 --> 00:05.000\nx") << QList<double>{5} << QList<double>{5}
                                     << QStringList{QStringLiteral("x")};
        // The first line with an arrow decides for its block. It cannot be read here, and the good
        // timing line further down is not tried in its place.
        QTest::newRow("two arrows") << QStringLiteral("1 --> 2 --> 3\nx\n00:00:01,000 --> 00:00:02,000") << none << none
                                    << QStringList();
        QTest::newRow("negative seconds") << QStringLiteral("-1 --> 2\nx") << none << none << QStringList();
        // A negative field is refused in any place, not only at the front; the minutes here are
        // -1.
        QTest::newRow("negative minutes") << QStringLiteral("00:-01:00 --> 2\nx") << none << none << QStringList();
        QTest::newRow("four fields") << QStringLiteral("0:0:0:1 --> 0:0:2\nx") << none << none << QStringList();
        // Fields are weighted but not limited to 59: 1:75 is 60 + 75 = 135 seconds, and 100 hours
        // and a half second are 360000.5.
        QTest::newRow("fields without range") << QStringLiteral("1:75 --> 100:00:00.5\nx") << QList<double>{135}
                                              << QList<double>{360000.5} << QStringList{QStringLiteral("x")};
        QTest::newRow("plain seconds, sign, exponent") << QStringLiteral("+12.5 --> 1.5e1\nx") << QList<double>{12.5}
                                                       << QList<double>{15} << QStringList{QStringLiteral("x")};
        QTest::newRow("not a number") << QStringLiteral("nan --> 5\nx") << none << none << QStringList();
        QTest::newRow("infinity") << QStringLiteral("1 --> inf\nx") << none << none << QStringList();
        // 1e400 is beyond the range of a double. It has to count as unreadable and not as
        // infinity, or a cue without a usable time would reach the player.
        QTest::newRow("overflow") << QStringLiteral("1e400 --> 1e401\nx") << none << none << QStringList();
        QTest::newRow("hex") << QStringLiteral("0x10 --> 20\nx") << none << none << QStringList();
        // A number followed by other characters is refused as a whole; "01.0s" is not read as 1.0.
        QTest::newRow("trailing text in a field") << QStringLiteral("00:01.0s --> 00:02.0\nx") << none << none << QStringList();
        QTest::newRow("tags and lines") << QStringLiteral("1 --> 2\nword\n<i>second</i>") << QList<double>{1} << QList<double>{2}
                                        << QStringList{QStringLiteral("word second")};
        // Nothing is left once the tags are gone, and a cue without text is dropped.
        QTest::newRow("only an empty tag pair") << QStringLiteral("1 --> 2\n<i></i>") << none << none << QStringList();
        // The space stood before a tag and so was not at the end of the raw text. That it survives
        // shows that nothing is trimmed after the tags are removed; the comparison with
        // libavformat below keeps the same order.
        QTest::newRow("trailing space kept") << QStringLiteral("1 --> 2\nword <i></i>") << QList<double>{1} << QList<double>{2}
                                             << QStringList{QStringLiteral("word ")};
        // A tag needs at least one character between its brackets, so the class and time tags go
        // while "<>" stays.
        QTest::newRow("entities and braces stay")
            << QStringLiteral("1 --> 2\n{\\an8}a &amp; <c.red>b</c> <00:00:01.500>c <>d") << QList<double>{1} << QList<double>{2}
            << QStringList{QStringLiteral("{\\an8}a &amp; b c <>d")};
        // Inside a cue's text, lines that begin with WEBVTT in either case are left out. A line of
        // digits is kept, as it may be spoken text and not a number of the next cue.
        QTest::newRow("webvtt lines dropped, digits kept")
            << QStringLiteral("1 --> 2\nWEBVTT\nwebvtt and more\n12345") << QList<double>{1} << QList<double>{2}
            << QStringList{QStringLiteral("12345")};
        // Only an empty line separates blocks, so the second cue ends up inside the text of the
        // first, its timing line included.
        QTest::newRow("no blank line between cues")
            << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB") << QList<double>{1}
            << QList<double>{2} << QStringList{QStringLiteral("A 2 00:00:03,000 --> 00:00:04,000 B")};
        // Spaces and tabs do not make an empty line, so the blocks run together here too. The line
        // of blanks itself leaves no trace in the joined text.
        QTest::newRow("a line of spaces does not separate")
            << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA\n  \t\n2\n00:00:03,000 --> 00:00:04,000\nB")
            << QList<double>{1} << QList<double>{2} << QStringList{QStringLiteral("A 2 00:00:03,000 --> 00:00:04,000 B")};
        // The mark is harmless here, because the line above the timing line is ignored anyway. In
        // the next row it sticks to the start time, which then cannot be read, and the first cue
        // is lost.
        QTest::newRow("BOM before a sequence number") << QStringLiteral("\uFEFF1\n00:00:01,000 --> 00:00:02,000\nA")
                                                      << QList<double>{1} << QList<double>{2} << QStringList{QStringLiteral("A")};
        QTest::newRow("BOM before a timing line")
            << QStringLiteral("\uFEFF00:00:01,000 --> 00:00:02,000\nA\n\n00:00:03,000 --> 00:00:04,000\nB") << QList<double>{3}
            << QList<double>{4} << QStringList{QStringLiteral("B")};
        // The sort must be stable: both cues at 1 keep their file order, "first" before "second",
        // although they stand after "late" in the file.
        QTest::newRow("sorted by start, ties in file order")
            << QStringLiteral("5 --> 6\nlate\n\n1 --> 2\nfirst\n\n1 --> 3\nsecond") << QList<double>{1, 1, 5}
            << QList<double>{2, 3, 6} << QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("late")};
        QTest::newRow("three line feeds") << QStringLiteral("1 --> 2\nA\n\n\n3 --> 4\nB") << QList<double>{1, 3}
                                          << QList<double>{2, 4} << QStringList{QStringLiteral("A"), QStringLiteral("B")};
    }

    void readsBlocks()
    {
        QFETCH(QString, text);
        QFETCH(QList<double>, starts);
        QFETCH(QList<double>, ends);
        QFETCH(QStringList, texts);
        const VideoSubtitleTrack cues = SubtitleParser::parse(text);
        QList<double> gotStarts;
        QList<double> gotEnds;
        QStringList gotTexts;
        for (const VideoSubtitleCue& cue : cues) {
            gotStarts.append(cue.start);
            gotEnds.append(cue.end);
            gotTexts.append(cue.text);
            QVERIFY(!cue.id.isNull());
        }
        // Whole lists are compared, so a missing or an extra cue fails as well as a wrong value.
        QCOMPARE(gotStarts, starts);
        QCOMPARE(gotEnds, ends);
        QCOMPARE(gotTexts, texts);
    }

    void parsingTwiceGivesNewIdentities()
    {
        const QString text = QStringLiteral("1 --> 2\nA\n\n3 --> 4\nB");
        const VideoSubtitleTrack first = SubtitleParser::parse(text);
        const VideoSubtitleTrack second = SubtitleParser::parse(text);
        QCOMPARE(first.size(), 2);
        for (qsizetype i = 0; i < first.size(); ++i) {
            QVERIFY(first[i] != second[i]);
            VideoSubtitleCue same = second[i];
            // With the id copied over, the cues are equal. So the id takes part in the comparison,
            // and it is the one thing in which two parses of a text differ.
            same.id = first[i].id;
            QCOMPARE(same, first[i]);
        }
    }

    void matchesLibavformat_data()
    {
        QTest::addColumn<bool>("vtt");
        QTest::newRow("srt") << false;
        QTest::newRow("webvtt") << true;
    }

    void matchesLibavformat()
    {
        QFETCH(bool, vtt);
        QList<std::pair<qint64, qint64>> times;
        const QString text = generated(3000, vtt, &times);
        QTemporaryDir folder;
        const QString path = folder.filePath(vtt ? QStringLiteral("cues.vtt") : QStringLiteral("cues.srt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        // Closing writes out what is still buffered, so the demuxer, which opens the file by its
        // path, sees all of it.
        file.close();
        const QList<DemuxedCue> demuxed = demux(path);
        const VideoSubtitleTrack cues = SubtitleParser::parse(text);
        // Checked against the fixed number first, so that a file the demuxer could not read, or
        // read only in part, is noticed before the parser is measured by it.
        QCOMPARE(demuxed.size(), 3000);
        QCOMPARE(cues.size(), demuxed.size());
        // The plus sign leaves "<>" alone, the same rule as in readsBlocks.
        static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
        for (qsizetype i = 0; i < cues.size(); ++i) {
            // The parser keeps seconds as doubles, so the product can fall just short of a whole
            // number: 1.005 * 1000 gives 1004.999…, which truncation would turn into 1004.
            QCOMPARE(std::llround(cues[i].start * 1000), demuxed[i].startMs);
            QCOMPARE(std::llround(cues[i].end * 1000), demuxed[i].endMs);
            QString expected = demuxed[i].text.trimmed().split(QLatin1Char('\n')).join(QLatin1Char(' '));
            expected.remove(tag);
            QCOMPARE(cues[i].text, expected);
        }
    }

    void readsNumbersStrictly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value"); // NaN: unreadable
        // NaN can mark unreadable input because a readable text never gives it: "nan" itself is
        // refused.
        const double no = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("integer") << "12" << 12.0;
        QTest::newRow("plus") << "+1.5" << 1.5;
        QTest::newRow("minus") << "-2" << -2.0;
        // Digits on one side of the dot are enough, as in ".5" and "5."; a dot alone is refused
        // below.
        QTest::newRow("fraction only") << ".5" << 0.5;
        QTest::newRow("dot last") << "5." << 5.0;
        QTest::newRow("exponent") << "2E-1" << 0.2;
        // Spaces are not skipped, so whoever calls readNumber has to cut them off first.
        QTest::newRow("space before") << " 1" << no;
        QTest::newRow("space after") << "1 " << no;
        QTest::newRow("empty") << "" << no;
        QTest::newRow("sign only") << "-" << no;
        QTest::newRow("dot only") << "." << no;
        QTest::newRow("bare exponent") << "1e" << no;
        QTest::newRow("nan") << "nan" << no;
        QTest::newRow("infinity") << "infinity" << no;
        QTest::newRow("overflow") << "1e400" << no;
        QTest::newRow("two signs") << "+-1" << no;
        // Only ASCII digits count, although Unicode classes this character as a digit too.
        QTest::newRow("arabic-indic digit") << QStringLiteral("\u0661") << no;
    }

    void readsNumbersStrictly()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        const std::optional<double> read = SubtitleParser::readNumber(text);
        if (std::isnan(value))
            QVERIFY(!read);
        else
            QCOMPARE(read, std::optional<double>(value));
    }

    void findsTheCurrentLine_data()
    {
        QTest::addColumn<QList<double>>("bounds"); // start, end pairs
        QTest::addColumn<double>("time");
        QTest::addColumn<bool>("pauseAtEnd");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("index"); // -1: none
        const QList<double> one{1.0, 2.0};
        QTest::newRow("at the start") << one << 1.0 << false << true << 0;
        QTest::newRow("at the end") << one << 2.0 << false << true << 0;
        // With the pause at a line's end the player may come to rest slightly past that end, and
        // the line should stay visible. 0.2 seconds late still counts, 0.36 does not, and both the
        // option and the pause are required.
        QTest::newRow("grace while paused") << one << 2.2 << true << false << 0;
        QTest::newRow("no grace while playing") << one << 2.2 << true << true << -1;
        QTest::newRow("no grace without the option") << one << 2.2 << false << false << -1;
        QTest::newRow("after the grace") << one << 2.36 << true << false << -1;
        QTest::newRow("before") << one << 0.5 << false << true << -1;
        QTest::newRow("not a number") << one << std::numeric_limits<double>::quiet_NaN() << false << true << -1;
        QTest::newRow("empty") << QList<double>{} << 1.0 << false << true << -1;
        // At 4.0 the line from 1 to 5 still runs, but the one that started last, from 2 to 3, is
        // over. The search looks at that latest line and does not fall back to an earlier one.
        QTest::newRow("earlier line still runs") << QList<double>{1.0, 5.0, 2.0, 3.0} << 4.0 << false << true << -1;
        // Of two lines with the same start the one further down the list wins, here index 1.
        QTest::newRow("same start, the later one") << QList<double>{1.0, 5.0, 1.0, 3.0} << 2.0 << false << true << 1;
    }

    void findsTheCurrentLine()
    {
        QFETCH(QList<double>, bounds);
        QFETCH(double, time);
        QFETCH(bool, pauseAtEnd);
        QFETCH(bool, playing);
        QFETCH(int, index);
        VideoSubtitleTrack cues;
        // Takes two bounds at a time; an empty list gives no cues.
        for (qsizetype i = 0; i + 1 < bounds.size(); i += 2)
            cues.append({QUuid::createUuid(), bounds[i], bounds[i + 1], QStringLiteral("x")});
        const std::optional<qsizetype> found = currentCueIndex(cues, time, pauseAtEnd, playing);
        // The index is cast because QCOMPARE wants the same type on both sides.
        QCOMPARE(found.value_or(-1), qsizetype(index));
    }
};

QTEST_GUILESS_MAIN(SubtitleParserTest)
#include "tst_subtitle_parser.moc"
