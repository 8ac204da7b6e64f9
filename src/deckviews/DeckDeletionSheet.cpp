/*
 * Runs the dialog that deletes one deck, either with its cards or after moving them to another
 * deck. Opening the sheet or reloading it starts `prepare`, which asks the model for the deck's
 * deletion info and keeps it in `m_info`; the buttons go through `performDeletion` to
 * `runDeletion`, which hands a copy of that info back to the model. Both coroutines write their
 * outcome into the sheet's fields and then call `refresh`, which derives visibility, texts and
 * enabled states from those fields and the model's busy flags. A change of state therefore has to
 * be followed by `refresh`. Both hold the sheet through a `QPointer` and test it again after an
 * await, since the sheet may be gone by then.
 */
#include "deckviews/DeckDeletionSheet.h"

#include "base/Errors.h"
#include "client/KorvanelError.h"
#include "core/ErrorText.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/SettingsSelectLabel.h"

#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QProgressBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvanel {

namespace {

const QColor systemRed(255, 59, 48);
constexpr int inset = 24;
constexpr int spacing = 16;
constexpr int barButtonHeight = 44;

// Decks without a path fall back to their plain name. The destination menu and its face use this
// title, while the summary text uses `deck.name`.
QString deckTitle(const Deck& deck)
{
    return deck.path.value_or(deck.name);
}

// Fills "%@" and "%lld" from left to right in one pass, so a deck name that
// holds a placeholder itself stays as it is.
QString filled(const QString& format, const QStringList& values)
{
    // Inserted values go straight to the output and are not scanned again. With the format "«%@»:
    // %lld" and the values "A%@" and "3" the result is "«A%@»: 3". Once the values run out,
    // further placeholders are copied as they stand, and surplus values are ignored.
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size();) {
        const bool text = QStringView(format).mid(i).startsWith(u"%@");
        const bool number = QStringView(format).mid(i).startsWith(u"%lld");
        if ((text || number) && next < values.size()) {
            out += values[next++];
            // Skips the whole placeholder: two characters for "%@", four for "%lld".
            i += text ? 2 : 4;
        } else {
            out += format[i++];
        }
    }
    return out;
}

QProgressBar* busyBar()
{
    auto* bar = new QProgressBar;
    // A range from 0 to 0 puts the bar into Qt's busy state, which shows activity without a
    // percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    return bar;
}

} // namespace

