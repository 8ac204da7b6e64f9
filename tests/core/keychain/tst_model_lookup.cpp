// The lookup engine, the definition lookups and the model's search services
// against the stand-in dictionary: published states, their order, the
// requests as sent, and stale results dropped after a superseding lookup or
// an account change.

#include "LookupRig.h"

#include "model/KorvanelLocalization.h"

#include <QSignalSpy>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

using Destination = KorvanelModelTestPeer::LookupDestination;

const QString resultReady = QStringLiteral("Результат готов.");
const QString nothingFound = QStringLiteral("В словаре ничего не найдено.");

// Stands for a plain text selection unless a test names another source, such as screenOCR.
CapturedText capture(const QString& value, CapturedText::Source source = CapturedText::Source::accessibility)
{
    return CapturedText{value, source, std::nullopt};
}

// Keeps the order of the points, so comparing the list checks their order as well.
QStringList slugs(const QList<GrammarPoint>& points)
{
    QStringList out;
    for (const GrammarPoint& point : points)
        out.append(point.slug);
    return out;
}

} // namespace

// Each test builds its own LookupRig, so request logs and canned answers start fresh. watch() is
// used where a test inspects the model while a request is still open, run() where only the
// finished outcome matters. Keys such as "dict:猫" in overrides and in the logs join the kind of
// request and its text; a "ws:" key lists the batched words separated by commas.
class ModelLookupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { removeCacheFiles(); }

    void selectionFillsBothStatesWithResultsThenGrammar()
    {
        LookupRig rig;
        // The longer word 猫舌 is listed first on purpose: the published list must put the exact
        // match 猫 ahead of it.
        rig.dictionary[QStringLiteral("猫")] =
            QJsonArray{dictHit(QStringLiteral("猫舌"), QStringLiteral("ねこじた"), QStringLiteral("не терпит горячего")),
                       dictHit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"), 1200)};
        rig.entries[QStringLiteral("猫")] =
            lookupHit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"), 1200);
        rig.grammar[QStringLiteral("猫")] = QJsonArray{grammarPoint(QStringLiteral("neko-grammar"), QStringLiteral("猫文法"))};
        // Holding the grammar answer opens a window in which the word results are already
        // published and the lookup is still unfinished. Without it both could arrive before the
        // test gets to look.
        rig.service->route("GET", "/api/v1/grammar/lookup",
                           StandInResponse::json(compact({{QStringLiteral("points"), rig.grammar.value(QStringLiteral("猫"))}}))
                               .heldUntilReleased());

        QSignalSpy grammarChanges(rig.model.get(), &KorvanelModel::grammarResultsChanged);
        // The spaces around 猫 must be gone from the status, the exact queries and the requests.
        const auto outcome = watch(rig.peer->performLookup(capture(QStringLiteral(" 猫 ")), Destination::mainAndMining));
        // Checked without returning to the event loop, so both searching texts have to be set
        // before performLookup() returns.
        QCOMPARE(rig.model->status(), QStringLiteral("Ищу 猫…"));
        QCOMPARE(rig.model->miningStatus(), QStringLiteral("Ищу 猫…"));
        QCOMPARE(rig.model->lookupExactQueries(), QStringList{QStringLiteral("猫")});
        // The results arrive while the grammar lookup is still held.
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->status(), resultReady, kNetworkWait);
        QCOMPARE(words(rig.model->lookupResults()), (QStringList{QStringLiteral("猫/ねこ"), QStringLiteral("猫舌/ねこじた")}));
        QCOMPARE(words(rig.model->miningLookupResults()), words(rig.model->lookupResults()));
        QCOMPARE(rig.model->lookupResult()->query, QStringLiteral("猫"));
        QCOMPARE(rig.model->lookupResult()->hit->jp, QStringLiteral("猫"));
        QCOMPARE(rig.model->miningStatus(), resultReady);
        QVERIFY(rig.model->grammarResults().isEmpty());
        // The lookup counts as finished only after the grammar part, although resultReady is
        // already shown.
        QVERIFY(!outcome->finished);
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QCOMPARE(slugs(rig.model->grammarResults()), QStringList{QStringLiteral("neko-grammar")});
        QCOMPARE(slugs(rig.model->miningGrammarResults()), QStringList{QStringLiteral("neko-grammar")});
        QVERIFY(rig.model->dictionaryResults().isEmpty()); // the engine never fills the list
        // The frequency of the hit is in the cache.
        QCOMPARE(rig.model->frequency(QStringList{QStringLiteral("猫"), QStringLiteral("ねこ")})->value,
                 std::optional(QStringLiteral("Jiten: №1200")));
        // One dictionary search and one batched lookup for the kanji; the grammar lookup with limit 3.
        QCOMPARE(rig.logOf(QStringLiteral("dict:")), QStringList{QStringLiteral("dict:猫")});
        QCOMPARE(rig.logOf(QStringLiteral("ws:")), QStringList{QStringLiteral("ws:猫")});
        bool sawGrammar = false;
        for (const StandInRequest& request : rig.service->requests()) {
            if (request.path() == "/api/v1/grammar/lookup") {
                // %E7%8C%AB is the UTF-8 form of 猫, already without the spaces of the selection.
                QCOMPARE(request.query(), QByteArray("q=%E7%8C%AB&limit=3"));
                sawGrammar = true;
            }
        }
        // Without this the loop would pass even if no grammar request had been sent.
        QVERIFY(sawGrammar);
    }

    void statusShowsTheWholeTextWhileTheQueryIsCapped()
    {
        LookupRig rig;
        QString selection;
        // Even steps add a family emoji, which is one visible character made of 8 UTF-16 units,
        // odd steps add one kanji. The 100 characters therefore take 50 × 8 + 50 = 450 units.
        for (int i = 0; i < 100; ++i)
            selection.append(i % 2 ? QStringLiteral("猫") : QStringLiteral("👨‍👩‍👧"));
        const auto outcome = watch(rig.peer->performLookup(capture(selection), Destination::main));
        QCOMPARE(rig.model->status(), QStringLiteral("Ищу ") + selection + QStringLiteral("…"));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        // The cap counts visible characters, not units: 64 of them are 32 emoji and 32 kanji, or
        // 288 units. Counting units would keep far fewer characters and could cut an emoji in
        // half.
        const QString query = text::graphemePrefix(selection, 64);
        QCOMPARE(rig.model->lookupResult()->query, query);
        QCOMPARE(rig.model->status(), nothingFound);
        // The grammar and dictionary requests both carry the capped query; the full text appears
        // in the searching status alone.
        QCOMPARE(rig.logOf(QStringLiteral("grammar:")), QStringList{QStringLiteral("grammar:") + query});
        QCOMPARE(rig.logOf(QStringLiteral("dict:")), QStringList{QStringLiteral("dict:") + query});
    }

    void romajiAndRussianLayoutQueriesReachTheirKanaForms_data()
    {
        QTest::addColumn<QString>("typed");
        // The searches column is compared after sorting, the grammar column in the order sent.
        QTest::addColumn<QStringList>("searches");
        QTest::addColumn<QStringList>("grammar");
        QTest::newRow("romaji") << QStringLiteral(
            "neko") << QStringList{QStringLiteral("dict:ねこ"), QStringLiteral("dict:ネコ"), QStringLiteral("dict:neko")}
                                << QStringList{QStringLiteral("grammar:neko")};
        // Typed on the Russian layout: the Latin form first, the text as typed last.
        QTest::newRow("russian layout") << QStringLiteral("тулщ")
                                        << QStringList{QStringLiteral("dict:ねこ"), QStringLiteral("dict:ネコ"),
                                                       QStringLiteral("dict:neko"), QStringLiteral("dict:тулщ")}
                                        << QStringList{QStringLiteral("grammar:neko"), QStringLiteral("grammar:тулщ")};
    }

    void romajiAndRussianLayoutQueriesReachTheirKanaForms()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, searches);
        QFETCH(QStringList, grammar);
        LookupRig rig;
        // Only the hiragana form has an entry, so the hit proves that the typed text was converted
        // and that the answers of the other forms do not displace it.
        rig.dictionary[QStringLiteral("ねこ")] =
            QJsonArray{dictHit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"))};
        const auto outcome = rig.run(rig.model->lookupWord(typed));
        QVERIFY(outcome->succeeded());
        QStringList sent = rig.logOf(QStringLiteral("dict:"));
        // The test fixes which searches are sent, not their order.
        sent.sort();
        searches.sort();
        QCOMPARE(sent, searches);
        // The batch holds the two kana forms and leaves out the Latin and Cyrillic ones, which go
        // to the dictionary search only.
        QCOMPARE(rig.logOf(QStringLiteral("ws:")), QStringList{QStringLiteral("ws:ねこ,ネコ")});
        // In the Russian layout row neko has no grammar points, so тулщ is asked next. The romaji
        // row has a single form and sends one request.
        QCOMPARE(rig.logOf(QStringLiteral("grammar:")), grammar);
        QCOMPARE(words(rig.model->lookupResults()), QStringList{QStringLiteral("猫/ねこ")});
        QCOMPARE(rig.model->capturedText()->sourceTitle, std::optional(QStringLiteral("Видео")));
        QVERIFY(rig.model->miningLookupResults().isEmpty()); // a subtitle word fills the main state only
    }

    void screenOCRBatchesJapaneseWordsAndSearchesOthersOneByOne()
    {
        LookupRig rig;
        rig.entries[QStringLiteral("食べる")] =
            lookupHit(QStringLiteral("食べる"), QStringLiteral("たべる"), QStringLiteral("есть"));
        rig.dictionary[QStringLiteral("cat")] =
            QJsonArray{dictHit(QStringLiteral("キャット"), QStringLiteral("きゃっと"), QStringLiteral("кот (cat)"))};
        // The repeated 食べる has to collapse into one query while the order of first appearance
        // stays: 食べる, then cat.
        const QStringList recognised{QStringLiteral("食べる"), QStringLiteral("cat"), QStringLiteral("食べる")};
        const auto outcome =
            rig.run(rig.peer->performLookup(capture(QStringLiteral("食べる cat 食べる"), CapturedText::Source::screenOCR),
                                            Destination::mining, std::nullopt, recognised));
        QVERIFY(outcome->succeeded());
        QCOMPARE(rig.model->miningExactQueries(), (QStringList{QStringLiteral("食べる"), QStringLiteral("cat")}));
        QVERIFY(rig.logOf(QStringLiteral("ws:")).contains(QStringLiteral("ws:食べる"))); // once, in one batch
        QCOMPARE(rig.logOf(QStringLiteral("ws:")).count(QStringLiteral("ws:食べる")), 1);
        QVERIFY(rig.logOf(QStringLiteral("dict:")).contains(QStringLiteral("dict:cat")));
        // The hits follow the order of the recognised words, although they come from two kinds of
        // request.
        QCOMPARE(words(rig.model->miningLookupResults()),
                 (QStringList{QStringLiteral("食べる/たべる"), QStringLiteral("キャット/きゃっと")}));
        QCOMPARE(rig.model->miningStatus(), resultReady);
        QVERIFY(rig.model->lookupResults().isEmpty()); // the main state is not touched
        QVERIFY(!rig.model->status().startsWith(QStringLiteral("Ищу")));
    }

    void screenOCRShowsTheEarliestSearchErrorWhenNothingIsFound()
    {
        LookupRig rig;
        // A 404 for one word does not fail the whole lookup. It ends as succeeded, and the
        // service's message becomes the status because there is no hit to show.
        rig.overrides[QStringLiteral("dict:cat")] = StandInResponse::json(errorBody("Слово не найдено"), 404);
        const auto outcome =
            rig.run(rig.peer->performLookup(capture(QStringLiteral("cat"), CapturedText::Source::screenOCR), Destination::mining,
                                            std::nullopt, QStringList{QStringLiteral("cat")}));
        QVERIFY(outcome->succeeded());
        QCOMPARE(rig.model->miningStatus(), httpText(404, QStringLiteral("Слово не найдено")));

        // A 500 on the first Latin word: the next one is not searched, the Japanese hits still come.
        LookupRig second;
        second.overrides[QStringLiteral("dict:cat")] = StandInResponse::json(errorBody("boom"), 500);
        second.entries[QStringLiteral("犬")] = lookupHit(QStringLiteral("犬"), QStringLiteral("いぬ"), QStringLiteral("собака"));
        // No word list is given, so the model splits the text itself into cat, dog and 犬.
        const auto mixed = second.run(second.peer->performLookup(
            capture(QStringLiteral("cat dog 犬"), CapturedText::Source::screenOCR), Destination::mining));
        QVERIFY(mixed->succeeded());
        // The failure on cat ends the word by word searches, while the batch with 犬 is independent
        // of them.
        QVERIFY(!second.logOf(QStringLiteral("dict:")).contains(QStringLiteral("dict:dog")));
        QCOMPARE(words(second.model->miningLookupResults()), QStringList{QStringLiteral("犬/いぬ")});
        // A hit outranks the error: the 500 is not shown once 犬 has been found.
        QCOMPARE(second.model->miningStatus(), resultReady);
    }

    void screenOCRWithoutWordsFindsNothing()
    {
        LookupRig rig;
        // An empty list differs from no list: it says that recognition found no words, so the
        // model does not split the text itself.
        const auto outcome = rig.run(rig.peer->performLookup(capture(QStringLiteral("123"), CapturedText::Source::screenOCR),
                                                             Destination::mining, std::nullopt, QStringList()));
        QVERIFY(outcome->succeeded());
        QCOMPARE(rig.model->miningStatus(), nothingFound);
        // No dictionary or batch request is sent, yet the grammar lookup still gets the whole
        // text.
        QCOMPARE(rig.lookupLog(), QStringList{QStringLiteral("grammar:123")});
        // Without given words the text is split by the tokenizer: digits only stay whole.
        QCOMPARE(KorvanelModelTestPeer::ocrQueryTokens(QStringLiteral("123 。")), QStringList{QStringLiteral("123 。")});
        // The text is cut where kanji and kana meet, so 見た gives 見 and た rather than one word.
        QCOMPARE(KorvanelModelTestPeer::ocrQueryTokens(QStringLiteral("猫を見た")),
                 (QStringList{QStringLiteral("猫"), QStringLiteral("を"), QStringLiteral("見"), QStringLiteral("た")}));
    }

    void aNewerLookupDropsTheOlderOnesResults()
    {
        LookupRig rig;
        rig.dictionary[QStringLiteral("猫")] =
            QJsonArray{dictHit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"))};
        rig.dictionary[QStringLiteral("犬")] =
            QJsonArray{dictHit(QStringLiteral("犬"), QStringLiteral("いぬ"), QStringLiteral("собака"))};
        // Gives the same hits as the entry above but keeps them back, so the older lookup has a
        // real result to deliver after the newer one is done.
        rig.overrides[QStringLiteral("dict:猫")] =
            StandInResponse::json(compact({{QStringLiteral("query"), QStringLiteral("猫")},
                                           {QStringLiteral("hits"), rig.dictionary.value(QStringLiteral("猫"))}}))
                .heldUntilReleased();
        rig.grammar[QStringLiteral("猫")] = QJsonArray{grammarPoint(QStringLiteral("old"), QStringLiteral("old"))};
        // An OCR lookup into the mining panel, then a selection into both states.
        const auto older =
            watch(rig.peer->performLookup(capture(QStringLiteral("猫")), Destination::mining, std::nullopt, std::nullopt, true));
        // Makes sure the older request has reached the service before the newer lookup starts;
        // otherwise the order of the two would be left to chance.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        const auto newer = rig.run(rig.peer->performLookup(capture(QStringLiteral("犬")), Destination::mainAndMining));
        QVERIFY(newer->succeeded());
        QVERIFY(!older->finished); // a lookup never cancels an older one
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(older->finished, kNetworkWait);
        // By now the older lookup has received 猫/ねこ. If results were published without checking
        // for a newer lookup, the mining list would show 猫 here.
        QCOMPARE(words(rig.model->miningLookupResults()), QStringList{QStringLiteral("犬/いぬ")});
        QCOMPARE(words(rig.model->lookupResults()), QStringList{QStringLiteral("犬/いぬ")});
        // The older text has the grammar point "old", the newer one has none, so an empty list
        // shows that the stale grammar was dropped as well.
        QVERIFY(rig.model->miningGrammarResults().isEmpty());
        QCOMPARE(rig.model->miningCapturedText()->value, QStringLiteral("犬"));
    }

    void cancelledLookupKeepsTheSearchingText()
    {
        LookupRig rig;
        // The body does not matter, as this answer is never released.
        rig.overrides[QStringLiteral("dict:猫")] = StandInResponse::json("{}").heldUntilReleased();
        CancelSource source;
        const auto outcome = watch(rig.peer->performLookup(capture(QStringLiteral("猫")), Destination::main, std::nullopt,
                                                           std::nullopt, false, source.token()));
        // Waits until the request is open, so the cancellation hits a running lookup and not one
        // that has yet to start.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        source.cancel();
        // The answer is still held at this point, so the cancellation alone must end the lookup.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        // A cancelled lookup publishes nothing more, neither a result nor an error, so the text
        // set at its start stays.
        QCOMPARE(rig.model->status(), QStringLiteral("Ищу 猫…"));
        QVERIFY(rig.model->lookupResults().isEmpty());
        QVERIFY(rig.model->grammarResults().isEmpty());
    }

    void accountChangeTurnsASearchIntoCancellation()
    {
        LookupRig rig;
        rig.dictionary[QStringLiteral("猫")] =
            QJsonArray{dictHit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"))};
        // Keeps the batched half of the search open while the dictionary half is answered, which
        // leaves the search in progress when the account changes.
        rig.overrides[QStringLiteral("ws:猫")] =
            StandInResponse::json(compact({{QStringLiteral("queries"), QJsonArray()}, {QStringLiteral("hits"), QJsonObject()}}))
                .heldUntilReleased();
        int partials = 0;
        // Counts the calls only. The counter is captured by reference and has to outlive the
        // search.
        const DictionarySearchResolver::PartialResultsCallback count = [&partials](const DictResponse&) { ++partials; };
        const auto outcome = watch(rig.peer->searchDictionary(QStringLiteral("猫"), count));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        QTRY_COMPARE_WITH_TIMEOUT(partials, 1, kNetworkWait); // the dictionary answer arrived first
        // Placed between the two answers: the first partial result belongs to the old account, and
        // the batch answer arrives after the switch.
        rig.peer->resetAccountState(QStringLiteral("other"));
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        // The search reports cancellation although the service answered normally, so a caller
        // cannot take the old account's data for a result.
        QVERIFY(outcome->cancelled());
        // The late batch answer must not reach the callback either.
        QCOMPARE(partials, 1);
    }

    void definitionPathNarrowsToTheChosenReading()
    {
        LookupRig rig;
        // The entry of 生 knows only なま; the dictionary lists 生 with せい, whose lookup has it.
        rig.entries[QStringLiteral("生")] = lookupHit(QStringLiteral("生"), QStringLiteral("なま"), QStringLiteral("сырой"));
        // The three answers form a chain. The lookup of 生 returns なま, which does not match せい; the
        // dictionary row 生/せい confirms the wanted reading; the lookup of せい then returns the entry
        // 生/せい.
        rig.dictionary[QStringLiteral("生")] =
            QJsonArray{dictHit(QStringLiteral("生"), QStringLiteral("せい"), QStringLiteral("жизнь"))};
        rig.entries[QStringLiteral("せい")] = lookupHit(QStringLiteral("生"), QStringLiteral("せい"), QStringLiteral("жизнь"));
        DictionaryHit row;
        row.jp = QStringLiteral("生");
        row.kana = QStringLiteral("せい");
        const auto outcome = rig.run(rig.model->lookupDictionaryHit(row));
        QVERIFY(outcome->succeeded());
        QCOMPARE(rig.model->lookupResult()->hit->kana, QStringLiteral("せい"));
        // The published query stays the written form of the chosen row, although the request that
        // found the entry asked for せい.
        QCOMPARE(rig.model->lookupResult()->query, QStringLiteral("生"));
        QCOMPARE(rig.logOf(QStringLiteral("lookup:")), (QStringList{QStringLiteral("lookup:生"), QStringLiteral("lookup:せい")}));
        QVERIFY(!rig.model->canReturnToDictionaryResults()); // the list was empty

        // Nothing fits: the query with no hit.
        const auto missing = rig.run(rig.peer->lookupDefinition(QStringLiteral("無"), QStringLiteral("む")));
        QVERIFY(missing->succeeded());
        // With a preferred reading and no match the call succeeds with an empty hit. Callers have
        // to check the hit and not only the outcome.
        QVERIFY(!missing->value->hit);
    }

    void aDefinitionThatFindsNothingPublishesTheQueryAlone()
    {
        LookupRig rig;
        DictionaryHit row;
        row.jp = QStringLiteral("無");
        row.kana = QStringLiteral("む");
        QVERIFY(rig.run(rig.model->lookupDictionaryHit(row))->succeeded());
        // A result is present but its hit is empty, which differs from having no lookup result at
        // all.
        QCOMPARE(rig.model->lookupResult(), std::optional(LookupResult{QStringLiteral("無"), std::nullopt}));
        QVERIFY(rig.model->lookupResults().isEmpty());
        QCOMPARE(rig.model->status(), nothingFound);
        // The definition path: the lookup first, then the dictionary for the reading.
        QCOMPARE(rig.logOf(QStringLiteral("lookup:")), QStringList{QStringLiteral("lookup:無")});
        // The dictionary returns no row for 無, so there is no reading to follow and no second
        // lookup is sent.
        QCOMPARE(rig.logOf(QStringLiteral("dict:")), QStringList{QStringLiteral("dict:無")});
    }

    void definitionFailsWithTheRememberedNotFound()
    {
        LookupRig rig;
        rig.overrides[QStringLiteral("lookup:猫")] = StandInResponse::json(errorBody("нет"), 404);
        const auto outcome = rig.run(rig.peer->lookupDefinition(QStringLiteral("猫")));
        // A 404 from the service surfaces as an error here, unlike the word without an entry in
        // the tests above, where the call succeeds with an empty hit. The dictionary has no row
        // for 猫 either.
        QVERIFY(outcome->failedWith<KorvanelError>());
        // Without a preferred reading an entry of another written form is answered as it is.
        rig.entries[QStringLiteral("ねこ")] = lookupHit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"));
        const auto other = rig.run(rig.peer->lookupDefinition(QStringLiteral("ねこ")));
        QVERIFY(other->succeeded());
        // The query remains the text that was asked for, while the hit carries the written form 猫.
        QCOMPARE(other->value->query, QStringLiteral("ねこ"));
        QCOMPARE(other->value->hit->jp, QStringLiteral("猫"));
    }

    void manyDefinitionsBatchOnceAndFallBackOnlyForUnansweredWords()
    {
        LookupRig rig;
        rig.entries[QStringLiteral("食べる")] =
            lookupHit(QStringLiteral("食べる"), QStringLiteral("たべる"), QStringLiteral("есть"));
        rig.entries[QStringLiteral("猫")] = lookupHit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"));
        // Five inputs shrink to three words: the leading space is trimmed, which makes the second
        // 食べる a duplicate, and the empty string is dropped.
        const auto outcome = rig.run(rig.peer->lookupDefinitions(
            {QStringLiteral(" 食べる"), QStringLiteral("食べる"), QString(), QStringLiteral("猫"), QStringLiteral("無")}));
        QVERIFY(outcome->succeeded());
        // 無 has no entry and is left out of the answer, so the result can be shorter than the
        // input and must not be matched to it by position.
        QCOMPARE(words(*outcome->value), (QStringList{QStringLiteral("食べる/たべる"), QStringLiteral("猫/ねこ")}));
        // One batch; 無 was answered with no entry, so no single lookup follows.
        QCOMPARE(rig.lookupLog(), QStringList{QStringLiteral("ws:食べる,猫,無")});

        const auto empty = rig.run(rig.peer->lookupDefinitions({QStringLiteral("  "), QString()}));
        QVERIFY(empty->succeeded());
        QVERIFY(empty->value->isEmpty());
        // Still the one batch from above: a list of blanks is answered without contacting the
        // service.
        QCOMPARE(rig.service->requestCount(), 1);

        // A batch answered 404 leaves its words to one definition lookup each.
        LookupRig notFound;
        // A 404 says nothing about the single words, so 犬 counts as unanswered and is asked for on
        // its own.
        notFound.overrides[QStringLiteral("ws:犬")] = StandInResponse::json(errorBody("нет"), 404);
        notFound.entries[QStringLiteral("犬")] =
            lookupHit(QStringLiteral("犬"), QStringLiteral("いぬ"), QStringLiteral("собака"));
        const auto fallback = notFound.run(notFound.peer->lookupDefinitions({QStringLiteral("犬")}));
        QVERIFY(fallback->succeeded());
        QCOMPARE(words(*fallback->value), QStringList{QStringLiteral("犬/いぬ")});
        QCOMPARE(notFound.logOf(QStringLiteral("lookup:")), QStringList{QStringLiteral("lookup:犬")});

        // Any other batch error fails the whole call.
        LookupRig failing;
        failing.overrides[QStringLiteral("ws:犬")] = StandInResponse::json(errorBody("boom"), 500);
        const auto failed = failing.run(failing.peer->lookupDefinitions({QStringLiteral("犬")}));
        // The words are not retried one by one after a 500; the caller gets the error and no
        // partial list.
        QVERIFY(failed->failedWith<KorvanelError>());
    }

    void manyWordsGoInSeveralBatches()
    {
        LookupRig rig;
        QStringList queries;
        // Numbered so that the words are all different; repeated ones would be merged and would
        // not fill the batches.
        for (int i = 0; i < 200; ++i)
            queries.append(QStringLiteral("語%1").arg(i));
        const auto outcome = rig.run(rig.peer->lookupDefinitions(queries));
        QVERIFY(outcome->succeeded());
        // Pins how 200 words are divided. A change to the batch limits in the model shows up here
        // first.
        QCOMPARE(rig.logOf(QStringLiteral("ws:")).size(), 3);
        // The entries are empty, but the batches were answered, so none of the words falls back to
        // a lookup of its own.
        QVERIFY(rig.logOf(QStringLiteral("lookup:")).isEmpty());
    }

    void grammarLookupTriesTheLayoutFormFirst()
    {
        LookupRig rig;
        // The keys т and щ give n and o. Only the typed form has a point, so the lookup has to go
        // past the empty answer for "no" to reach it.
        rig.grammar[QStringLiteral("тщ")] = QJsonArray{grammarPoint(QStringLiteral("typed"), QStringLiteral("typed"))};
        const auto outcome = rig.run(rig.peer->grammarLookup(QStringLiteral("тщ")));
        QCOMPARE(rig.logOf(QStringLiteral("grammar:")),
                 (QStringList{QStringLiteral("grammar:no"), QStringLiteral("grammar:тщ")}));
        QCOMPARE(slugs((*outcome->value)->points), QStringList{QStringLiteral("typed")});

        LookupRig failing;
        // An error on the first form ends the lookup: the typed form is not tried, in contrast to
        // an empty answer.
        failing.overrides[QStringLiteral("grammar:no")] = StandInResponse::json(errorBody("boom"), 500);
        const auto none = failing.run(failing.peer->grammarLookup(QStringLiteral("тщ")));
        QVERIFY(none->succeeded());
        // The error is swallowed. The call succeeds with an empty optional, so a grammar failure
        // does not spoil the lookup around it.
        QVERIFY(!*none->value);
        QCOMPARE(failing.logOf(QStringLiteral("grammar:")), QStringList{QStringLiteral("grammar:no")});

        LookupRig plain;
        // Kana has no layout form, so there is just one request.
        const auto single = plain.run(plain.peer->grammarLookup(QStringLiteral("ように")));
        QCOMPARE(plain.logOf(QStringLiteral("grammar:")), QStringList{QStringLiteral("grammar:ように")});
        QVERIFY(*single->value); // an empty answer is still an answer
    }

    void userTextReachesTheServiceAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        // An unescaped plus sign may be read as a space, and %41 would decode to A, so both have
        // to be escaped exactly once.
        QTest::newRow("plus and percent") << QStringLiteral("C++ 100%41");
        // Left unescaped, the ampersand would end the value after "a" and start a new item "b=c".
        QTest::newRow("ampersand and equals") << QStringLiteral("a&b=c");
        // The emoji lies outside the basic plane and takes two UTF-16 units, which must be encoded
        // together as one character.
        QTest::newRow("emoji") << QStringLiteral("猫😀");
        // Too long for one batched lookup: the batch is left out, nothing fails locally.
        QTest::newRow("10,000 characters") << QString(10000, QChar(u'猫'));
    }

    void userTextReachesTheServiceAsTyped()
    {
        QFETCH(QString, typed);
        LookupRig rig;
        // lookupManual() takes no text itself; it works on the query stored in the model.
        rig.model->setManualQuery(typed);
        const auto outcome = rig.run(rig.model->lookupManual());
        QVERIFY(outcome->succeeded());
        for (const StandInRequest& request : rig.service->requests()) {
            // The raw query string is checked for the grammar requests alone; the dictionary text
            // is compared through the log below.
            if (request.path() != "/api/v1/grammar/lookup")
                continue;
            const QUrlQuery query(QString::fromLatin1(request.query()));
            // The two items are q and the limit.
            QCOMPARE(query.queryItems().size(), 2); // nothing of the text became another item
            // FullyDecoded is needed because the default form may leave some characters escaped,
            // the percent sign among them.
            QCOMPARE(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), typed);
            // QUrlQuery does not turn a plus sign into a space, so the comparison above would miss
            // one that was sent raw. The sign has to go out as %2B and a space as %20.
            QVERIFY(!request.query().contains('+'));
        }
        // Typed text is not cut to 64 characters as a selection is: the row with 10,000 characters
        // arrives whole.
        QVERIFY(rig.logOf(QStringLiteral("dict:")).contains(QStringLiteral("dict:") + typed));
        QCOMPARE(rig.model->status(), QStringLiteral("В словаре ничего не найдено."));
    }
};

// The QCoreApplication started here runs the event loop that the network answers and the QTRY
// waits depend on.
QTEST_GUILESS_MAIN(ModelLookupTest)
#include "tst_model_lookup.moc"
