/*
 * Takes a card's deletion from the question to its result. A click on the button opens
 * `confirm()`; accepting it leads to `startDeletion()`, which starts the free-standing coroutine
 * `run()`. When that ends, the button returns to rest and, after an error, opens `showFailure()`.
 * Sheets, button and coroutine can each outlive one another, so the callbacks between them hold
 * guarded pointers and test them before use. `m_isDeleting` is the state that `refresh()` turns
 * into the enabled flag, the symbol and the progress bar.
 */
#include "deckviews/DeckCardDeletion.h"

#include "core/ErrorText.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSheet.h"
#include "ui/KorvanelStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace korvanel {

namespace {

const QColor systemRed(255, 59, 48);
constexpr int inset = 24;

void onEscape(QWidget* sheet, QAbstractButton* button)
{
    // Escape clicks the given button, so the keyboard takes the same path as the mouse. The
    // shortcut belongs to the sheet and works while the focus is on the sheet or inside it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), sheet);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, button, &QAbstractButton::click);
}

} // namespace

QWidget* DeckCardDeletion::surfaceOf(QWidget* anchor)
{
    // The walk starts at the anchor itself and stops at the nearest sheet, so with nested sheets
    // the innermost one is used. A null anchor gives null.
    for (QWidget* widget = anchor; widget; widget = widget->parentWidget()) {
        if (auto* sheet = qobject_cast<KorvanelSheet*>(widget))
            return sheet;
    }
    return anchor ? anchor->window() : nullptr;
}

// The returned sheet deletes itself after it is dismissed, so callers should keep it in a
// `QPointer` and not delete it.
KorvanelSheet* DeckCardDeletion::confirm(QWidget* anchor, const DeckCard& card, std::function<void()> onConfirmed)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(16);
    auto* title = new KorvanelLabel(InterfaceText::key(QStringLiteral("Удалить слово из колоды?")));
    title->setFont(KorvanelStyles::font(KorvanelFont::title3, QFont::DemiBold));
    column->addWidget(title);
    auto* message = new KorvanelLabel(InterfaceText::verbatim(
        card.displayFront() + QStringLiteral("\n\n")
        + KorvanelLocalization::text(QStringLiteral("Карточка и её прогресс SRS будут удалены. Это действие нельзя отменить."))));
    message->setWordWrap(true);
    column->addWidget(message);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* cancel = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Отмена")), std::nullopt, 32);
    auto* remove = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Удалить")), systemRed, 32);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(remove);
    column->addLayout(row);

    auto* sheet = new KorvanelSheet(content);
    sheet->setFixedWidth(420);
    QObject::connect(cancel, &QAbstractButton::clicked, sheet, &KorvanelSheet::dismiss);
    // `onConfirmed` is held by value because the sheet stays open after this function has
    // returned. The sheet is dismissed before the callback runs, and `deleteLater` leaves its
    // destruction to the event loop.
    QObject::connect(remove, &QAbstractButton::clicked, sheet, [sheet, onConfirmed] {
        sheet->dismiss();
        if (onConfirmed)
            onConfirmed();
    });
    QObject::connect(sheet, &KorvanelSheet::dismissed, sheet, &QObject::deleteLater);
    onEscape(sheet, cancel);
    sheet->present(surfaceOf(anchor));
    // Asked for after the sheet is presented, so that the keyboard starts on the delete button;
    // Escape still cancels.
    remove->setFocus();
    return sheet;
}

KorvanelSheet* DeckCardDeletion::showFailure(QWidget* anchor, const QString& text, std::function<void()> onClosed)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(16);
    auto* title = new KorvanelLabel(InterfaceText::key(QStringLiteral("Не удалось удалить карточку.")));
    title->setFont(KorvanelStyles::font(KorvanelFont::title3, QFont::DemiBold));
    title->setWordWrap(true);
    column->addWidget(title);
    auto* message = new KorvanelLabel(InterfaceText::verbatim(text));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(message);
    auto* row = new QHBoxLayout;
    // "OK" reads the same in every interface language.
    auto* ok = new SettingsPrimaryButton(InterfaceText::verbatim(QStringLiteral("OK")), std::nullopt, 32);
    row->addStretch(1);
    row->addWidget(ok);
    column->addLayout(row);

    auto* sheet = new KorvanelSheet(content);
    sheet->setFixedWidth(420);
    sheet->setDismissOnOutsideClick(true);
    QObject::connect(ok, &QAbstractButton::clicked, sheet, &KorvanelSheet::dismiss);
    // Tied to the dismissal and not to the "OK" button, because a click outside closes this sheet
    // as well and `onClosed` has to run then too.
    QObject::connect(sheet, &KorvanelSheet::dismissed, sheet, [sheet, onClosed] {
        sheet->deleteLater();
        if (onClosed)
            onClosed();
    });
    onEscape(sheet, ok);
    sheet->present(surfaceOf(anchor));
    return sheet;
}

