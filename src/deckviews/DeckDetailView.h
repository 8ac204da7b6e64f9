#pragma once
// The sheet of one deck's cards: the header with the filtered count, the
// search and the level, frequency and script menus, the card toolbar
// (add, selection mode and the selection's actions), the content area
// (loading, a failed first load with "Повторить", an empty deck, nothing
// found, or the tiles), and the bar with the deck's deletion and "Отмена".
// The tiles grow by the model's pages as the last one comes into view.

#include "base/TaskHandle.h"
#include "deckviews/DeckCardFilters.h"
#include "deckviews/DeckCardGrid.h"
#include "model/DeckRecords.h"
#include "ui/KorvanelSheet.h"

#include <QPointer>
#include <QSet>

#include <QCoro/QCoroTask>

#include <optional>

class QMenu;
class QProgressBar;
class QStackedWidget;
class QToolButton;

namespace korvanel {

class EmptyStateView;
class KorvanelLabel;
class KorvanelModel;
class LookupHeaderButton;
class SettingsPrimaryButton;
class SettingsSearchField;
class SettingsSelectLabel;
class SettingsStore;

class DeckDetailView : public KorvanelSheet {
    Q_OBJECT
public:
    using LevelFilter = DeckCardFilters::LevelFilter;
    using ScriptFilter = DeckCardFilters::ScriptFilter;
    using FrequencyFilter = DeckCardFilters::FrequencyFilter;

    static constexpr qsizetype maximumSelection = 1000;

    enum class Content { loading, loadFailed, empty, noResults, grid };

    // Starts loading the deck's cards. `model` and `settings` must outlive it.
    DeckDetailView(KorvanelModel& model, SettingsStore& settings, Deck deck, QWidget* parent = nullptr);
    ~DeckDetailView() override;

    const Deck& deck() const { return m_deck; }
    QSize sizeHint() const override { return QSize(980, 780); }
    Content content() const { return m_content; }
    bool hasLoadedDeck() const { return m_hasLoadedDeck; }
    const QList<DeckCard>& filtered() const { return m_filtered; }
    const QList<DeckCard>& displayed() const { return m_cards.cards(); }
    void setSearchText(const QString& text);
    bool isSelectingCards() const { return m_tiles.selecting; }
    const QSet<QString>& selectedIDs() const { return m_tiles.selectedIDs; }
    const std::optional<QString>& actionError() const { return m_actionError; }

    // A tile's click: in selection mode a card with an id is chosen or let
    // go (at most 1000), else its detail sheet opens (and `cardOpened`).
    void tapCard(const DeckCard& card);
    void setSelectingCards(bool selecting);
    // The card menu of a tile, and what its items and the selection menu's do.
    QMenu* makeCardMenu(const DeckCard& card);
    void runCardAction(CardActionRequest request);

    SettingsSearchField* searchField() const { return m_search; }
    KorvanelLabel* countLabel() const { return m_count; }
    QToolButton* levelButton() const { return m_levelButton; }
    QToolButton* frequencyButton() const { return m_frequencyButton; }
    QToolButton* scriptButton() const { return m_scriptButton; }
    QToolButton* addButton() const { return m_addButton; }
    QToolButton* selectionMenuButton() const { return m_selectionButton; }
    LookupHeaderButton* selectionToggle() const { return m_selectionToggle; }
    QWidget* toolbar() const { return m_toolbar; }
    KorvanelLabel* actionErrorLabel() const { return m_actionErrorLabel; }
    KorvanelLabel* loadErrorLabel() const { return m_loadError; }
    SettingsPrimaryButton* retryButton() const { return m_retry; }
    DeckCardGridView* grid() const { return m_grid; }
    QProgressBar* moreProgress() const { return m_moreProgress; }
    LookupHeaderButton* deleteDeckButton() const { return m_deleteDeck; }
    LookupHeaderButton* cancelButton() const { return m_cancel; }
    // The sheet shown on this one (an editor, the deletion), if any.
    KorvanelSheet* shownSheet() const { return m_shownSheet; }

Q_SIGNALS:
    // A card was opened from its tile (its detail sheet is shown).
    void cardOpened(const DeckCard& card);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void buildMenus();
    void refreshMenus();
    void refreshChrome();
    void startLoad();
    void showSheet(KorvanelSheet* sheet);
    void deleteCard(const DeckCard& card);
    const DeckCard* cardAt(int row) const;
    static QCoro::Task<void> load(QPointer<DeckDetailView> view, QPointer<KorvanelModel> model, Deck deck, CancelToken token);
    static QCoro::Task<void> sendAction(QPointer<DeckDetailView> view, QPointer<KorvanelModel> model, CardActionRequest request,
                                        QString deckID);

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    Deck m_deck;
    QString m_searchText;
    bool m_hasLoadedDeck = false;
    std::optional<QString> m_loadFailure;
    std::optional<QString> m_actionError;
    Content m_content = Content::loading;
    QList<DeckCard> m_filtered;
    DeckCardTileState m_tiles;
    DeckCardListModel m_cards;
    QPointer<KorvanelSheet> m_shownSheet;

    KorvanelLabel* m_name;
    KorvanelLabel* m_count;
    KorvanelLabel* m_description;
    SettingsSearchField* m_search;
    QToolButton* m_levelButton;
    QToolButton* m_frequencyButton;
    QToolButton* m_scriptButton;
    SettingsSelectLabel* m_levelLabel;
    SettingsSelectLabel* m_frequencyLabel;
    SettingsSelectLabel* m_scriptLabel;
    QWidget* m_toolbar;
    QToolButton* m_addButton;
    SettingsSelectLabel* m_addLabel;
    LookupHeaderButton* m_selectionToggle;
    QToolButton* m_selectionButton;
    SettingsSelectLabel* m_selectionLabel;
    KorvanelLabel* m_actionErrorLabel;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QWidget* m_failedPage;
    KorvanelLabel* m_loadError;
    SettingsPrimaryButton* m_retry;
    EmptyStateView* m_emptyPage;
    EmptyStateView* m_noResultsPage;
    QWidget* m_gridPage;
    DeckCardTileDelegate* m_delegate;
    DeckCardGridView* m_grid;
    QProgressBar* m_moreProgress;
    LookupHeaderButton* m_deleteDeck;
    LookupHeaderButton* m_cancel;
    TaskHandle m_load; // last member: cancelled first
};

} // namespace korvanel
