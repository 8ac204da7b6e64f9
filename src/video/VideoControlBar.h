#pragma once
// The transport row under the picture: line or 5-second steps, play and
// pause, the time line, the time read-out, replay, mute, volume and, when
// the caller gives it an action, the full-screen button. The light form sits
// under the screen's picture, the dark form in the full-screen window. It keeps
// no state: it shows the player state and changes it only through its
// operations. The time line seeks on the user's moves only, never on the
// updates the ticks bring.

#include "video/VideoSubtitleCue.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

namespace korvanel {

class LocalVideoPlayerState;
class SymbolButton;

class VideoControlBar : public QWidget {
    Q_OBJECT
public:
    // `player` must outlive the bar.
    explicit VideoControlBar(LocalVideoPlayerState& player, QWidget* parent = nullptr);

    void setSubtitles(const VideoSubtitleTrack& cues);
    // Off: no control reacts and the row is dimmed.
    void setBarEnabled(bool enabled);
    // The dark form: white symbols on black at 0.82, the button leaving full screen.
    void setFullscreenForm(bool dark);
    bool isFullscreenForm() const { return m_dark; }
    // The full-screen button is shown only with an action.
    void setOnToggleFullscreen(std::function<void()> action);

    // "m:ss" without an hour field; "00:00" for a time that is not finite or negative.
    static QString formatTime(double seconds);
    // The volume in percent, halves away from zero.
    static long volumePercent(double volume);

    SymbolButton* backButton() const { return m_back; }
    SymbolButton* playButton() const { return m_play; }
    SymbolButton* forwardButton() const { return m_forward; }
    SymbolButton* replayButton() const { return m_replay; }
    SymbolButton* muteButton() const { return m_mute; }
    QSlider* timeLine() const { return m_timeLine; }
    SymbolButton* fullscreenButton() const { return m_fullscreen; }
    QSlider* volumeSlider() const { return m_volume; }
    QLabel* readOut() const { return m_readOut; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void back();
    void forward();
    void replay();
    void toggleMute();

    LocalVideoPlayerState& m_player;
    VideoSubtitleTrack m_subtitles;
    SymbolButton* m_back;
    SymbolButton* m_play;
    SymbolButton* m_forward;
    QSlider* m_timeLine;
    QLabel* m_readOut;
    SymbolButton* m_replay;
    SymbolButton* m_mute;
    QSlider* m_volume;
    SymbolButton* m_fullscreen;
    std::function<void()> m_onToggleFullscreen;
    bool m_dark = false;
    QColor m_readOutColor;
};

} // namespace korvanel
