#include "video/LocalVideoPlayerState.h"

#include "base/SettingsStore.h"
#include "core/AudioVolumeSettings.h"
#include "model/KorvanelLocalization.h"
#include "video/MpvPlaybackBackend.h"
#include "video/PlaybackErrorText.h"

#include <algorithm>
#include <cmath>

namespace korvanel {

namespace {

constexpr double gapThreshold = 0.6;
constexpr double lineMargin = 0.5;

double seekTarget(double time)
{
    // Not finite (an infinite time included) or negative: the start.
    return std::isfinite(time) && time > 0 ? time : 0;
}

} // namespace

LocalVideoPlayerState::LocalVideoPlayerState(SettingsStore& settings, std::unique_ptr<PlaybackBackend> backend, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_backend(backend ? std::move(backend) : std::make_unique<MpvPlaybackBackend>())
{
    m_volume = AudioVolumeSettings::volume(volumeKey, m_settings);
    m_backend->setVolume(m_volume);
    if (m_volume > 0)
        m_volumeBeforeMute = m_volume;
    connect(m_backend.get(), &PlaybackBackend::ready, this, &LocalVideoPlayerState::handleReady);
    connect(m_backend.get(), &PlaybackBackend::failed, this, &LocalVideoPlayerState::handleFailure);
    connect(m_backend.get(), &PlaybackBackend::seekLanded, this, &LocalVideoPlayerState::handleSeekLanded);
    m_ticks.setInterval(100);
    m_ticks.setTimerType(Qt::PreciseTimer);
    connect(&m_ticks, &QTimer::timeout, this, &LocalVideoPlayerState::updatePlaybackState);
    m_ticks.start();
}

LocalVideoPlayerState::~LocalVideoPlayerState()
{
    m_ticks.stop();
    m_backend->disconnect(this);
}

void LocalVideoPlayerState::setCurrentTime(double time)
{
    if (time == m_currentTime)
        return;
    m_currentTime = time;
    Q_EMIT currentTimeChanged(time);
    Q_EMIT changed();
}

void LocalVideoPlayerState::setPlaying(bool playing)
{
    if (playing == m_isPlaying)
        return;
    m_isPlaying = playing;
    Q_EMIT isPlayingChanged(playing);
    Q_EMIT changed();
}

void LocalVideoPlayerState::setDuration(double duration)
{
    if (duration == m_duration)
        return;
    m_duration = duration;
    Q_EMIT changed();
}

void LocalVideoPlayerState::setRestoring(bool restoring)
{
    if (restoring == m_isRestoringPosition)
        return;
    m_isRestoringPosition = restoring;
    Q_EMIT changed();
}

void LocalVideoPlayerState::setError(const std::optional<QString>& error)
{
    if (error == m_playbackError)
        return;
    m_playbackError = error;
    Q_EMIT changed();
}

void LocalVideoPlayerState::setPauseAtCueEnd(bool on)
{
    if (on == m_pauseAtCueEnd)
        return;
    m_pauseAtCueEnd = on;
    Q_EMIT changed();
}

void LocalVideoPlayerState::setSkipSilence(bool on)
{
    if (on == m_skipSilence)
        return;
    m_skipSilence = on;
    Q_EMIT changed();
}

void LocalVideoPlayerState::setVolume(double volume)
{
    const double value = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
    const bool differs = value != m_volume;
    m_volume = value;
    m_backend->setVolume(value);
    m_settings.set(volumeKey, value);
    if (value > 0)
        m_volumeBeforeMute = value;
    if (differs) {
        Q_EMIT volumeChanged(value);
        Q_EMIT changed();
    }
}

void LocalVideoPlayerState::setSubtitleCues(const VideoSubtitleTrack& cues)
{
    QList<Gap> gaps;
    for (qsizetype i = 0; i + 1 < cues.size(); ++i) {
        if (cues[i + 1].start - cues[i].end > gapThreshold)
            gaps.append(Gap{cues[i].end, cues[i + 1].start});
    }
    m_silentGaps = gaps;
    m_lastSkippedGapEnd.reset();
}

void LocalVideoPlayerState::load(const QString& path, bool autoplay, double startTime)
{
    m_resumesAfterSubtitleHover = false;
    setRestoring(true);
    m_playAfterRestore = autoplay;
    m_seekResume.reset();
    const double restoreTime = std::isfinite(startTime) && startTime >= 0 ? startTime : 0;
    releaseSecurityScope();
    m_load = m_backend->load(path, restoreTime);
    setCurrentTime(restoreTime);
    setDuration(0);
    setPlaying(false);
    setError(std::nullopt);
    m_activeCueEnd.reset();
    m_backend->setPaused(true);
}

void LocalVideoPlayerState::removeItem()
{
    m_backend->unload();
    m_load = 0;
    m_seekResume.reset();
}

void LocalVideoPlayerState::handleReady(quint64 load)
{
    if (load != m_load)
        return;
    setError(std::nullopt);
}

void LocalVideoPlayerState::handleFailure(quint64 load, PlaybackBackend::Failure failure)
{
    if (load != m_load)
        return;
    setRestoring(false);
    if (failure.unsupported) {
        setError(KorvanelLocalization::text(QStringLiteral("Этот видеофайл не поддерживается системой.")));
    } else {
        setError(KorvanelLocalization::text(QStringLiteral("Не удалось открыть видеофайл: %@"))
                     .replace(QStringLiteral("%@"), KorvanelLocalization::text(PlaybackErrorText::key(failure.errorCode))));
    }
    pause();
}

void LocalVideoPlayerState::handleSeekLanded(quint64 load)
{
    if (load != m_load)
        return;
    if (m_isRestoringPosition) {
        // The start seek of this load has landed at the saved position.
        setRestoring(false);
        if (m_playAfterRestore)
            play();
        else
            pause();
    }
    if (const std::optional<bool> resume = std::exchange(m_seekResume, std::nullopt)) {
        if (*resume)
            play();
        else
            pause();
    }
}

void LocalVideoPlayerState::play()
{
    m_resumesAfterSubtitleHover = false;
    m_playAfterRestore = true;
    if (!m_backend->hasItem() || m_isRestoringPosition)
        return;
    m_backend->setPaused(false);
    setPlaying(true);
}

void LocalVideoPlayerState::pause()
{
    m_resumesAfterSubtitleHover = false;
    m_playAfterRestore = false;
    m_backend->setPaused(true);
    setPlaying(false);
}

void LocalVideoPlayerState::pauseForSubtitleHover()
{
    if (!m_isPlaying)
        return;
    pause();
    m_resumesAfterSubtitleHover = true;
}

void LocalVideoPlayerState::togglePlayback()
{
    if (m_isPlaying)
        pause();
    else
        play();
}

void LocalVideoPlayerState::seekExactly(double target, bool resume)
{
    setCurrentTime(target);
    if (!resume)
        pause();
    m_seekResume = resume;
    m_backend->seek(target, PlaybackBackend::SeekMode::exact);
}

void LocalVideoPlayerState::seek(double time, bool resume)
{
    seekExactly(seekTarget(time), resume);
}

void LocalVideoPlayerState::seekToPreviousCue(const VideoSubtitleTrack& cues)
{
    const double t = m_currentTime;
    double target = 0;
    for (const VideoSubtitleCue& cue : cues) {
        if (cue.start < t - lineMargin)
            target = cue.start;
    }
    seekExactly(seekTarget(target), true);
}

void LocalVideoPlayerState::seekToNextCue(const VideoSubtitleTrack& cues)
{
    const double t = m_currentTime;
    for (const VideoSubtitleCue& cue : cues) {
        if (cue.start > t + lineMargin) {
            seekExactly(seekTarget(cue.start), true);
            return;
        }
    }
}

void LocalVideoPlayerState::replayCurrentCue(const VideoSubtitleTrack& cues)
{
    const double t = m_currentTime;
    double target = 0;
    for (const VideoSubtitleCue& cue : cues) {
        if (cue.start <= t)
            target = cue.start;
    }
    seekExactly(seekTarget(target), true);
}

void LocalVideoPlayerState::updatePlaybackState()
{
    const std::optional<double> position = m_backend->position();
    // While an explicit seek is on its way the target stays published, as
    // the player would report it; the old position is not shown again.
    if (!m_isRestoringPosition && !m_seekResume && position && std::isfinite(*position))
        setCurrentTime(std::max(*position, 0.0));
    setPlaying(m_backend->hasItem() && !m_backend->isPaused());
    if (const std::optional<double> length = m_backend->duration(); length && std::isfinite(*length))
        setDuration(*length);
    if (m_skipSilence) {
        for (const Gap& gap : std::as_const(m_silentGaps)) {
            if (gap.start < m_currentTime && m_currentTime < gap.end) {
                if (m_lastSkippedGapEnd != gap.end) {
                    m_lastSkippedGapEnd = gap.end;
                    m_backend->seek(gap.end, PlaybackBackend::SeekMode::keyframes);
                    return;
                }
                break;
            }
        }
    }
    if (m_pauseAtCueEnd && m_activeCueEnd && m_currentTime >= *m_activeCueEnd) {
        pause();
        m_activeCueEnd.reset();
    }
}

} // namespace korvanel
