/*
 * Runs the desktop capture tools on real pictures and on clips that ffmpeg makes once, before the
 * first test. A test starts a capture as a coroutine, lets the event loop turn until its outcome
 * is finished, then decodes the resulting JPEG or audio and checks it against numbers known from
 * how the source was built. While the captures run, TMPDIR points to an empty folder of the test's
 * own, and after every test that folder must be empty again. The clips live in a second folder, so
 * that they don't disturb this check.
 */
#include "mining/DesktopMiningCaptureTools.h"

#include "base/TaskOutcome.h"
#include "client/KorvanelError.h"
#include "mining/MiningImageEncoder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace korvanel;

namespace {

// In milliseconds: two minutes, both for one run of a tool and for one capture.
constexpr int kMediaWait = 120000;
// Failures are told apart by their exact text as well as by type, so a change of wording in the
// client has to be made here too.
const QString unexpectedAnswer = QStringLiteral("Korvanel вернул неожиданный ответ.");
const QString tooLarge = QStringLiteral("Файл слишком большой для обработки.");

// The frame rate of the ramp clip, whose frame n is grey with luma 20 + 3n.
constexpr int rampRate = 20;

// Succeeds only on a normal exit with code 0; a program that can't start, crashes or outlasts the
// wait returns false, with its error output logged. The output array is written on success alone,
// and callers that don't need it pass nothing.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kMediaWait) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(u' ') << process.readAllStandardError();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// The ramp clip's frame number shown in a decoded frame.
int rampFrameNumber(const QByteArray& jpeg)
{
    const QImage image = QImage::fromData(jpeg, "JPEG");
    const int grey = qGray(image.pixel(image.width() / 2, image.height() / 2));
    // The JPEG's grey runs from 0 to 255 while video luma runs from 16 to 235, so the grey is
    // scaled back first. Frame 10 has luma 50 and decodes to a grey near 40; 40 * 219 / 255 + 16
    // is 50.35, and (50.35 - 20) / 3 rounds to 10. Neighbouring frames lie three luma steps apart,
    // which leaves about 1.5 steps for JPEG loss.
    const double luma = grey * 219.0 / 255.0 + 16;
    return int(std::lround((luma - 20) / 3));
}

// Mean grey over the area, from 0 for black to 255 for white. QRect's right and bottom are the
// last column and row inside it, hence the <= in the loops. The area must not be empty and must
// lie within the image.
double brightness(const QImage& image, const QRect& area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (area.width() * area.height());
}

} // namespace

class CaptureToolsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void jpegScalesDownNeverUp_data();
    void jpegScalesDownNeverUp();
    void jpegPutsTransparencyOnWhite();
    void jpegOverItsLimitFailsWithoutRetry();
    void readingImageHeightStaysInItsBounds_data();
    void readingImageHeightStaysInItsBounds();

    void videoTakesTheFramesShownAtTheirTimes_data();
    void videoTakesTheFramesShownAtTheirTimes();
    void videoFramesAreLimitedInSizeAndBytes();
    void videoAudioIsAnAacClipOfTheLine_data();
    void videoAudioIsAnAacClipOfTheLine();
    void videoWithoutSoundHasNoAudio();
    void videoIsTurnedAsTheFileAsks();
    void unreadableVideoIsAnUnexpectedAnswer_data();
    void unreadableVideoIsAnUnexpectedAnswer();
    void cancelledVideoEndsCancelledLeavingNoFile();

private:
    // Waits by running the event loop, so timers and coroutines of this thread go on meanwhile.
    // After a timeout the outcome comes back unfinished instead of failing here, because a QVERIFY
    // can't return from a function that has a result.
    template<typename T>
    std::shared_ptr<TaskOutcome<T>> finished(QCoro::Task<T>&& task)
    {
        auto outcome = watch(std::move(task));
        (void)QTest::qWaitFor([&outcome] { return outcome->finished; }, kMediaWait); // callers check the outcome
        return outcome;
    }
    QString clip(const QString& name) const { return m_clips.filePath(name); }
    QUrl clipUrl(const QString& name) const { return QUrl::fromLocalFile(clip(name)); }
    bool makeClips();

    QTemporaryDir m_clips;
    QTemporaryDir m_temporary; // the temporary folder while the tools run
    // Null when the variable was not set at all, which cleanupTestCase tells apart from an empty
    // value.
    QByteArray m_savedTemporaryFolder;
    DesktopMiningCaptureTools m_tools;
};

