/*
 * Shows the cards of one deck in a sheet, with search, filters, selection and per-card actions.
 * Model signals, filter settings and the search text all lead to refresh(), which filters the
 * model's cards, picks the page to show and fills the grid, then updates the menus and the
 * surrounding controls. Changes that touch only busy state or the deck list go to refreshChrome(),
 * which skips the filtering. Selection, running deletions and the menu switch live in m_tiles,
 * which is handed to both the grid and its delegate. The coroutines are static and hold QPointers,
 * so an answer that arrives after the sheet is gone is dropped.
 */
#include "deckviews/DeckDetailView.h"

#include "base/SettingsStore.h"
#include "core/ErrorText.h"
#include "core/KorvanelModel.h"
#include "decks/BulkWordsSheet.h"
#include "decks/DeckCardEditor.h"
#include "decks/MoveCardsSheet.h"
#include "deckviews/DeckCardDeletion.h"
#include "deckviews/DeckCardDetailSheet.h"
#include "deckviews/DeckDeletionSheet.h"
#include "model/KorvanelLocalization.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/SettingsSearchField.h"
#include "ui/SettingsSelectLabel.h"
#include "ui/StatusCard.h"

#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvanel {

namespace {

const QColor systemRed(255, 59, 48);
constexpr int margin = 24;

// A borderless menu button whose face is a select label.
QToolButton* menuButton(SettingsSelectLabel* face, QMenu** menu)
{
    // The button has no parent until a layout takes it in. The menu is its child and goes with it,
    // so callers may fill the menu through the out parameter but never delete it.
    auto* button = new QToolButton;
    *menu = new QMenu(button);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    // Hides the frame and Qt's own menu arrow, so that only the face is seen.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));
    button->setMenu(*menu);
    // The face lies in a layout inside the button, but QToolButton works out its size hint from
    // its own text and icon. That is why refreshMenus() and refreshChrome() copy the label's size
    // hint into the button's minimum size; without it the face could be cut off.
    auto* inside = new QHBoxLayout(button);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(face);
    // Lets clicks fall through the label to the button beneath, which opens the menu.
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

QProgressBar* busyBar()
{
    auto* bar = new QProgressBar;
    // An equal minimum and maximum of 0 puts a Qt progress bar into its busy animation, as there
    // is no known total.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    return bar;
}

QAction* checkItem(QMenu* menu, QActionGroup* group, const QString& title, bool checked)
{
    QAction* action = menu->addAction(title);
    action->setCheckable(true);
    action->setChecked(checked);
    group->addAction(action);
    return action;
}

// A QSet has no defined iteration order, so the IDs are sorted to give the same request for the
// same selection.
QStringList sortedIDs(const QSet<QString>& ids)
{
    QStringList sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

// Builds the whole sheet, connects it and starts the first load. The initializers for the name and
// description read m_deck, because the `deck` parameter has already been moved from by then.
DeckDetailView::DeckDetailView(KorvanelModel& model, SettingsStore& settings, Deck deck, QWidget* parent)
    : KorvanelSheet(new QWidget, parent)
    , m_model(model)
    , m_settings(settings)
    , m_deck(std::move(deck))
    , m_name(new KorvanelLabel(InterfaceText::verbatim(m_deck.name)))
    , m_count(new KorvanelLabel)
    , m_description(new KorvanelLabel(InterfaceText::verbatim(m_deck.description.value_or(QString()))))
    , m_search(new SettingsSearchField(InterfaceText::key(QStringLiteral("Поиск в колоде"))))
    , m_levelLabel(new SettingsSelectLabel(QString(), std::nullopt, true))
    , m_frequencyLabel(new SettingsSelectLabel(QString(), std::nullopt, true))
    , m_scriptLabel(new SettingsSelectLabel(QString(), std::nullopt, true))
    , m_toolbar(new QWidget)
    , m_addLabel(new SettingsSelectLabel(KorvanelLocalization::text(QStringLiteral("Добавить"))))
    , m_selectionToggle(new LookupHeaderButton(InterfaceText::key(QStringLiteral("Выбрать карточки")), std::nullopt, 190, 32))
    , m_selectionLabel(new SettingsSelectLabel)
    , m_actionErrorLabel(new KorvanelLabel)
    , m_stack(new QStackedWidget)
    , m_loadingPage(new QWidget)
    , m_failedPage(new QWidget)
    , m_loadError(new KorvanelLabel)
    , m_retry(new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Повторить")), std::nullopt, 36))
    , m_emptyPage(new EmptyStateView(
          QStringLiteral("square.stack.3d.up"), InterfaceText::key(QStringLiteral("В колоде пока нет карточек")),
          InterfaceText::key(QStringLiteral("Добавьте слова в эту колоду, чтобы они появились здесь."))))
    , m_noResultsPage(new EmptyStateView(QStringLiteral("line.3.horizontal.decrease.circle"),
                                         InterfaceText::key(QStringLiteral("Ничего не найдено")),
                                         InterfaceText::key(QStringLiteral("Измените поиск или фильтры."))))
    , m_gridPage(new QWidget)
    , m_delegate(new DeckCardTileDelegate(m_tiles, this))
    , m_grid(new DeckCardGridView(m_tiles))
    , m_moreProgress(busyBar())
    , m_deleteDeck(new LookupHeaderButton(InterfaceText(), systemRed, std::nullopt, 44))
    , m_cancel(new LookupHeaderButton(InterfaceText::key(QStringLiteral("Отмена")), systemRed, std::nullopt, 44))
{
    setMinimumSize(560, 420);
    setDismissOnOutsideClick(true);
    auto* frame = new QVBoxLayout(KorvanelSheet::content());
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(16);

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_name->setFont(KorvanelStyles::font(KorvanelFont::title2, QFont::DemiBold));
    m_name->setElideMode(Qt::ElideRight);
    m_count->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_count->setTextStyle(KorvanelTextStyle::secondary);
    titleRow->addWidget(m_name, 0, Qt::AlignBaseline);
    titleRow->addWidget(m_count, 0, Qt::AlignBaseline);
    titleRow->addStretch(1);
    header->addLayout(titleRow);
    m_description->setTextStyle(KorvanelTextStyle::secondary);
    m_description->setWordWrap(true);
    // A missing and an empty description are treated alike: the label is hidden and takes no room
    // under the title.
    m_description->setVisible(!m_deck.description.value_or(QString()).isEmpty());
    header->addWidget(m_description);
    column->addLayout(header);

    // Search and filters.
    auto* searchBlock = new QVBoxLayout;
    searchBlock->setSpacing(10);
    searchBlock->addWidget(m_search);
    auto* filters = new QHBoxLayout;
    filters->setSpacing(8);
    // The filter menus are not filled here; buildMenus() reaches them later through each button's
    // menu().
    QMenu* unused = nullptr;
    m_levelButton = menuButton(m_levelLabel, &unused);
    m_frequencyButton = menuButton(m_frequencyLabel, &unused);
    m_scriptButton = menuButton(m_scriptLabel, &unused);
    for (QToolButton* button : {m_levelButton, m_frequencyButton, m_scriptButton}) {
        // An expanding policy with the same stretch factor lets the three filters share the row's
        // width.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        filters->addWidget(button, 1);
    }
    searchBlock->addLayout(filters);
    column->addLayout(searchBlock);

    // The card toolbar.
    auto* tools = new QHBoxLayout(m_toolbar);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(12);
    QMenu* addMenu = nullptr;
    m_addButton = menuButton(m_addLabel, &addMenu);
    // The same editor is opened from a tile's menu with a card; here it gets none.
    connect(addMenu->addAction(KorvanelLocalization::text(QStringLiteral("Добавить карточку"))), &QAction::triggered, this,
            [this] { showSheet(new DeckCardEditor(m_model, m_deck.id, std::nullopt)); });
    connect(addMenu->addAction(KorvanelLocalization::text(QStringLiteral("Добавить слова списком"))), &QAction::triggered, this,
            [this] { showSheet(new BulkWordsSheet(m_model, m_deck.id)); });
    tools->addWidget(m_addButton);
    tools->addWidget(m_selectionToggle);
    QMenu* selectionMenu = nullptr;
    m_selectionButton = menuButton(m_selectionLabel, &selectionMenu);
    connect(selectionMenu->addAction(KorvanelLocalization::text(QStringLiteral("Перенести"))), &QAction::triggered, this, [this] {
        // The selection is copied when the item is chosen, so the sheet works on these cards even
        // if the selection changes later.
        const QSet<QString> chosen = m_tiles.selectedIDs;
        // The callback belongs to another sheet and could run when this view is gone, so it holds
        // a guarded pointer instead of `this`.
        const QPointer<DeckDetailView> self(this);
        showSheet(new MoveCardsSheet(m_model, m_deck.id, sortedIDs(chosen), [self] {
            if (self) {
                self->m_tiles.selectedIDs.clear();
                self->refresh();
            }
        }));
    });
    // Both items send one "setSuspended" request for all selected cards and differ only in the
    // flag, which each lambda captures by value. The menu of a single tile uses "suspend" and
    // "unsuspend" with one cardId instead.
    for (const bool suspend : {true, false}) {
        const QString title = suspend ? QStringLiteral("Приостановить повторения") : QStringLiteral("Возобновить повторения");
        connect(selectionMenu->addAction(KorvanelLocalization::text(title)), &QAction::triggered, this, [this, suspend] {
            CardActionRequest request;
            request.action = QStringLiteral("setSuspended");
            request.cardIds = sortedIDs(m_tiles.selectedIDs);
            request.suspended = suspend;
            runCardAction(std::move(request));
        });
    }
    tools->addWidget(m_selectionButton);
    tools->addStretch(1);
    column->addWidget(m_toolbar);
    connect(m_selectionToggle, &QAbstractButton::clicked, this, [this] { setSelectingCards(!m_tiles.selecting); });

    m_actionErrorLabel->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_actionErrorLabel->setTextColor(systemRed);
    m_actionErrorLabel->setWordWrap(true);
    m_actionErrorLabel->hide();
    column->addWidget(m_actionErrorLabel);

    // The content area.
    auto* loading = new QVBoxLayout(m_loadingPage);
    loading->addStretch(1);
    QProgressBar* loadingBar = busyBar();
    loadingBar->setFixedWidth(160);
    loading->addWidget(loadingBar, 0, Qt::AlignCenter);
    loading->addStretch(1);
    auto* failed = new QVBoxLayout(m_failedPage);
    failed->addStretch(1);
    m_loadError->setWordWrap(true);
    m_loadError->setAlignment(Qt::AlignCenter);
    m_loadError->setTextColor(systemRed);
    m_loadError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    failed->addWidget(m_loadError);
    failed->addWidget(m_retry, 0, Qt::AlignCenter);
    failed->addStretch(1);
    connect(m_retry, &QAbstractButton::clicked, this, &DeckDetailView::startLoad);
    auto* gridColumn = new QVBoxLayout(m_gridPage);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->setSpacing(12);
    m_grid->setModel(&m_cards);
    m_grid->setItemDelegate(m_delegate);
    gridColumn->addWidget(m_grid, 1);
    gridColumn->addWidget(m_moreProgress);
    // A braced list in a range-based for needs one common element type, hence the casts of the two
    // EmptyStateView pointers to QWidget*.
    for (QWidget* page :
         {m_loadingPage, m_failedPage, static_cast<QWidget*>(m_emptyPage), static_cast<QWidget*>(m_noResultsPage), m_gridPage})
        m_stack->addWidget(page);
    column->addWidget(m_stack, 1);
    frame->addWidget(body, 1);

    // The bottom bar.
    frame->addWidget(new KorvanelDivider);
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(12);
    m_deleteDeck->setSymbolName(QStringLiteral("trash"));
    row->addWidget(m_deleteDeck, 1);
    row->addWidget(m_cancel, 1);
    frame->addWidget(bar);
    connect(m_deleteDeck, &QAbstractButton::clicked, this, [this] { showSheet(new DeckDeletionSheet(m_model, m_deck.id)); });
    connect(m_cancel, &QAbstractButton::clicked, this, &KorvanelSheet::dismiss);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Limits Escape to times when the focus is in this view or one of its children. It clicks the
    // cancel button, so the key and the button take the same way out.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, m_cancel, &QAbstractButton::click);

    // Tiles.
    connect(m_grid, &DeckCardGridView::cardClicked, this, [this](int row) {
        // cardAt() can give null for a row the model no longer has, so the tile handlers test the
        // pointer before using it.
        if (const DeckCard* card = cardAt(row))
            tapCard(*card);
    });
    connect(m_grid, &DeckCardGridView::menuClicked, this, [this](int row, QPoint at) {
        const DeckCard* card = cardAt(row);
        // No menu opens while the model is busy or for a card that cannot be deleted, since the
        // actions in it need the card's ID.
        if (!card || !m_tiles.menusEnabled || !DeckCardDeletion::canDelete(*card))
            return;
        QMenu* menu = makeCardMenu(*card);
        // aboutToHide can arrive before the chosen action is triggered. deleteLater() waits for
        // the event loop, so the action still exists when its handler has to run; deleting the
        // menu at once would lose the choice.
        connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
        menu->popup(at);
    });
    connect(m_grid, &DeckCardGridView::removeClicked, this, [this](int row) {
        if (const DeckCard* card = cardAt(row))
            deleteCard(*card);
    });
    connect(m_grid, &DeckCardGridView::pronounceClicked, this, [this](int row) {
        if (const DeckCard* card = cardAt(row)) {
            // An empty reading is passed as no reading at all, not as an empty string.
            const QString reading = card->displayReading();
            // Not kept: the pronunciation plays on after the sheet closes.
            m_model.playAudio(card->displayFront(), reading.isEmpty() ? std::nullopt : std::optional<QString>(reading),
                              m_model.lifetimeToken());
        }
    });
    connect(m_grid, &DeckCardGridView::lastTileVisible, this, [this] {
        // Further cards are requested only from a grid that is on screen and has tiles; the
        // loading, failure and empty pages never ask for more.
        if (m_cards.cards().isEmpty() || m_content != Content::grid)
            return;
        // The model ignores the call unless more cards remain and no page loads.
        m_model.loadMoreDeckCards(m_deck, m_model.lifetimeToken());
    });

    // Must come before the first refresh(), because refreshMenus() sets titles and checks only on
    // items that already exist.
    buildMenus();
    connect(m_search, &SettingsSearchField::textChanged, this, &DeckDetailView::setSearchText);
    // These signals change which cards there are or how far loading has got, so they need the full
    // refresh with filtering.
    for (auto signal : {&KorvanelModel::selectedDeckCardsChanged, &KorvanelModel::deckCardsCacheChanged,
                        &KorvanelModel::isLoadingDeckCardsChanged, &KorvanelModel::isLoadingMoreDeckCardsChanged})
        connect(&m_model, signal, this, &DeckDetailView::refresh);
    // These change only what is enabled or how the deck is described, so the cards are not
    // filtered again.
    for (auto signal : {&KorvanelModel::isWorkingChanged, &KorvanelModel::isLoadingModuleChanged,
                        &KorvanelModel::pendingReviewRequestChanged, &KorvanelModel::decksChanged})
        connect(&m_model, signal, this, &DeckDetailView::refreshChrome);
    // The settings store reports every key it changes; only the three filter keys affect this
    // view.
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == DeckCardFilters::levelKey || key == DeckCardFilters::scriptKey || key == DeckCardFilters::frequencyKey)
            refresh();
    });
    refresh();
    startLoad();
}

DeckDetailView::~DeckDetailView() = default;

// Runs for the first load and again for the retry button. Both flags are reset before refresh(),
// so a deck without cards returns to the loading page instead of keeping the old failure, while
// cards the model already has keep that page away.
void DeckDetailView::startLoad()
{
    m_loadFailure.reset();
    m_hasLoadedDeck = false;
    refresh();
    m_load.start([this](CancelToken token) { return load(QPointer(this), QPointer(&m_model), m_deck, token); });
}

// The arguments are taken by value and so live in the coroutine frame, which may outlast the view.
// Both pointers must be tested again after the co_await, as either object can be destroyed while
// it waits.
QCoro::Task<void> DeckDetailView::load(QPointer<DeckDetailView> view, QPointer<KorvanelModel> model, Deck deck, CancelToken token)
{
    if (!model)
        co_return;
    co_await model->loadDeckCards(deck, token);
    // A cancelled load leaves here by exception, before it can mark the deck as loaded or store a
    // failure.
    token.throwIfCancelled();
    if (!view || !model)
        co_return;
    // A first load that failed leaves no cards and no open deck: its text
    // is the model's status, shown here rather than as an empty deck.
    if (model->deckCardsForDisplay(deck).isEmpty() && model->selectedDeckCardsID() != deck.id)
        view->m_loadFailure = model->status();
    // Set after a failed load too: it means that loading has ended, not that it succeeded. Without
    // it refresh() would stay on the loading page and never reach the failure text.
    view->m_hasLoadedDeck = true;
    view->refresh();
}

// Serves both typing in the field and calls from code. m_searchText is stored before the field is
// written, so if the field reports that change back, the second call finds equal text and returns
// instead of looping.
void DeckDetailView::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    if (m_search->text() != text)
        m_search->setText(text);
    refresh();
}

