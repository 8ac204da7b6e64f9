// Adding a looked-up word to a deck against the stand-in service: what is
// sent, what the model then knows (membership, the deck's cached cards and
// file, the card's metadata fetched afterwards), the contexts of screen,
// clipboard and reader words (the screenshot uploaded once per capture),
// failures that keep everything as it was, a held add meanwhile, an account
// change or the model's end in the middle, and the deck choice.

#include "DeckRig.h"

#include "core/MiningContextDraft.h"
#include "core/SameValue.h"
#include "model/KorvanelLocalization.h"
#include "support/MultipartForm.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

namespace {

const QByteArray addPath = "/api/vocab/add";
const QByteArray storePath = "/api/media/store";

// The rank is fixed at 321 so a test can follow it: the cached card first carries 321 from the
// hit, and the metadata fetched afterwards replaces it with 77.
LookupHit word(const QString& jp, const QString& kana, const QString& ru = QStringLiteral("кошка"))
{
    LookupHit hit;
    hit.jp = jp;
    hit.kana = kana;
    hit.ru = ru;
    hit.jitenRank = 321;
    return hit;
}

// The two words differ in spelling, reading and translation, so a request body or a membership
// entry shows which of them was used.
const LookupHit cat = word(QStringLiteral("猫"), QStringLiteral("ねこ"));
const LookupHit dog = word(QStringLiteral("犬"), QStringLiteral("いぬ"), QStringLiteral("собака"));

// The localized sentence, one space, then the reason. As the reason comes last, a save error ends
// with the same text that the status shows.
QString saveFailure(const QString& text)
{
    return KorvanelLocalization::text(QStringLiteral("Не удалось сохранить слово с контекстом. Повторите добавление.")) + u' '
        + text;
}

// A body that is not a JSON object reads as an empty object, so a check for an expected value
// fails as a plain mismatch.
QJsonObject bodyOf(const StandInRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// The service's answer to a successful add. For "new1" the compact body is
// {"cardId":"new1","ok":true}, since QJsonObject keeps its keys sorted.
StandInResponse added(const QString& cardID)
{
    return StandInResponse::json(QJsonDocument(QJsonObject{{"ok", true}, {"cardId", cardID}}).toJson(QJsonDocument::Compact));
}

// The mining panel showing `hits` of a capture from `source`.
void showMining(DeckRig& rig, CapturedText::Source source, const QList<LookupHit>& hits)
{
    CapturedText captured;
    // The space makes this text differ from every OCR snippet in these tests, such as "猫と犬", so a
    // sent snippet shows whether it came from the captured text or from the screen capture.
    captured.value = QStringLiteral("猫と 犬");
    captured.source = source;
    rig.peer->miningCapturedText = captured;
    rig.peer->miningLookupResults = hits;
    // `hits` must not be empty, because the first hit becomes the current result. The others are
    // reachable only through the result list.
    rig.peer->miningLookupResult = LookupResult{hits.first().jp, hits.first()};
}

ServerCard serverCard(const QString& id, const QString& front)
{
    return {id, front, QStringLiteral("перевод"), QString()};
}

// Each call makes a new id, so two captures differ even when their snippets are equal. The length
// is given because the bytes are not plain text: four escaped bytes and the four letters of "shot"
// make 8. No uploaded address is known yet.
OCRMiningContext capture(const QString& snippet)
{
    return OCRMiningContext{QUuid::createUuid(), QByteArray("\xFF\xD8\xFF\xE0shot", 8), snippet, std::nullopt};
}

} // namespace

// Each test sets its routes before it starts an add, since the request goes out while the test
// waits. `watch` gives an object whose `finished` is checked first and whose `value` is read only
// after that. Tests of a middle state hold an answer, change the model, release the answer and
// then look at what the add left behind. Slots ending in _data supply the rows for the slot of the
// same name.
class AddWordTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The cache files outlast a
    // rig, so without this a test could find cards that an earlier one saved.
    void init() { removeCacheFiles(); }

