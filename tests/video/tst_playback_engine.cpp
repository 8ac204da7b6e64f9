// The player state over real libmpv without a picture or sound device
// (vo=null, ao=null): the exact restore between keyframes, play and pause
// during the restore, ticks, silence skips, the line end, line steps, a
// second load racing the first, an unplayable file, and the output level
// at half volume through mpv's PCM output.

#include "video/LocalVideoPlayerState.h"
#include "video/MpvPlaybackBackend.h"

#include "VideoFixtures.h"
#include "base/SettingsStore.h"
#include "support/LocalizationStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace korvanel;

namespace {

constexpr int wait = 30'000;
constexpr double frame = 0.04;

VideoSubtitleTrack track(const QList<std::pair<double, double>>& bounds)
{
    VideoSubtitleTrack cues;
    for (const auto& [start, end] : bounds)
        cues.append({QUuid::createUuid(), start, end, QStringLiteral("line")});
    return cues;
}

double position(const LocalVideoPlayerState& state)
{
    return state.backend().position().value_or(-1);
}

// The RMS of the 16-bit samples of a WAV file after its 44-byte header.
double rms(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll().mid(44);
    const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
    const qsizetype count = bytes.size() / 2;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return count > 0 ? std::sqrt(sum / count) : -1;
}

} // namespace

class PlaybackEngineTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    QString m_clip;
    QString m_shortClip;
    QString m_keyframedClip;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<LocalizationStore> m_scope;

    std::unique_ptr<LocalVideoPlayerState> player() { return std::make_unique<LocalVideoPlayerState>(*m_settings); }