// Gives null for a row without a card. The pointer is meant for immediate use; handlers that act
// later, such as the menu and the deletion, capture a copy of the card.
const DeckCard* DeckDetailView::cardAt(int row) const
{
    return m_cards.card(m_cards.index(row));
}

// Works out everything visible from the model, the settings and the search text, keeping no result
// from the previous run. It may therefore be called at any time and as often as needed.
void DeckDetailView::refresh()
{
    const QList<DeckCard>& source = m_model.deckCardsForDisplay(m_deck);
    m_filtered = DeckCardFilters::filteredDeckCards(source, m_searchText, DeckCardFilters::Choice::read(m_settings));
    const QList<DeckCard> shown = DeckCardFilters::displayedCards(m_filtered, m_model.selectedDeckCards().size());

    // The order of the tests matters. With no cards and no finished load the page is loading; once
    // the load has ended, a stored failure wins over the empty page. If the source holds 40 cards,
    // both tests are skipped even while a reload runs, so existing cards are not replaced by a
    // progress bar.
    if ((!m_hasLoadedDeck || m_model.isLoadingDeckCards()) && source.isEmpty())
        m_content = Content::loading;
    else if (m_loadFailure && source.isEmpty())
        m_content = Content::loadFailed;
    else if (m_model.selectedDeckCards().isEmpty())
        m_content = Content::empty;
    else if (shown.isEmpty())
        m_content = Content::noResults;
    else
        m_content = Content::grid;
    // Away from the grid page the model is emptied, so no stale tiles remain behind another page.
    m_cards.setCards(m_content == Content::grid ? shown : QList<DeckCard>());

    switch (m_content) {
    case Content::loading: m_stack->setCurrentWidget(m_loadingPage); break;
    case Content::loadFailed: m_stack->setCurrentWidget(m_failedPage); break;
    case Content::empty: m_stack->setCurrentWidget(m_emptyPage); break;
    case Content::noResults: m_stack->setCurrentWidget(m_noResultsPage); break;
    case Content::grid: m_stack->setCurrentWidget(m_gridPage); break;
    }
    m_loadError->setInterfaceText(InterfaceText::verbatim(m_loadFailure.value_or(QString())));
    // Counts the cards that pass the search and filters, not the tiles handed to the grid: 12
    // matches give "(12)".
    m_count->setInterfaceText(InterfaceText::verbatim(QStringLiteral("(%1)").arg(m_filtered.size())));
    m_moreProgress->setVisible(m_model.isLoadingMoreDeckCards());
    refreshMenus();
    refreshChrome();
}

