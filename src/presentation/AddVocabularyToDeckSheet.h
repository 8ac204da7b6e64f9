#pragma once
// The deck chooser of one looked-up word: the account's decks (read live
// from the model), the decks that already hold the word marked and closed
// to choice, and an add of the word to the chosen deck. The model's pending
// context draft goes along only when the model's pending word is this word.
// The chooser stays open after an add; "Отмена" (and Escape) calls the
// host's close action when one is given, else asks to be dismissed.
//
// The view is the content of a KorvanelSheet over the window, or is embedded
// by a host with a close action of its own (the mining panel). While shown
// it keeps the word's membership load running, restarted when the word's
// key changes; the load ends with the view.

#include "base/TaskHandle.h"
#include "model/DeckRecords.h"
#include "model/LookupRecords.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QListView;
class QShortcut;

namespace korvanel {

class EmptyStateView;
class KorvanelLabel;
class KorvanelModel;
class KorvanelSheet;
class SettingsPrimaryButton;

// The rows of the chooser: the model's decks in their order.
class DeckChoiceListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        noteRole = Qt::UserRole + 1, // the in-deck note, else the description, else empty
        countRole,                   // "%lld карточек" with the count, else empty
        queueRole,                   // the queue line, else empty
        holdsWordRole,               // the deck holds the word
        addingRole,                  // an add is in flight
    };

    DeckChoiceListModel(KorvanelModel& model, LookupHit hit, QObject* parent = nullptr);

    void setHit(LookupHit hit);
    void setAdding(bool adding);
    const Deck& deck(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Every row changed (membership, language, an add starting or ending).
    void refreshRows();

private:
    KorvanelModel& m_model;
    LookupHit m_hit;
    bool m_adding = false;
};

// Paints one deck row as a card: the stack symbol, the name with its note,
// the count and queue lines, and the mark (progress, check mark or chevron).
class DeckChoiceDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // As high as the row's name and note wrapped to the row's width: names
    // and notes are never cut.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // The row's width: the option's, else the list's viewport.
    int rowWidth(const QStyleOptionViewItem& option) const;
};

class AddVocabularyToDeckSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 420;
    static constexpr int minimumListHeight = 180;
    static constexpr int maximumListHeight = 340;
    static constexpr int emptyStateHeight = 150;

    // `onClose` (optional): the host's close action, which "Отмена" calls
    // instead of asking to be dismissed.
    AddVocabularyToDeckSheet(KorvanelModel& model, const LookupHit& hit, std::function<void()> onClose = {},
                             QWidget* parent = nullptr);
    ~AddVocabularyToDeckSheet() override;

    // Wraps a chooser in a sheet that dismisses on outside clicks and on
    // "Отмена"; the caller presents it.
    static KorvanelSheet* makeSheet(KorvanelModel& model, const LookupHit& hit);

    const LookupHit& hit() const { return m_hit; }
    // Another word: the rows follow it and the membership load restarts.
    void setHit(const LookupHit& hit);
    bool isAdding() const { return m_adding; }

    // The queue line of a deck: "<due> к повторению" and "<new> новых" (each
    // only when above 0) joined by " · "; not translated.
    static QString deckQueueSummary(qint64 due, qint64 fresh);

    // Adds the word to the deck unless an add is in flight.
    void add(const LookupHit& hit, const Deck& deck);
    // "Отмена".
    void cancel();

    // The parts shown, for the tests and the screenshots.
    QListView* deckList() const { return m_list; }
    DeckChoiceListModel* deckModel() const { return m_rows; }
    EmptyStateView* emptyState() const { return m_empty; }
    KorvanelLabel* wordLabel() const { return m_word; }
    KorvanelLabel* errorLabel() const { return m_error; }
    SettingsPrimaryButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    // "Отмена" without a close action of the host.
    void dismissRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<void> runAdd(QPointer<AddVocabularyToDeckSheet> sheet, QPointer<KorvanelModel> model, LookupHit hit,
                                    QString deckID);
    QCoro::Task<void> loadMembership(CancelToken token);
    void restartMembership(bool force);
    void refreshDecks();
    void keepCurrentRowOpen();
    void refreshError();
    void setAdding(bool adding);

    KorvanelModel& m_model;
    LookupHit m_hit;
    std::function<void()> m_onClose;
    bool m_adding = false;
    bool m_shown = false;
    QString m_membershipKey;

    KorvanelLabel* m_word;
    DeckChoiceListModel* m_rows;
    QListView* m_list;
    EmptyStateView* m_empty;
    KorvanelLabel* m_error;
    SettingsPrimaryButton* m_cancel;
    QShortcut* m_escape = nullptr;
    TaskHandle m_membershipTask;
};

} // namespace korvanel
