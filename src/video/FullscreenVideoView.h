#pragma once
// The content of the full-screen window: the player's picture on black over
// the whole window; above it the exit button (and "Субтитры" while the side
// panel is hidden), the canvas "video-canvas" where a click plays or pauses,
// the side panel with the transcript (28 % of the window, at most 320), and
// the dark control bar. It is one more view of the screen's playback: its
// subtitle and lookup layers act on the screen's state (the screen routes
// them to its hover handlers), keys go to the screen's key handler, the
// exit action is the screen's.

#include "video/VideoSubtitleCue.h"

#include <QPushButton>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;

namespace korvanel {

class KorvanelModel;
class KorvanelSymbolView;
class LocalVideoPlayerState;
class PhraseTranslationButton;
class SettingsStore;
class SubtitleTimecodesLabel;
class SubtitleTranscriptView;
class SymbolButton;
class VideoControlBar;
class VideoKeyboardMonitor;
class VideoModuleValues;
class VideoLookupLayer;
class VideoPictureView;
class VideoScreenState;
class VideoSubtitleLayer;

// The area the picture's layers are placed and measured in; a click on it
// plays or pauses.
class FullscreenVideoCanvas : public QWidget {
    Q_OBJECT
public:
    explicit FullscreenVideoCanvas(LocalVideoPlayerState& player, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    LocalVideoPlayerState& m_player;
};

// A flat button whose label is the widgets in its layout; it is as large as they are.
class FullscreenLabelButton : public QPushButton {
    Q_OBJECT
public:
    explicit FullscreenLabelButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The side panel: the transcript's header (expand, count, translation of
// the current line, hide) and the transcript.
class FullscreenSubtitlePanel : public QWidget {
    Q_OBJECT
public:
    explicit FullscreenSubtitlePanel(KorvanelModel& model, QWidget* parent = nullptr);

    void setSubtitles(const VideoSubtitleTrack& cues);
    void setCurrentCueIndex(std::optional<qsizetype> index);
    bool isTimecodesExpanded() const { return m_expanded; }
    void setTimecodesExpanded(bool expanded);

    QPushButton* timecodesButton() const { return m_timecodes; }
    SubtitleTimecodesLabel* countLabel() const { return m_count; }
    PhraseTranslationButton* translateButton() const { return m_translate; }
    SymbolButton* hideButton() const { return m_hide; }
    SubtitleTranscriptView* transcript() const { return m_transcript; }

Q_SIGNALS:
    void hideRequested();
    void cueSelected(const korvanel::VideoSubtitleCue& cue);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    VideoSubtitleTrack m_cues;
    std::optional<qsizetype> m_current;
    bool m_expanded = true;
    QPushButton* m_timecodes;
    KorvanelSymbolView* m_chevron;
    SubtitleTimecodesLabel* m_count;
    PhraseTranslationButton* m_translate;
    SymbolButton* m_hide;
    SubtitleTranscriptView* m_transcript;
};

class FullscreenVideoView : public QWidget {
    Q_OBJECT
public:
    using KeyHandler = std::function<bool(const QKeyEvent& event)>;

    // All references must outlive the view. `onKey` is the screen's key
    // handler, `onExit` closes the lookup and ends the presentation.
    FullscreenVideoView(KorvanelModel& model, LocalVideoPlayerState& player, VideoModuleValues& values, VideoScreenState& state,
                        SettingsStore& settings, KeyHandler onKey, std::function<void()> onExit, QWidget* parent = nullptr);
    ~FullscreenVideoView() override;

    std::optional<qsizetype> currentCueIndex() const;
    bool isSubtitlePanelVisible() const;
    void setSubtitlePanelVisible(bool visible);
    // The panel's width for a window `width` wide.
    static int panelWidth(int width);

    // The picture (none when the backend draws no picture); it lets go of
    // the player's render context, or takes it again.
    VideoPictureView* picture() const { return m_picture; }
    void setPictureShown(bool shown);

    QPushButton* exitButton() const { return m_exit; }
    QPushButton* subtitlesButton() const { return m_showPanel; }
    FullscreenVideoCanvas* canvas() const { return m_canvas; }
    VideoSubtitleLayer* subtitleLayer() const { return m_subtitleLayer; }
    VideoLookupLayer* lookupLayer() const { return m_lookupLayer; }
    FullscreenSubtitlePanel* panel() const { return m_panel; }
    VideoControlBar* controlBar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void followCurrentLine();
    void retranslate();

    LocalVideoPlayerState& m_player;
    VideoModuleValues& m_values;
    std::function<void()> m_onExit;
    VideoPictureView* m_picture = nullptr;
    QWidget* m_layers;
    QPushButton* m_exit;
    QPushButton* m_showPanel;
    FullscreenVideoCanvas* m_canvas;
    VideoSubtitleLayer* m_subtitleLayer;
    VideoLookupLayer* m_lookupLayer;
    std::optional<QUuid> m_currentCueId;
    FullscreenSubtitlePanel* m_panel;
    VideoControlBar* m_bar;
    VideoKeyboardMonitor* m_keys;
};

} // namespace korvanel