private Q_SLOTS:
    void initTestCase()
    {
        MpvPlaybackBackend::setDefaultOutputs(QStringLiteral("null"), QStringLiteral("null"));
        m_settings = std::make_unique<SettingsStore>(m_folder.filePath(QStringLiteral("settings.json")));
        m_settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        m_scope = std::make_unique<LocalizationStore>(*m_settings);
        m_clip = m_folder.filePath(QStringLiteral("clip.mp4"));
        m_shortClip = m_folder.filePath(QStringLiteral("short.mp4"));
        m_keyframedClip = m_folder.filePath(QStringLiteral("keyframed.mp4"));
        QVERIFY(test::makeClip(m_clip));
        QVERIFY(test::makeClip(m_shortClip, {6, 100000, false}));
        QVERIFY(test::makeClip(m_keyframedClip, {12, 25, false}));
    }

    void restoresExactlyBetweenKeyframes()
    {
        auto state = player();
        state->load(m_clip, false, 7.52);
        QVERIFY(state->isRestoringPosition());
        QTRY_VERIFY_WITH_TIMEOUT(!state->isRestoringPosition(), wait);
        QVERIFY(!state->playbackError());
        QVERIFY(!state->isPlaying());
        QCOMPARE(state->currentTime(), 7.52);
        // A keyframe seek would have landed at 0.
        QVERIFY2(std::abs(position(*state) - 7.52) < frame, qPrintable(QString::number(position(*state))));
        QTRY_COMPARE_WITH_TIMEOUT(state->duration() > 11.9 && state->duration() < 12.1, true, wait);
    }

    void playOrPauseDuringTheRestore()
    {
        auto state = player();
        state->load(m_clip, false, 3.0);
        state->play();
        QVERIFY(!state->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(!state->isRestoringPosition(), wait);
        QVERIFY(state->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(state->currentTime() > 3.2, wait); // the ticks follow playback

        state->load(m_clip, true, 4.0);
        state->pause();
        QTRY_VERIFY_WITH_TIMEOUT(!state->isRestoringPosition(), wait);
        QTest::qWait(300);
        QVERIFY(!state->isPlaying());
        QVERIFY(std::abs(position(*state) - 4.0) < frame);
    }

    void theLaterOfTwoLoadsWins()
    {
        auto state = player();
        state->load(m_clip, true, 2.0);
        state->load(m_shortClip, false, 5.0);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isRestoringPosition(), wait);
        QTRY_VERIFY_WITH_TIMEOUT(state->duration() > 0, wait);
        QVERIFY(state->duration() < 6.1);
        QVERIFY(std::abs(position(*state) - 5.0) < frame);
        QTest::qWait(300);
        QVERIFY(!state->isPlaying()); // the first load's autoplay went with it
    }

    void stepsByLines()
    {
        auto state = player();
        const VideoSubtitleTrack cues = track({{3.0, 4.0}, {4.8, 5.0}, {7.0, 8.0}});
        state->setSubtitleCues(cues);
        state->load(m_clip, false, 5.2);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isRestoringPosition(), wait);
        state->seekToPreviousCue(cues);
        QCOMPARE(state->currentTime(), 3.0);
        QTRY_VERIFY_WITH_TIMEOUT(state->isPlaying(), wait);
        state->pause();
        QSignalSpy landings(&state->backend(), &PlaybackBackend::seekLanded);
        state->seek(5.2, false);
        QTRY_COMPARE_WITH_TIMEOUT(landings.size(), 1, wait);
        QVERIFY(std::abs(position(*state) - 5.2) < frame);
        state->replayCurrentCue(cues);
        QTRY_COMPARE_WITH_TIMEOUT(landings.size(), 2, wait);
        QVERIFY(state->isPlaying());
        state->pause();
        QVERIFY2(position(*state) >= 4.8 - frame && position(*state) < 5.2, qPrintable(QString::number(position(*state))));
        state->seekToNextCue(cues);
        QCOMPARE(state->currentTime(), 7.0);
        QTRY_VERIFY_WITH_TIMEOUT(state->isPlaying() && position(*state) >= 7.0 - frame, wait);
    }

    void skipsSilenceAndPausesAtTheLineEnd()
    {
        auto state = player();
        state->setSubtitleCues(track({{1.0, 2.0}, {5.0, 6.0}}));
        state->setSkipSilence(true);
        state->load(m_keyframedClip, true, 2.3);
        QTRY_VERIFY_WITH_TIMEOUT(state->lastSkippedGapEnd() == std::optional<double>(5.0), wait);
        QTRY_VERIFY_WITH_TIMEOUT(state->currentTime() >= 5.0, wait);
        state->setPauseAtCueEnd(true);
        state->setActiveCueEnd(6.0);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isPlaying(), wait);
        QVERIFY(!state->activeCueEnd());
        QVERIFY2(state->currentTime() >= 6.0 && state->currentTime() < 6.3, qPrintable(QString::number(state->currentTime())));
    }

    void refusesWhatItCannotPlay()
    {
        const QString text = m_folder.filePath(QStringLiteral("notes.mp4"));
        QVERIFY(test::writeText(text, "these are only words, not a video\n"));
        auto state = player();
        state->load(text, true, 3);
        QTRY_VERIFY_WITH_TIMEOUT(state->playbackError().has_value(), wait);
        QCOMPARE(*state->playbackError(), QStringLiteral("Этот видеофайл не поддерживается системой."));
        QVERIFY(!state->isRestoringPosition());
        QVERIFY(!state->isPlaying());

        const QString playlist = m_folder.filePath(QStringLiteral("list.mp4"));
        QVERIFY(test::writeText(playlist, ("#EXTM3U\n" + m_clip + "\n").toUtf8()));
        state->load(playlist, true, 0);
        QTRY_VERIFY_WITH_TIMEOUT(state->playbackError().has_value(), wait);
        QTest::qWait(500);
        QVERIFY(!state->isPlaying());
        QCOMPARE(state->duration(), 0.0); // the listed clip never opened
    }

    void halfVolumeHalvesTheLevel()
    {
        QList<double> levels;
        for (const double volume : {1.0, 0.5}) {
            const QString output = m_folder.filePath(QStringLiteral("out-%1.wav").arg(volume));
            MpvSession::Options options{QStringLiteral("null"), QStringLiteral("pcm"), {}};
            options.extra.append(std::pair<QByteArray, QByteArray>("ao-pcm-file", output.toUtf8()));
            options.extra.append(std::pair<QByteArray, QByteArray>("end", "2"));
            options.extra.append(std::pair<QByteArray, QByteArray>("audio-format", "s16"));
            options.extra.append(std::pair<QByteArray, QByteArray>("audio-channels", "mono"));
            {
                SettingsStore settings(m_folder.filePath(QStringLiteral("volume-%1.json").arg(volume)));
                settings.set(LocalVideoPlayerState::volumeKey, volume);
                LocalVideoPlayerState state(settings, std::make_unique<MpvPlaybackBackend>(options));
                state.load(m_clip, true, 1.0);
                QTRY_VERIFY_WITH_TIMEOUT(!state.isRestoringPosition(), wait);
                QTRY_VERIFY_WITH_TIMEOUT(state.currentTime() >= 1.9, wait);
                QTRY_VERIFY_WITH_TIMEOUT(!state.isPlaying(), wait); // kept open at the end
            }
            levels.append(rms(output));
        }
        QVERIFY(levels[0] > 1000);
        const double ratio = levels[1] / levels[0];
        QVERIFY2(std::abs(ratio - 0.5) < 0.02, qPrintable(QString::number(ratio)));
    }
};

QTEST_GUILESS_MAIN(PlaybackEngineTest)
#include "tst_playback_engine.moc"