void DeckDetailView::buildMenus()
{
    // The items are made once; a choice stores the setting, whose change
    // sets their checks and the labels again.
    QMenu* levels = m_levelButton->menu();
    auto* levelGroup = new QActionGroup(levels);
    // Several levels can be chosen together, so checking one must not clear the others.
    levelGroup->setExclusive(false);
    for (const LevelFilter each : DeckCardFilters::levelCases()) {
        QAction* item = checkItem(levels, levelGroup, QString(), false);
        connect(item, &QAction::triggered, this, [this, each] {
            // The stored value is read at the click, not when the menu is built, so the toggle
            // starts from the current choice. A setting that was never stored counts as "all".
            const QString stored = m_settings.text(DeckCardFilters::levelKey).value_or(QStringLiteral("all"));
            // The "all" item replaces the whole choice, while any other item is added to or taken
            // out of the stored one by toggledFilter().
            m_settings.set(DeckCardFilters::levelKey,
                           each == LevelFilter::all ? QStringLiteral("all")
                                                    : DeckCardFilters::toggledFilter(DeckCardFilters::storedForm(each), stored,
                                                                                     DeckCardFilters::levelOptions()));
            refreshMenus();
        });
    }
    QMenu* scripts = m_scriptButton->menu();
    auto* scriptGroup = new QActionGroup(scripts);
    // As with levels, more than one script can be checked.
    scriptGroup->setExclusive(false);
    for (const ScriptFilter each : DeckCardFilters::scriptCases()) {
        QAction* item = checkItem(scripts, scriptGroup, QString(), false);
        connect(item, &QAction::triggered, this, [this, each] {
            const QString stored = m_settings.text(DeckCardFilters::scriptKey).value_or(QStringLiteral("all"));
            m_settings.set(DeckCardFilters::scriptKey,
                           each == ScriptFilter::all ? QStringLiteral("all")
                                                     : DeckCardFilters::toggledFilter(DeckCardFilters::storedForm(each), stored,
                                                                                      DeckCardFilters::scriptOptions()));
            refreshMenus();
        });
    }
    QMenu* frequencies = m_frequencyButton->menu();
    auto* frequencyGroup = new QActionGroup(frequencies);
    // Only one frequency is stored, yet the group is not exclusive: the checks are set from the
    // setting in refreshMenus(), not by Qt.
    frequencyGroup->setExclusive(false);
    for (const FrequencyFilter each : DeckCardFilters::frequencyCases()) {
        QAction* item = checkItem(frequencies, frequencyGroup, QString(), false);
        connect(item, &QAction::triggered, this, [this, each] {
            m_settings.set(DeckCardFilters::frequencyKey, DeckCardFilters::storedForm(each));
            // Qt flips the check of a clicked item by itself. Choosing the already checked
            // frequency would uncheck it although the stored value stays the same, so the checks
            // are set again from the setting here.
            refreshMenus();
        });
    }
}

