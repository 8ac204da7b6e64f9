/*
 * Turns a card into seven plain strings, checks them and builds the requests that save them.
 * Missing values become empty strings in the constructor, and changes() compares two drafts, so a
 * text the card never had and the user left empty counts as unchanged.
 */
#include "decks/CardEditorDraft.h"

#include "base/UnicodeText.h"

namespace korvanel {

namespace {

QString displayText(const std::optional<JSONValue>& value)
{
    // A missing value and a value without a display string both give an empty text.
    return value ? value->displayString().value_or(QString()) : QString();
}

std::optional<QString> changed(const QString& text, const QString& reference)
{
    // The comparison is exact, so one added space is a change. "a" against "a" gives nullopt,
    // while "" against "a" gives a set optional holding the empty string, which keeps clearing a
    // text distinct from leaving it alone.
    return text != reference ? std::optional<QString>(text) : std::nullopt;
}

} // namespace

CardEditorDraft::CardEditorDraft(const std::optional<DeckCard>& card)
{
    if (!card)
        return;
    front = card->displayFront();
    back = card->displayBack();
    reading = card->displayReading();
    partOfSpeech = displayText(card->partOfSpeech);
    exampleJp = displayText(card->exampleJp);
    exampleRu = displayText(card->exampleRu);
    note = displayText(card->note);
}

bool CardEditorDraft::isValid() const
{
    // Trimming serves only the blank test. A front of 499 letters and two trailing spaces counts
    // as 501 and is refused.
    return !text::trimmed(front).isEmpty() && text::graphemeCount(front) <= maximumFront && !text::trimmed(back).isEmpty()
        && text::graphemeCount(back) <= maximumBack;
}

CardActionRequest CardEditorDraft::changes(const CardEditorDraft& reference, const QString& cardID) const
{
    CardActionRequest request;
    request.action = QStringLiteral("update");
    request.cardId = cardID;
    request.front = changed(front, reference.front);
    request.back = changed(back, reference.back);
    request.reading = changed(reading, reference.reading);
    request.partOfSpeech = changed(partOfSpeech, reference.partOfSpeech);
    request.exampleJp = changed(exampleJp, reference.exampleJp);
    request.exampleRu = changed(exampleRu, reference.exampleRu);
    request.note = changed(note, reference.note);
    return request;
}

CreateCustomCardRequest CardEditorDraft::creation() const
{
    CreateCustomCardRequest request;
    request.front = front;
    request.back = back;
    request.reading = reading;
    request.partOfSpeech = partOfSpeech;
    request.exampleJp = exampleJp;
    request.exampleRu = exampleRu;
    request.note = note;
    return request;
}

} // namespace korvanel