// Most widgets are created here without a parent and get one when a layout takes them in the body.
// The menu takes the destination button as its parent, so the button's member must be declared
// before the menu's: members are initialised in declaration order, whatever the order of this
// list.
DeckDeletionSheet::DeckDeletionSheet(KorvanelModel& model, QString deckID, QWidget* parent)
    : KorvanelSheet(new QWidget, parent)
    , m_model(model)
    , m_deckID(std::move(deckID))
    , m_title(new KorvanelLabel(InterfaceText::key(QStringLiteral("Удалить колоду?"))))
    , m_loadingBar(busyBar())
    , m_summary(new KorvanelLabel)
    , m_refusal(new KorvanelLabel)
    , m_moveSection(new QWidget)
    , m_destinationButton(new QToolButton)
    , m_destinationMenu(new QMenu(m_destinationButton))
    , m_destinationLabel(new SettingsSelectLabel(QString(), std::nullopt, true))
    , m_deletingRow(new QWidget)
    , m_error(new KorvanelLabel)
    , m_reload(new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Обновить данные")), std::nullopt, 38))
    , m_delete(new LookupHeaderButton(InterfaceText::key(QStringLiteral("Удалить")), systemRed, std::nullopt, barButtonHeight))
    , m_moveAndDelete(new LookupHeaderButton(InterfaceText::key(QStringLiteral("Перенести и удалить")), std::nullopt,
                                             std::nullopt, barButtonHeight))
    , m_close(new LookupHeaderButton(InterfaceText::key(QStringLiteral("Закрыть")), systemRed, std::nullopt, barButtonHeight))
{
    setFixedWidth(sheetWidth);
    setDismissOnOutsideClick(true);
    auto* frame = new QVBoxLayout(KorvanelSheet::content());
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(spacing);
    m_title->setFont(KorvanelStyles::font(KorvanelFont::title2, QFont::DemiBold));
    column->addWidget(m_title);
    column->addWidget(m_loadingBar);
    m_summary->setWordWrap(true);
    column->addWidget(m_summary);
    m_refusal->setWordWrap(true);
    m_refusal->setTextStyle(KorvanelTextStyle::secondary);
    column->addWidget(m_refusal);

    auto* move = new QVBoxLayout(m_moveSection);
    move->setContentsMargins(0, 0, 0, 0);
    move->setSpacing(8);
    auto* moveRow = new QHBoxLayout;
    moveRow->setSpacing(12);
    moveRow->addWidget(new KorvanelLabel(InterfaceText::key(QStringLiteral("Перенести в"))), 0, Qt::AlignVCenter);
    // The face is drawn by the select label; the button's own arrow is hidden.
    m_destinationButton->setPopupMode(QToolButton::InstantPopup);
    m_destinationButton->setAutoRaise(true);
    m_destinationButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));
    m_destinationButton->setMenu(m_destinationMenu);
    m_destinationButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* inside = new QHBoxLayout(m_destinationButton);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(m_destinationLabel);
    // The label covers the button's face. Without this attribute it would receive the clicks
    // itself and the menu would not open.
    m_destinationLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    moveRow->addWidget(m_destinationButton, 1, Qt::AlignVCenter);
    move->addLayout(moveRow);
    auto* note = new KorvanelLabel(InterfaceText::key(
        QStringLiteral("При переносе карточки и их прогресс SRS сохранятся. После переноса исходная колода будет удалена.")));
    note->setWordWrap(true);
    note->setFont(KorvanelStyles::font(KorvanelFont::callout));
    note->setTextStyle(KorvanelTextStyle::secondary);
    move->addWidget(note);
    column->addWidget(m_moveSection);

    auto* deleting = new QHBoxLayout(m_deletingRow);
    deleting->setContentsMargins(0, 0, 0, 0);
    deleting->setSpacing(8);
    QProgressBar* deletingBar = busyBar();
    deletingBar->setFixedWidth(60);
    deleting->addWidget(deletingBar, 0, Qt::AlignVCenter);
    auto* deletingText = new KorvanelLabel(InterfaceText::key(QStringLiteral("Удаляю колоду…")));
    deletingText->setFont(KorvanelStyles::font(KorvanelFont::callout));
    deleting->addWidget(deletingText, 1);
    column->addWidget(m_deletingRow);

    m_error->setWordWrap(true);
    m_error->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_error->setTextColor(systemRed);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_error);
    column->addWidget(m_reload, 0, Qt::AlignLeft);
    frame->addWidget(body);

    frame->addWidget(new KorvanelDivider);
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(12);
    // Equal stretch shares the width among the buttons that are visible; `refresh` hides the first
    // two as needed.
    for (LookupHeaderButton* button : {m_delete, m_moveAndDelete, m_close})
        row->addWidget(button, 1);
    frame->addWidget(bar);

    // The action follows the card count last loaded: a count of 12 asks for deletion with the
    // cards, a count of 0 for the removal of an empty deck. Without loaded info there is no count
    // to decide by, so the click does nothing.
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (m_info)
            performDeletion(m_info->cardCount != 0 ? DeckDeletionAction::deleteCards() : DeckDeletionAction::empty());
    });
    connect(m_moveAndDelete, &QAbstractButton::clicked, this,
            [this] { performDeletion(DeckDeletionAction::moveCards(m_destinationID)); });
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (!m_isDeleting)
            dismiss();
    });
    connect(m_reload, &QAbstractButton::clicked, this, &DeckDeletionSheet::reload);
    // Escape goes through the close button, so it obeys the same rule as a click and does nothing
    // while a deletion runs.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_close->isEnabled())
            m_close->click();
    });
    // The busy flags of the model decide with the sheet's own.
    for (auto signal :
         {&KorvanelModel::isWorkingChanged, &KorvanelModel::isLoadingModuleChanged, &KorvanelModel::pendingReviewRequestChanged})
        connect(&m_model, signal, this, &DeckDeletionSheet::refresh);

    // The first refresh needs every widget and the menu in place, so it comes after the layout is
    // built. It also gives the sheet a consistent look before the load begins.
    refresh();
    m_prepare.start([this](CancelToken token) { return prepare(QPointer(this), QPointer(&m_model), m_deckID, token); });
}