// Makes the labels, titles and checks follow the stored settings. Titles are set on each run
// because the items are created without text and the interface language can change.
void DeckDetailView::refreshMenus()
{
    const QString level = m_settings.text(DeckCardFilters::levelKey).value_or(QStringLiteral("all"));
    const QString script = m_settings.text(DeckCardFilters::scriptKey).value_or(QStringLiteral("all"));
    const QString frequency = m_settings.text(DeckCardFilters::frequencyKey).value_or(QStringLiteral("all"));
    m_levelLabel->setText(DeckCardFilters::levelLabel(level));
    m_scriptLabel->setText(DeckCardFilters::scriptLabel(script));
    m_frequencyLabel->setText(DeckCardFilters::frequencyLabel(frequency));

    const QList<LevelFilter> chosenLevels = DeckCardFilters::selectedLevels(level);
    const QList<QAction*> levelItems = m_levelButton->menu()->actions();
    // An item is matched to its filter by position alone, so buildMenus() must add the items in
    // the order of levelCases(). The double bound keeps the loop within the shorter list.
    for (qsizetype i = 0; i < levelItems.size() && i < DeckCardFilters::levelCases().size(); ++i) {
        const LevelFilter each = DeckCardFilters::levelCases()[i];
        levelItems[i]->setText(KorvanelLocalization::text(DeckCardFilters::title(each)));
        // "All" has no entry of its own in the chosen list; it is checked exactly when that list
        // is empty.
        levelItems[i]->setChecked(each == LevelFilter::all ? chosenLevels.isEmpty() : chosenLevels.contains(each));
    }
    const QList<ScriptFilter> chosenScripts = DeckCardFilters::selectedScripts(script);
    const QList<QAction*> scriptItems = m_scriptButton->menu()->actions();
    for (qsizetype i = 0; i < scriptItems.size() && i < DeckCardFilters::scriptCases().size(); ++i) {
        const ScriptFilter each = DeckCardFilters::scriptCases()[i];
        scriptItems[i]->setText(KorvanelLocalization::text(DeckCardFilters::title(each)));
        scriptItems[i]->setChecked(each == ScriptFilter::all ? chosenScripts.isEmpty() : chosenScripts.contains(each));
    }
    const QList<QAction*> frequencyItems = m_frequencyButton->menu()->actions();
    for (qsizetype i = 0; i < frequencyItems.size() && i < DeckCardFilters::frequencyCases().size(); ++i) {
        const FrequencyFilter each = DeckCardFilters::frequencyCases()[i];
        frequencyItems[i]->setText(KorvanelLocalization::text(DeckCardFilters::title(each)));
        // Frequency holds a single value, so comparing stored forms is enough and no list is
        // parsed.
        frequencyItems[i]->setChecked(DeckCardFilters::storedForm(each) == frequency);
    }
    // The visible text belongs to the face label, so the button needs a name of its own for screen
    // readers.
    m_levelButton->setAccessibleName(m_levelLabel->text());
    m_scriptButton->setAccessibleName(m_scriptLabel->text());
    m_frequencyButton->setAccessibleName(KorvanelLocalization::text(QStringLiteral("Частотность")));
    m_frequencyButton->setAccessibleDescription(m_frequencyLabel->text());
    // All three buttons take their height from the level label, which keeps the row even.
    for (QToolButton* button : {m_levelButton, m_frequencyButton, m_scriptButton})
        button->setMinimumHeight(m_levelLabel->sizeHint().height());
}

