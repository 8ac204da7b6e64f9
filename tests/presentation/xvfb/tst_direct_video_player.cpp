// The word video example's direct player on a real X server: a 2 s clip
// made by the ffmpeg command for the run. A handle without picture or sound
// shows, through mpv's own properties, that the clip loads paused, takes the
// volume it was made with on the first show and each new one, and pauses
// when hidden; the render path under Xvfb's software OpenGL draws the clip's
// picture into the widget, and a file that is no video leaves it black.

#include "base/SettingsStore.h"
#include "model/KorvanelLocalization.h"
#include "presentation/wordvideo/NativeExamplePlayer.h"
#include "presentation/wordvideo/WordVideoExample.h"
#include "presentation/WordVideoProcess.h"

#include "ResidentGLDriver.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using namespace korvanel;

namespace {

// Milliseconds. An upper limit only: each wait ends as soon as its condition holds.
constexpr int playerWait = 30000;

// Distinct colours in the top half of the picture, away from the play mark
// drawn in the middle.
int distinctColoursInTopHalf(const QImage& image)
{
    QSet<QRgb> seen;
    // A 180 pixel high picture is read from row 0 to 64 (90 - 25 = 65 rows); one under 52 rows
    // gives 0 colours. Alpha is forced to opaque, so pixels that differ only in alpha count once.
    for (int y = 0; y < image.height() / 2 - 25; ++y)
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y) | 0xff000000u);
    return int(seen.size());
}

