// The player state's own rules over a scripted backend, where the ticks
// come at the times the test chooses: volume, gaps, silence skips, the pause
// at a line's end, the hover pause, line steps and the restore's wishes.

#include "video/LocalVideoPlayerState.h"

#include "ScriptedBackend.h"
#include "base/SettingsStore.h"
#include "support/LocalizationStore.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace korvanel;
using korvanel::test::ScriptedBackend;

namespace {

// Cues keep the order of the pairs and nothing is checked or sorted, so a test can hand over
// overlapping lines on purpose. Each cue gets its own new id.
VideoSubtitleTrack track(const QList<std::pair<double, double>>& bounds)
{
    VideoSubtitleTrack cues;
    for (const auto& [start, end] : bounds)
        cues.append({QUuid::createUuid(), start, end, QStringLiteral("line")});
    return cues;
}

// The order of the members matters. The settings need the folder's path and the localization scope
// needs the settings, while the player state comes last and so is destroyed first, while the
// settings it was given still exist. The backend pointer only borrows: the object belongs to the
// player state.
struct Fixture {
    QTemporaryDir folder;
    SettingsStore settings{folder.filePath(QStringLiteral("settings.json"))};
    LocalizationStore scope{settings};
    ScriptedBackend* backend = nullptr;
    std::unique_ptr<LocalVideoPlayerState> state;

    // The failure test compares Russian messages, so the language is set before a player exists.
    Fixture() { settings.set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru")); }
    LocalVideoPlayerState& make()
    {
        auto owned = std::make_unique<ScriptedBackend>();
        // The pointer is taken before the move, because afterwards `owned` is empty and the tests
        // would have no way to reach the backend.
        backend = owned.get();
        state = std::make_unique<LocalVideoPlayerState>(settings, std::move(owned));
        return *state;
    }
    // Loads at `start` and lands the restore.
    LocalVideoPlayerState& playing(double start)
    {
        LocalVideoPlayerState& player = make();
        player.load(QStringLiteral("/clip.mp4"), true, start);
        // Both calls are needed to finish the restore. Before that, ticks are ignored and play()
        // is only kept as a wish. The restore leaves no entry in the backend's seeks, so a test
        // can count its own from zero.
        backend->becomeReady();
        backend->land();
        return player;
    }
    void tickAt(double time)
    {
        // The time is set before the update, since the update is where the state acts on it. Times
        // may jump forwards or backwards.
        backend->time = time;
        state->updatePlaybackState();
    }
};

} // namespace

class PlayerStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAndStoresTheVolume()
    {
        Fixture empty;
        LocalVideoPlayerState& fresh = empty.make();
        QCOMPARE(fresh.volume(), 1.0);
        QCOMPARE(fresh.volumeBeforeMute(), 1.0);
        QCOMPARE(empty.backend->gain, 1.0);

        Fixture silent;
        // Stored before make(), because the state takes its first volume from the settings while
        // it is being built.
        silent.settings.set(LocalVideoPlayerState::volumeKey, 0.0);
        LocalVideoPlayerState& muted = silent.make();
        QCOMPARE(muted.volume(), 0.0);
        // A stored silence says nothing of an earlier loudness, so unmuting falls back to full
        // volume.
        QCOMPARE(muted.volumeBeforeMute(), 1.0);

        muted.setVolume(0.4);
        // Above the range: 1.7 is cut to 1.0, and the cut value is what gets stored.
        muted.setVolume(1.7);
        QCOMPARE(muted.volume(), 1.0);
        QCOMPARE(silent.settings.number(LocalVideoPlayerState::volumeKey), std::optional<double>(1.0));
        muted.setVolume(0.3);
        // Below the range: -0.2 becomes 0.0, which counts as muting. The volume to return to is
        // then the last audible one, 0.3, and not the 1.0 set before it.
        muted.setVolume(-0.2);
        QCOMPARE(silent.settings.number(LocalVideoPlayerState::volumeKey), std::optional<double>(0.0));
        QCOMPARE(muted.volumeBeforeMute(), 0.3);
        // NaN passes through ordinary range checks, as its comparisons are false. Here it must end
        // as full volume in both the state and the backend.
        muted.setVolume(std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(muted.volume(), 1.0);
        QCOMPARE(silent.backend->gain, 1.0);
    }