// Builds the whole set of source files in m_clips and stops at the first that fails. Some clips
// are made from earlier ones, so their order in the loop below matters.
bool CaptureToolsTest::makeClips()
{
    const QString ffmpeg = QStringLiteral("ffmpeg");
    // With -y ffmpeg overwrites an existing file instead of asking, so no run can hang on a
    // question.
    const QStringList quiet{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    const auto lavfi = [](const QString& graph) {
        return QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), graph};
    };

    // Grey frames numbered by their luma, a tone, long key-frame distance and
    // B-frames, so that exact frames need the decode forward from a key frame.
    QStringList ramp = quiet;
    // Three seconds at 20 frames give 60 frames with luma from 20 to 197, inside the video range,
    // so no two share a grey. Quantizer 0 keeps x264 lossless, and rampFrameNumber can trust the
    // values. A change of rate or luma formula here must be followed in rampRate and
    // rampFrameNumber.
    ramp << lavfi(QStringLiteral("color=black:size=160x120:rate=20:duration=3,format=yuv420p,geq=lum='20+3*N':cb=128:cr=128"))
         << lavfi(QStringLiteral("sine=frequency=440:duration=3")) << QStringLiteral("-c:v") << QStringLiteral("libx264")
         << QStringLiteral("-preset") << QStringLiteral("veryfast") << QStringLiteral("-g") << QStringLiteral("300")
         << QStringLiteral("-bf") << QStringLiteral("2") << QStringLiteral("-qp") << QStringLiteral("0") << QStringLiteral("-c:a")
         << QStringLiteral("aac") << QStringLiteral("-shortest") << clip(QStringLiteral("ramp.mp4"));

    // Copied without encoding again, so its frames are those of the ramp and can be numbered the
    // same way.
    QStringList silent = quiet;
    silent << QStringLiteral("-i") << clip(QStringLiteral("ramp.mp4")) << QStringLiteral("-c") << QStringLiteral("copy")
           << QStringLiteral("-an") << clip(QStringLiteral("silent.mp4"));

    QStringList wide = quiet;
    // Wider than the 960 pixels expected of a captured frame, so the frames have to be scaled
    // down.
    wide << lavfi(QStringLiteral("testsrc=size=1280x720:rate=25:duration=1"))
         << lavfi(QStringLiteral("sine=frequency=440:duration=1")) << QStringLiteral("-c:v") << QStringLiteral("libx264")
         << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
         << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-shortest") << clip(QStringLiteral("wide.mp4"));

    // Dark on the left, bright on the right, then a display matrix that
    // turns it a quarter.
    QStringList halves = quiet;
    halves << lavfi(QStringLiteral(
        "color=black:size=160x120:rate=20:duration=1,format=yuv420p,geq=lum='if(lt(X\\,W/2)\\,30\\,220)':cb=128:cr=128"))
           << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-qp") << QStringLiteral("0")
           << clip(QStringLiteral("halves.mp4"));
    // Only the metadata differs from halves.mp4: the stored pictures stay 160x120 and are turned
    // when shown.
    QStringList rotated = quiet;
    rotated << QStringLiteral("-i") << clip(QStringLiteral("halves.mp4")) << QStringLiteral("-c") << QStringLiteral("copy")
            << QStringLiteral("-metadata:s:v:0") << QStringLiteral("rotate=90") << clip(QStringLiteral("rotated.mp4"));
    // ffmpeg applies the display matrix while decoding, so this picture shows which way the turn
    // goes.
    QStringList reference = quiet;
    reference << QStringLiteral("-i") << clip(QStringLiteral("rotated.mp4")) << QStringLiteral("-frames:v") << QStringLiteral("1")
              << clip(QStringLiteral("rotated-reference.png"));

    // The ramp's tone alone: a readable media file with no video stream.
    QStringList sound = quiet;
    sound << QStringLiteral("-i") << clip(QStringLiteral("ramp.mp4")) << QStringLiteral("-vn") << QStringLiteral("-c")
          << QStringLiteral("copy") << clip(QStringLiteral("sound.m4a"));

    // ramp comes before silent and sound, halves before rotated, and rotated before reference,
    // since each of these reads the file of the one before it.
    for (const QStringList& arguments : {ramp, silent, wide, halves, rotated, reference, sound}) {
        if (!runTool(ffmpeg, arguments))
            return false;
    }

    QFile garbage(clip(QStringLiteral("garbage.mp4")));
    QByteArray noise(65536, '\0');
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator random(17);
    for (char& byte : noise)
        byte = char(random.bounded(256));
    QFile empty(clip(QStringLiteral("empty.mp4")));
    // Opening empty.mp4 for writing is enough to create it with zero bytes. The noise is flushed
    // when its QFile is destroyed on return.
    return garbage.open(QIODevice::WriteOnly) && garbage.write(noise) == noise.size() && empty.open(QIODevice::WriteOnly);
}

