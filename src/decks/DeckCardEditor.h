#pragma once
// The sheet that adds a card to a deck or changes the texts of one: seven
// fields over a CardEditorDraft. An existing card sends only the texts that
// changed; a new card, or one without a card ID, is created with all seven.
// A failure stays under the fields with the draft kept.

#include "decks/CardEditorDraft.h"
#include "presentation/EditorSheet.h"

#include <QList>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvanel {

class KorvanelModel;

class DeckCardEditor : public EditorSheet {
    Q_OBJECT
public:
    DeckCardEditor(KorvanelModel& model, QString deckID, std::optional<DeckCard> card, QWidget* parent = nullptr);

    const CardEditorDraft& draft() const { return m_draft; }
    // The fields in the order front, back, reading, part of speech, Japanese
    // example, its translation, note.
    const QList<EditorField*>& fields() const { return m_fields; }

private:
    void refreshState();
    void save();
    static QCoro::Task<void> update(QPointer<DeckCardEditor> sheet, QPointer<KorvanelModel> model, CardActionRequest request,
                                    QString deckID);
    static QCoro::Task<void> create(QPointer<DeckCardEditor> sheet, QPointer<KorvanelModel> model,
                                    CreateCustomCardRequest request, QString deckID);
    static void finish(const QPointer<DeckCardEditor>& sheet, const std::exception_ptr& failure);

    KorvanelModel& m_model;
    QString m_deckID;
    std::optional<DeckCard> m_card;
    CardEditorDraft m_reference;
    CardEditorDraft m_draft;
    QList<EditorField*> m_fields;
};

} // namespace korvanel
