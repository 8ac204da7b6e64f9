/*
 * Builds one field for each row of a table; each field writes its text into m_draft through a
 * member pointer. m_reference keeps the texts as they were loaded, and edits are measured against
 * it. save() marks the sheet busy and starts update() or create(), static coroutines that await
 * the model and both end in finish(), which closes the sheet or shows the failure.
 */
#include "decks/DeckCardEditor.h"

#include "core/ErrorText.h"
#include "core/KorvanelModel.h"

#include <QVBoxLayout>

namespace korvanel {

namespace {

struct FieldRow {
    const char16_t* title;
    QString CardEditorDraft::*text;
    bool multiline;
};

// The order here is the order on screen and in m_fields, so callers that index fields() depend on
// it.
const FieldRow rows[] = {
    {u"Лицевая сторона", &CardEditorDraft::front, false},
    {u"Обратная сторона", &CardEditorDraft::back, true},
    {u"Чтение", &CardEditorDraft::reading, false},
    {u"Часть речи", &CardEditorDraft::partOfSpeech, false},
    {u"Пример на японском", &CardEditorDraft::exampleJp, true},
    {u"Перевод примера", &CardEditorDraft::exampleRu, true},
    {u"Заметка", &CardEditorDraft::note, true},
};

} // namespace

// The initialisation order matters: the base picks the title from `card` before it is moved into
// m_card, and m_reference is then built from m_card, not from the moved-from argument. m_draft
// starts as a copy of m_reference, so nothing counts as changed yet.
DeckCardEditor::DeckCardEditor(KorvanelModel& model, QString deckID, std::optional<DeckCard> card, QWidget* parent)
    : EditorSheet(card ? QStringLiteral("Редактировать карточку") : QStringLiteral("Добавить карточку"),
                  QStringLiteral("Сохранить"), new QWidget, parent)
    , m_model(model)
    , m_deckID(std::move(deckID))
    , m_card(std::move(card))
    , m_reference(m_card)
    , m_draft(m_reference)
{
    auto* column = new QVBoxLayout(contentWidget());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const FieldRow& row : rows) {
        auto* field = new EditorField(QString::fromUtf16(row.title), row.multiline);
        // Filled before the signal is connected, so the initial text cannot run the handler.
        field->setText(m_draft.*row.text);
        // The handler outlives the loop, so it captures a copy of the member pointer instead of
        // the loop's `row`.
        QString CardEditorDraft::*member = row.text;
        connect(field, &EditorField::textEdited, this, [this, member](const QString& text) {
            m_draft.*member = text;
            refreshState();
        });
        column->addWidget(field);
        m_fields.append(field);
    }
    setSubmit([this] { save(); });
    refreshState();
}

void DeckCardEditor::refreshState()
{
    // A new card needs only a valid draft. An existing one must also differ from m_reference, so
    // typing a text back to what it was disables saving again.
    setCanSubmit(m_draft.isValid() && (!m_card || m_draft != m_reference));
}

void DeckCardEditor::save()
{
    // Tests the draft itself, so an invalid one is not sent even if save() is reached some other
    // way than the button.
    if (isBusy() || !m_draft.isValid())
        return;
    setBusy(true);
    setError(std::nullopt);
    // Not kept and never cancelled: the answer reaches the sheet only while it exists.
    if (m_card && m_card->cardId)
        update(QPointer(this), QPointer(&m_model), m_draft.changes(m_reference, *m_card->cardId), m_deckID);
    else
        create(QPointer(this), QPointer(&m_model), m_draft.creation(), m_deckID);
}

// The request is complete before the coroutine starts, so nothing is read from the sheet during
// the await and later edits do not alter what is sent.
QCoro::Task<void> DeckCardEditor::update(QPointer<DeckCardEditor> sheet, QPointer<KorvanelModel> model, CardActionRequest request,
                                         QString deckID)
{
    if (!model)
        co_return;
    std::exception_ptr failure;
    try {
        co_await model->performCardAction(std::move(request), deckID);
    } catch (...) {
        failure = std::current_exception();
    }
    finish(sheet, failure);
}

QCoro::Task<void> DeckCardEditor::create(QPointer<DeckCardEditor> sheet, QPointer<KorvanelModel> model,
                                         CreateCustomCardRequest request, QString deckID)
{
    if (!model)
        co_return;
    std::exception_ptr failure;
    try {
        co_await model->createCustomCard(deckID, std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    finish(sheet, failure);
}

void DeckCardEditor::finish(const QPointer<DeckCardEditor>& sheet, const std::exception_ptr& failure)
{
    // The sheet may have been destroyed while the request ran; the answer is then dropped.
    if (!sheet)
        return;
    if (failure)
        sheet->setError(errorText(failure));
    else
        sheet->dismiss();
    // Checked again because the sheet may be gone after the calls above, in which case the
    // QPointer is null.
    if (sheet)
        sheet->setBusy(false);
}

} // namespace korvanel
