#pragma once
// The lookup card over the video picture, beside the hovered subtitle word:
// nothing without a hit and without a hovered word, a small loading card
// (440 × 64) while a hovered word has no hit yet, else the word's card (at
// most 440 × 440), placed by VideoOverlayLayout::cardFrame above or below
// the subtitle box. The card is the dictionary's LookupResultCard under a
// header row with "Закрыть карточку", and hands the screen's mining draft to
// its add actions.
//
// The layer is a child of the picture area (the "video-canvas") and takes
// exactly the card's frame there, so the picture and the subtitle box keep
// their input everywhere else. A second layer on another picture area acts
// on the same state; each layer is given the subtitle frame of its own
// picture area.

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QScrollArea;

namespace korvanel {

class KorvanelModel;
class LookupResultCard;
class SettingsStore;
class VideoScreenState;
struct LookupHit;

// The card of one hit: the close row over the scrolling lookup card.
class VideoLookupOverlayCard : public QWidget {
    Q_OBJECT
public:
    VideoLookupOverlayCard(KorvanelModel& model, SettingsStore& settings, const LookupHit& hit, QWidget* parent = nullptr);

    void setHit(const LookupHit& hit);
    LookupResultCard* card() const { return m_card; }
    QAbstractButton* closeButton() const { return m_close; }
    QScrollArea* scrollArea() const { return m_scroll; }

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    KorvanelModel& m_model;
    QAbstractButton* m_close;
    QScrollArea* m_scroll;
    LookupResultCard* m_card;
};

class VideoLookupLayer : public QWidget {
    Q_OBJECT
public:
    enum class Shown { nothing, loading, card };

    // `canvas` is the picture area the layer stands in (its parent). All
    // references must outlive the layer.
    VideoLookupLayer(VideoScreenState& state, KorvanelModel& model, SettingsStore& settings, QWidget* canvas);
    ~VideoLookupLayer() override;

    // The subtitle box's frame on this picture area while a line is current, else none.
    void setSubtitleFrame(const std::optional<QRectF>& frame);
    const std::optional<QRectF>& subtitleFrame() const { return m_subtitleFrame; }

    Shown shown() const { return m_shown; }
    // The card's frame in the picture area while something is shown.
    std::optional<QRectF> cardFrame() const;
    // The card of the hit; made on the first hit and kept.
    VideoLookupOverlayCard* card() const { return m_card; }
    QWidget* loadingView() const { return m_loading; }

Q_SIGNALS:
    // The card's close button.
    void closeRequested();
    // The pointer entered (true) or left (false) the card.
    void hoverChanged(bool isHovering);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh();
    void refreshDraft();

    VideoScreenState& m_state;
    KorvanelModel& m_model;
    SettingsStore& m_settings;
    QWidget* m_canvas;
    std::optional<QRectF> m_subtitleFrame;
    Shown m_shown = Shown::nothing;
    QWidget* m_loading;
    VideoLookupOverlayCard* m_card = nullptr;
};

} // namespace korvanel
