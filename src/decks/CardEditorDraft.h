#pragma once
// The seven editable texts of a card, as the card editor edits them: whether
// they can be saved (front up to 500 and back up to 2000 user-perceived
// characters, neither blank) and, for an existing card, which texts changed.

#include "model/CardActionRecords.h"
#include "model/DeckCard.h"

#include <QString>

#include <optional>

namespace korvanel {

struct CardEditorDraft {
    static constexpr qsizetype maximumFront = 500;
    static constexpr qsizetype maximumBack = 2000;

    QString front;
    QString back;
    QString reading;
    QString partOfSpeech;
    QString exampleJp;
    QString exampleRu;
    QString note;

    CardEditorDraft() = default;
    // The card's display texts (empty for none); all empty without a card.
    explicit CardEditorDraft(const std::optional<DeckCard>& card);

    // Front and back not blank, and within their lengths counted on the
    // untrimmed text.
    bool isValid() const;

    // An "update" of `cardID` carrying, exactly as typed, only the texts that
    // differ from `reference` (an emptied text as "").
    CardActionRequest changes(const CardEditorDraft& reference, const QString& cardID) const;

    // A new card with all seven texts as typed, the empty ones included.
    CreateCustomCardRequest creation() const;

    bool operator==(const CardEditorDraft&) const = default;
};

} // namespace korvanel
