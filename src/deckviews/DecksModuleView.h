#pragma once
// The screen of the decks module: the account's decks as cover cards in
// columns of at least 220 pixels, a search over name, path and description,
// the sort by default or by title (path, else name, in natural order,
// stable), a tile that creates a deck, and on every card the deletion and
// the edit menu (name and description, choose or remove the cover). A card
// opens the deck's cards (`selectedDeck`). The module container makes a new
// screen, with a new cover store, each time the module is selected.

#include "deckviews/DeckCoverStore.h"
#include "deckviews/DeckDetailView.h"
#include "ui/KorvanelSheet.h"
#include "model/DeckRecords.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QGridLayout;
class QLineEdit;
class QScrollArea;

namespace korvanel {

class CoverCardActions;
class KorvanelLabel;
class KorvanelModel;
class SettingsPickerMenu;
class SettingsPrimaryButton;
class SettingsSearchField;
class SettingsStore;

class DecksModuleView : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumColumnWidth = 220;
    static constexpr int spacing = 12;

    // `model` and `settings` must outlive the screen.
    DecksModuleView(KorvanelModel& model, SettingsStore& settings, QWidget* parent = nullptr);
    ~DecksModuleView() override;

    // The decks the grid shows: the model's decks kept by the search, in the
    // model's order or sorted by title.
    static QList<Deck> visibleDecks(const QList<Deck>& decks, const QString& search, bool sortByTitle);

    const QList<Deck>& shownDecks() const { return m_shown; }
    void setSearch(const QString& text);
    void setSortByTitle(bool byTitle);
    bool sortsByTitle() const { return m_sortByTitle; }
    // Creates a deck from the new-deck field.
    void addDeck();
    int columnCount() const { return m_columns; }

    DeckCoverStore& coverStore() { return m_covers; }
    SettingsSearchField* searchField() const { return m_search; }
    SettingsPickerMenu* sortPicker() const { return m_sort; }
    KorvanelLabel* nothingFoundLabel() const { return m_nothingFound; }
    QLineEdit* newDeckField() const { return m_newDeckName; }
    SettingsPrimaryButton* addButton() const { return m_add; }
    // The card of a shown deck, its open button and its action row.
    QWidget* deckCard(const QString& deckID) const;
    QAbstractButton* openButton(const QString& deckID) const;
    CoverCardActions* actions(const QString& deckID) const;
    QWidget* newDeckTile() const { return m_newDeckTile; }
    DeckDetailView* detailSheet() const { return m_detail; }
    KorvanelSheet* editorSheet() const { return m_editor; }
    KorvanelSheet* deletionSheet() const { return m_deletion; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Card;
    void rebuild();
    void relayout();
    void refreshStates();
    void refreshImages();
    void followSelectedDeck();
    Card makeCard(const Deck& deck);

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    DeckCoverStore m_covers;
    QString m_searchText;
    bool m_sortByTitle = false;
    QList<Deck> m_shown;
    QList<Card> m_cards;
    int m_columns = 1;

    QScrollArea* m_scroll;
    SettingsSearchField* m_search;
    SettingsPickerMenu* m_sort;
    KorvanelLabel* m_nothingFound;
    QWidget* m_gridHost;
    QGridLayout* m_grid;
    QWidget* m_newDeckTile;
    QLineEdit* m_newDeckName;
    SettingsPrimaryButton* m_add;
    QPointer<DeckDetailView> m_detail;
    QPointer<KorvanelSheet> m_editor;
    QPointer<KorvanelSheet> m_deletion;
};

} // namespace korvanel