// The parameters are taken by value because the coroutine goes on after the caller's frame has
// ended. If the model is already gone at the start, neither callback runs.
QCoro::Task<void> DeckCardDeletion::run(QPointer<KorvanelModel> model, DeckCard card, QString deckID,
                                        std::function<void()> onDeleted, std::function<void(std::optional<QString>)> onEnd)
{
    if (!model)
        co_return;
    std::exception_ptr failure;
    try {
        // Ends with the model, whatever happens to the control.
        const CancelToken lifetime = model->lifetimeToken();
        co_await model->deleteDeckCard(std::move(card), std::move(deckID), lifetime);
    } catch (...) {
        failure = std::current_exception();
    }
    // `onDeleted` comes first and may close the sheet that holds the button, so an `onEnd` that
    // touches a control must test that it still exists. Either callback may be empty.
    if (!failure) {
        if (onDeleted)
            onDeleted();
        if (onEnd)
            onEnd(std::nullopt);
    } else if (onEnd) {
        onEnd(errorText(failure));
    }
}

DeckCardDeleteButton::DeckCardDeleteButton(KorvanelModel& model, DeckCard card, QString deckID, int size, bool expandsToFill,
                                           std::function<void()> onDeleted, QWidget* parent)
    : LookupHeaderButton(InterfaceText(), systemRed, expandsToFill ? std::nullopt : std::optional<int>(size), size, parent)
    , m_model(model)
    , m_card(std::move(card))
    , m_deckID(std::move(deckID))
    , m_onDeleted(std::move(onDeleted))
    , m_progress(new QProgressBar(this))
{
    setSymbolName(QStringLiteral("trash"));
    // A range of 0 to 0 makes `QProgressBar` a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    // Half the button's size, but at least 12 wide: a size of 44 gives 22, while a size of 20
    // would give 10 and is raised to 12.
    m_progress->setFixedSize(std::max(12, size / 2), 5);
    m_progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_progress->hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
        // `m_confirmation` turns null when its sheet is destroyed, so a second click cannot open a
        // second question, yet the card can be asked about again after a cancel.
        if (m_isDeleting || !DeckCardDeletion::canDelete(m_card) || m_confirmation)
            return;
        m_confirmation = DeckCardDeletion::confirm(this, m_card, [self = QPointer(this)] {
            if (self)
                self->startDeletion();
        });
    });
    refresh();
}

void DeckCardDeleteButton::startDeletion()
{
    if (m_isDeleting)
        return;
    // Set before `run()` is called, because a coroutine task starts at once and may reach `onEnd`
    // before the call returns. Setting it afterwards could leave the button busy for good.
    m_isDeleting = true;
    refresh();
    const QPointer<DeckCardDeleteButton> self(this);
    // The task outlives the button and still runs `onDeleted`.
    DeckCardDeletion::run(QPointer(&m_model), m_card, m_deckID, m_onDeleted, [self](std::optional<QString> error) {
        if (!self)
            return;
        self->m_isDeleting = false;
        self->m_deletionError = error;
        self->refresh();
        // The error stays readable through `deletionError()` for as long as the failure sheet is
        // open and is cleared when that sheet closes. The button itself can already be pressed
        // again.
        if (error) {
            self->m_failure = DeckCardDeletion::showFailure(self, *error, [self] {
                if (!self)
                    return;
                self->m_deletionError.reset();
                self->refresh();
            });
        }
    });
}

void DeckCardDeleteButton::refresh()
{
    // A card without an id leaves the button disabled for good. During a deletion the trash symbol
    // gives way to the progress bar.
    setEnabled(!m_isDeleting && DeckCardDeletion::canDelete(m_card));
    setSymbolName(m_isDeleting ? QString() : QStringLiteral("trash"));
    m_progress->setVisible(m_isDeleting);
    const QString help = KorvanelLocalization::text(QStringLiteral("Удалить слово из колоды"));
    setAccessibleName(help);
    setToolTip(help);
}

void DeckCardDeleteButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    LookupHeaderButton::changeEvent(event);
}

void DeckCardDeleteButton::resizeEvent(QResizeEvent* event)
{
    LookupHeaderButton::resizeEvent(event);
    // The bar is in no layout, so it is centred by hand: in a button 200 wide, a bar of 22 starts
    // at (200 - 22) / 2 = 89.
    m_progress->move((width() - m_progress->width()) / 2, (height() - m_progress->height()) / 2);
}

} // namespace korvanel