    void findsGapsBetweenNeighbours()
    {
        Fixture fixture;
        LocalVideoPlayerState& player = fixture.make();
        // The neighbours lie 0.5, 0.7, 0.0, -7.0 and 6.6 seconds apart. The 0.5 pause is too short
        // to count, 0.7 is long enough, and the negative distance of the overlapping pair gives no
        // gap.
        player.setSubtitleCues(track({{9.0, 10.0}, {10.5, 11.0}, {11.7, 12.0}, {12.0, 20.0}, {13.0, 14.0}, {20.6, 21.0}}));
        // Only neighbours count: the line inside a longer one opens a gap the longer one covers.
        const QList<LocalVideoPlayerState::Gap> expected{{11.0, 11.7}, {14.0, 20.6}};
        QCOMPARE(player.silentGaps(), expected);
        // A single line has no neighbour, so the time before and after it is no gap.
        player.setSubtitleCues(track({{1.0, 2.0}}));
        QVERIFY(player.silentGaps().isEmpty());
    }

    void skipsEachGapOnce()
    {
        Fixture fixture;
        LocalVideoPlayerState& player = fixture.playing(0);
        player.setSubtitleCues(track({{1.0, 2.0}, {5.0, 6.0}, {8.0, 9.0}}));
        player.setSkipSilence(true);
        fixture.tickAt(2.0); // on the edge: no skip
        QVERIFY(fixture.backend->seeks.isEmpty());
        // 2.3 lies inside the gap from 2.0 to 5.0, so the player jumps to 5.0, where the next line
        // starts. The jump uses keyframes mode, unlike the line steps, which ask for an exact
        // seek.
        fixture.tickAt(2.3);
        QCOMPARE(fixture.backend->seeks.size(), 1);
        QCOMPARE(fixture.backend->seeks[0].seconds, 5.0);
        QVERIFY(fixture.backend->seeks[0].mode == PlaybackBackend::SeekMode::keyframes);
        QCOMPARE(player.lastSkippedGapEnd(), std::optional<double>(5.0));
        // The gap is recognised by its end: 5.0 equals the last skipped end, so no second seek
        // follows and someone who goes back can stay there.
        fixture.tickAt(3.0); // back into the same gap
        QCOMPARE(fixture.backend->seeks.size(), 1);
        fixture.tickAt(6.5); // the next gap
        QCOMPARE(fixture.backend->seeks.size(), 2);
        // Only the latest skipped gap is remembered. The tick at 6.5 replaced 5.0 with 8.0, so the
        // first gap is skipped anew.
        fixture.tickAt(3.0); // the first gap again, after another was skipped
        QCOMPARE(fixture.backend->seeks.size(), 3);
        player.setSkipSilence(false);
        // The last skipped end is 5.0 again, so this gap would be skipped if the option were still
        // on. Only the switch holds the seek back.
        fixture.tickAt(6.5);
        QCOMPARE(fixture.backend->seeks.size(), 3);
    }

    void pausesOnceAtTheLineEnd()
    {
        Fixture fixture;
        LocalVideoPlayerState& player = fixture.playing(3.0);
        QVERIFY(player.isPlaying());
        player.setPauseAtCueEnd(true);
        player.setActiveCueEnd(4.0);
        fixture.backend->paused = false;
        fixture.tickAt(3.9);
        QVERIFY(player.isPlaying());
        // Reaching the end exactly is enough to pause. The stored end is cleared in the same step.
        fixture.tickAt(4.0);
        QVERIFY(!player.isPlaying());
        QVERIFY(!player.activeCueEnd());
        player.play();
        // 4.2 is past the old end of 4.0. Had the end been kept, each tick after play() would
        // pause the video again.
        fixture.tickAt(4.2);
        QVERIFY(player.isPlaying());
    }