// A failed check here keeps the tests from running, so they can rely on both tools and all the
// clips. TMPDIR is changed last, after ffmpeg has made its files.
void CaptureToolsTest::initTestCase()
{
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty());
    QVERIFY(m_clips.isValid());
    QVERIFY(m_temporary.isValid());
    QVERIFY(makeClips());
    m_savedTemporaryFolder = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_temporary.path()));
    // Proves that Qt has taken the new folder; otherwise cleanup() would look into a folder the
    // captures don't use. The path is made canonical because a temporary folder may be reached
    // through a symbolic link.
    QCOMPARE(QDir::tempPath(), QDir(m_temporary.path()).canonicalPath());
}

void CaptureToolsTest::cleanupTestCase()
{
    if (m_savedTemporaryFolder.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_savedTemporaryFolder);
}

// Qt Test calls this after each data row too, so a left-over file is blamed on the row that made
// it. Hidden files count as well.
void CaptureToolsTest::cleanup()
{
    // No temporary file survives a capture, whatever its outcome.
    QCOMPARE(QDir(m_temporary.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
}

void CaptureToolsTest::jpegScalesDownNeverUp_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<double>("maximumSize");
    QTest::addColumn<double>("pixelRatio");
    QTest::addColumn<QSize>("encoded");

    // The longer side is held to the limit and the other follows: 1600 / 4000 is 0.4, and 3000 *
    // 0.4 is 1200.
    QTest::newRow("large landscape") << QSize(4000, 3000) << 1600.0 << 1.0 << QSize(1600, 1200);
    QTest::newRow("large portrait") << QSize(3000, 4000) << 1600.0 << 1.0 << QSize(1200, 1600);
    QTest::newRow("small stays") << QSize(800, 600) << 1600.0 << 1.0 << QSize(800, 600);
    QTest::newRow("exactly the limit") << QSize(960, 540) << 960.0 << 1.0 << QSize(960, 540);
    // A tenth of one pixel would round to 0 and leave no picture, so the short side stays at least
    // 1.
    QTest::newRow("thin line keeps a pixel") << QSize(1000, 1) << 100.0 << 1.0 << QSize(100, 1);
    // At ratio 2 this image measures 600x400 in logical units; the expected size shows that real
    // pixels are counted and kept.
    QTest::newRow("grab of a 2x screen") << QSize(1200, 800) << 1600.0 << 2.0 << QSize(1200, 800);
}

void CaptureToolsTest::jpegScalesDownNeverUp()
{
    QFETCH(QSize, source);
    QFETCH(double, maximumSize);
    QFETCH(double, pixelRatio);
    QFETCH(QSize, encoded);

    QImage image(source, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    image.setDevicePixelRatio(pixelRatio);
    const auto outcome = finished(m_tools.jpeg(image, maximumSize, MiningCaptureTools::pictureMaximumBytes));
    QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
    // FF D8 opens every JPEG stream.
    QVERIFY(outcome->value->startsWith("\xFF\xD8"));
    const QImage decoded = QImage::fromData(*outcome->value, "JPEG");
    QCOMPARE(decoded.size(), encoded);
    // The image has one colour, so a last row or column missed in scaling would show here. The
    // margin of 4 allows for JPEG loss.
    QVERIFY(std::abs(decoded.pixelColor(encoded.width() - 1, encoded.height() - 1).blue() - 160) <= 4); // to the corner
}

// JPEG has no alpha, and Qt::transparent is black with alpha 0, so dropping the alpha without a
// white ground would give a black picture.
void CaptureToolsTest::jpegPutsTransparencyOnWhite()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const auto outcome = finished(m_tools.jpeg(image, 1600, MiningCaptureTools::pictureMaximumBytes));
    QVERIFY(outcome->succeeded());
    QVERIFY(qGray(QImage::fromData(*outcome->value, "JPEG").pixel(32, 32)) > 250);
}

void CaptureToolsTest::jpegOverItsLimitFailsWithoutRetry()
{
    // Noise does not compress: far more than 20,000 bytes at any quality
    // worth sending, and no smaller attempt is made.
    QImage noise(800, 800, QImage::Format_RGB32);
    // At 800x800 the noise is already under the 1600 limit, so scaling can't bring the bytes down.
    // Setting the alpha bits keeps each random pixel opaque.
    QRandomGenerator random(3);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xFF000000u);
    const auto large = finished(m_tools.jpeg(noise, 1600, 20000));
    QVERIFY(large->failedWith<KorvanelError>());
    QCOMPARE(large->errorText(), tooLarge);

    // A null image has nothing to encode and ends with the same message as one that is too large.
    const auto null = finished(m_tools.jpeg(QImage(), 1600, MiningCaptureTools::pictureMaximumBytes));
    QCOMPARE(null->errorText(), tooLarge);
}

