// The decks module and the deck detail screen against the sample account:
// cover cards and their actions, the new-deck field, the detail screen's
// paging of a cached deck, its filters and search, the failed first load
// with its retry, selection with a bulk action, and the busy states.

#include "DeckSheetsRig.h"

#include "core/keychain/KorvanelModelTestPeer.h"
#include "deckviews/DeckDetailView.h"
#include "deckviews/DecksModuleView.h"
#include "ui/CoverCardActions.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelLabel.h"
#include "ui/SettingsSearchField.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

// Cards whose fields follow from their index, so tests can work out how many match. Card 0 is
// big-0000 with a 犬 front, "кошка" and N4; card 1 is big-0001 with ねこ, "кошка" and N5; card 4 is
// the first with "собака". Calls with the same count give equal cards.
QList<DeckCard> bigDeck(int count)
{
    QList<DeckCard> cards;
    for (int i = 0; i < count; ++i) {
        DeckCard card;
        // Padded to four digits, so the ids sort as text in the same order as by number.
        card.cardId = QStringLiteral("big-%1").arg(i, 4, 10, QLatin1Char('0'));
        card.front = i % 2 ? QStringLiteral("ねこ%1").arg(i) : QStringLiteral("犬%1").arg(i);
        // In each run of seven, cards 0 to 3 say "кошка" and cards 4 to 6 "собака".
        card.back = i % 7 < 4 ? QStringLiteral("кошка") : QStringLiteral("собака");
        // Every third card, starting with card 0, is N4; the others are N5.
        card.level = JSONValue::fromString(i % 3 ? QStringLiteral("N5") : QStringLiteral("N4"));
        cards.append(card);
    }
    return cards;
}

} // namespace

// Views are built straight on the rig's model and settings, and their state is read through
// accessors. States that are hard to reach through the service, such as a cached deck or a waiting
// grade, are written into the model through its test peer.
class DeckScreensTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DeckSheetsRig> rig;

    // Adding the view to the layout makes the window its parent, which then owns it. The layout
    // itself comes from init().
    DecksModuleView* moduleView()
    {
        auto* view = new DecksModuleView(*rig->model, *rig->settings);
        rig->window.layout()->addWidget(view);
        view->show();
        return view;
    }

    // The model opens the deck before the view is built, so cards that are already cached are
    // there when the view first looks. The paging test relies on this when it expects the grid
    // with no wait.
    DeckDetailView* detailOf(const Deck& deck)
    {
        rig->model->openDeck(deck);
        auto* view = new DeckDetailView(*rig->model, *rig->settings, deck);
        view->present(&rig->window);
        return view;
    }

    // Writes the cards straight into the model's cache, under the id of a deck the service doesn't
    // list. Pass the returned deck to detailOf(), which then needs no answer from the service.
    Deck cachedBigDeck(int count)
    {
        Deck deck;
        deck.id = QStringLiteral("big");
        deck.name = QStringLiteral("Большая");
        deck.cardCount = count;
        KorvanelModelTestPeer(*rig->model).cachedDeckCardsByID().insert(deck.id, bigDeck(count));
        return deck;
    }

    // The maximum covers just the tiles laid out so far and grows with each page, so one call
    // brings in one page at most.
    static void scrollToEnd(DeckDetailView* view)
    {
        QScrollBar* bar = view->grid()->verticalScrollBar();
        bar->setValue(bar->maximum());
    }