DeckDeletionSheet::~DeckDeletionSheet() = default;

// True while anything stands against a deletion: the sheet or the model is busy, a review request
// is pending, no info is loaded, or the deck is the default one or has child decks. The test of
// `m_info` must stay ahead of the terms that dereference it. An unset `isDefault` counts as not
// default.
bool DeckDeletionSheet::deletionDisabled() const
{
    return m_isLoading || m_isDeleting || m_model.isWorking() || m_model.isLoadingModule()
        || m_model.pendingReviewRequest().has_value() || !m_info || m_info->deck.isDefault.value_or(false) || m_info->hasChildren;
}

// Called from the menu items. An empty id stands for no destination and leaves the move button
// disabled.
void DeckDeletionSheet::setDestinationID(const QString& id)
{
    m_destinationID = id;
    refresh();
}

void DeckDeletionSheet::reload()
{
    // A load started now would overlap the running one, or change `m_info` and the error text
    // under a running deletion.
    if (m_isLoading || m_isDeleting)
        return;
    m_prepare.start([this](CancelToken token) { return prepare(QPointer(this), QPointer(&m_model), m_deckID, token); });
}

void DeckDeletionSheet::performDeletion(DeckDeletionAction action)
{
    // The state is checked again here and not just through the disabled buttons. Setting
    // `m_isDeleting` below makes `deletionDisabled` true, so a second call returns at this point
    // until the first deletion has ended.
    if (!m_info || deletionDisabled())
        return;
    m_isDeleting = true;
    m_errorText.reset();
    refresh();
    // Not bound to the sheet: the deletion runs to its end when the sheet goes.
    runDeletion(QPointer(this), QPointer(&m_model), *m_info, std::move(action));
}

// Loads the deletion info into the sheet. The parameters are taken by value because the coroutine
// outlives the call that started it, and references to the caller's variables could dangle after
// the first suspension. It runs for opening and reloading, and also inside `runDeletion` after a
// conflict.
QCoro::Task<void> DeckDeletionSheet::prepare(QPointer<DeckDeletionSheet> sheet, QPointer<KorvanelModel> model, QString deckID,
                                             CancelToken token)
{
    if (!sheet || !model)
        co_return;
    sheet->m_isLoading = true;
    // An old error disappears as soon as a load starts. A caller that wants to show an error after
    // the load must set it afterwards, as `runDeletion` does.
    sheet->m_errorText.reset();
    sheet->refresh();
    std::exception_ptr failure;
    std::optional<DeckDeletionInfo> loaded;
    try {
        loaded = co_await model->prepareDeckDeletion(deckID, token);
    } catch (...) {
        // The exception is kept rather than handled here, because the sheet must first be tested
        // for having gone during the await.
        failure = std::current_exception();
    }
    if (!sheet)
        co_return;
    if (loaded) {
        sheet->m_info = std::move(loaded);
        const auto& destinations = sheet->m_info->destinations;
        // A destination chosen earlier survives a reload as long as it is still offered. If "b"
        // was chosen and the new list holds "a" and "c", the choice is cleared, so cards cannot be
        // sent to a deck that is no longer in the list.
        if (std::none_of(destinations.cbegin(), destinations.cend(),
                         [&](const Deck& deck) { return deck.id == sheet->m_destinationID; }))
            sheet->m_destinationID.clear();
    } else if (failure && !isCancellation(failure)) {
        // Dropping the info after a real failure keeps deletion disabled until a reload succeeds.
        // A cancelled load skips this branch: it keeps the info loaded before and shows no error.
        sheet->m_info.reset();
        sheet->m_errorText = korvanel::errorText(failure);
    }
    sheet->m_isLoading = false;
    sheet->refresh();
}

