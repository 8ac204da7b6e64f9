// The dictionary screen's search and the frequency cache against the
// stand-in dictionary: the debounce on the fake clock, the published list,
// going into an entry and back, and the cache's keys, reads, order and
// background loader.

#include "LookupRig.h"

#include "lookup/FrequencySort.h"

#include <QSignalSpy>

#include <chrono>

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

namespace {

FrequencyInfo ranked(int rank)
{
    return *FrequencyInfo::fromJitenRank(rank);
}

LookupHit hitOf(const QString& jp, const QString& kana, std::optional<qint64> rank = {})
{
    LookupHit hit;
    hit.jp = jp;
    hit.kana = kana;
    hit.jitenRank = rank;
    return hit;
}

} // namespace

class ModelManualSearchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { removeCacheFiles(); }

    void typingSettlesIntoOneSearch()
    {
        LookupRig rig;
        rig.dictionary[QStringLiteral("犬")] =
            QJsonArray{dictHit(QStringLiteral("犬"), QStringLiteral("いぬ"), QStringLiteral("собака"), 300)};
        rig.grammar[QStringLiteral("犬")] = QJsonArray{grammarPoint(QStringLiteral("inu"), QStringLiteral("犬"))};
        for (const QString& typed : {QStringLiteral("犬"), QStringLiteral("犬 "), QStringLiteral("犬")}) {
            rig.model->setManualQuery(typed);
            rig.model->scheduleManualSearch();
            rig.clock.advance(100ms);
        }
        QCOMPARE(rig.service->requestCount(), 0);
        rig.clock.advance(250ms);
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->status(), QStringLiteral("Найдено 1"), kNetworkWait);
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->grammarResults().size(), 1, kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.peer->manualSearchTask.isRunning(), kNetworkWait);
        QCOMPARE(rig.logOf(QStringLiteral("dict:")), QStringList{QStringLiteral("dict:犬")});
        QCOMPARE(words(rig.model->dictionaryResults()), QStringList{QStringLiteral("犬/いぬ")});
        QCOMPARE(rig.model->dictionaryResultQuery(), QStringLiteral("犬"));
        QVERIFY(rig.model->frequency(QStringLiteral("犬")));

        // Clearing the field clears the results without a request.
        const qsizetype sent = rig.service->requestCount();
        rig.model->setManualQuery(QString());
        rig.model->scheduleManualSearch();
        QCOMPARE(rig.model->status(), ready);
        QVERIFY(rig.model->dictionaryResults().isEmpty());
        QVERIFY(rig.model->grammarResults().isEmpty());
        rig.clock.advance(1s);
        QCOMPARE(rig.service->requestCount(), sent);
    }

    void aQueryClearedWithinTheDebounceSendsNothing()
    {
        LookupRig rig;
        rig.model->setManualQuery(QStringLiteral("猫"));
        rig.model->scheduleManualSearch();
        rig.clock.advance(200ms);
        rig.model->setManualQuery(QStringLiteral("  "));
        rig.model->scheduleManualSearch();
        rig.clock.advance(1s);
        QCOMPARE(rig.clock.sleeperCount(), 0);
        QVERIFY(!rig.peer->manualSearchTask.isRunning());
        QCOMPARE(rig.service->requestCount(), 0);
        QCOMPARE(rig.model->status(), ready);
    }

    void aNewQueryHidesTheOldResults()
    {
        LookupRig rig;
        rig.dictionary[QStringLiteral("猫")] =
            QJsonArray{dictHit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"))};
        rig.dictionary[QStringLiteral("犬")] =
            QJsonArray{dictHit(QStringLiteral("犬"), QStringLiteral("いぬ"), QStringLiteral("собака"))};
        rig.overrides[QStringLiteral("dict:猫")] =
            StandInResponse::json(compact({{QStringLiteral("query"), QStringLiteral("猫")},
                                           {QStringLiteral("hits"), rig.dictionary.value(QStringLiteral("猫"))}}))
                .heldUntilReleased();
        rig.model->setManualQuery(QStringLiteral("猫"));
        rig.model->scheduleManualSearch();
        rig.clock.advance(350ms);
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        qsizetype held = -1;
        for (qsizetype i = 0; i < rig.service->requestCount(); ++i) {
            if (rig.service->request(i).path() == "/api/v1/dict")
                held = i;
        }
        rig.model->setManualQuery(QStringLiteral("犬"));
        rig.model->scheduleManualSearch();
        // The new schedule cancelled the old search: its request is abandoned.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->outcome(held), StandInService::Outcome::clientClosed, kNetworkWait);
        rig.clock.advance(350ms);
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->status(), QStringLiteral("Найдено 1"), kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.peer->manualSearchTask.isRunning(), kNetworkWait);
        QCOMPARE(words(rig.model->dictionaryResults()), QStringList{QStringLiteral("犬/いぬ")});
    }

    void emptyAndFailedSearchesSayWhy()
    {
        LookupRig rig;
        rig.model->setManualQuery(QStringLiteral("  "));
        QVERIFY(rig.run(rig.model->lookupManual())->succeeded());
        QCOMPARE(rig.model->status(), QStringLiteral("Введите японское слово или фразу."));
        QCOMPARE(rig.service->requestCount(), 0);

        rig.model->setManualQuery(QStringLiteral("無"));
        QVERIFY(rig.run(rig.model->lookupManual())->succeeded());
        QCOMPARE(rig.model->status(), QStringLiteral("В словаре ничего не найдено."));

        rig.overrides[QStringLiteral("dict:壊")] = StandInResponse::json(errorBody("boom"), 500);
        rig.model->setManualQuery(QStringLiteral("壊"));
        QVERIFY(rig.run(rig.model->lookupManual())->succeeded());
        QCOMPARE(rig.model->status(), httpText(500, QStringLiteral("boom")));
    }

    void openingARowAndGoingBackRestoresTheList()
    {
        LookupRig rig;
        QJsonArray hits;
        for (int i = 0; i < 5; ++i)
            hits.append(dictHit(QStringLiteral("猫%1").arg(i), QStringLiteral("ねこ%1").arg(i), QStringLiteral("кошка")));
        rig.dictionary[QStringLiteral("猫")] = hits;
        rig.grammar[QStringLiteral("猫")] = QJsonArray{grammarPoint(QStringLiteral("list"), QStringLiteral("list"))};
        rig.entries[QStringLiteral("猫0")] = lookupHit(QStringLiteral("猫0"), QStringLiteral("ねこ0"), QStringLiteral("кошка"));
        rig.model->setManualQuery(QStringLiteral("猫"));
        QVERIFY(rig.run(rig.model->lookupManual())->succeeded());
        QCOMPARE(rig.model->status(), QStringLiteral("Найдено 5"));

        const DictionaryHit row = rig.model->dictionaryResults().first();
        QVERIFY(rig.run(rig.model->lookupDictionaryHit(row))->succeeded());
        QVERIFY(rig.model->canReturnToDictionaryResults());
        QVERIFY(rig.model->dictionaryResults().isEmpty());
        QCOMPARE(rig.model->lookupResult()->hit->jp, QStringLiteral("猫0"));
        // The entry's own grammar lookup found nothing: the list's points are shown.
        QCOMPARE(rig.model->grammarResults().size(), 1);

        rig.model->returnToDictionaryResults();
        QCOMPARE(rig.model->dictionaryResults().size(), 5);
        QCOMPARE(rig.model->status(), QStringLiteral("Найдено 5"));
        QVERIFY(!rig.model->lookupResult());
        QVERIFY(!rig.model->canReturnToDictionaryResults());
        rig.model->setManualQuery(QString()); // no effect on a second return
        rig.peer->status = QStringLiteral("x");
        rig.model->returnToDictionaryResults();
        QCOMPARE(rig.model->status(), QStringLiteral("x"));
    }

    void frequencyCacheKeysFormsAndReadings()
    {
        LookupRig rig;
        QSignalSpy changes(rig.model.get(), &KorvanelModel::frequencyByWordChanged);
        rig.peer->registerFrequency(ranked(10), QStringLiteral(" 生 "), QStringLiteral("なま"));
        rig.peer->registerFrequency(ranked(20), QStringLiteral("生"), QStringLiteral("せい"));
        QCOMPARE(changes.count(), 2);
        QVERIFY(rig.peer->frequencyByWord.contains(QStringLiteral("生") + QChar(u'\0') + QStringLiteral("なま")));
        QVERIFY(!rig.model->frequency(QStringLiteral("生"))); // two forms: ambiguous
        QCOMPARE(rig.model->frequency(QStringList{QStringLiteral("生"), QStringLiteral("なま")}), std::optional(ranked(10)));
        QCOMPARE(rig.model->frequency(QStringLiteral("なま")), std::optional(ranked(10)));
        // The pair decides alone; an empty reading falls back to the single texts.
        QVERIFY(!rig.model->frequency(QStringList{QStringLiteral("生"), QStringLiteral("き")}));
        rig.peer->registerFrequency(ranked(30), QStringLiteral("食べる"), QString());
        QCOMPARE(rig.model->frequency(QStringList{QStringLiteral("食べる"), QString()}), std::optional(ranked(30)));
        // An absent label removes the entry but keeps the form keys.
        rig.peer->registerFrequency(std::nullopt, QStringLiteral("生"), QStringLiteral("なま"));
        QVERIFY(!rig.model->frequency(QStringLiteral("なま")));
        QVERIFY(rig.peer->frequencyFormsByWord.value(QStringLiteral("なま")).size() == 1);

        // Ranks outside 1…100000 register nothing; one signal per batch.
        changes.clear();
        rig.peer->cacheFrequency({hitOf(QStringLiteral("a"), QString(), 0), hitOf(QStringLiteral("b"), QString(), -1),
                                  hitOf(QStringLiteral("c"), QString(), 100001), hitOf(QStringLiteral("d"), QString(), 1),
                                  hitOf(QStringLiteral("e"), QString(), 100000)});
        QCOMPARE(changes.count(), 1);
        QCOMPARE(rig.model->frequency(QStringLiteral("d"))->value, std::optional(QStringLiteral("Jiten: №1")));
        QCOMPARE(rig.model->frequency(QStringLiteral("e"))->value, std::optional(QStringLiteral("Jiten: №100000")));
        QVERIFY(!rig.model->frequency(QStringLiteral("c")));
    }

    void stableFrequencySortKeepsTiesInOrder()
    {
        using Keyed = std::pair<QString, std::optional<FrequencyPriority>>;
        const QList<Keyed> items{{QStringLiteral("A"), std::nullopt},
                                 {QStringLiteral("B"), FrequencyPriority{1, 500}},
                                 {QStringLiteral("C"), FrequencyPriority{2, 0}},
                                 {QStringLiteral("D"), FrequencyPriority{1, 20}},
                                 {QStringLiteral("E"), std::nullopt},
                                 {QStringLiteral("F"), FrequencyPriority{1, 20}}};
        QStringList order;
        for (const Keyed& item : stableFrequencySort(items, [](const Keyed& k) { return k.second; }))
            order.append(item.first);
        QCOMPARE(order,
                 (QStringList{QStringLiteral("D"), QStringLiteral("F"), QStringLiteral("B"), QStringLiteral("C"),
                              QStringLiteral("A"), QStringLiteral("E")}));

        // The model's key: common first, then ranked, then unranked labels, then none.
        LookupRig rig;
        rig.peer->registerFrequency(FrequencyInfo{true, std::nullopt}, QStringLiteral("common"), QString());
        rig.peer->registerFrequency(FrequencyInfo{false, QStringLiteral("частое")}, QStringLiteral("label"), QString());
        const QList<LookupHit> sorted = rig.model->prioritizedForMining(
            {hitOf(QStringLiteral("none"), QString()), hitOf(QStringLiteral("label"), QString()),
             hitOf(QStringLiteral("ranked"), QString(), 7), hitOf(QStringLiteral("common"), QString())});
        QCOMPARE(words(sorted),
                 (QStringList{QStringLiteral("common/"), QStringLiteral("ranked/"), QStringLiteral("label/"),
                              QStringLiteral("none/")}));
    }

    void loaderAsksEachMissingWordOnce()
    {
        LookupRig rig;
        rig.entries[QStringLiteral("犬")] = lookupHit(QStringLiteral("犬"), QStringLiteral("いぬ"), QStringLiteral("собака"), 77);
        rig.overrides[QStringLiteral("ws:犬")] =
            StandInResponse::json(
                compact({{QStringLiteral("queries"), QJsonArray{QStringLiteral("犬")}},
                         {QStringLiteral("hits"), QJsonObject{{QStringLiteral("犬"), rig.entries.value(QStringLiteral("犬"))}}}}))
                .heldUntilReleased();
        const auto first =
            watch(rig.peer->loadFrequencyInfo({QStringLiteral("  "), QStringLiteral("犬"), QStringLiteral("犬 "), QString()}));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        QVERIFY(rig.peer->loadingFrequencyWords.contains(QStringLiteral("犬")));
        const auto second = rig.run(rig.peer->loadFrequencyInfo({QStringLiteral("犬")}));
        QVERIFY(second->succeeded()); // asks for nothing while the first waits
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, kNetworkWait);
        QCOMPARE(rig.lookupLog(), QStringList{QStringLiteral("ws:犬")});
        QVERIFY(rig.peer->resolvedFrequencyWords.contains(QStringLiteral("犬")));
        QVERIFY(rig.peer->loadingFrequencyWords.isEmpty());
        QCOMPARE(rig.model->frequency(QStringLiteral("犬"))->value, std::optional(QStringLiteral("Jiten: №77")));
        // A word answered with null counts as resolved.
        QVERIFY(rig.run(rig.peer->loadFrequencyInfo({QStringLiteral("無")}))->succeeded());
        QVERIFY(rig.peer->resolvedFrequencyWords.contains(QStringLiteral("無")));
        QVERIFY(!rig.model->frequency(QStringLiteral("無")));
    }

    void loaderFallsBackToSearchesAfterNotFound()
    {
        LookupRig rig;
        rig.overrides[QStringLiteral("ws:猫,鳥")] = StandInResponse::json(errorBody("нет"), 404);
        rig.dictionary[QStringLiteral("猫")] =
            QJsonArray{dictHit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"), 55)};
        rig.overrides[QStringLiteral("dict:鳥")] = StandInResponse::json(errorBody("boom"), 500);
        QVERIFY(rig.run(rig.peer->loadFrequencyInfo({QStringLiteral("猫"), QStringLiteral("鳥")}))->succeeded());
        QVERIFY(rig.logOf(QStringLiteral("dict:")).contains(QStringLiteral("dict:猫")));
        QVERIFY(rig.peer->resolvedFrequencyWords.contains(QStringLiteral("猫")));
        QVERIFY(!rig.peer->resolvedFrequencyWords.contains(QStringLiteral("鳥")));
        QVERIFY(rig.peer->loadingFrequencyWords.isEmpty()); // loadable again later
        QCOMPARE(rig.model->frequency(QStringLiteral("猫"))->value, std::optional(QStringLiteral("Jiten: №55")));
    }

    void loaderStopsAtAnAccountChange()
    {
        LookupRig rig;
        rig.overrides[QStringLiteral("ws:犬")] = StandInResponse::json(errorBody("нет"), 404).heldUntilReleased();
        const auto load = watch(rig.peer->loadFrequencyInfo({QStringLiteral("犬")}));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        rig.peer->resetAccountState(QStringLiteral("other"));
        rig.peer->loadingFrequencyWords.insert(QStringLiteral("marker"));
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QCOMPARE(rig.logOf(QStringLiteral("dict:")), QStringList());                 // no fallback for the old account
        QVERIFY(rig.peer->loadingFrequencyWords.contains(QStringLiteral("marker"))); // the new account's set is left alone
    }
};

QTEST_GUILESS_MAIN(ModelManualSearchTest)
#include "tst_model_manual_search.moc"
