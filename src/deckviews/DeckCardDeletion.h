#pragma once
// Deleting one card of a deck after the learner confirms: the confirmation
// sheet ("Удалить слово из колоды?"), the deletion through the model, which
// runs to its end whatever happens to the control that started it, and the
// small failure sheet. `DeckCardDeleteButton` is the red trash control of
// the card detail sheet; the deck detail grid paints its own and uses the
// same pieces.

#include "model/DeckCard.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelSheet.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QProgressBar;

namespace korvanel {

class KorvanelModel;

class DeckCardDeletion {
public:
    DeckCardDeletion() = delete;

    // The surface a sheet for `anchor` is shown on: the sheet it stands in,
    // else its window.
    static QWidget* surfaceOf(QWidget* anchor);
    // Asks whether the card may be deleted; "Удалить" runs `onConfirmed`.
    static KorvanelSheet* confirm(QWidget* anchor, const DeckCard& card, std::function<void()> onConfirmed);
    // Shows a failed deletion's text, selectable, with "OK"; `onClosed`
    // runs however the sheet closes.
    static KorvanelSheet* showFailure(QWidget* anchor, const QString& text, std::function<void()> onClosed);
    // Deletes the card; `onDeleted` after a success, then `onEnd` with none,
    // or `onEnd` with the failure's text (a cancellation too). Not bound to
    // any control: the callers' callbacks guard what they touch.
    static QCoro::Task<void> run(QPointer<KorvanelModel> model, DeckCard card, QString deckID, std::function<void()> onDeleted,
                                 std::function<void(std::optional<QString>)> onEnd);
    // Whether the card can be deleted by id.
    static bool canDelete(const DeckCard& card) { return card.cardId && !card.cardId->isEmpty(); }
};

class DeckCardDeleteButton : public LookupHeaderButton {
    Q_OBJECT
public:
    // `size` high, and as wide unless `expandsToFill`.
    DeckCardDeleteButton(KorvanelModel& model, DeckCard card, QString deckID, int size, bool expandsToFill,
                         std::function<void()> onDeleted, QWidget* parent = nullptr);

    bool isDeleting() const { return m_isDeleting; }
    const std::optional<QString>& deletionError() const { return m_deletionError; }
    KorvanelSheet* confirmation() const { return m_confirmation; }
    KorvanelSheet* failureSheet() const { return m_failure; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startDeletion();
    void refresh();

    KorvanelModel& m_model;
    DeckCard m_card;
    QString m_deckID;
    std::function<void()> m_onDeleted;
    bool m_isDeleting = false;
    std::optional<QString> m_deletionError;
    QPointer<KorvanelSheet> m_confirmation;
    QPointer<KorvanelSheet> m_failure;
    QProgressBar* m_progress;
};

} // namespace korvanel