// Updates the toolbar, the selection controls, the action error and the delete button without
// touching the card list. It is the cheap half of refresh() and can also be called alone.
void DeckDetailView::refreshChrome()
{
    const bool busy = m_model.isWorking() || m_model.pendingReviewRequest().has_value();
    m_toolbar->setEnabled(!busy);
    // Equal values mean the flag is out of date: busy is true while menus are still enabled, or
    // the reverse. Only then is it flipped and the grid repainted, so repeated calls cause no
    // needless painting.
    if (m_tiles.menusEnabled == busy) {
        m_tiles.menusEnabled = !busy;
        m_grid->viewport()->update();
    }
    m_selectionToggle->setTitle(
        InterfaceText::key(m_tiles.selecting ? QStringLiteral("Завершить выбор") : QStringLiteral("Выбрать карточки")));
    m_selectionButton->setVisible(m_tiles.selecting);
    m_selectionButton->setEnabled(!m_tiles.selectedIDs.isEmpty());
    // The translated text carries a "%lld" placeholder, which QString::arg() does not fill, so it
    // is replaced by hand: 3 selected cards give "Выбрано: 3".
    m_selectionLabel->setText(KorvanelLocalization::text(QStringLiteral("Выбрано: %lld"))
                                  .replace(QStringLiteral("%lld"), QString::number(m_tiles.selectedIDs.size())));
    m_selectionButton->setMinimumSize(m_selectionLabel->sizeHint());
    m_addLabel->setText(KorvanelLocalization::text(QStringLiteral("Добавить")));
    m_addButton->setMinimumSize(m_addLabel->sizeHint());
    m_actionErrorLabel->setVisible(m_actionError.has_value());
    m_actionErrorLabel->setInterfaceText(InterfaceText::verbatim(m_actionError.value_or(QString())));

    // The deck as the list reports it now, else as the sheet was opened.
    Deck current = m_deck;
    // m_deck is a copy from when the sheet was opened, so the model's list is searched by ID to
    // notice a later change of the default deck.
    for (const Deck& each : m_model.decks()) {
        if (each.id == m_deck.id)
            current = each;
    }
    const bool isDefault = current.isDefault.value_or(false);
    // Deletion waits until the first load has ended and stays off during other work, a module load
    // or a pending review request, and for the default deck. A failed load also counts as ended,
    // so it does not block the button.
    m_deleteDeck->setEnabled(m_hasLoadedDeck && !m_model.isWorking() && !m_model.isLoadingModule()
                             && !m_model.pendingReviewRequest().has_value() && !isDefault);
    // The tooltip gives a reason only for the default deck; the other, passing causes keep the
    // ordinary title.
    const QString help = KorvanelLocalization::text(isDefault ? QStringLiteral("Колоду по умолчанию нельзя удалить.")
                                                              : QStringLiteral("Удалить колоду"));
    m_deleteDeck->setToolTip(help);
    m_deleteDeck->setAccessibleName(KorvanelLocalization::text(QStringLiteral("Удалить колоду")));
    m_deleteDeck->setAccessibleDescription(help);
}