void CaptureToolsTest::readingImageHeightStaysInItsBounds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minimumHeight");
    QTest::addColumn<int>("maximumHeight");

    // One character gets the least height, 220, and 6800 characters stop at the greatest, 3000.
    // The middle row excludes both bounds, so its height must come from the text.
    QTest::newRow("short text") << QStringLiteral("猫") << 220 << 220;
    QTest::newRow("a paragraph") << QStringLiteral("吾輩は猫である。名前はまだ無い。").repeated(12) << 221 << 2999;
    QTest::newRow("very long text") << QStringLiteral("どこで生れたかとんと見当がつかぬ。").repeated(400) << 3000 << 3000;
}

void CaptureToolsTest::readingImageHeightStaysInItsBounds()
{
    QFETCH(QString, text);
    QFETCH(int, minimumHeight);
    QFETCH(int, maximumHeight);

    const QString title = QStringLiteral("Книга · 3");
    const QImage picture = MiningImageEncoder::readingPicture(title, text);
    QCOMPARE(picture.width(), 1000);
    QVERIFY2(picture.height() >= minimumHeight && picture.height() <= maximumHeight,
             qPrintable(QString::number(picture.height())));
    // Text inside the inset, white margins around it.
    QVERIFY(brightness(picture, QRect(0, 0, 1000, 40)) == 255);
    QVERIFY(brightness(picture, QRect(0, 0, 40, picture.height())) == 255);
    // The first 40 rows inside the inset, at the left, must hold some ink; a blank picture would
    // pass the margin checks alone.
    QVERIFY(brightness(picture, QRect(40, 40, 300, 40)) < 245);

    // The JPEG has the picture limits: a tall picture comes out 1600 high.
    const auto outcome = finished(m_tools.readingImage(title, text));
    QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
    QCOMPARE(QImage::fromData(*outcome->value, "JPEG").size(), MiningImageEncoder::targetSize(picture.size(), 1600));
}

void CaptureToolsTest::videoTakesTheFramesShownAtTheirTimes_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("firstFrame");
    QTest::addColumn<double>("span");

    // The expected window is two seconds long and starts 0.75 s before the asked time: 1.5 gives
    // 0.75 to 2.75. Near the start it is moved to 0 rather than shortened, and for a time past the
    // end it runs from 1.0 to 2.99, just short of the clip's three seconds.
    QTest::newRow("middle") << 1.5 << 0.75 << 2.0;
    QTest::newRow("start") << 0.2 << 0.0 << 2.0;
    QTest::newRow("beyond the end") << 10.0 << 1.0 << 1.99;
}

