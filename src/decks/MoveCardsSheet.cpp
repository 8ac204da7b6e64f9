/*
 * Offers the other decks in a popup menu and asks the model to move a fixed set of cards to the
 * chosen one. The constructor, a change of the deck list, a change of language and a menu choice
 * all end in `rebuild()`, which derives the menu, the label and the submit state from
 * `m_destination` and the model's decks. Submitting passes through `move()` into the static
 * coroutine `run()`. That coroutine works on copies and guarded pointers, so it has to test the
 * sheet again after each step that may destroy it.
 */
#include "decks/MoveCardsSheet.h"

#include "core/ErrorText.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelLabel.h"
#include "ui/SettingsSelectLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace korvanel {

namespace {

QString deckTitle(const Deck& deck)
{
    // The name is used only when the path is unset; a path that is set but empty still wins.
    return deck.path.value_or(deck.name);
}

} // namespace

MoveCardsSheet::MoveCardsSheet(KorvanelModel& model, QString sourceID, QList<QString> cardIDs, std::function<void()> onMoved,
                               QWidget* parent)
    : EditorSheet(QStringLiteral("Перенести карточки"), QStringLiteral("Перенести"), new QWidget, parent)
    , m_model(model)
    , m_sourceID(std::move(sourceID))
    , m_cardIDs(std::move(cardIDs))
    , m_onMoved(std::move(onMoved))
    , m_button(new QToolButton)
    , m_menu(new QMenu(m_button))
    , m_label(new SettingsSelectLabel)
{
    auto* row = new QHBoxLayout(contentWidget());
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new KorvanelLabel(InterfaceText::key(QStringLiteral("Колода"))), 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The label is drawn inside the button; the menu's own arrow is hidden.
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setAutoRaise(true);
    KorvanelFocusRing::attach(m_button, 4);
    m_button->setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));
    m_button->setMenu(m_menu);
    auto* inside = new QHBoxLayout(m_button);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(m_label);
    // Clicks fall through the label to the button below it, which opens the menu.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    connect(&m_model, &KorvanelModel::decksChanged, this, [this] { rebuild(); });
    setSubmit([this] { move(); });
    rebuild();
}

void MoveCardsSheet::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        rebuild();
    EditorSheet::changeEvent(event);
}

void MoveCardsSheet::rebuild()
{
    m_menu->clear();
    std::optional<QString> chosen;
    for (const Deck& deck : m_model.decks()) {
        // Stays unset when the chosen id is not in the list, which is what brings up the
        // placeholder text below.
        if (!chosen && deck.id == m_destination)
            chosen = deckTitle(deck);
        if (deck.id == m_sourceID)
            continue;
        QAction* action = m_menu->addAction(deckTitle(deck));
        action->setData(deck.id);
        // The handler runs long after this loop, so it holds its own copy of the id and not the
        // loop's reference.
        const QString id = deck.id;
        connect(action, &QAction::triggered, this, [this, id] {
            m_destination = id;
            rebuild();
        });
    }
    m_label->setText(chosen.value_or(KorvanelLocalization::text(QStringLiteral("Выберите колоду"))));
    // The button follows the label's size, so this has to come after each change of its text.
    m_button->setFixedSize(m_label->sizeHint());
    // Only the id counts here: a chosen deck that has left the list can still be submitted.
    setCanSubmit(!m_destination.isEmpty());
}

void MoveCardsSheet::move()
{
    if (isBusy())
        return;
    setBusy(true);
    setError(std::nullopt);
    // Not kept and never cancelled: the answer reaches the sheet only while it exists.
    run(QPointer(this), QPointer(&m_model), m_cardIDs, m_sourceID, m_destination);
}

QCoro::Task<void> MoveCardsSheet::run(QPointer<MoveCardsSheet> sheet, QPointer<KorvanelModel> model, QList<QString> cardIDs,
                                      QString sourceID, QString destination)
{
    if (!model)
        co_return;
    CardActionRequest request;
    request.action = QStringLiteral("move");
    request.cardIds = std::move(cardIDs);
    request.toDeckId = std::move(destination);
    std::exception_ptr failure;
    try {
        // Ends with the model: a move still waiting when the model goes
        // would otherwise resume inside it.
        const CancelToken lifetime = model->lifetimeToken();
        co_await model->performCardAction(std::move(request), sourceID, lifetime);
    } catch (...) {
        failure = std::current_exception();
    }
    // The sheet may have gone while the move was waiting. The result is then dropped, and
    // `onMoved` is not called.
    if (!sheet)
        co_return;
    if (failure) {
        sheet->setError(errorText(failure));
    } else {
        if (sheet->m_onMoved) {
            // A local copy keeps the callable alive if the callback deletes the sheet, which would
            // destroy `m_onMoved` in the middle of its own call. The guarded pointer is tested
            // again afterwards for the same reason.
            const std::function<void()> onMoved = sheet->m_onMoved;
            onMoved();
        }
        if (sheet)
            sheet->dismiss();
    }
    if (sheet)
        sheet->setBusy(false);
}

} // namespace korvanel
