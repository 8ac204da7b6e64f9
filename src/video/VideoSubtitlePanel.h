#pragma once
// The subtitle column of the video screen: the count of loaded lines with a
// button that translates the current line, "Заменить субтитры…" or
// "Загрузить субтитры…", the transcript, and the three subtitle switches.
// The whole panel is the drop target for subtitle files.

#include "video/VideoSubtitleCue.h"

#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;

namespace korvanel {

class CompactToggle;
class KorvanelModel;
class PhraseTranslationButton;
class SettingsPrimaryButton;
class SubtitleTranscriptView;
class VideoDropOverlay;

// "Таймкоды реплик" with the symbol "clock" and, from one line on, the count
// in parentheses.
class SubtitleTimecodesLabel : public QWidget {
    Q_OBJECT
public:
    explicit SubtitleTimecodesLabel(QWidget* parent = nullptr);
    void setCount(qsizetype count);
    // The texts shown, in order ("Таймкоды реплик", "(", "12", ")").
    QStringList shownTexts() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    qsizetype m_count = 0;
    QLabel* m_title;
    QLabel* m_open;
    QLabel* m_number;
    QLabel* m_close;
};

class VideoSubtitlePanel : public QWidget {
    Q_OBJECT
public:
    explicit VideoSubtitlePanel(KorvanelModel& model, QWidget* parent = nullptr);

    void setSubtitles(const VideoSubtitleTrack& cues);
    void setCurrentCueIndex(std::optional<qsizetype> index);
    void setPauseAtCueEnd(bool on);
    void setSkipSilence(bool on);
    void setPauseOnSubtitleHover(bool on);

    SubtitleTimecodesLabel* countLabel() const { return m_count; }
    PhraseTranslationButton* translateButton() const { return m_translate; }
    SettingsPrimaryButton* replaceButton() const { return m_replace; }
    SettingsPrimaryButton* loadButton() const { return m_load; }
    SubtitleTranscriptView* transcript() const { return m_transcript; }
    CompactToggle* pauseAtCueEndToggle() const { return m_pauseAtEnd; }
    CompactToggle* skipSilenceToggle() const { return m_skipSilence; }
    CompactToggle* pauseOnHoverToggle() const { return m_pauseOnHover; }
    VideoDropOverlay* dropOverlay() const { return m_overlay; }

Q_SIGNALS:
    // "Загрузить субтитры…" or "Заменить субтитры…".
    void subtitlesRequested();
    void cueSelected(const korvanel::VideoSubtitleCue& cue);
    void pauseAtCueEndToggled(bool on);
    void skipSilenceToggled(bool on);
    void pauseOnSubtitleHoverToggled(bool on);
    // The first URL of a drop.
    void subtitleDropped(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();

    VideoSubtitleTrack m_cues;
    std::optional<qsizetype> m_current;
    SubtitleTimecodesLabel* m_count;
    PhraseTranslationButton* m_translate;
    SettingsPrimaryButton* m_replace;
    SettingsPrimaryButton* m_load;
    QWidget* m_loadArea;
    QWidget* m_transcriptCard;
    SubtitleTranscriptView* m_transcript;
    CompactToggle* m_pauseAtEnd;
    CompactToggle* m_skipSilence;
    CompactToggle* m_pauseOnHover;
    VideoDropOverlay* m_overlay;
    bool m_applying = false;
};

} // namespace korvanel