// Carries the deletion through and reports to the sheet if it still exists. `info` is a copy, so a
// later reload that replaces or resets `m_info` does not affect the request.
QCoro::Task<void> DeckDeletionSheet::runDeletion(QPointer<DeckDeletionSheet> sheet, QPointer<KorvanelModel> model,
                                                 DeckDeletionInfo info, DeckDeletionAction action)
{
    if (!model)
        co_return;
    std::exception_ptr failure;
    try {
        // The token comes from the model and not from the sheet's own loading task, so closing the
        // sheet does not cancel the deletion.
        const CancelToken lifetime = model->lifetimeToken();
        co_await model->deleteDeck(std::move(info), std::move(action), lifetime);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!sheet)
        co_return;
    if (!failure) {
        sheet->m_isDeleting = false;
        sheet->dismiss();
        co_return;
    }
    // A cancelled deletion shows no error; the sheet just becomes usable again.
    if (isCancellation(failure)) {
        sheet->m_isDeleting = false;
        sheet->refresh();
        co_return;
    }
    bool conflict = false;
    try {
        // Rethrowing is the way to look at the type behind an `exception_ptr`. Only a
        // `KorvanelError` of kind http with status 409 counts as a conflict; the empty handler
        // keeps other exceptions from escaping and leaves the flag false.
        std::rethrow_exception(failure);
    } catch (const KorvanelError& error) {
        conflict = error.kind() == KorvanelError::Kind::http && error.status() == 409;
    } catch (...) {
    }
    if (conflict && model) {
        // What the sheet shows is brought up to date before the refusal.
        const QString deckID = sheet->m_deckID;
        const CancelToken lifetime = model->lifetimeToken();
        // `m_isDeleting` is still true during this load, so the buttons stay disabled and the
        // sheet cannot be closed by its own controls.
        co_await prepare(sheet, model, deckID, lifetime);
        if (!sheet)
            co_return;
    }
    // Set after the load, since `prepare` clears the error text when it starts. If that load
    // failed too, its message is replaced by the refusal of the deletion, while `m_info` stays
    // empty.
    sheet->m_errorText = korvanel::errorText(failure);
    sheet->m_isDeleting = false;
    sheet->refresh();
}

void DeckDeletionSheet::changeEvent(QEvent* event)
{
    // The summary, the menu items and the button's face hold text that was already translated when
    // it was set, so they must be built again in the new language.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    KorvanelSheet::changeEvent(event);
}

// A fingerprint of what the menu displays: the translated "none" title, then id and title of each
// destination in order. One deck "7" titled "Math" gives three entries. A renamed, added or
// reordered deck changes the key, and so does a new language.
QStringList DeckDeletionSheet::menuKey() const
{
    QStringList key{KorvanelLocalization::text(QStringLiteral("Не выбрана"))};
    if (m_info) {
        for (const Deck& deck : m_info->destinations)
            key << deck.id << deckTitle(deck);
    }
    return key;
}

void DeckDeletionSheet::rebuildMenu()
{
    // Only when the destinations changed: an item's choice refreshes the
    // sheet from inside the item's own signal.
    m_menuDestinations = menuKey();
    m_destinationMenu->clear();
    auto* choices = new QActionGroup(m_destinationMenu);
    choices->setExclusive(false);
    const auto addChoice = [&](const QString& title, const QString& id) {
        QAction* action = m_destinationMenu->addAction(title);
        action->setCheckable(true);
        action->setData(id);
        choices->addAction(action);
        connect(action, &QAction::triggered, this, [this, id] { setDestinationID(id); });
    };
    addChoice(KorvanelLocalization::text(QStringLiteral("Не выбрана")), QString());
    if (m_info) {
        for (const Deck& deck : m_info->destinations)
            addChoice(deckTitle(deck), deck.id);
    }
}

