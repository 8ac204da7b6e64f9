// The sample account behind the stand-in service, met as the application
// meets it: signing in with its token on the login screen's road ends in the
// full sync of its profile, decks and 90 days of statistics, and the review
// module loads its queue; each deck's card pages and ordered listing decode
// and agree; a wrong token and an unknown route are answered as the service
// answers them.

#include "ModelFixture.h"

#include "base/TaskOutcome.h"
#include "model/DeckCardIntegration.h"
#include "model/DeckCardResponses.h"
#include "model/KorvanelCard.h"
#include "support/SampleAccount.h"
#include "support/Waits.h"

#include <algorithm>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

// A model over a fresh rig, with no stored token, and the client pointed at
// a stand-in that serves the sample account.
struct SampleRig : ModelRig {
    // The scope member is built before this body runs, so the service is there to take the routes.
    // invalidateReads() is static and concerns state that outlives a rig, so it is called before
    // make() creates the model, which then cannot meet reads left by an earlier test.
    SampleRig()
    {
        SampleAccount::install(scope.service);
        KorvanelAPIClient::invalidateReads();
        make();
    }
    // The model belongs to the base class, whose members are destroyed after those of this struct.
    // Without the reset, scope would go first and the model would outlive its service.
    ~SampleRig() { model.reset(); } // before the stand-in goes

    StandInScope scope;
};

} // namespace

class SampleAccountTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The cache files and the keychain entry outlive a test, so both are cleared before each one
    // and data row. A token left behind would make the next model start signed in.
    void init()
    {
        removeCacheFiles();
        KeychainTokenStore().remove();
    }

    void looksWordsUpAndServesTheWordServices()
    {
        // The null output lets mpv play without a sound device.
        AudioClipPlayer::setAudioOutput(QStringLiteral("null"));
        SampleRig rig;
        KeychainTokenStore().save(SampleAccount::token());
        KorvanelModel& model = *rig.model;
        // A romaji query finds the word through its kana form, with its rank and grammar.
        const auto word = watch(model.lookupWord(QStringLiteral("neko")));
        QTRY_VERIFY_WITH_TIMEOUT(word->finished, kNetworkWait);
        // Has to come before first(), which must not be called on an empty list.
        QVERIFY(!model.lookupResults().isEmpty());
        QCOMPARE(model.lookupResults().first().jp, QStringLiteral("猫"));
        QVERIFY(model.frequency(QStringLiteral("猫")));
        // A typed query finds rows; the grammar points of a sentence come along.
        model.setManualQuery(QStringLiteral("忘れないように"));
        const auto manual = watch(model.lookupManual());
        QTRY_VERIFY_WITH_TIMEOUT(manual->finished, kNetworkWait);
        QCOMPARE(model.grammarResults().first().slug, QStringLiteral("you-ni"));
        const auto detail = watch(model.loadGrammarDetail(QStringLiteral("you-ni")));
        QTRY_VERIFY_WITH_TIMEOUT(detail->finished, kNetworkWait);
        QVERIFY(detail->succeeded());
        const auto check =
            watch(model.checkGrammar(QStringLiteral("ように"), QStringLiteral("ように"), QStringLiteral("you-ni")));
        QTRY_VERIFY_WITH_TIMEOUT(check->finished, kNetworkWait);
        QCOMPARE(check->value->correct, std::optional(true));
        const auto translation = watch(model.translatePhrase(QStringLiteral("猫が好き")));
        QTRY_VERIFY_WITH_TIMEOUT(translation->finished, kNetworkWait);
        // The sample's answer is the word for a cat, not a rendering of the whole phrase. The test
        // checks that the answer arrives unchanged, not that it is a good translation.
        QCOMPARE(*translation->value, QStringLiteral("кошка"));
        const auto audio = watch(model.playAudio(QStringLiteral("猫"), QStringLiteral("ねこ")));
        QTRY_VERIFY_WITH_TIMEOUT(audio->finished, kNetworkWait);
        // The pointer is tested first, as there may be no player. Playback has to be under way by
        // the time the task ends, since nothing here waits for it.
        QVERIFY(model.audioPlayer() && model.audioPlayer()->isPlaying());
    }

    // saveToken() gives no task to wait for, so the closing status text of the sync serves as the
    // sign that it is done. The reads after it depend on that wait, because several of them
    // dereference optional values without a check.
    void signingInSyncsTheAccountAndLoadsTheQueue()
    {
        SampleRig rig;
        KorvanelModel& model = *rig.model;
        QVERIFY(!model.isAuthenticated());
        model.setTokenInput(SampleAccount::token());
        model.saveToken();
        QTRY_COMPARE_WITH_TIMEOUT(model.status(), QStringLiteral("Данные синхронизированы."), kNetworkWait);
        QVERIFY(model.isAuthenticated());
        QCOMPARE(storedToken().value_or(QString()), SampleAccount::token());

        QCOMPARE(model.user()->name, SampleAccount::name());
        QCOMPARE(model.overview()->displayName(), SampleAccount::name());
        QStringList deckIDs;
        for (const Deck& deck : model.decks()) {
            deckIDs.append(deck.id);
            // The -1 makes a missing count fail, where a 0 could pass for an empty deck.
            QCOMPARE(deck.cardCount.value_or(-1), qint64(SampleAccount::cardCount(deck.id)));
        }
        QCOMPARE(deckIDs, SampleAccount::deckIDs());
        QCOMPARE(model.defaultDeck()->id, SampleAccount::deckIDs().first());

        const QList<ActivityDay>& days = *model.stats()->daily;
        QCOMPARE(days.size(), 90);
        // The sample dates its statistics relative to the day of the run, so the expected date is
        // computed and not written out.
        QCOMPARE(days.last().date, QDate::currentDate().toString(Qt::ISODate)); // oldest first, ending today
        QVERIFY(days.last().value() > 0);
        QVERIFY(*model.stats()->streak > 0);
        QCOMPARE(*model.due()->total, *model.due()->grammar + *model.due()->vocab);
        QVERIFY(*model.statsToday()->cards > 0);

        model.setSelectedModule(KorvanelModule::review);
        // The selected module decides what loadCurrentModule() fetches, so the review module has
        // to be chosen first.
        const auto load = watch(model.loadCurrentModule());
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QCOMPARE(model.status(), QStringLiteral("Карточки готовы к повторению."));
        QVERIFY(!model.reviewError());
        // One load brings at most 20 cards: 35 due words would give 20, and 12 would give 12.
        QCOMPARE(model.queueItems().size(), std::min<qint64>(20, *model.due()->vocab)); // the first 20 of the queue
        for (const QueueItem& item : model.queueItems())
            QVERIFY(item.cardId && item.jp && item.ru && item.level);
    }

    void deckCardsDecode_data()
    {
        // One row for each deck of the sample, so a deck added there is tested without a change
        // here.
        QTest::addColumn<QString>("deckID");
        for (const QString& id : SampleAccount::deckIDs())
            QTest::newRow(qPrintable(id)) << id;
    }
    // The two reads the deck screens build a deck's cards from: the details
    // pages and the ordered listing, merged into every card of the deck.
    void deckCardsDecode()
    {
        QFETCH(QString, deckID);
        SampleRig rig;
        rig.tokenStore.save(SampleAccount::token());
        const KorvanelAPIClient client(rig.tokenStore);
        // Both requests are started before either is waited for, so they overlap. The page size of
        // 1000 has to cover the largest sample deck, because the checks below expect the whole
        // deck on a single page.
        const auto details = watch(
            client.request(QStringLiteral("/api/v1/vocab/decks/") + deckID + QStringLiteral("/cards"), QStringLiteral("GET"),
                           {{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("perPage"), QStringLiteral("1000")}}));
        const auto listing = watch(client.orderedCards(deckID));
        QTRY_VERIFY_WITH_TIMEOUT(details->finished && listing->finished, kNetworkWait);
        QVERIFY2(details->succeeded(), qPrintable(details->errorText()));
        QVERIFY2(listing->succeeded(), qPrintable(listing->errorText()));

        const DeckCardsResponse page = KorvanelAPIClient::decode<DeckCardsResponse>(*details->value);
        const int count = SampleAccount::cardCount(deckID);
        QCOMPARE(page.cards.size(), count);
        QCOMPARE(page.total.value_or(-1), qint64(count));
        QCOMPARE(page.pageCount.value_or(-1), qint64(1));
        QCOMPARE(page.deck->id, deckID);
        // No cursor means that the listing is complete, which the merge needs to cover the whole
        // deck.
        QVERIFY(!listing->value->nextCursor);
        const QList<DeckCard> merged = DeckCardIntegration::ordered(page.cards, listing->value->cards);
        // The merge must neither lose a card nor repeat one that both reads contain.
        QCOMPARE(merged.size(), count);
        for (const DeckCard& card : merged)
            QVERIFY(!card.displayBack().isEmpty() && card.displayFront() != QStringLiteral("Карточка"));
    }

    // The deck screens' writes against the sample: moving, deleting,
    // making, renaming and deleting a deck, a bulk add and a membership search.
    void deckWritesChangeTheAccount()
    {
        SampleRig rig;
        rig.tokenStore.save(SampleAccount::token());
        // The constructor already made a model, but before the token was stored. Making it again
        // replaces that one, so take the reference from this call.
        KorvanelModel& model = rig.make(); // signed in from the start
        const auto decks = watch(model.loadDecks());
        QTRY_VERIFY_WITH_TIMEOUT(decks->finished, kNetworkWait);
        QVERIFY2(model.decks().size() == SampleAccount::deckIDs().size(), qPrintable(model.status()));
        const QString first = SampleAccount::deckIDs()[0];
        const QString second = SampleAccount::deckIDs()[1];
        // A copy, because the writes below change the model's deck list while this deck is still
        // in use.
        const Deck deck = model.decks()[0];
        model.openDeck(deck);
        const auto load = watch(model.loadDeckCards(deck));
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        // Also a copy, taken before the writes. cards[1] and cards[2] go on naming the same cards
        // after cards[0] has left the deck.
        const QList<DeckCard> cards = model.deckCardsForDisplay(deck);
        QCOMPARE(cards.size(), SampleAccount::cardCount(first));
        // The steps below use cards 0, 1 and 2, and the move needs the first card's id.
        QVERIFY(cards.size() > 3 && cards[0].cardId);

        CardActionRequest move;
        move.action = QStringLiteral("move");
        move.cardIds = QList<QString>{*cards[0].cardId};
        move.toDeckId = second;
        const auto moved = watch(model.performCardAction(move, first));
        QTRY_VERIFY_WITH_TIMEOUT(moved->finished, kNetworkWait);
        QVERIFY2(moved->succeeded(), qPrintable(moved->errorText()));
        const auto deleted = watch(model.deleteDeckCard(cards[1], first));
        QTRY_VERIFY_WITH_TIMEOUT(deleted->finished, kNetworkWait);
        QVERIFY2(deleted->succeeded(), qPrintable(deleted->errorText()));
        // One card was moved and one deleted, so the deck shows two fewer without being loaded
        // again here.
        QCOMPARE(model.deckCardsForDisplay(deck).size(), cards.size() - 2);

        // Built from the third card, which neither write touched, so its word is still in the
        // first deck and was not carried to the second.
        LookupHit hit;
        hit.jp = cards[2].displayFront();
        hit.kana = cards[2].displayReading();
        const auto membership = watch(model.loadVocabularyMembership(hit, std::nullopt));
        QTRY_VERIFY_WITH_TIMEOUT(membership->finished, kNetworkWait);
        QVERIFY(model.hasVocabulary(hit, first));
        QVERIFY(!model.hasVocabulary(hit, second));

        // One word the deck already has and one the sample does not know, so the result reports
        // one of each.
        const auto bulk = watch(model.addWords({hit.jp, QStringLiteral("ёжик")}, first));
        QTRY_VERIFY_WITH_TIMEOUT(bulk->finished, kNetworkWait);
        QVERIFY2(bulk->succeeded(), qPrintable(bulk->errorText()));
        QCOMPARE(bulk->value->exists, 1);
        QCOMPARE(bulk->value->notFound, QList<QString>{QStringLiteral("ёжик")});

        const auto made = watch(model.createDeck(QStringLiteral("Новая")));
        QTRY_VERIFY_WITH_TIMEOUT(made->finished, kNetworkWait);
        QCOMPARE(model.decks().size(), SampleAccount::deckIDs().size() + 1);
        // made-1 is the id the sample gives to the deck just created.
        const auto renamed = watch(model.editDeck(QStringLiteral("made-1"), QStringLiteral("Своя"), QStringLiteral("слова")));
        QTRY_VERIFY_WITH_TIMEOUT(renamed->finished, kNetworkWait);
        QVERIFY2(renamed->succeeded(), qPrintable(renamed->errorText()));
        // deleteDeck() takes the result of this call, so it has to come first. It also reads the
        // deck back, and the new name shows that the edit reached the account.
        const auto info = watch(model.prepareDeckDeletion(QStringLiteral("made-1")));
        QTRY_VERIFY_WITH_TIMEOUT(info->finished, kNetworkWait);
        QVERIFY2(info->succeeded(), qPrintable(info->errorText()));
        QCOMPARE(info->value->deck.name, QStringLiteral("Своя"));
        QCOMPARE(info->value->cardCount, 0);
        // The action for an empty deck fits because the count checked above is 0.
        const auto gone = watch(model.deleteDeck(*info->value, DeckDeletionAction::empty()));
        QTRY_VERIFY_WITH_TIMEOUT(gone->finished, kNetworkWait);
        QVERIFY2(gone->succeeded(), qPrintable(gone->errorText()));
        QCOMPARE(model.decks().size(), SampleAccount::deckIDs().size());
    }

    void answersAsTheServiceRefuses()
    {
        SampleRig rig;
        KorvanelModel& model = *rig.model;
        model.setTokenInput(QStringLiteral("not-the-sample-token"));
        model.saveToken();
        // The refusal reaches the user through the status only, so the expected text is built from
        // the same 401 error that the client raises.
        QTRY_COMPARE_WITH_TIMEOUT(
            model.status(), KorvanelError::http(401, SampleAccount::unauthorizedMessage()).errorDescription(), kNetworkWait);
        QVERIFY(!model.isAuthenticated());
        QVERIFY(!model.user());

        // With the right token, a route the account does not serve.
        rig.tokenStore.save(SampleAccount::token());
        // The client is used directly here, so the 404 is read from the task's own error and not
        // from the model's status.
        const KorvanelAPIClient client(rig.tokenStore);
        const auto unknown = watch(client.request(QStringLiteral("/api/v1/kanji/lookup")));
        QTRY_VERIFY_WITH_TIMEOUT(unknown->finished, kNetworkWait);
        QCOMPARE(unknown->errorText(), KorvanelError::http(404, QStringLiteral("Not found")).errorDescription());
    }
};

// No GUI is needed, but the waits and network replies need the event loop of the QCoreApplication
// this creates.
QTEST_GUILESS_MAIN(SampleAccountTest)
#include "tst_sample_account.moc"
