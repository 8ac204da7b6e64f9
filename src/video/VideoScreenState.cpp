/*
 * Keeps the shared subtitle and lookup state behind setters that compare, store and then signal,
 * so a slot that reads the getter sees the new value. Slots run while the setter is still on the
 * stack and may call it again, as the subtitle layer does to hold the offset inside the picture.
 */
#include "video/VideoScreenState.h"

namespace korvanel {

VideoScreenState::VideoScreenState(QObject* parent) : QObject(parent) {}

void VideoScreenState::setSubtitleOffset(QSizeF offset)
{
    // QSizeF compares approximately, so a difference of rounding size counts as no change.
    if (offset == m_subtitleOffset)
        return;
    m_subtitleOffset = offset;
    Q_EMIT subtitleOffsetChanged();
}

void VideoScreenState::setSubtitleDragStart(QSizeF start)
{
    if (start == m_subtitleDragStart)
        return;
    m_subtitleDragStart = start;
    Q_EMIT subtitleDragStartChanged();
}

void VideoScreenState::setHoveredWord(const std::optional<QString>& word)
{
    if (word == m_hoveredWord)
        return;
    m_hoveredWord = word;
    Q_EMIT hoveredWordChanged();
}

void VideoScreenState::setSelectedWord(const std::optional<QString>& word)
{
    if (word == m_selectedWord)
        return;
    m_selectedWord = word;
    Q_EMIT selectedWordChanged();
}

void VideoScreenState::setHoveredWordFrame(const std::optional<QRectF>& frame)
{
    if (frame == m_hoveredWordFrame)
        return;
    m_hoveredWordFrame = frame;
    Q_EMIT hoveredWordFrameChanged();
}

void VideoScreenState::setHoveredHit(const std::optional<LookupHit>& hit)
{
    if (hit == m_hoveredHit)
        return;
    m_hoveredHit = hit;
    Q_EMIT hoveredHitChanged();
}

void VideoScreenState::setMiningDraft(std::shared_ptr<MiningContextDraft> draft)
{
    // Pointers are compared: an edit inside the draft already held signals nothing, while another
    // draft with equal contents does.
    if (draft == m_miningDraft)
        return;
    m_miningDraft = std::move(draft);
    Q_EMIT miningDraftChanged();
}

void VideoScreenState::setHoveringLookupCard(bool hovering)
{
    if (hovering == m_isHoveringLookupCard)
        return;
    m_isHoveringLookupCard = hovering;
    Q_EMIT hoveringLookupCardChanged();
}

} // namespace korvanel