void CaptureToolsTest::videoTakesTheFramesShownAtTheirTimes()
{
    QFETCH(double, time);
    QFETCH(double, firstFrame);
    QFETCH(double, span);

    const auto outcome = finished(m_tools.video(clipUrl(QStringLiteral("silent.mp4")), time, 0, 1));
    QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
    const MiningCapture& capture = *outcome->value;
    QCOMPARE(capture.frames.size(), 12);
    for (int i = 0; i < 12; ++i) {
        // Twelve frames have eleven gaps, and each time is rounded to 1/600 s. In the middle row i
        // = 1 gives 0.75 + 2/11 = 0.9318, rounded to 559/600 = 0.9317; times 20 that is 18.63, so
        // frame 18 is on screen. The 1e-6 keeps a product such as 14.9999999 from falling to the
        // frame before.
        const double at = std::round((firstFrame + span * i / 11) * 600) / 600;
        QCOMPARE(rampFrameNumber(capture.frames[i]), int(std::floor(at * rampRate + 1e-6)));
    }
    // The still picture is the seventh of the twelve, byte for byte, not a separate capture.
    QCOMPARE(capture.image, capture.frames[6]);
}

void CaptureToolsTest::videoFramesAreLimitedInSizeAndBytes()
{
    // A one-second clip: frames from 0 to 0.99 s, all twelve there.
    const auto outcome = finished(m_tools.video(clipUrl(QStringLiteral("wide.mp4")), 0.4, 0, 1));
    QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
    QCOMPARE(outcome->value->frames.size(), 12);
    for (const QByteArray& frame : outcome->value->frames) {
        QVERIFY(frame.size() <= MiningCaptureTools::frameMaximumBytes);
        // 1280x720 shrinks by 0.75 to a longer side of 960.
        QCOMPARE(QImage::fromData(frame, "JPEG").size(), QSize(960, 540));
    }
    QVERIFY(outcome->value->audio.has_value());
}

void CaptureToolsTest::videoAudioIsAnAacClipOfTheLine_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("seconds");

    // Only the length is checked, against the three-second ramp: a reversed range still gives a
    // tenth of a second, and a line from 2.5 to 5.0 ends with the clip after 0.5 s.
    QTest::newRow("a subtitle line") << 1.0 << 2.0 << 1.0;
    QTest::newRow("end before start") << 2.0 << 1.0 << 0.1;
    QTest::newRow("line past the end") << 2.5 << 5.0 << 0.5;
}

void CaptureToolsTest::videoAudioIsAnAacClipOfTheLine()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, seconds);

    const auto outcome = finished(m_tools.video(clipUrl(QStringLiteral("ramp.mp4")), 1.5, start, end));
    QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
    QVERIFY(outcome->value->audio.has_value());
    QCOMPARE(outcome->value->frames.size(), 12);

    // Written beside the clips, since a file in m_temporary would fail cleanup(). Rows share the
    // name, hence Truncate.
    const QString written = clip(QStringLiteral("clip.m4a"));
    QFile file(written);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(*outcome->value->audio);
    // Closing flushes the bytes before ffprobe, a separate process, reads the file.
    file.close();
    QByteArray probe;
    QVERIFY(runTool(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                     QStringLiteral("format=format_name,duration:format_tags=major_brand:stream=codec_type,codec_name"),
                     QStringLiteral("-of"), QStringLiteral("json"), written},
                    &probe));
    const QJsonObject report = QJsonDocument::fromJson(probe).object();
    const QJsonArray streams = report.value(u"streams").toArray();
    // A single stream shows that no video was carried along with the sound.
    QCOMPARE(streams.size(), 1);
    QCOMPARE(streams[0].toObject().value(u"codec_type").toString(), QStringLiteral("audio"));
    QCOMPARE(streams[0].toObject().value(u"codec_name").toString(), QStringLiteral("aac"));
    const QJsonObject format = report.value(u"format").toObject();
    // ffprobe names the whole MP4 family in one list, m4a among them, so the major brand is needed
    // to tell an audio file from a video. A brand has four characters, hence the space after M4A.
    QVERIFY(format.value(u"format_name").toString().contains(u"m4a"));
    QCOMPARE(format.value(u"tags").toObject().value(u"major_brand").toString(), QStringLiteral("M4A "));
    const double duration = format.value(u"duration").toString().toDouble();
    QVERIFY2(std::abs(duration - seconds) < 0.05, qPrintable(QString::number(duration)));
}

// A range of sound is asked for, but a clip without an audio stream still succeeds, with its
// frames and an empty audio value.
void CaptureToolsTest::videoWithoutSoundHasNoAudio()
{
    const auto outcome = finished(m_tools.video(clipUrl(QStringLiteral("silent.mp4")), 1, 0.5, 1.5));
    QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
    QCOMPARE(outcome->value->frames.size(), 12);
    QVERIFY(!outcome->value->image.isEmpty());
    QVERIFY(!outcome->value->audio.has_value());
}