    // Follows one add through two stages. First the add itself must update membership, memory
    // cache, file and flags; then the held metadata request is released and must complete the same
    // card in memory and on disk.
    void addedWordIsKnownAndFirstInTheDeckCache()
    {
        DeckRig rig;
        rig.service->route("POST", addPath, added(QStringLiteral("new1")));
        rig.server["a"] = {serverCard(QStringLiteral("new1"), QStringLiteral("猫"))};
        rig.seed(QStringLiteral("a"), localCards(2, QStringLiteral("a")));
        // Taken after the seeding, so the later comparison counts only the add's own change, which
        // must be exactly one step.
        const quint64 version = rig.peer->deckCardsMutationVersion;
        // This flag and the old error below start in the state the add must change; with their
        // defaults the later checks would pass even if the add did nothing to them.
        rig.peer->hasLoadedReviewQueue = true;
        rig.peer->miningSaveError = QStringLiteral("old");
        const QString statusBefore = rig.model->status();
        // Holding the metadata request keeps the card as the add made it. Otherwise the answer
        // could replace rank 321 with 77 before the checks below run.
        rig.holdIf = [](const StandInRequest& request) { return request.path() == "/api/v1/cards"; };

        const auto done = watch(rig.model->addCurrentHit(cat, QStringLiteral("a"), nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY(*done->value);
        const QList<StandInRequest> adds = rig.requestsTo(addPath);
        QCOMPARE(adds.size(), 1);
        const QJsonObject body = bodyOf(adds[0]);
        QCOMPARE(body.value("jp").toString(), cat.jp);
        QCOMPARE(body.value("kana").toString(), cat.kana);
        QCOMPARE(body.value("ru").toString(), cat.ru);
        QCOMPARE(body.value("deckId").toString(), QStringLiteral("a"));
        QVERIFY(!body.contains("text")); // a word of no mining lookup has no context

        QVERIFY(rig.model->hasVocabulary(cat, QStringLiteral("a")));
        QVERIFY(rig.peer->loadedVocabularyMembershipDeckIDsByHitID.value(cat.id()).contains(QStringLiteral("a")));
        // The new card goes to the front: a0, a1 becomes new1, a0, a1. The next line expects the
        // same order in the file, so memory and disk must be written alike.
        QCOMPARE(cardIDsOf(rig.cache().value("a")), (QStringList{"new1", "a0", "a1"}));
        QCOMPARE(cardIDsOf(DeckRig::file().value("a")), (QStringList{"new1", "a0", "a1"}));
        const DeckCard card = rig.cache().value("a").first();
        QCOMPARE(card.front, cat.jp);
        QCOMPARE(card.back, cat.ru);
        QCOMPARE(card.reading, cat.kana);
        QCOMPARE(card.jitenRank, std::optional<qint64>(321));
        QVERIFY(rig.peer->deckCacheUpdatedAt.contains(QStringLiteral("a")));
        QCOMPARE(rig.peer->deckCardsMutationVersion, version + 1);
        // The add changes which cards exist, so the review queue no longer counts as loaded.
        QVERIFY(!rig.peer->hasLoadedReviewQueue);
        QVERIFY(!rig.model->isWorking());
        QCOMPARE(rig.model->miningSaveError(), std::nullopt);
        QCOMPARE(rig.model->status(), statusBefore); // no success text

        // Membership needs no request now, and the card's metadata follows.
        QVERIFY(watch(rig.model->loadVocabularyMembership(cat, QStringList{"a"}))->finished);
        // The one held request is the metadata follow-up. It is sent without delaying the add,
        // which had already finished with its answer outstanding.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        rig.service->releaseAll();
        // The metadata reaches the cache only after the event loop has delivered the released
        // answer, so this has to be polled. The rank and the file are compared once it has
        // arrived.
        QTRY_COMPARE_WITH_TIMEOUT(rig.cache().value("a").first().createdAt, std::optional<QString>("meta-new1"), kNetworkWait);
        QCOMPARE(rig.cache().value("a").first().jitenRank, std::optional<qint64>(77));
        QCOMPARE(DeckRig::file().value("a").first().createdAt, std::optional<QString>("meta-new1"));
        // The card list of the deck is never read again: the add puts its card into the cached
        // list by itself.
        QCOMPARE(rig.requestsTo("/api/v1/vocab/decks/a/cards").size(), 0);
    }

    // The follow-up belongs to the mutation version the add left behind. When that version moves
    // before the answer comes, the answer must be dropped, or it could write over a newer card
    // edit.
    void cardChangeBeforeTheMetadataStopsTheFollowUp()
    {
        DeckRig rig;
        rig.service->route("POST", addPath, added(QStringLiteral("new1")));
        rig.server["a"] = {serverCard(QStringLiteral("new1"), QStringLiteral("猫"))};
        rig.seed(QStringLiteral("a"), localCards(1, QStringLiteral("a")));
        rig.holdIf = [](const StandInRequest& request) { return request.path() == "/api/v1/cards"; };
        const auto done = watch(rig.model->addCurrentHit(cat, QStringLiteral("a"), nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        ++rig.peer->deckCardsMutationVersion; // a card edit meanwhile
        rig.service->releaseAll();
        // The two requests are the add and the metadata read. The count also acts as a barrier: it
        // waits for a sentinel sent after them, so the checks for missing metadata below don't
        // simply run too early.
        QCOMPARE(rig.settledRequestCount(), 2);
        QCOMPARE(rig.cache().value("a").first().createdAt, std::nullopt);
        QCOMPARE(DeckRig::file().value("a").first().createdAt, std::nullopt);
    }

    void cacheEdges_data()
    {
        // `cached` tells whether the deck has cards in the cache beforehand, and `open` whether it
        // is the deck on show. An empty `cardID` stands for an answer that confirms the word but
        // names no card.
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QString>("cardID"); // empty: the answer has none
        QTest::addColumn<bool>("open");
        QTest::newRow("deck not cached") << false << "new1" << false;
        QTest::newRow("card already cached") << true << "a0" << false;
        QTest::newRow("no card id, deck not open") << true << "" << false;
        QTest::newRow("no card id, deck open") << true << "" << true;
    }
    // In each row the word is saved and becomes known, yet the cached list can't simply be
    // extended by a new card. The deck's update time must then go, so that the list does not count
    // as fresh.
    void cacheEdges()
    {
        QFETCH(bool, cached);
        QFETCH(QString, cardID);
        QFETCH(bool, open);
        DeckRig rig;
        rig.service->route("POST", addPath, cardID.isEmpty() ? StandInResponse::json("{\"ok\":true}") : added(cardID));
        if (cached)
            rig.seed(QStringLiteral("a"), localCards(2, QStringLiteral("a")));
        // Set in each row, also for the uncached deck, so that its absence later proves the add
        // removed it.
        rig.peer->deckCacheUpdatedAt.insert(QStringLiteral("a"), rig.clock.monotonicNow());
        if (open)
            rig.model->openDeck(deckNamed(QStringLiteral("a")));
        // Opening or seeding the deck may have marked it already; after this a mark can only come
        // from what follows.
        rig.peer->dirtyDeckIDs.clear();
        // A refresh of the open deck waits, so what the add left is seen.
        rig.holdIf = [](const StandInRequest& request) { return request.method == "GET"; };
        const auto done = watch(rig.model->addCurrentHit(cat, QStringLiteral("a"), nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY(*done->value);
        QVERIFY(!rig.peer->deckCacheUpdatedAt.contains(QStringLiteral("a")));
        QVERIFY(rig.model->hasVocabulary(cat, QStringLiteral("a")));
        if (!cardID.isEmpty()) {
            // An uncached deck stays without cards, as a list holding only new1 would look like
            // the whole deck. With a0 already cached, the list stays a0, a1: no duplicate and no
            // reordering.
            QCOMPARE(cardIDsOf(rig.cache().value("a")), cached ? (QStringList{"a0", "a1"}) : QStringList());
            return;
        }
        // Without a card id there is nothing to insert and the old list lacks a card the service
        // has, so the deck is dropped from both memory and file.
        QVERIFY(!rig.cache().contains(QStringLiteral("a")));
        QVERIFY(!DeckRig::file().contains(QStringLiteral("a")));
        // An open deck must be read again, either at once or later through its dirty mark, and
        // both count here. A deck that is not open must have neither.
        QCOMPARE(rig.peer->isRefreshingDeckCards() || rig.peer->dirtyDeckIDs.contains(QStringLiteral("a")), open);
        // The predicate goes before the release, so that requests following the released answers
        // are not held in their turn.
        rig.holdIf = {};
        rig.service->releaseAll();
    }

    void failuresKeepEverything_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        // The first row fails at the HTTP level and carries the service's own message. The second
        // arrives as 200 but says the word was not saved, which the model must treat as an invalid
        // response.
        QTest::newRow("500") << 500 << errorBody("Сервер недоступен");
        QTest::newRow("ok false") << 200 << QByteArray("{\"ok\":false}");
    }
    // A failed add may change only the status and the save error. Cache, file, membership,
    // mutation version and the loaded review queue are compared with their state before the call.
    void failuresKeepEverything()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        DeckRig rig;
        rig.service->route("POST", addPath, StandInResponse::json(answer, status));
        rig.seed(QStringLiteral("a"), localCards(2, QStringLiteral("a")));
        rig.peer->hasLoadedReviewQueue = true;
        const DeckCardsCacheStore::Cache before = rig.cache();
        const quint64 version = rig.peer->deckCardsMutationVersion;
        const auto done = watch(rig.model->addCurrentHit(cat, QStringLiteral("a"), nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY(!*done->value);
        // Only the 500 row has a message from the service to show; the other row gets the client's
        // general text for an invalid response.
        const QString text = status == 500 ? httpText(500, QStringLiteral("Сервер недоступен"))
                                           : KorvanelError::invalidResponse().errorDescription();
        QCOMPARE(rig.model->status(), text);
        QCOMPARE(rig.model->miningSaveError(), std::optional(saveFailure(text)));
        QVERIFY(!rig.model->isWorking());
        QVERIFY(!rig.model->hasVocabulary(cat, QStringLiteral("a")));
        QVERIFY(rig.peer->loadedVocabularyMembershipDeckIDsByHitID.isEmpty());
        QVERIFY(sameValue(rig.cache(), before));
        QVERIFY(sameValue(DeckRig::file(), before));
        QCOMPARE(rig.peer->deckCardsMutationVersion, version);
        QVERIFY(rig.peer->hasLoadedReviewQueue);
    }

    // Adds are not queued. While the first waits for its answer the second is refused, even though
    // it names another word and another deck.
    void secondAddWhileOneRunsSendsNothing()
    {
        DeckRig rig;
        rig.service->route("POST", addPath, added(QStringLiteral("new1")).heldUntilReleased());
        const auto first = watch(rig.model->addCurrentHit(cat, QStringLiteral("a"), nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        QVERIFY(rig.model->isWorking());
        const auto second = watch(rig.model->addCurrentHit(dog, QStringLiteral("b"), nullptr));
        // Checked without running the event loop: the refusal must come at once, inside the call.
        QVERIFY(second->finished);
        QVERIFY(!*second->value);
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, kNetworkWait);
        QVERIFY(*first->value);
        QCOMPARE(rig.requestsTo(addPath).size(), 1);
        QVERIFY(!rig.model->hasVocabulary(dog, QStringLiteral("b")));
    }

    // An add belongs to the account that started it. Its late answer is a success here, yet it
    // must report false and touch nothing that now belongs to the other account.
    void accountChangeDuringTheAddPublishesNothing()
    {
        DeckRig rig;
        rig.service->route("POST", addPath, added(QStringLiteral("new1")).heldUntilReleased());
        rig.seed(QStringLiteral("a"), localCards(2, QStringLiteral("a")));
        const DeckCardsCacheStore::Cache fileBefore = DeckRig::file();
        const auto done = watch(rig.model->addCurrentHit(cat, QStringLiteral("a"), nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        rig.peer->resetAccountState(QStringLiteral("other-token"));
        // If the old add cleared the working flag when it ended, it would end the new account's
        // work on screen and let a second operation start beside it.
        rig.peer->isWorking = true; // as if the new account's work had begun
        const QString statusAfterReset = rig.model->status();
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY(!*done->value);
        QVERIFY(rig.model->isWorking());
        QCOMPARE(rig.model->status(), statusAfterReset);
        QCOMPARE(rig.model->miningSaveError(), std::nullopt);
        QVERIFY(rig.model->vocabularyDeckIDsByHitID().isEmpty());
        // The reset has emptied the cache in memory, and the late answer must not put new1 into
        // it. The file still equals its state before the add.
        QVERIFY(rig.cache().isEmpty());
        QVERIFY(sameValue(DeckRig::file(), fileBefore));
    }

    // An add suspended on the network must not outlive the model it works on. Destroying the model
    // has to finish it, with false as its value.
    void modelEndingDuringTheAddEndsTheAdd()
    {
        DeckRig rig;
        rig.service->route("POST", addPath, added(QStringLiteral("new1")).heldUntilReleased());
        const auto done = watch(rig.model->addCurrentHit(cat, QStringLiteral("a"), nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        rig.model.reset();
        // It ended inside the model's end, as a word not saved.
        QVERIFY(done->finished);
        QVERIFY(!*done->value);
        // The answer is let go only now, when no model is left to receive it.
        rig.service->releaseAll();
    }

    void theWordComesFromTheLookupCardWhenNoneIsGiven()
    {
        DeckRig rig;
        rig.service->route("POST", addPath, added(QStringLiteral("new1")));
        // With neither a given word nor a lookup result, the add ends inside the call, so the
        // value can be read without waiting. It must leave no working flag behind and send
        // nothing.
        QVERIFY(!*watch(rig.model->addCurrentHit(std::nullopt, QStringLiteral("a"), nullptr))->value);
        QVERIFY(!rig.model->isWorking());
        QCOMPARE(rig.settledRequestCount(), 0);

        rig.peer->lookupResult = LookupResult{dog.jp, dog};
        const auto done = watch(rig.model->addCurrentHit(std::nullopt, QStringLiteral("a"), nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY(*done->value);
        QCOMPARE(bodyOf(rig.requestsTo(addPath).value(0)).value("jp").toString(), dog.jp);
    }

    // Covers three cases in order: no default deck, an add that names no deck, and a default deck.
    // The requests accumulate on one rig, so the second add that was sent has index 1.
    void defaultDeckAdds()
    {
        DeckRig rig;
        rig.service->route("POST", addPath, added(QStringLiteral("new1")));
        // The refusal for a missing default deck shows only in the status. An earlier save error
        // has to survive it, as no save was tried.
        rig.peer->miningSaveError = QStringLiteral("earlier");
        QVERIFY(!*watch(rig.model->addToDefaultDeck(cat, nullptr))->value);
        QCOMPARE(rig.model->status(), KorvanelLocalization::text(QStringLiteral("Выберите колоду по умолчанию в настройках.")));
        QCOMPARE(rig.model->miningSaveError(), std::optional<QString>("earlier"));
        QCOMPARE(rig.settledRequestCount(), 0);

        // Without any deck the word is still sent, with no deck named.
        const auto bare = watch(rig.model->addCurrentHit(cat, std::nullopt, nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(bare->finished, kNetworkWait);
        QVERIFY(*bare->value);
        QVERIFY(!bodyOf(rig.requestsTo(addPath).value(0)).contains("deckId"));
        // The word was saved, but no deck is known for it, so no membership may be recorded.
        QVERIFY(rig.model->vocabularyDeckIDsByHitID().isEmpty());

        // The list is copied, its second deck marked as default, and the copy put back through the
        // peer. The add must then find "b" by this mark.
        QList<Deck> decks = rig.model->decks();
        decks[1].isDefault = true;
        rig.peer->decks = decks;
        const auto done = watch(rig.model->addToDefaultDeck(dog, nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY(*done->value);
        QCOMPARE(bodyOf(rig.requestsTo(addPath).value(1)).value("deckId").toString(), QStringLiteral("b"));
        QVERIFY(rig.model->hasVocabulary(dog, QStringLiteral("b")));
    }

    // Two words of one recognised region: the screenshot goes up once, and
    // both words carry it; a failed upload sends no word.
    void screenWordsShareOneUpload()
    {
        DeckRig rig;
        rig.service->route("POST", addPath, added(QStringLiteral("new1")));
        rig.service->route("POST", storePath,
                           StandInResponse::json("{\"ok\":true,\"url\":\"/api/media/shot.jpg\",\"name\":\"ocr-context.jpg\"}"));
        showMining(rig, CapturedText::Source::screenOCR, {cat, dog});
        rig.peer->ocrMiningContext = capture(QStringLiteral("猫と犬"));
        // The words are added one after another, because an add started while another runs is
        // refused. The second add finds the address left by the first.
        for (const LookupHit& hit : {cat, dog}) {
            const auto done = watch(rig.model->addCurrentHit(hit, QStringLiteral("a"), nullptr));
            QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
            QVERIFY(*done->value);
        }
        const QList<StandInRequest> uploads = rig.requestsTo(storePath);
        QCOMPARE(uploads.size(), 1);
        const std::optional<QList<FormPart>> parts = formParts(uploads[0]);
        QVERIFY(parts && parts->size() == 1);
        QCOMPARE(parts->first().fileName, std::optional<QByteArray>("ocr-context.jpg"));
        QCOMPARE(parts->first().contentType, QByteArray("image/jpeg"));
        const QList<StandInRequest> adds = rig.requestsTo(addPath);
        QCOMPARE(adds.size(), 2);
        // Both bodies must carry the same snippet and image address, although only the first add
        // uploaded anything.
        for (const StandInRequest& add : adds) {
            const QJsonObject text = bodyOf(add).value("text").toObject();
            QCOMPARE(text.value("kind").toString(), QStringLiteral("reading"));
            QCOMPARE(text.value("sourceTitle").toString(), QStringLiteral("OCR экрана"));
            QCOMPARE(text.value("snippet").toString(), QStringLiteral("猫と犬"));
            QCOMPARE(text.value("image").toString(), QStringLiteral("/api/media/shot.jpg"));
        }
        // The address is kept in the capture itself, which is how the second word could go without
        // another upload. A new capture starts without one.
        QCOMPARE(rig.peer->ocrMiningContext->uploadedImageURL, std::optional<QString>("/api/media/shot.jpg"));
    }

    void failedOrOddUploadSendsNoWord_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("500") << 500 << errorBody("Хранилище недоступно");
        // The upload reports success, but its address lies outside /api/media/. The model must
        // refuse it rather than attach it to the word.
        QTest::newRow("address outside media") << 200 << QByteArray("{\"ok\":true,\"url\":\"/elsewhere/shot.jpg\"}");
    }
    // The upload comes before the word, so its failure stops the add: a word is not saved without
    // the context it was meant to have.
    void failedOrOddUploadSendsNoWord()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        DeckRig rig;
        rig.service->route("POST", addPath, added(QStringLiteral("new1")));
        rig.service->route("POST", storePath, StandInResponse::json(answer, status));
        showMining(rig, CapturedText::Source::screenOCR, {cat});
        rig.peer->ocrMiningContext = capture(QStringLiteral("猫"));
        const auto done = watch(rig.model->addCurrentHit(cat, QStringLiteral("a"), nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY(!*done->value);
        // Only the upload was sent. The sentinel rules out a word request that is still on its
        // way.
        QCOMPARE(rig.settledRequestCount(), 1);
        QVERIFY(rig.requestsTo(addPath).isEmpty());
        QVERIFY(rig.model->miningSaveError() && rig.model->miningSaveError()->endsWith(rig.model->status()));
        QVERIFY(!rig.model->isWorking());
        // No address may be kept after a failure; otherwise the next try would skip the upload and
        // send the unusable address.
        QCOMPARE(rig.peer->ocrMiningContext->uploadedImageURL, std::nullopt);
    }

    // The add works with the capture it started from, even when the user captures something else
    // during the upload. Its result must not be written into the newer capture, or later words
    // would get the wrong picture.
    void newerCaptureDuringTheUploadKeepsNoAddress()
    {
        DeckRig rig;
        rig.service->route("POST", addPath, added(QStringLiteral("new1")));
        rig.service->route("POST", storePath,
                           StandInResponse::json("{\"ok\":true,\"url\":\"/api/media/old.jpg\"}").heldUntilReleased());
        showMining(rig, CapturedText::Source::screenOCR, {cat});
        rig.peer->ocrMiningContext = capture(QStringLiteral("古い"));
        const auto done = watch(rig.model->addCurrentHit(cat, QStringLiteral("a"), nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        const OCRMiningContext newer = capture(QStringLiteral("新しい"));
        rig.peer->ocrMiningContext = newer;
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY(*done->value);
        const QJsonObject text = bodyOf(rig.requestsTo(addPath).value(0)).value("text").toObject();
        // Snippet and image both come from the older capture, so the word carries a matching pair.
        QCOMPARE(text.value("snippet").toString(), QStringLiteral("古い"));
        QCOMPARE(text.value("image").toString(), QStringLiteral("/api/media/old.jpg"));
        QVERIFY(rig.peer->ocrMiningContext == newer);
    }

    // Which context a word without a reader's draft gets.
    void contextOfAWord_data()
    {
        QTest::addColumn<int>("source"); // CapturedText::Source
        QTest::addColumn<bool>("amongResults");
        QTest::addColumn<QString>("sourceTitle"); // empty: no context
        QTest::newRow("clipboard") << int(CapturedText::Source::clipboard) << true << "Буфер обмена";
        // An OCR capture is present in each row. Here the text on show came from a selection, so
        // the capture must be ignored and no context sent.
        QTest::newRow("selection, OCR snapshot still kept") << int(CapturedText::Source::accessibility) << true << "";
        // The panel shows only the other word, so the screen capture says nothing about the word
        // being added.
        QTest::newRow("not a mining result") << int(CapturedText::Source::screenOCR) << false << "";
    }
    void contextOfAWord()
    {
        QFETCH(int, source);
        QFETCH(bool, amongResults);
        QFETCH(QString, sourceTitle);
        DeckRig rig;
        rig.service->route("POST", addPath, added(QStringLiteral("new1")));
        rig.service->route("POST", storePath, StandInResponse::json("{\"ok\":true,\"url\":\"/api/media/shot.jpg\"}"));
        // For the row outside the results the panel gets `dog`, while `cat` is added in each row.
        showMining(rig, CapturedText::Source(source), {amongResults ? cat : dog});
        rig.peer->ocrMiningContext = capture(QStringLiteral("猫"));
        const auto done = watch(rig.model->addCurrentHit(cat, QStringLiteral("a"), nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(done->finished, kNetworkWait);
        QVERIFY(*done->value);
        QVERIFY(rig.requestsTo(storePath).isEmpty());
        const QJsonObject body = bodyOf(rig.requestsTo(addPath).value(0));
        QCOMPARE(body.contains("text"), !sourceTitle.isEmpty());
        if (!sourceTitle.isEmpty()) {
            QCOMPARE(body.value("text").toObject().value("sourceTitle").toString(), sourceTitle);
            // The space shows that the snippet is the clipboard text and not the "猫" of the OCR
            // capture.
            QCOMPARE(body.value("text").toObject().value("snippet").toString(), QStringLiteral("猫と 犬"));
        }
    }

    // A reader's draft: a failed upload sends no word; the repeated add
    // makes nothing again and uploads only what is missing.
    void readerDraftGoesFirstAndResumes()
    {
        DeckRig rig;
        rig.service->route("POST", addPath, added(QStringLiteral("new1")));
        int stores = 0;
        // Calls are numbered from 1. The first stores the image as part1, the second fails on the
        // audio, and the third, made by the repeated add, stores the audio as part3.
        rig.service->route("POST", storePath, [&stores](const StandInRequest&) {
            ++stores;
            if (stores == 2)
                return StandInResponse::json(errorBody("Хранилище недоступно"), 500);
            return StandInResponse::json("{\"ok\":true,\"url\":\"/api/media/part" + QByteArray::number(stores) + "\"}");
        });
        int captures = 0;
        auto draft = MiningContextDraft::make(QStringLiteral("reading"), QStringLiteral("Книга"), QStringLiteral("猫がいる"),
                                              [&captures](CancelToken) -> QCoro::Task<MiningCapture> {
                                                  // Counts how often the draft makes its capture.
                                                  // Repeating the add must reuse the one already made,
                                                  // so this stays at 1.
                                                  ++captures;
                                                  MiningCapture made;
                                                  made.image = QByteArray("\xFF\xD8\xFF\xE0page", 8);
                                                  made.audio = QByteArray("....ftypM4A sound");
                                                  co_return made;
                                              });
        // A screen capture exists too: the draft wins.
        showMining(rig, CapturedText::Source::screenOCR, {cat});
        rig.peer->ocrMiningContext = capture(QStringLiteral("画面"));

        const auto first = watch(rig.model->addCurrentHit(cat, QStringLiteral("a"), draft));
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, kNetworkWait);
        QVERIFY(!*first->value);
        QVERIFY(rig.requestsTo(addPath).isEmpty());
        QCOMPARE(rig.model->miningSaveError(), std::optional(saveFailure(rig.model->status())));
        QVERIFY(!rig.model->isWorking());

        // The same draft object is passed again, since it holds the capture and the image address
        // that the first try obtained.
        const auto again = watch(rig.model->addCurrentHit(cat, QStringLiteral("a"), draft));
        QTRY_VERIFY_WITH_TIMEOUT(again->finished, kNetworkWait);
        QVERIFY(*again->value);
        QCOMPARE(captures, 1);
        QCOMPARE(stores, 3); // the still once, the audio twice
        QCOMPARE(rig.model->miningSaveError(), std::nullopt);
        const QJsonObject text = bodyOf(rig.requestsTo(addPath).value(0)).value("text").toObject();
        QCOMPARE(text.value("sourceTitle").toString(), QStringLiteral("Книга"));
        // part1 dates from the failed try and part3 from the repeated one: the image was not
        // uploaded twice, and the failed audio was not left out.
        QCOMPARE(text.value("image").toString(), QStringLiteral("/api/media/part1"));
        QCOMPARE(text.value("audio").toString(), QStringLiteral("/api/media/part3"));
    }

    void deckChoiceKeepsTheDraftWithItsWord_data()
    {
        QTest::addColumn<bool>("decksListed");
        QTest::newRow("deck list loaded first") << false;
        QTest::newRow("deck list already there") << true;
    }
    // Choosing a deck keeps the word and its draft together until the choice is made, and
    // meanwhile finds out which decks already hold the word. An account change must drop both.
    void deckChoiceKeepsTheDraftWithItsWord()
    {
        QFETCH(bool, decksListed);
        DeckRig rig;
        // Only "b" holds the word being added. "a" holds another one, so the membership check must
        // compare the cards and not merely find that a deck has some.
        rig.server["a"] = {serverCard(QStringLiteral("a0"), QStringLiteral("犬"))};
        rig.server["b"] = {serverCard(QStringLiteral("b0"), QStringLiteral("猫"))};
        if (!decksListed)
            rig.peer->decks.clear();
        rig.peer->miningSaveError = QStringLiteral("earlier");
        auto draft = MiningContextDraft::make(QStringLiteral("manga"), QStringLiteral("Том 1"), QStringLiteral("猫"),
                                              [](CancelToken) -> QCoro::Task<MiningCapture> { co_return MiningCapture{}; });
        // The spy is connected before the call, because the signal is expected during it. Word and
        // draft must be announced together by a single signal.
        QSignalSpy shown(rig.model.get(), &KorvanelModel::pendingVocabularyHitChanged);
        rig.model->selectDeckForVocabulary(cat, draft);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(rig.model->pendingVocabularyHit(), std::optional(cat));
        QCOMPARE(rig.model->pendingMiningDraft(), draft);
        QCOMPARE(rig.model->miningSaveError(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->hasVocabulary(cat, QStringLiteral("b")), kNetworkWait);
        QVERIFY(!rig.model->hasVocabulary(cat, QStringLiteral("a")));
        // The list of decks is requested only when none was there. `indexOf` gives -1 for a path
        // that was never requested, so this also proves its absence.
        QCOMPARE(rig.indexOf("/api/v1/vocab/decks") >= 0, !decksListed);
        // The decks' cards can be asked for only once the deck ids are known, so the list has to
        // come first.
        if (!decksListed)
            QVERIFY(rig.indexOf("/api/v1/vocab/decks") < rig.indexOf("/api/v1/vocab/decks/a/cards"));

        rig.peer->resetAccountState(QStringLiteral("other-token"));
        QCOMPARE(rig.model->pendingVocabularyHit(), std::nullopt);
        QCOMPARE(rig.model->pendingMiningDraft(), nullptr);
    }
};

// Makes a main function with a QCoreApplication, so the tests run without a display. The include
// after it is needed because a Q_OBJECT class defined in a .cpp file gets its meta-object code
// from the generated .moc file.
QTEST_GUILESS_MAIN(AddWordTest)
#include "tst_add_word.moc"