// While selecting, a tap adds or removes the card. A card that cannot be deleted cannot be
// selected either, so its tap opens the details even in this mode. canDelete() also guards the
// reads of cardId below.
void DeckDetailView::tapCard(const DeckCard& card)
{
    if (m_tiles.selecting && DeckCardDeletion::canDelete(card)) {
        // Removal is tested first, so a selected card can still be taken out when the limit is
        // reached. With maximumSelection cards chosen, a tap on another one changes nothing.
        if (m_tiles.selectedIDs.contains(*card.cardId))
            m_tiles.selectedIDs.remove(*card.cardId);
        else if (m_tiles.selectedIDs.size() < maximumSelection)
            m_tiles.selectedIDs.insert(*card.cardId);
        m_grid->viewport()->update();
        refreshChrome();
        return;
    }
    showSheet(new DeckCardDetailSheet(m_model, m_settings, card, m_deck.id));
    Q_EMIT cardOpened(card);
}

// Clears the selection both on entering and on leaving, so no hidden choice is carried into the
// next round.
void DeckDetailView::setSelectingCards(bool selecting)
{
    m_tiles.selecting = selecting;
    m_tiles.selectedIDs.clear();
    m_grid->viewport()->update();
    refreshChrome();
}

// Builds a new menu for each opening; the caller arranges its deletion. The lambdas copy the card
// and its ID, because the list may be refreshed while the menu is open.
QMenu* DeckDetailView::makeCardMenu(const DeckCard& card)
{
    auto* menu = new QMenu(this);
    const std::optional<QString> id = DeckCardDeletion::canDelete(card) ? card.cardId : std::nullopt;
    connect(menu->addAction(KorvanelLocalization::text(QStringLiteral("Редактировать карточку"))), &QAction::triggered, this,
            [this, card] { showSheet(new DeckCardEditor(m_model, m_deck.id, card)); });
    connect(menu->addAction(KorvanelLocalization::text(QStringLiteral("Перенести"))), &QAction::triggered, this, [this, id] {
        // The sheet takes a list, so the single ID is wrapped in one. The callback is empty
        // because no selection is involved.
        if (id)
            showSheet(new MoveCardsSheet(m_model, m_deck.id, {*id}, [] {}));
    });
    // Read once when the menu is built, so title and action agree: a suspended card shows
    // "Возобновить повторения" and sends "unsuspend", even if its state changes while the menu is
    // open. A missing value counts as not suspended.
    const bool suspended = card.suspended.value_or(false);
    connect(menu->addAction(KorvanelLocalization::text(suspended ? QStringLiteral("Возобновить повторения")
                                                                 : QStringLiteral("Приостановить повторения"))),
            &QAction::triggered, this, [this, id, suspended] {
                if (!id)
                    return;
                CardActionRequest request;
                request.action = suspended ? QStringLiteral("unsuspend") : QStringLiteral("suspend");
                request.cardId = *id;
                runCardAction(std::move(request));
            });
    connect(menu->addAction(KorvanelLocalization::text(QStringLiteral("Отложить до завтра"))), &QAction::triggered, this,
            [this, id] {
                if (!id)
                    return;
                CardActionRequest request;
                request.action = QStringLiteral("bury");
                request.cardId = *id;
                runCardAction(std::move(request));
            });
    return menu;
}