    void restoresBeforePlaying()
    {
        Fixture fixture;
        LocalVideoPlayerState& player = fixture.make();
        // Start times that cannot be used, negative or infinite, become 0.0 instead of failing the
        // load.
        player.load(QStringLiteral("/clip.mp4"), false, -3);
        QCOMPARE(fixture.backend->time, 0.0);
        player.load(QStringLiteral("/clip.mp4"), false, std::numeric_limits<double>::infinity());
        QCOMPARE(player.currentTime(), 0.0);
        player.load(QStringLiteral("/clip.mp4"), false, 125.4);
        QVERIFY(player.isRestoringPosition());
        // The wished position is reported at once, although the backend has not arrived there yet.
        QCOMPARE(player.currentTime(), 125.4);
        fixture.tickAt(0); // a tick before the restore lands changes nothing
        QCOMPARE(player.currentTime(), 125.4);
        // During a restore play() is stored as a wish: the state and the backend both stay paused
        // until the landing, and only then does playback start.
        player.play();
        QVERIFY(!player.isPlaying());
        QVERIFY(fixture.backend->paused);
        fixture.backend->becomeReady();
        fixture.backend->land();
        QVERIFY(!player.isRestoringPosition());
        QVERIFY(player.isPlaying());
        QVERIFY(!fixture.backend->paused);

        player.load(QStringLiteral("/other.mp4"), true, 2);
        // The opposite case: the load asked to play, but the pause withdraws that wish, so the
        // landing leaves the video paused.
        player.pause();
        fixture.backend->land();
        QVERIFY(!player.isPlaying());
        QVERIFY(fixture.backend->paused);
    }

    void hoverPauseAndResume()
    {
        Fixture fixture;
        LocalVideoPlayerState& player = fixture.make();
        player.pauseForSubtitleHover(); // not playing: nothing
        QVERIFY(!player.resumesAfterSubtitleHover());
        // Here the backend is ready before the load, the reverse of Fixture::playing(), and a
        // landing alone finishes the restore.
        fixture.backend->becomeReady();
        player.load(QStringLiteral("/clip.mp4"), true, 0);
        fixture.backend->land();
        QVERIFY(player.isPlaying());
        player.pauseForSubtitleHover();
        QVERIFY(!player.isPlaying());
        QVERIFY(player.resumesAfterSubtitleHover());
        // A toggle by hand takes over from the hover: it starts playback and drops the pending
        // resume.
        player.togglePlayback();
        QVERIFY(!player.resumesAfterSubtitleHover());
        QVERIFY(player.isPlaying());
    }

    void stepsByLines_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<int>("step");      // -1 previous, 0 replay, 1 next
        QTest::addColumn<double>("target"); // NaN: no seek
        // NaN can stand for "no seek" because it is never a valid target. The test has to ask with
        // isnan, as NaN does not compare equal to itself.
        const double none = std::numeric_limits<double>::quiet_NaN();
        // The line at 9.8 began only 0.4 seconds before 10.2 and counts as the current one, so the
        // step goes on to 8.0. Without the margin, repeated steps back would stick to the same
        // line.
        QTest::newRow("previous skips a line within the margin") << 10.2 << -1 << 8.0;
        QTest::newRow("replay") << 10.2 << 0 << 9.8;
        QTest::newRow("next") << 10.2 << 1 << 12.0;
        // 12.0 is only 0.4 seconds ahead of 11.6 and is passed over for 15.0. From 10.2 it is 1.8
        // seconds ahead and is taken.
        QTest::newRow("next passes a line within the margin") << 11.6 << 1 << 15.0;
        QTest::newRow("next after the last") << 16.0 << 1 << none;
        // With no line before 7.0, stepping back and replaying both go to the start of the video.
        QTest::newRow("previous before the first") << 7.0 << -1 << 0.0;
        QTest::newRow("replay before the first") << 7.0 << 0 << 0.0;
    }

