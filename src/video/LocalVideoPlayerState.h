#pragma once
// The one video player of the window: owns the playback backend and
// publishes the playback state every view of the video module reads. It
// opens a file at its saved position and lets playback start only once that
// position is reached, reads the playing time every 0.1 s, keeps the stored
// volume, skips the silence between subtitle lines, pauses at the end of the
// current line or for a subtitle hover, and steps by subtitle lines. Main
// thread only; every view acts on playback through its operations.

#include "video/PlaybackBackend.h"
#include "video/VideoSubtitleCue.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace korvanel {

class SettingsStore;

class LocalVideoPlayerState : public QObject {
    Q_OBJECT
public:
    struct Gap {
        double start = 0;
        double end = 0;
        bool operator==(const Gap&) const = default;
    };

    static inline const QString volumeKey = QStringLiteral("videoPlaybackVolume");

    // Reads the stored volume from `settings`, which must outlive the state.
    // Without a backend it makes the libmpv one.
    explicit LocalVideoPlayerState(SettingsStore& settings, std::unique_ptr<PlaybackBackend> backend = nullptr,
                                   QObject* parent = nullptr);
    ~LocalVideoPlayerState() override;

    PlaybackBackend& backend() const { return *m_backend; }

    double currentTime() const { return m_currentTime; }
    double duration() const { return m_duration; }
    bool isPlaying() const { return m_isPlaying; }
    double volume() const { return m_volume; }
    double volumeBeforeMute() const { return m_volumeBeforeMute; }
    bool pauseAtCueEnd() const { return m_pauseAtCueEnd; }
    void setPauseAtCueEnd(bool on);
    bool skipSilence() const { return m_skipSilence; }
    void setSkipSilence(bool on);
    const std::optional<QString>& playbackError() const { return m_playbackError; }
    bool isRestoringPosition() const { return m_isRestoringPosition; }
    std::optional<double> activeCueEnd() const { return m_activeCueEnd; }
    void setActiveCueEnd(std::optional<double> end) { m_activeCueEnd = end; }
    const QList<Gap>& silentGaps() const { return m_silentGaps; }
    std::optional<double> lastSkippedGapEnd() const { return m_lastSkippedGapEnd; }
    bool resumesAfterSubtitleHover() const { return m_resumesAfterSubtitleHover; }
    void setResumesAfterSubtitleHover(bool on) { m_resumesAfterSubtitleHover = on; }
    bool playAfterRestore() const { return m_playAfterRestore; }
    bool hasItem() const { return m_backend->hasItem(); }

    // Clamped to 0…1 (not finite: 1), applied and stored on every call.
    void setVolume(double volume);
    void setSubtitleCues(const VideoSubtitleTrack& cues);
    // Opens `path` paused at `startTime` (negative or not finite: 0) and
    // plays once that position is reached when `autoplay` is set.
    void load(const QString& path, bool autoplay, double startTime);
    // Security scopes do not exist on this desktop: nothing to end.
    void releaseSecurityScope() {}
    // Removes the current file (the player has no item afterwards).
    void removeItem();
    void play();
    void pause();
    void pauseForSubtitleHover();
    void togglePlayback();
    // Exact seek to `time` (not finite or negative: 0); plays afterwards
    // when `resume` is set, else stays paused.
    void seek(double time, bool resume);
    void seekToPreviousCue(const VideoSubtitleTrack& cues);
    void seekToNextCue(const VideoSubtitleTrack& cues);
    void replayCurrentCue(const VideoSubtitleTrack& cues);

    // One tick of the 100 ms timer (public for the tests that script it).
    void updatePlaybackState();

Q_SIGNALS:
    // Any published value changed.
    void changed();
    void currentTimeChanged(double time);
    void isPlayingChanged(bool playing);
    void volumeChanged(double volume);

private:
    void setCurrentTime(double time);
    void setPlaying(bool playing);
    void setDuration(double duration);
    void setRestoring(bool restoring);
    void setError(const std::optional<QString>& error);
    void handleReady(quint64 load);
    void handleFailure(quint64 load, PlaybackBackend::Failure failure);
    void handleSeekLanded(quint64 load);
    void seekExactly(double target, bool resume);

    SettingsStore& m_settings;
    std::unique_ptr<PlaybackBackend> m_backend;
    QTimer m_ticks;
    quint64 m_load = 0;
    double m_currentTime = 0;
    double m_duration = 0;
    bool m_isPlaying = false;
    double m_volume = 1;
    double m_volumeBeforeMute = 1;
    bool m_pauseAtCueEnd = false;
    bool m_skipSilence = false;
    std::optional<QString> m_playbackError;
    bool m_isRestoringPosition = false;
    std::optional<double> m_activeCueEnd;
    QList<Gap> m_silentGaps;
    std::optional<double> m_lastSkippedGapEnd;
    bool m_playAfterRestore = false;
    bool m_resumesAfterSubtitleHover = false;
    // The resume wish of the latest explicit seek, until it lands.
    std::optional<bool> m_seekResume;
};

} // namespace korvanel