// Brings the widgets in line with the current state. It may be called at any time after
// construction of the layout and starts no work of its own.
void DeckDeletionSheet::refresh()
{
    const bool disabled = deletionDisabled();
    m_loadingBar->setVisible(m_isLoading);
    // During a reload the old info still exists, but its summary, refusal and move section are
    // hidden until the load has ended.
    const bool shown = !m_isLoading && m_info.has_value();
    m_summary->setVisible(shown);
    m_refusal->setVisible(false);
    m_moveSection->setVisible(false);

    // Has a value only if the chosen id is found among the current destinations. The move button
    // depends on this and not on the id alone.
    std::optional<QString> destinationTitle;
    if (m_info) {
        for (const Deck& deck : m_info->destinations) {
            if (deck.id == m_destinationID) {
                destinationTitle = deckTitle(deck);
                break;
            }
        }
    }
    if (shown) {
        const Deck& deck = m_info->deck;
        if (m_info->cardCount == 0) {
            m_summary->setInterfaceText(InterfaceText::verbatim(filled(
                KorvanelLocalization::text(QStringLiteral("Колода «%@» пуста. Будет удалена только колода.")), {deck.name})));
        } else {
            m_summary->setInterfaceText(InterfaceText::verbatim(
                filled(KorvanelLocalization::text(QStringLiteral(
                           "Колода «%@» содержит %lld карточек. Удаление колоды вместе с карточками и их прогрессом SRS "
                           "нельзя отменить.")),
                       {deck.name, QString::number(m_info->cardCount)})));
        }
        // For a default deck that also has children, just the first reason is shown; either one
        // disables deletion.
        if (deck.isDefault.value_or(false)) {
            m_refusal->setInterfaceText(InterfaceText::key(QStringLiteral("Колоду по умолчанию нельзя удалить.")));
            m_refusal->show();
        } else if (m_info->hasChildren) {
            m_refusal->setInterfaceText(InterfaceText::key(QStringLiteral("Сначала перенесите или удалите вложенные колоды.")));
            m_refusal->show();
        }
        m_moveSection->setVisible(m_info->cardCount > 0);
    }
    if (m_menuDestinations != menuKey())
        rebuildMenu();
    // Qt toggles a checkable action before it emits `triggered`, and the group is not exclusive,
    // so picking the current item again would uncheck it. Setting the marks from `m_destinationID`
    // restores them. An empty id matches the first item, whose data is an empty string.
    for (QAction* action : m_destinationMenu->actions())
        action->setChecked(action->data().toString() == m_destinationID);
    const QString face = destinationTitle.value_or(KorvanelLocalization::text(QStringLiteral("Не выбрана")));
    m_destinationLabel->setText(face);
    m_destinationButton->setAccessibleName(KorvanelLocalization::text(QStringLiteral("Перенести в")));
    m_destinationButton->setAccessibleDescription(face);
    // A tool button computes its size hint from its own text and icon and not from a layout placed
    // inside it. Its vertical policy is fixed, so the label's height has to be passed on, after
    // the label's text is set.
    m_destinationButton->setMinimumHeight(m_destinationLabel->sizeHint().height());
    m_destinationButton->setEnabled(m_info && !m_info->destinations.isEmpty() && !disabled);

    m_deletingRow->setVisible(m_isDeleting);
    m_error->setVisible(m_errorText.has_value());
    m_error->setInterfaceText(InterfaceText::verbatim(m_errorText.value_or(QString())));
    m_reload->setVisible(m_errorText.has_value());
    m_reload->setEnabled(!m_isLoading && !m_isDeleting);

    m_delete->setVisible(m_info.has_value());
    m_delete->setEnabled(!disabled);
    m_moveAndDelete->setVisible(m_info && m_info->cardCount > 0);
    m_moveAndDelete->setEnabled(!disabled && destinationTitle.has_value());
    m_close->setEnabled(!m_isDeleting);
    // Together with the disabled close button, which also stops Escape, this keeps the sheet open
    // while a deletion runs.
    setDismissOnOutsideClick(!m_isDeleting);
    // Rows have appeared or vanished above, so the content is resized first and the sheet then
    // fits itself around it.
    if (QWidget* inner = KorvanelSheet::content())
        inner->adjustSize();
    adjustSize();
}

} // namespace korvanel
