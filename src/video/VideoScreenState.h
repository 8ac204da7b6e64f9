#pragma once
// The view state of the video screen that every view of the picture acts
// on: the screen's own picture area and the full-screen window each show
// their subtitle and lookup layers over this one object, so dragging the
// line or hovering a word in one leaves the other as it was left. It lives
// as long as the screen; nothing of it is stored. Main thread only.
//
// Every setter emits its signal only when the value changed (a hit and a
// draft by value and by identity).

#include "core/MiningContextDraft.h"
#include "model/LookupRecords.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace korvanel {

class VideoScreenState : public QObject {
    Q_OBJECT
public:
    explicit VideoScreenState(QObject* parent = nullptr);

    // How far the subtitle box was dragged from its default place, and that
    // displacement when the current drag began.
    QSizeF subtitleOffset() const { return m_subtitleOffset; }
    void setSubtitleOffset(QSizeF offset);
    QSizeF subtitleDragStart() const { return m_subtitleDragStart; }
    void setSubtitleDragStart(QSizeF start);

    // The word under the pointer; the word drawn highlighted (it outlives
    // the hover until the card is dismissed); the hovered word's frame in
    // the picture area's coordinates.
    const std::optional<QString>& hoveredWord() const { return m_hoveredWord; }
    void setHoveredWord(const std::optional<QString>& word);
    const std::optional<QString>& selectedWord() const { return m_selectedWord; }
    void setSelectedWord(const std::optional<QString>& word);
    const std::optional<QRectF>& hoveredWordFrame() const { return m_hoveredWordFrame; }
    void setHoveredWordFrame(const std::optional<QRectF>& frame);

    // The entry the lookup card shows.
    const std::optional<LookupHit>& hoveredHit() const { return m_hoveredHit; }
    void setHoveredHit(const std::optional<LookupHit>& hit);

    // The context handed to the lookup card for adding the word.
    const std::shared_ptr<MiningContextDraft>& miningDraft() const { return m_miningDraft; }
    void setMiningDraft(std::shared_ptr<MiningContextDraft> draft);

    // The pointer is over the lookup card.
    bool isHoveringLookupCard() const { return m_isHoveringLookupCard; }
    void setHoveringLookupCard(bool hovering);

    // What the lookup layer shows: a card for a hit, the loading card while
    // a word is hovered without one, else nothing.
    bool isLoading() const { return m_hoveredWord.has_value(); }

Q_SIGNALS:
    void subtitleOffsetChanged();
    void subtitleDragStartChanged();
    void hoveredWordChanged();
    void selectedWordChanged();
    void hoveredWordFrameChanged();
    void hoveredHitChanged();
    void miningDraftChanged();
    void hoveringLookupCardChanged();

private:
    QSizeF m_subtitleOffset{0, 0};
    QSizeF m_subtitleDragStart{0, 0};
    std::optional<QString> m_hoveredWord;
    std::optional<QString> m_selectedWord;
    std::optional<QRectF> m_hoveredWordFrame;
    std::optional<LookupHit> m_hoveredHit;
    std::shared_ptr<MiningContextDraft> m_miningDraft;
    bool m_isHoveringLookupCard = false;
};

} // namespace korvanel
