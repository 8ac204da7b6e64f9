/*
 * Checks the pure arithmetic behind cutting stills, short frame runs and audio out of a video, so
 * no video file is opened. Each _data slot fills a table and the slot of the same name without the
 * suffix runs once per row of it. Two tables feed a duration and positions to
 * VideoContextTimes::make and compare the fields of its result; the third turns a display matrix
 * into an angle.
 */
#include "mining/VideoContextTimes.h"

#include "core/MiningCaptureTools.h"
#include "mining/VideoContextExtractor.h"

#include <QTest>

#include <array>
#include <cmath>
#include <limits>

using DisplayMatrix = std::array<std::int32_t, 9>;
// QFETCH and addColumn need the type known to Qt's meta-type system. The alias matters too: the
// comma in std::array<std::int32_t, 9> would split the macro's argument in two.
Q_DECLARE_METATYPE(DisplayMatrix)

using namespace korvanel;

class VideoContextTimesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frameWindowFollowsThePositionInsideTheFile_data();
    void frameWindowFollowsThePositionInsideTheFile();
    void audioStretchLastsAtLeastATenthUnlessTheFileEnds_data();
    void audioStretchLastsAtLeastATenthUnlessTheFileEnds();
    void displayMatrixGivesAClockwiseTurn_data();
    void displayMatrixGivesAClockwiseTurn();
};

void VideoContextTimesTest::frameWindowFollowsThePositionInsideTheFile_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("still");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("span");

    // The window starts 0.75 s before the position, lasts up to 2 s and ends at least 0.01 s
    // before the file does. Here 0.5 - 0.75 is raised to 0, and the span is cut to 1 - 0.01 =
    // 0.99.
    QTest::newRow("one-second clip") << 1.0 << 0.5 << 0.5 << 0.0 << 0.99;
    QTest::newRow("middle of a long file") << 10.0 << 5.0 << 5.0 << 4.25 << 2.0;
    // 9.9 - 0.75 = 9.15 would leave too little room, so the start falls back to 10 - 2 = 8 and the
    // span stops at 9.99.
    QTest::newRow("near the end") << 10.0 << 9.9 << 9.9 << 8.0 << 1.99;
    // The still stays 0.05 s inside the file: 10 - 0.05 = 9.95.
    QTest::newRow("beyond the end") << 10.0 << 20.0 << 9.95 << 8.0 << 1.99;
    QTest::newRow("negative time") << 10.0 << -3.0 << 0.0 << 0.0 << 2.0;
    QTest::newRow("early in the file") << 3.0 << 0.5 << 0.5 << 0.0 << 2.0;
    // Here 0.03 - 0.05 is negative, so the still is held at 0.
    QTest::newRow("shorter than the margin") << 0.03 << 0.02 << 0.0 << 0.0 << 0.02;
    QTest::newRow("position not a number") << 10.0 << std::numeric_limits<double>::quiet_NaN() << 0.0 << 0.0 << 2.0;
}

void VideoContextTimesTest::frameWindowFollowsThePositionInsideTheFile()
{
    QFETCH(double, duration);
    QFETCH(double, time);
    QFETCH(double, still);
    QFETCH(double, first);
    QFETCH(double, span);

    const VideoContextTimes times = VideoContextTimes::make(duration, time, 0, 1);
    QCOMPARE(times.stillTime, still);
    // An absolute tolerance, because the expected start can be 0, where a relative comparison
    // would reject the slightest rounding error.
    QVERIFY(std::abs(times.firstFrame - first) < 1e-9);
    QVERIFY(std::abs(times.span - span) < 1e-9);
    QCOMPARE(times.frameTimes.size(), MiningCaptureTools::videoFrameCount);
    for (int i = 0; i < times.frameTimes.size(); ++i) {
        // Twelve frames make eleven equal steps, both ends included, each rounded to 1/600 s. In
        // the 10 s file at 5 s, frame 1 is 4.25 + 2/11 = 4.4318, which rounds to 2659/600.
        const double expected = std::round((first + span * i / 11) * 600) / 600;
        QCOMPARE(times.frameTimes[i], expected);
        QVERIFY(times.frameTimes[i] >= 0 && times.frameTimes[i] < duration);
    }
    QCOMPARE(times.frameTimes.first(), VideoContextTimes::onFrameGrid(first));
    QCOMPARE(times.frameTimes.last(), VideoContextTimes::onFrameGrid(first + span));
}

void VideoContextTimesTest::audioStretchLastsAtLeastATenthUnlessTheFileEnds_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");

    QTest::newRow("a subtitle line") << 10.0 << 2.0 << 3.5 << 2.0 << 3.5;
    QTest::newRow("end before start") << 10.0 << 2.0 << 1.0 << 2.0 << 2.1;
    QTest::newRow("shorter than a tenth") << 10.0 << 2.0 << 2.05 << 2.0 << 2.1;
    QTest::newRow("negative start") << 10.0 << -1.0 << 1.0 << 0.0 << 1.0;
    // The file's end wins over the minimum length: the start is pulled back to 9.99 and just 0.01
    // s remains.
    QTest::newRow("start after the end") << 10.0 << 12.0 << 13.0 << 9.99 << 10.0;
    QTest::newRow("end after the end") << 10.0 << 9.0 << 11.0 << 9.0 << 10.0;
    // An infinite end is not clamped to the duration as 11 is above; it counts as no end, which
    // leaves the minimum of a tenth.
    QTest::newRow("end not a number") << 10.0 << 4.0 << std::numeric_limits<double>::infinity() << 4.0 << 4.1;
}

void VideoContextTimesTest::audioStretchLastsAtLeastATenthUnlessTheFileEnds()
{
    QFETCH(double, duration);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, from);
    QFETCH(double, to);

    const VideoContextTimes times = VideoContextTimes::make(duration, 1, start, end);
    QCOMPARE(times.audioStart, VideoContextTimes::onFrameGrid(from));
    QCOMPARE(times.audioEnd, VideoContextTimes::onFrameGrid(to));
}

void VideoContextTimesTest::displayMatrixGivesAClockwiseTurn_data()
{
    QTest::addColumn<DisplayMatrix>("matrix");
    QTest::addColumn<double>("clockwise");

    // The matrix holds fixed-point numbers: 1.0 is 1 << 16 in the turning and scaling entries, but
    // 1 << 30 in the last one.
    constexpr std::int32_t one = 1 << 16;
    constexpr std::int32_t w = 1 << 30;
    QTest::newRow("identity") << DisplayMatrix{one, 0, 0, 0, one, 0, 0, 0, w} << 0.0;
    // The matrix a "rotate=90" tag writes: ffmpeg turns such a picture a
    // quarter counter-clockwise.
    QTest::newRow("quarter") << DisplayMatrix{0, -one, 0, one, 0, 0, 0, 0, w} << 270.0;
    QTest::newRow("other quarter") << DisplayMatrix{0, one, 0, -one, 0, 0, 0, 0, w} << 90.0;
    QTest::newRow("half") << DisplayMatrix{-one, 0, 0, 0, -one, 0, 0, 0, w} << 180.0;
    // A matrix of zeros has no scale and so no angle; the result must still be a usable 0.
    QTest::newRow("empty") << DisplayMatrix{} << 0.0;
}

void VideoContextTimesTest::displayMatrixGivesAClockwiseTurn()
{
    QFETCH(DisplayMatrix, matrix);
    QFETCH(double, clockwise);
    QCOMPARE(VideoContextExtractor::displayRotation(matrix), clockwise);
}

QTEST_GUILESS_MAIN(VideoContextTimesTest)
#include "tst_video_context_times.moc"
