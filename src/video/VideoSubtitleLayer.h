#pragma once
// The current subtitle line over the video picture: a dark rounded box near
// the bottom of the picture area, holding a drag handle and the line's
// words. The box can be dragged anywhere inside the area (a press that
// moves less than 4 pixels is a click); its displacement is the shared
// screen state's `subtitleOffset`, always held inside the area. Each word
// reports when the pointer enters or leaves it, when it is clicked and,
// while hovered, when its place changes; every frame is in the picture
// area's coordinates (the layer's parent, VideoOverlayLayout::coordinateSpace).
// The context menu translates the whole line.
//
// The layer is a child of the picture area and places itself there; a
// second layer on another picture area (the full-screen window's) acts on
// the same state. Font size and colour follow the stored settings
// "videoSubtitleFontSize" and "videoSubtitleColorHex" (white when the text
// is no colour); the highlight is the window's accent. Words are painted as
// plain text.

#include "presentation/PhraseTranslation.h"

#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace korvanel {

class KorvanelModel;
class SettingsStore;
class SubtitleFlowLayout;
class VideoScreenState;

// One word of the line, with its highlight and its hover reports.
class SubtitleOverlayWord : public QWidget {
    Q_OBJECT
public:
    explicit SubtitleOverlayWord(QWidget* parent = nullptr);

    const QString& word() const { return m_word; }
    void setWord(const QString& word);
    void setLook(double fontSize, const QColor& textColor);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovering() const { return m_hovering; }
    // The last frame reported in the picture area's coordinates; the zero
    // rectangle until the word was first placed.
    QRectF wordFrame() const { return m_wordFrame; }
    // Takes the word's frame in `canvas` again; a hovered word whose frame
    // changed reports it.
    void updateFrame(const QWidget* canvas);

    QSize sizeHint() const override;

Q_SIGNALS:
    void hovered(const QString& word, bool isHovering, const std::optional<QRectF>& frame);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovering(bool hovering);
    void measure();

    QString m_word;
    QSize m_sizeHint;
    QList<QGlyphRun> m_glyphs;
    QFont m_font;
    QColor m_textColor = Qt::white;
    bool m_selected = false;
    bool m_hovering = false;
    QRectF m_wordFrame;
};

class VideoSubtitleLayer : public QWidget {
    Q_OBJECT
public:
    // `canvas` is the picture area the layer stands in (its parent). All
    // references must outlive the layer.
    VideoSubtitleLayer(VideoScreenState& state, KorvanelModel& model, SettingsStore& settings, QWidget* canvas);
    ~VideoSubtitleLayer() override;

    // The current line's text; none hides the layer.
    void setText(const std::optional<QString>& text);
    const std::optional<QString>& text() const { return m_text; }
    // The words the line is drawn as (VideoOverlayLayout::subtitleWords).
    const QStringList& words() const { return m_words; }
    // The views of the words, in order.
    QList<SubtitleOverlayWord*> wordViews() const;
    QWidget* dragHandle() const { return m_handle; }
    double fontSize() const { return m_fontSize; }
    QColor textColor() const { return m_textColor; }
    // The box's last reported frame in the picture area's coordinates.
    const std::optional<QRectF>& boxFrame() const { return m_boxFrame; }
    // Reports the box's frame (and hovered words' frames) again, even when
    // unchanged: after a view change that forgot it.
    void reportFrameAgain();
    // The translation sheet the context menu opened, while it is open.
    PhraseTranslationSheet* translationSheet() const { return m_translation; }
    // The context menu's action: the whole line's translation.
    void translateLine();

Q_SIGNALS:
    // A click on a word: the word and its stored frame (the zero rectangle
    // before it was placed).
    void wordSelected(const QString& word, const std::optional<QRectF>& frame);
    // The pointer entered (true) or left (false) a word, or a hovered word moved.
    void wordHovered(const QString& word, bool isHovering, const std::optional<QRectF>& frame);
    // The box's frame in the picture area changed; none when the layer went
    // (no current line).
    void frameChanged(const std::optional<QRectF>& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void readSettings();
    void rebuildWords();
    void refreshSelection();
    // Measures the box, holds the offset inside the area, places the box and
    // reports frames.
    void place();
    void confineOffset();

    VideoScreenState& m_state;
    KorvanelModel& m_model;
    SettingsStore& m_settings;
    QWidget* m_canvas;
    SubtitleFlowLayout* m_flow;
    QWidget* m_handle;
    QList<SubtitleOverlayWord*> m_wordViews;
    std::optional<QString> m_text;
    QStringList m_words;
    double m_fontSize = 28;
    QColor m_textColor = Qt::white;
    QSizeF m_subtitleSize{0, 0};
    std::optional<QRectF> m_boxFrame;
    bool m_placing = false;
    // A press on the box: where it began (global), the word under it, and
    // whether it became a drag.
    std::optional<QPointF> m_pressAt;
    QPointer<SubtitleOverlayWord> m_pressedWord;
    bool m_isDragging = false;
    QPointer<PhraseTranslationSheet> m_translation;
};

} // namespace korvanel