void DeckDetailView::runCardAction(CardActionRequest request)
{
    // Removes the text of an earlier failure before the new attempt, so it cannot be taken for the
    // new result.
    m_actionError.reset();
    refreshChrome();
    // Not kept and never cancelled: the model finishes the action after the sheet closes.
    sendAction(QPointer(this), QPointer(&m_model), std::move(request), m_deck.id);
}

// Sends the request and then reports to the view if it still exists. Static with guarded pointers,
// because the action may outlast the sheet that began it.
QCoro::Task<void> DeckDetailView::sendAction(QPointer<DeckDetailView> view, QPointer<KorvanelModel> model,
                                             CardActionRequest request, QString deckID)
{
    if (!model)
        co_return;
    std::exception_ptr failure;
    try {
        const CancelToken lifetime = model->lifetimeToken();
        co_await model->performCardAction(std::move(request), std::move(deckID), lifetime);
    } catch (...) {
        // The exception is kept instead of being handled here, since its text can be shown only
        // after the view has been tested.
        failure = std::current_exception();
    }
    if (!view)
        co_return;
    // A failure keeps the selection, so the same cards can be tried again; success clears it.
    if (failure)
        view->m_actionError = errorText(failure);
    else
        view->m_tiles.selectedIDs.clear();
    view->m_grid->viewport()->update();
    view->refreshChrome();
}