double numberProperty(const NativeExamplePlayer& player, const char* name)
{
    bool ok = false;
    const double value = player.playerProperty(name).toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

// The two files are made once and only read by the slots, while each slot builds its own player.
class DirectVideoPlayerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QVERIFY2(!ffmpeg.isEmpty(), "the ffmpeg command is needed to make the clip");
        QVERIFY(directory.isValid());
        clip = directory.filePath(QStringLiteral("clip.mp4"));
        QProcess make;
        // The arguments go to ffmpeg as a list, with no shell to quote for. They ask for 2 s of a
        // moving test pattern, 50 frames at 25 a second, with a 440 Hz tone, so no sample file has
        // to be stored.
        make.start(ffmpeg,
                   {QStringLiteral("-nostdin"),
                    QStringLiteral("-loglevel"),
                    QStringLiteral("error"),
                    QStringLiteral("-f"),
                    QStringLiteral("lavfi"),
                    QStringLiteral("-i"),
                    QStringLiteral("testsrc=duration=2:size=320x180:rate=25"),
                    QStringLiteral("-f"),
                    QStringLiteral("lavfi"),
                    QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:duration=2"),
                    QStringLiteral("-c:v"),
                    QStringLiteral("mpeg4"),
                    QStringLiteral("-pix_fmt"),
                    QStringLiteral("yuv420p"),
                    QStringLiteral("-c:a"),
                    QStringLiteral("aac"),
                    QStringLiteral("-shortest"),
                    QStringLiteral("-y"),
                    clip});
        // False when ffmpeg did not start or took over 60 s; the exit code means something only
        // after this.
        QVERIFY(make.waitForFinished(60000));
        QCOMPARE(make.exitCode(), 0);
        QVERIFY(QFileInfo(clip).size() > 0);
        broken = directory.filePath(QStringLiteral("broken.mp4"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file exists and has a video's name, so a failure to load comes from its content. It
        // is closed when this slot returns, before a player opens it.
        file.write(QByteArray(4096, 'x'));
    }

    // The outputs are static, so one slot's choice would reach the next. QtTest calls this after
    // each slot and data row, failed ones included.
    void cleanup() { NativeExamplePlayer::setOutputs(QString(), QString()); }

    void loadsPausedFollowsTheVolumeAndPausesWhenHidden()
    {
        // Set before the player is made. mpv's null outputs drop picture and sound, so no sound
        // device is needed.
        NativeExamplePlayer::setOutputs(QStringLiteral("null"), QStringLiteral("null"));
        NativeExamplePlayer player(QUrl::fromLocalFile(clip), 0.4);
        player.resize(320, 180);
        QVERIFY(!player.hasPlayer()); // made on the first show
        // The spy comes before show(), which makes the handle and starts the load; a later one
        // could miss the signal.
        QSignalSpy loaded(&player, &NativeExamplePlayer::fileLoaded);
        player.show();
        QVERIFY(player.hasPlayer());
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, playerWait);
        QCOMPARE(player.playerProperty("pause"), QStringLiteral("yes"));
        // mpv counts volume from 0 to 100, so the 0.4 given to the constructor reads 40.
        QCOMPARE(numberProperty(player, "volume"), 40.0);
        QVERIFY(!player.hasFailed());

        player.setVolume(0.7);
        QCOMPARE(numberProperty(player, "volume"), 70.0);
        // NaN means full volume, while a number below the range is cut to its edge: -3 gives 0,
        // not -300.
        player.setVolume(std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(numberProperty(player, "volume"), 100.0);
        player.setVolume(-3);
        QCOMPARE(numberProperty(player, "volume"), 0.0);

        // The clip loaded paused, so it has to play first for the pause after hide() to prove
        // anything.
        player.setPaused(false);
        QCOMPARE(player.playerProperty("pause"), QStringLiteral("no"));
        player.hide();
        QCOMPARE(player.playerProperty("pause"), QStringLiteral("yes"));
        // Shown again: the same handle, still paused, nothing loaded twice.
        player.show();
        QCOMPARE(player.playerProperty("pause"), QStringLiteral("yes"));
        QCOMPARE(loaded.size(), 1);
    }

    // The handle outlives the failure: volume and hiding are still used after it and must do no
    // harm.
    void aFileThatIsNoVideoFails()
    {
        NativeExamplePlayer::setOutputs(QStringLiteral("null"), QStringLiteral("null"));
        NativeExamplePlayer player(QUrl::fromLocalFile(broken), 1);
        QSignalSpy failed(&player, &NativeExamplePlayer::loadFailed);
        player.show();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, playerWait);
        QVERIFY(player.hasFailed());
        player.setVolume(0.5); // still answers
        player.hide();
    }

    // The view makes the direct player for a direct link, with the stored
    // volume, and follows a change of the stored volume.
    void theViewFollowsTheStoredVolume()
    {
        NativeExamplePlayer::setOutputs(QStringLiteral("null"), QStringLiteral("null"));
        QTemporaryDir settingsDirectory;
        SettingsStore store(settingsDirectory.filePath(QStringLiteral("settings.json")));
        // A global pointer to a local store, so it is set back to null at the end, before the
        // store is destroyed.
        KorvanelLocalization::setSettingsStore(&store);
        store.set(QStringLiteral("wordVideoVolume"), 0.25);
        // Names under .invalid never resolve, so no clip loads here. The checks cover the view,
        // the handle and its volume, not the picture.
        WordVideoExample view(QUrl(QStringLiteral("https://cdn.example.invalid/word.mp4")), std::nullopt, store);
        view.show();
        QVERIFY(view.toggleButton()->isVisible());
        view.toggleButton()->click();
        QVERIFY(view.isShowingPlayer());
        QCOMPARE(view.toggleButton()->text(), QStringLiteral("Скрыть видео-пример"));
        NativeExamplePlayer* player = view.nativePlayer();
        QVERIFY(player);
        QVERIFY(player->isVisible());
        QVERIFY(player->hasPlayer());
        QCOMPARE(numberProperty(*player, "volume"), 25.0);
        // The layout may settle after the click, hence the wait. The height is 9/16 of the width,
        // 270 for 480, with one pixel left for rounding.
        QTRY_VERIFY(player->width() > 0 && qAbs(player->width() * 9 / 16 - player->height()) <= 1);
        QVERIFY(player->width() <= 480);
        store.set(QStringLiteral("wordVideoVolume"), 0.5);
        QCOMPARE(numberProperty(*player, "volume"), 50.0);
        view.toggleButton()->click();
        QVERIFY(!view.isShowingPlayer());
        // The view stops showing the player at once but may let go of it later, so this is waited
        // for. `player` must not be used from here on.
        QTRY_VERIFY(!view.nativePlayer());
        QVERIFY(view.openButton()->isVisible());
        KorvanelLocalization::setSettingsStore(nullptr);
    }

    // The slot below runs once for each row, with cleanup() after each.
    void rendersTheClipIntoTheWidget_data()
    {
        QTest::addColumn<bool>("video");
        QTest::newRow("clip") << true;
        QTest::newRow("no video: black") << false;
    }

    void rendersTheClipIntoTheWidget()
    {
        QFETCH(bool, video);
        // Only the sound goes to null here, so that the widget renders the picture itself.
        NativeExamplePlayer::setOutputs(QString(), QStringLiteral("null"));
        NativeExamplePlayer player(QUrl::fromLocalFile(video ? clip : broken), 1);
        player.resize(320, 180);
        QSignalSpy loaded(&player, &NativeExamplePlayer::fileLoaded);
        QSignalSpy failed(&player, &NativeExamplePlayer::loadFailed);
        player.show();
        QVERIFY(QTest::qWaitForWindowExposed(&player));
        if (video) {
            QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, playerWait);
            // A loaded file has not yet been drawn, and a grab before the first rendered frame
            // could miss the picture.
            QTRY_VERIFY_WITH_TIMEOUT(player.renderedFrames() > 0, playerWait);
            QCOMPARE(player.playerProperty("pause"), QStringLiteral("yes"));
            const QImage frame = player.grabFramebuffer();
            frame.save(QStringLiteral(KORVANEL_SCREENSHOT_DIR "/direct-video-player.png"));
            // A widget without a picture has 1 colour here, as the other row shows; the test
            // pattern has more than 4.
            QVERIFY2(distinctColoursInTopHalf(frame) > 4, "the clip's colour bars reach the widget");
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, playerWait);
            const QImage frame = player.grabFramebuffer();
            QCOMPARE(distinctColoursInTopHalf(frame), 1);
            // The top half has a single colour but this does not say which, so a pixel in the
            // middle is checked for black.
            QCOMPARE(frame.pixel(frame.width() / 2, frame.height() / 2) | 0xff000000u, 0xff000000u);
        }
    }

private:
    // Removes both files when the test object goes at the end of main().
    QTemporaryDir directory;
    QString clip;
    QString broken;
};

// Written out instead of QTEST_MAIN because the first two calls must come before the QApplication.
// The number of failures becomes the exit code.
int main(int argc, char* argv[])
{
    keepGLDriverResident();
    WordVideoProcess::prepare();
    QApplication app(argc, argv);
    DirectVideoPlayerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_direct_video_player.moc"