private Q_SLOTS:
    void init()
    {
        rig = std::make_unique<DeckSheetsRig>();
        // A layout created with a widget as its parent installs itself there and belongs to it.
        // moduleView() needs it in place.
        new QVBoxLayout(&rig->window);
        QVERIFY(rig->loadDecks());
    }
    void cleanup() { rig.reset(); }

    // visibleDecks() is static, so search and order are checked on plain values without a view.
    void visibleDecksFollowSearchAndSort()
    {
        const auto deck = [](const char* id, const char* name, std::optional<QString> path = std::nullopt,
                             std::optional<QString> description = std::nullopt) {
            Deck made;
            made.id = QLatin1String(id);
            made.name = QString::fromUtf8(name);
            made.path = std::move(path);
            made.description = std::move(description);
            return made;
        };
        const QList<Deck> decks{deck("a", "Урок 10"), deck("b", "Б", QStringLiteral("Урок 2")), deck("c", "урок 2"),
                                deck("d", "Разное", std::nullopt, QStringLiteral("глаголы движения"))};
        const auto ids = [](const QList<Deck>& list) {
            QStringList out;
            for (const Deck& each : list)
                out.append(each.id);
            return out;
        };
        // A query of blanks counts as no query: all four decks stay, in the order given.
        QCOMPARE(ids(DecksModuleView::visibleDecks(decks, QStringLiteral("   "), false)), (QStringList{"a", "b", "c", "d"}));
        // Matches the description of d, whatever the case of the letters.
        QCOMPARE(ids(DecksModuleView::visibleDecks(decks, QStringLiteral("ГЛАГОЛЫ"), false)), QStringList{"d"});
        // b is found by its path, as its name is just "Б", and c by its name in lower case. "Урок
        // 10" doesn't contain the query.
        QCOMPARE(ids(DecksModuleView::visibleDecks(decks, QStringLiteral("Урок 2"), false)), (QStringList{"b", "c"}));
        // By path, else name, numbers by value; as in the file browser's order,
        // case only decides between keys that are otherwise equal ("урок 2"
        // before "Урок 2").
        QCOMPARE(ids(DecksModuleView::visibleDecks(decks, QString(), true)), (QStringList{"d", "c", "b", "a"}));
    }

    void coverCardsShowTheDecksAndTheirActions()
    {
        DecksModuleView* view = moduleView();
        QCOMPARE(view->shownDecks().size(), rig->model->decks().size());
        QVERIFY(view->nothingFoundLabel()->isHidden());
        QVERIFY(view->columnCount() >= 1);
        CoverCardActions* basics = view->actions(QStringLiteral("n5-basics"));
        QVERIFY(!basics->deleteButton()->isEnabled());
        QCOMPARE(basics->deleteButton()->toolTip(), QStringLiteral("Колоду по умолчанию нельзя удалить."));
        CoverCardActions* food = view->actions(QStringLiteral("food"));
        QVERIFY(food->deleteButton()->isEnabled());
        QCOMPARE(food->deleteButton()->toolTip(), QStringLiteral("Удалить колоду"));
        // No cover yet: the menu has no removal.
        std::unique_ptr<QMenu> menu(food->makeEditMenu());
        // The menu is built for the caller, so the unique_ptr frees it.
        QCOMPARE(menu->actions().size(), 3);

        // The tile for a new deck stays when the search finds nothing, so a missing deck can be
        // made from there.
        view->setSearch(QStringLiteral("нет такой колоды"));
        QVERIFY(view->shownDecks().isEmpty());
        QVERIFY(view->nothingFoundLabel()->isVisible());
        QVERIFY(view->newDeckTile()->isVisible());

        // A waiting grade disables every deletion, keeping its help.
        view->setSearch(QString());
        ReviewRequest waiting;
        waiting.cardId = QStringLiteral("food-01");
        // Writing through the peer changes the value silently, so the signal has to be emitted by
        // hand for the view to take notice.
        KorvanelModelTestPeer(*rig->model).pendingReviewRequest = waiting;
        Q_EMIT rig->model->pendingReviewRequestChanged();
        // The actions are asked for again and not taken from food, since the two searches in
        // between may have rebuilt the cards.
        QVERIFY(!view->actions(QStringLiteral("food"))->deleteButton()->isEnabled());
        QCOMPARE(view->actions(QStringLiteral("food"))->deleteButton()->toolTip(), QStringLiteral("Удалить колоду"));
        KorvanelModelTestPeer(*rig->model).pendingReviewRequest.reset();
    }

    void aNewDeckIsMadeFromTheTrimmedName()
    {
        DecksModuleView* view = moduleView();
        view->newDeckField()->setText(QStringLiteral("   "));
        QVERIFY(!view->addButton()->isEnabled());
        // Called directly, past the disabled button: a blank name has to be turned down here too,
        // and the typed text is left alone.
        view->addDeck();
        QCOMPARE(view->newDeckField()->text(), QStringLiteral("   "));
        // Held, so that the field can be checked while the request is still waiting for its
        // answer.
        rig->holdAnswers("POST", "/api/v1/vocab/decks", {jsonAnswer(R"({"id":"made-1","name":"Глаголы"})")});
        view->newDeckField()->setText(QStringLiteral("  Глаголы  "));
        QVERIFY(view->addButton()->isEnabled());
        // Return in the field has to do the same as the add button.
        QTest::keyClick(view->newDeckField(), Qt::Key_Return);
        QVERIFY(view->newDeckField()->text().isEmpty()); // before the answer
        QVERIFY(rig->waitForHeld());
        // The blanks around the name are gone: "  Глаголы  " is sent as "Глаголы".
        QCOMPARE(rig->lastBody("/api/v1/vocab/decks").value(QStringLiteral("name")).toString(), QStringLiteral("Глаголы"));
        rig->service->releaseAll();
    }

    void aCardOpensTheDeckDetail()
    {
        DecksModuleView* view = moduleView();
        view->openButton(QStringLiteral("food"))->click();
        QTRY_VERIFY(view->detailSheet());
        DeckDetailView* detail = view->detailSheet();
        QCOMPARE(detail->deck().id, QStringLiteral("food"));
        // The sample deck isn't cached, so the grid appears only after its cards have been
        // fetched.
        QTRY_COMPARE_WITH_TIMEOUT(detail->content(), DeckDetailView::Content::grid, kNetworkWait);
        QCOMPARE(detail->displayed().size(), SampleAccount::cardCount(QStringLiteral("food")));
        QVERIFY(detail->deleteDeckButton()->isEnabled());
        detail->cancelButton()->click();
        // Leaving the detail screen also clears the model's selected deck, which may take a turn
        // of the event loop.
        QTRY_VERIFY(!rig->model->selectedDeck());
    }

    void aCachedDeckPagesAsTheLastTileComesIntoView()
    {
        // A fixed size keeps the first 50 tiles taller than the view. If they all fitted, the last
        // one would be in sight at once and the next page would load without a scroll.
        rig->window.resize(1000, 900);
        DeckDetailView* view = detailOf(cachedBigDeck(120));
        // Cached: the grid at once, without a progress page.
        QCOMPARE(view->content(), DeckDetailView::Content::grid);
        QCOMPARE(view->displayed().size(), 50);
        // The label counts the whole deck, not the 50 tiles shown so far.
        QCOMPARE(view->countLabel()->text(), QStringLiteral("(120)"));
        scrollToEnd(view);
        QTRY_COMPARE(view->displayed().size(), 100);
        scrollToEnd(view);
        // The last page is a short one: 50, then 100, then the remaining 20.
        QTRY_COMPARE(view->displayed().size(), 120);
        scrollToEnd(view);
        // Lets pending events run, so a page wrongly added by the last scroll would show up in the
        // count.
        QTest::qWait(0);
        QCOMPARE(view->displayed().size(), 120);

        // A search over every loaded card: the count of all matches, rows as loaded.
        view->setSearchText(QStringLiteral("кошка"));
        // 120 cards make 17 full runs of seven with 4 matches each, 68 in all, and the one card
        // left over matches too, which gives 69. Matches beyond the tiles shown count as well.
        QCOMPARE(view->filtered().size(), 120 / 7 * 4 + std::min(120 % 7, 4));
        QCOMPARE(view->countLabel()->text(), QStringLiteral("(%1)").arg(view->filtered().size()));
        view->setSearchText(QStringLiteral("жираф"));
        QCOMPARE(view->content(), DeckDetailView::Content::noResults);
        QCOMPARE(view->countLabel()->text(), QStringLiteral("(0)"));
    }

    void filtersAreStoredAndApplied()
    {
        DeckDetailView* view = detailOf(cachedBigDeck(60));
        QMenu* levels = view->levelButton()->menu();
        // Entries are picked by position: 0 is the entry for all levels and 2 is N4.
        levels->actions().at(2)->trigger(); // N4
        QCOMPARE(rig->settings->text(DeckCardFilters::levelKey), std::optional<QString>(QStringLiteral("N4")));
        // Cards 0, 3, 6 and so on up to 57 are N4, which makes 20 of the 60.
        QCOMPARE(view->filtered().size(), 20);
        QMenu* scripts = view->scriptButton()->menu();
        scripts->actions().at(1)->trigger(); // hiragana: ねこN is not pure kana
        QCOMPARE(view->filtered().size(), 0);
        // Scripts add up instead of replacing each other, and are stored as one list joined by
        // commas. The even cards with 犬 now match, and of those the N4 ones remain, such as 0, 6
        // and 12.
        scripts->actions().at(3)->trigger(); // and kanji
        QCOMPARE(rig->settings->text(DeckCardFilters::scriptKey), std::optional<QString>(QStringLiteral("hiragana,kanji")));
        QVERIFY(view->filtered().size() > 0);
        // Going back to all levels stores the word "all"; the key isn't removed.
        levels->actions().at(0)->trigger();
        QCOMPARE(rig->settings->text(DeckCardFilters::levelKey), std::optional<QString>(QStringLiteral("all")));
    }

    void aFailedFirstLoadShowsItsTextAndRetries()
    {
        // The route is replaced before the deck is opened, so the very first load of its cards
        // fails and there is nothing older to show.
        rig->service->route("GET", "/api/v1/vocab/decks/travel/cards",
                            [](const StandInRequest&) { return jsonAnswer(R"({"message":"Сервис недоступен"})", 503); });
        KorvanelAPIClient::invalidateReads();
        DeckDetailView* view = detailOf(*rig->deck(QStringLiteral("travel")));
        QTRY_COMPARE_WITH_TIMEOUT(view->content(), DeckDetailView::Content::loadFailed, kNetworkWait);
        QVERIFY(!view->loadErrorLabel()->text().isEmpty());
        QCOMPARE(view->loadErrorLabel()->text(), rig->model->status());
        QVERIFY(view->retryButton()->isVisible());

        // Installing the sample account again puts the working routes back over the failing one.
        // The reads are then invalidated, so the retry really asks the service.
        SampleAccount::install(*rig->service, rig->clock.now());
        KorvanelAPIClient::invalidateReads();
        view->retryButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(view->content(), DeckDetailView::Content::grid, kNetworkWait);
    }

    void aSelectionSendsOneBulkRequest()
    {
        DeckDetailView* view = detailOf(*rig->deck(QStringLiteral("food")));
        QTRY_COMPARE_WITH_TIMEOUT(view->content(), DeckDetailView::Content::grid, kNetworkWait);
        view->selectionToggle()->click();
        QVERIFY(view->isSelectingCards());
        QVERIFY(view->selectionMenuButton()->isVisible());
        QVERIFY(!view->selectionMenuButton()->isEnabled());
        // A copy, because the view's own list changes once the action is done, while the ids are
        // still needed for the comparison.
        const QList<DeckCard> shown = view->displayed();
        // Tapped out of order on purpose: the request is expected to list the ids sorted, not in
        // the order of the taps.
        for (int i : {2, 0, 1})
            view->tapCard(shown[i]);
        QCOMPARE(view->selectedIDs().size(), 3);
        QVERIFY(view->selectionMenuButton()->isEnabled());
        view->selectionMenuButton()->menu()->actions().at(1)->trigger(); // suspend
        // The selection empties when the action has succeeded, so after this wait the request can
        // be examined. Selection mode itself stays on.
        QTRY_VERIFY_WITH_TIMEOUT(view->selectedIDs().isEmpty(), kNetworkWait);
        const QJsonObject body = rig->lastBody("/api/v1/vocab/cards");
        QCOMPARE(body.value(QStringLiteral("action")).toString(), QStringLiteral("setSuspended"));
        QCOMPARE(body.value(QStringLiteral("suspended")).toBool(), true);
        QStringList chosen{*shown[0].cardId, *shown[1].cardId, *shown[2].cardId};
        chosen.sort();
        QCOMPARE(body.value(QStringLiteral("cardIds")).toArray(), QJsonArray::fromStringList(chosen));
        // Three cards go in one request, not one request per card.
        QCOMPARE(rig->requestsFor("/api/v1/vocab/cards"), 1);
        QVERIFY(view->isSelectingCards());
        // The shown cards take on the new state without the deck being opened again.
        QTRY_VERIFY(view->displayed().at(0).suspended.value_or(false));
        // The card menu of a suspended card resumes it.
        std::unique_ptr<QMenu> menu(view->makeCardMenu(view->displayed().at(0)));
        QCOMPARE(menu->actions().at(2)->text(), QStringLiteral("Возобновить повторения"));
    }

    // One card more than the limit: the tap on the 1001st is ignored, and the thousand already
    // chosen stay.
    void selectionStopsAtAThousand()
    {
        DeckDetailView* view = detailOf(cachedBigDeck(1001));
        view->setSelectingCards(true);
        // tapCard() takes the card itself, so cards beyond the first page can be chosen without
        // scrolling. bigDeck() yields the same ids again, so these are the cards in the cache.
        for (const DeckCard& card : bigDeck(1001))
            view->tapCard(card);
        QCOMPARE(view->selectedIDs().size(), 1000);
        // A card without an id opens its detail even while selecting.
        QSignalSpy opened(view, &DeckDetailView::cardOpened);
        // A default card has no cardId and can't be part of a selection, so the tap falls back to
        // opening it.
        view->tapCard(DeckCard{});
        QCOMPARE(opened.count(), 1);
        // Leaving selection mode drops the choice, so a later selection starts empty.
        view->setSelectingCards(false);
        QVERIFY(view->selectedIDs().isEmpty());
    }

    void aFailedActionIsShownUntilTheNextOne()
    {
        DeckDetailView* view = detailOf(*rig->deck(QStringLiteral("food")));
        QTRY_COMPARE_WITH_TIMEOUT(view->content(), DeckDetailView::Content::grid, kNetworkWait);
        // Card actions reach the service at either address, as the model chooses.
        for (const QByteArray& path : {QByteArray("/api/v1/cards"), QByteArray("/api/v1/vocab/cards")})
            rig->service->route("POST", path, [](const StandInRequest&) { return jsonAnswer(R"({"message":"Нет"})", 400); });
        CardActionRequest bury;
        bury.action = QStringLiteral("bury");
        // The first card's own id, so the same request can be sent twice: once to fail and once to
        // be held.
        bury.cardId = view->displayed().at(0).cardId;
        view->runCardAction(bury);
        QTRY_VERIFY_WITH_TIMEOUT(view->actionError(), kNetworkWait);
        QVERIFY(view->actionErrorLabel()->isVisible());
        // Replaces the failing routes with held answers, so the second action is still unfinished
        // when the error is checked.
        for (const QByteArray& path : {QByteArray("/api/v1/cards"), QByteArray("/api/v1/vocab/cards")})
            rig->holdAnswers("POST", path, {jsonAnswer(R"({"ok":true})")});
        view->runCardAction(bury);
        // The old error goes as soon as the next action starts, not when it succeeds.
        QVERIFY(!view->actionError());
        QVERIFY(!view->actionErrorLabel()->isVisible());
        rig->service->releaseAll();
    }

    void aWaitingGradeDisablesTheToolbarAndDeletion()
    {
        DeckDetailView* view = detailOf(*rig->deck(QStringLiteral("food")));
        QTRY_COMPARE_WITH_TIMEOUT(view->content(), DeckDetailView::Content::grid, kNetworkWait);
        QVERIFY(view->toolbar()->isEnabled());
        ReviewRequest waiting;
        waiting.cardId = QStringLiteral("food-01");
        // Set through the peer without any grading; the signal that follows is what makes the view
        // look again.
        KorvanelModelTestPeer(*rig->model).pendingReviewRequest = waiting;
        Q_EMIT rig->model->pendingReviewRequestChanged();
        QVERIFY(!view->toolbar()->isEnabled());
        QVERIFY(!view->deleteDeckButton()->isEnabled());
        KorvanelModelTestPeer(*rig->model).pendingReviewRequest.reset();
        // Clearing needs the signal as well, or the toolbar would stay off.
        Q_EMIT rig->model->pendingReviewRequestChanged();
        QVERIFY(view->toolbar()->isEnabled());
    }
};

QTEST_MAIN(DeckScreensTest)
#include "tst_deck_screens.moc"