// Ignores a card that cannot be deleted or whose deletion is already running, so a second click
// sends no second request.
void DeckDetailView::deleteCard(const DeckCard& card)
{
    if (!DeckCardDeletion::canDelete(card) || m_tiles.deletingIDs.contains(*card.cardId))
        return;
    const QPointer<DeckDetailView> self(this);
    // Copied because the callback may run after the referenced card has left the model.
    const DeckCard target = card;
    DeckCardDeletion::confirm(m_grid, card, [self, target] {
        if (!self)
            return;
        const QString id = *target.cardId;
        // Marked only once the deletion is confirmed; backing out of the question leaves the tile
        // as it was.
        self->m_tiles.deletingIDs.insert(id);
        self->m_grid->viewport()->update();
        DeckCardDeletion::run(QPointer(&self->m_model), target, self->m_deck.id, {}, [self, id](std::optional<QString> error) {
            if (!self)
                return;
            // The mark is removed on success and on failure alike. After a failure the tile would
            // otherwise stay marked, and deleteCard() would refuse it from then on.
            self->m_tiles.deletingIDs.remove(id);
            self->m_grid->viewport()->update();
            if (error)
                DeckCardDeletion::showFailure(self->m_grid, *error, {});
        });
    });
}

// Every sheet opened from this view comes through here. It is created without a parent and deletes
// itself after dismissal; deleteLater() is needed because the signal comes from the sheet itself,
// which must still exist while its handlers run.
void DeckDetailView::showSheet(KorvanelSheet* sheet)
{
    connect(sheet, &KorvanelSheet::dismissed, sheet, &QObject::deleteLater);
    m_shownSheet = sheet;
    sheet->present(this);
}

void DeckDetailView::changeEvent(QEvent* event)
{
    // A full refresh is enough for the filter titles and the toolbar labels, as it ends in
    // refreshMenus() and refreshChrome(), which look up their texts again.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    // Passed on in every case, so the base class also sees the events handled here.
    KorvanelSheet::changeEvent(event);
}

} // namespace korvanel
