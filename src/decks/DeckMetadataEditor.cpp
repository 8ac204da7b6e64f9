/*
 * Edits copies of a deck's name and description, and each edit asks canSave() whether they may
 * replace those of the deck given at construction. save() marks the sheet busy and passes the
 * values to the static coroutine run(), which awaits the model. Success dismisses the sheet, while
 * a failure shows its message and ends the busy state for another try.
 */
#include "decks/DeckMetadataEditor.h"

#include "base/UnicodeText.h"
#include "core/ErrorText.h"
#include "core/KorvanelModel.h"

#include <QVBoxLayout>

namespace korvanel {

// m_name and m_description are read from m_deck because `deck` has been moved from by then; this
// relies on m_deck being declared before them.
DeckMetadataEditor::DeckMetadataEditor(KorvanelModel& model, Deck deck, QWidget* parent)
    : EditorSheet(QStringLiteral("Имя и описание"), QStringLiteral("Сохранить"), new QWidget, parent)
    , m_model(model)
    , m_deck(std::move(deck))
    , m_name(m_deck.name)
    , m_description(m_deck.description.value_or(QString()))
    , m_nameField(new EditorField(QStringLiteral("Название колоды")))
    , m_descriptionField(new EditorField(QStringLiteral("Описание"), true))
{
    auto* column = new QVBoxLayout(contentWidget());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(m_nameField);
    column->addWidget(m_descriptionField);
    // Both fields are filled before their signals are connected, so the initial texts cannot run
    // the handlers.
    m_nameField->setText(m_name);
    m_descriptionField->setText(m_description);
    connect(m_nameField, &EditorField::textEdited, this, [this](const QString& text) {
        m_name = text;
        refreshState();
    });
    connect(m_descriptionField, &EditorField::textEdited, this, [this](const QString& text) {
        m_description = text;
        refreshState();
    });
    setSubmit([this] { save(); });
    refreshState();
}

bool DeckMetadataEditor::canSave(const Deck& deck, const QString& name, const QString& description)
{
    // A missing description compares as an empty one, so leaving the field empty is no change.
    // Lengths include outer spaces: 78 letters and three spaces make 81 and are refused, although
    // the trimmed name would fit.
    return !text::trimmed(name).isEmpty() && text::graphemeCount(name) <= maximumName
        && text::graphemeCount(description) <= maximumDescription
        && (name != deck.name || description != deck.description.value_or(QString()));
}

void DeckMetadataEditor::refreshState()
{
    setCanSubmit(canSave(m_deck, m_name, m_description));
}

void DeckMetadataEditor::save()
{
    // Keeps a second submit from starting another request while one is pending.
    if (isBusy())
        return;
    setBusy(true);
    setError(std::nullopt);
    // Not kept and never cancelled: the answer reaches the sheet only while it exists.
    run(QPointer(this), QPointer(&m_model), m_deck.id, text::trimmed(m_name), m_description);
}

// Holds its own copies of the ID and the texts, so the request does not depend on the sheet, which
// may be destroyed during the await.
QCoro::Task<void> DeckMetadataEditor::run(QPointer<DeckMetadataEditor> sheet, QPointer<KorvanelModel> model, QString id,
                                          QString name, QString description)
{
    if (!model)
        co_return;
    try {
        co_await model->editDeck(id, name, description);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // Without a sheet there is nowhere to show the failure, and it goes no further.
        if (sheet) {
            sheet->setError(errorText(failure));
            sheet->setBusy(false);
        }
        co_return;
    }
    if (!sheet)
        co_return;
    sheet->dismiss();
    // dismiss() may lead to the sheet's destruction, so the pointer is tested again before use.
    if (sheet)
        sheet->setBusy(false);
}

} // namespace korvanel