void CaptureToolsTest::videoIsTurnedAsTheFileAsks()
{
    QByteArray probe;
    QVERIFY(runTool(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"), QStringLiteral("-of"),
                     QStringLiteral("json"), clip(QStringLiteral("rotated.mp4"))},
                    &probe));
    // Makes sure that the clip really asks to be turned before the capture is judged by it.
    QVERIFY(probe.contains("Display Matrix"));

    const auto outcome = finished(m_tools.video(clipUrl(QStringLiteral("rotated.mp4")), 0.5, 0, 1));
    QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
    const QImage frame = QImage::fromData(outcome->value->image, "JPEG");
    const QImage reference(clip(QStringLiteral("rotated-reference.png")));
    QCOMPARE(reference.size(), QSize(120, 160));
    QCOMPARE(frame.size(), reference.size());
    // Once turned, the edge between dark and bright runs across at row 80. The areas cover rows 0
    // to 69 and 90 to 159 and leave out the 20 around it, where JPEG blurs the edge.
    const QRect top(0, 0, 120, 70);
    const QRect bottom(0, 90, 120, 70);
    // Which half is bright depends on the direction of the turn, so it is compared with ffmpeg's
    // own picture. The size alone can't tell a quarter turn left from one right.
    QCOMPARE(brightness(frame, top) > brightness(frame, bottom), brightness(reference, top) > brightness(reference, bottom));
    // The halves differ by about 220 grey levels in the source, so a gap of 100 is out of reach
    // for noise in a flat picture.
    QVERIFY(std::abs(brightness(frame, top) - brightness(frame, bottom)) > 100);
}

void CaptureToolsTest::unreadableVideoIsAnUnexpectedAnswer_data()
{
    QTest::addColumn<QUrl>("url");

    // The cases fail for different reasons, from noise and no bytes to a path that was never made,
    // a file with sound only and an address that isn't a local path, yet the user gets one message
    // for all of them.
    QTest::newRow("garbage") << clipUrl(QStringLiteral("garbage.mp4"));
    QTest::newRow("empty file") << clipUrl(QStringLiteral("empty.mp4"));
    QTest::newRow("missing file") << clipUrl(QStringLiteral("missing.mp4"));
    QTest::newRow("sound without pictures") << clipUrl(QStringLiteral("sound.m4a"));
    QTest::newRow("not a local file") << QUrl(QStringLiteral("https://example.invalid/video.mp4"));
}

void CaptureToolsTest::unreadableVideoIsAnUnexpectedAnswer()
{
    QFETCH(QUrl, url);
    const auto outcome = finished(m_tools.video(url, 1, 0, 1));
    // A failure of the client's own type, so none of these may end as cancelled or as some other
    // error.
    QVERIFY(outcome->failedWith<KorvanelError>());
    QCOMPARE(outcome->errorText(), unexpectedAnswer);
}

void CaptureToolsTest::cancelledVideoEndsCancelledLeavingNoFile()
{
    CancelSource before;
    before.cancel();
    // With a token cancelled beforehand the capture must end as cancelled, not succeed or fail,
    // although the clip is readable.
    QVERIFY(finished(m_tools.video(clipUrl(QStringLiteral("ramp.mp4")), 1, 0, 1, before.token()))->cancelled());

    // Cancelled while the worker runs: between two frames, during the audio,
    // or after the last step; the outcome is the same and cleanup() finds
    // no temporary file.
    CancelSource during;
    // finished() would wait at once, so the task is watched directly, which leaves room to set the
    // timer first.
    auto outcome = watch(m_tools.video(clipUrl(QStringLiteral("ramp.mp4")), 1, 0, 3, during.token()));
    // The zero timer fires only when the event loop turns, in the wait below, so video() has
    // already been called by then. The lambda holds a reference to during, which lives until that
    // wait is over.
    QTimer::singleShot(0, this, [&during] { during.cancel(); });
    QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kMediaWait);
    QVERIFY(outcome->cancelled());
}

// Drawing text into a picture needs the fonts of a GUI application, so this test can't use the
// guiless main.
QTEST_MAIN(CaptureToolsTest)
#include "tst_capture_tools.moc"