    void stepsByLines()
    {
        QFETCH(double, time);
        QFETCH(int, step);
        QFETCH(double, target);
        Fixture fixture;
        LocalVideoPlayerState& player = fixture.playing(time);
        // Paused first, so that playing at the end can only come from the step itself.
        player.pause();
        const VideoSubtitleTrack cues = track({{8.0, 9.0}, {9.8, 10.5}, {12.0, 13.0}, {15.0, 15.5}});
        if (step < 0)
            player.seekToPreviousCue(cues);
        else if (step == 0)
            player.replayCurrentCue(cues);
        else
            player.seekToNextCue(cues);
        if (std::isnan(target)) {
            QVERIFY(fixture.backend->seeks.isEmpty());
            return;
        }
        QCOMPARE(fixture.backend->seeks.size(), 1);
        QCOMPARE(fixture.backend->seeks[0].seconds, target);
        QVERIFY(fixture.backend->seeks[0].mode == PlaybackBackend::SeekMode::exact);
        // The target is reported before the seek has landed.
        QCOMPARE(player.currentTime(), target);
        fixture.backend->land();
        QVERIFY(player.isPlaying()); // each step ends playing
    }

    void seeksOnlyToFiniteTimes_data()
    {
        QTest::addColumn<double>("time");
        QTest::newRow("negative") << -4.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    }

    void seeksOnlyToFiniteTimes()
    {
        QFETCH(double, time);
        Fixture fixture;
        // Starting at 5 makes the move to 0.0 visible; from 0 an ignored seek would look the same.
        LocalVideoPlayerState& player = fixture.playing(5);
        // An unusable time still seeks, to 0.0. The false asks for no playback afterwards, so the
        // playing video stops and stays paused after landing.
        player.seek(time, false);
        QCOMPARE(player.currentTime(), 0.0);
        QCOMPARE(fixture.backend->seeks.last().seconds, 0.0);
        QVERIFY(!player.isPlaying());
        fixture.backend->land();
        QVERIFY(!player.isPlaying());
    }

    void reportsFailuresOfTheCurrentLoadOnly()
    {
        Fixture fixture;
        LocalVideoPlayerState& player = fixture.make();
        player.load(QStringLiteral("/a.mp4"), false, 0);
        // The backend's load counter serves as the identity of a load. It is read before the
        // second load changes it.
        const quint64 first = fixture.backend->loads;
        player.load(QStringLiteral("/b.mp4"), false, 0);
        // A late failure of the first file must neither show an error nor end the restore of the
        // second.
        Q_EMIT fixture.backend->failed(first, PlaybackBackend::Failure{true, 0});
        QVERIFY(!player.playbackError());
        QVERIFY(player.isRestoringPosition());
        // The flag picks the message: false says the file could not be read, true that the system
        // does not support it. A failure also ends the restore, and the next load clears the
        // message.
        fixture.backend->fail(PlaybackBackend::Failure{false, -13});
        QCOMPARE(player.playbackError(),
                 std::optional<QString>(QStringLiteral("Не удалось открыть видеофайл: файл не удалось прочитать")));
        QVERIFY(!player.isRestoringPosition());
        player.load(QStringLiteral("/c.mp4"), false, 0);
        QVERIFY(!player.playbackError());
        fixture.backend->fail(PlaybackBackend::Failure{true, -17});
        QCOMPARE(player.playbackError(), std::optional<QString>(QStringLiteral("Этот видеофайл не поддерживается системой.")));
    }
};

// No GUI application is created, so this test runs without a display.
QTEST_GUILESS_MAIN(PlayerStateTest)
#include "tst_player_state.moc"
