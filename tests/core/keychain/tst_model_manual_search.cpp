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

// Dereferences the optional without a check, so pass a rank that fromJitenRank accepts (1 to
// 100000). The tests here use 10, 20 and 30.
FrequencyInfo ranked(int rank)
{
    return *FrequencyInfo::fromJitenRank(rank);
}

// An omitted rank stays an empty optional, which is different from passing 0 or -1: those are
// present values that the cache has to reject by range.
LookupHit hitOf(const QString& jp, const QString& kana, std::optional<qint64> rank = {})
{
    LookupHit hit;
    hit.jp = jp;
    hit.kana = kana;
    hit.jitenRank = rank;
    return hit;
}

// "jp|kana|ru|rank" (rank may be left out or empty).
QList<DictionaryHit> dictionaryHitsOf(const QStringList& rows)
{
    QList<DictionaryHit> hits;
    for (const QString& row : rows) {
        // A row may have fewer than four parts. QStringList::value returns an empty string past
        // the end, so "犬|いぬ|собака" reads safely and leaves the rank out.
        const QStringList parts = row.split(u'|');
        DictionaryHit hit;
        hit.jp = parts.value(0);
        hit.kana = parts.value(1);
        hit.ru = parts.value(2);
        // The empty check keeps "no rank" apart from rank 0, because toLongLong turns empty text
        // into 0 as well. "生|せい|жизнь|0" thus gives a hit whose rank is set but out of range.
        if (!parts.value(3).isEmpty())
            hit.jitenRank = parts.value(3).toLongLong();
        hits.append(hit);
    }
    return hits;
}

// "jp|kana|label": a rank, "common", "label" (no rank) or "none" (taken out).
void registerFrequencies(KorvanelModelTestPeer& peer, const QStringList& rows)
{
    // Rows are applied in order, each as its own registerFrequency call, so a later row for the
    // same word and reading replaces or removes what an earlier one set.
    for (const QString& row : rows) {
        const QStringList parts = row.split(u'|');
        const QString label = parts.value(2);
        // Stays empty for "none", and registering an empty optional is what removes an entry. A
        // numeric label outside the accepted ranks ends up empty too, so it acts like "none".
        std::optional<FrequencyInfo> info;
        if (label == QStringLiteral("common"))
            info = FrequencyInfo{true, std::nullopt};
        else if (label == QStringLiteral("label"))
            info = FrequencyInfo{false, QStringLiteral("частое")};
        else if (label != QStringLiteral("none"))
            info = FrequencyInfo::fromJitenRank(label.toLongLong());
        peer.registerFrequency(info, parts.value(0), parts.value(1));
    }
}

// Kind and ids, with each merged translation.
QStringList sectionsText(const QList<SearchResultSection<DictionaryHit>>& sections)
{
    // Flattens the sections into one list: a header such as "1:" and then its hits as
    // "id#translation". Because headers sit between hits, a hit that moves to a neighbouring
    // section changes the text even if the order of the hits stays the same.
    QStringList text;
    for (const SearchResultSection<DictionaryHit>& section : sections) {
        text.append(QString::number(int(section.id)) + QStringLiteral(":"));
        for (const DictionaryHit& hit : section.items)
            text.append(hit.id() + u'#' + hit.displayTranslation());
    }
    return text;
}

} // namespace

class ModelManualSearchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so files cached by one run
    // cannot answer lookups in the next.
    void init() { removeCacheFiles(); }

    // Three edits are scheduled at 0, 100 and 200 ms on the fake clock and the loop ends at 300
    // ms. The further 250 ms put the clock 350 ms past the last schedule, and one dictionary
    // request must cover all three.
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
        // The clock is fake but the replies arrive through the real event loop, so results have to
        // be polled for and not read straight after advance().
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->status(), QStringLiteral("Найдено 1"), kNetworkWait);
        // Grammar is waited for separately, as the status is no proof that the grammar reply has
        // arrived.
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->grammarResults().size(), 1, kNetworkWait);
        // The log is read once the task has ended, so a late second request could not slip past
        // the check.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.peer->manualSearchTask.isRunning(), kNetworkWait);
        QCOMPARE(rig.logOf(QStringLiteral("dict:")), QStringList{QStringLiteral("dict:犬")});
        QCOMPARE(words(rig.model->dictionaryResults()), QStringList{QStringLiteral("犬/いぬ")});
        QCOMPARE(rig.model->dictionaryResultQuery(), QStringLiteral("犬"));
        QVERIFY(rig.model->frequency(QStringLiteral("犬")));

        // Clearing the field clears the results without a request.
        const qsizetype sent = rig.service->requestCount();
        // An empty query takes effect inside scheduleManualSearch itself: status and both result
        // lists are checked at once, without moving the clock or running the event loop.
        rig.model->setManualQuery(QString());
        rig.model->scheduleManualSearch();
        QCOMPARE(rig.model->status(), ready);
        QVERIFY(rig.model->dictionaryResults().isEmpty());
        QVERIFY(rig.model->grammarResults().isEmpty());
        // One second is well past the debounce, so a search still pending from before the clearing
        // would show up as an extra request.
        rig.clock.advance(1s);
        QCOMPARE(rig.service->requestCount(), sent);
    }

    // The second query holds nothing but spaces, and that has to cancel the pending wait for 猫
    // just as an empty field would. It arrives at 200 ms, before the first wait runs out.
    void aQueryClearedWithinTheDebounceSendsNothing()
    {
        LookupRig rig;
        rig.model->setManualQuery(QStringLiteral("猫"));
        rig.model->scheduleManualSearch();
        rig.clock.advance(200ms);
        rig.model->setManualQuery(QStringLiteral("  "));
        rig.model->scheduleManualSearch();
        rig.clock.advance(1s);
        // With no sleeper on the clock and no running task, the zero request count below is final
        // and not merely early.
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
        // The reply is held so that the first search is caught in flight. Without that it could
        // finish before the query changes, and nothing would be left to cancel.
        rig.overrides[QStringLiteral("dict:猫")] =
            StandInResponse::json(compact({{QStringLiteral("query"), QStringLiteral("猫")},
                                           {QStringLiteral("hits"), rig.dictionary.value(QStringLiteral("猫"))}}))
                .heldUntilReleased();
        rig.model->setManualQuery(QStringLiteral("猫"));
        rig.model->scheduleManualSearch();
        rig.clock.advance(350ms);
        // A held reply proves that the request has reached the service, which has to happen before
        // its index can be looked up.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        // outcome() takes an index into all requests, and the dictionary request need not be the
        // last one, so it is found by its path. The -1 start means none was found.
        qsizetype held = -1;
        for (qsizetype i = 0; i < rig.service->requestCount(); ++i) {
            if (rig.service->request(i).path() == "/api/v1/dict")
                held = i;
        }
        rig.model->setManualQuery(QStringLiteral("犬"));
        rig.model->scheduleManualSearch();
        // The new schedule cancelled the old search: its request is abandoned.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->outcome(held), StandInService::Outcome::clientClosed, kNetworkWait);
        // The new query has its own debounce, counted from its own schedule, so the clock must
        // move a full 350 ms again.
        rig.clock.advance(350ms);
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->status(), QStringLiteral("Найдено 1"), kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.peer->manualSearchTask.isRunning(), kNetworkWait);
        // Only the second query's hit may be published; the abandoned 猫 search must not add to the
        // list or overwrite it.
        QCOMPARE(words(rig.model->dictionaryResults()), QStringList{QStringLiteral("犬/いぬ")});
    }

    // Calls lookupManual directly, which skips the debounce. In all three cases the task itself
    // succeeds and the outcome is told through the status text, so callers cannot detect a failed
    // search from the task's result.
    void emptyAndFailedSearchesSayWhy()
    {
        LookupRig rig;
        // A blank query behaves differently here than in scheduleManualSearch: the explicit lookup
        // asks for input, while the scheduled one goes back to the ready status.
        rig.model->setManualQuery(QStringLiteral("  "));
        QVERIFY(rig.run(rig.model->lookupManual())->succeeded());
        QCOMPARE(rig.model->status(), QStringLiteral("Введите японское слово или фразу."));
        QCOMPARE(rig.service->requestCount(), 0);

        // The rig has no entry for this word, so the search is answered with no hits, which has a
        // message of its own.
        rig.model->setManualQuery(QStringLiteral("無"));
        QVERIFY(rig.run(rig.model->lookupManual())->succeeded());
        QCOMPARE(rig.model->status(), QStringLiteral("В словаре ничего не найдено."));

        // The override makes the service answer with status 500, and the status line must carry
        // both the code and the text from the error body.
        rig.overrides[QStringLiteral("dict:壊")] = StandInResponse::json(errorBody("boom"), 500);
        rig.model->setManualQuery(QStringLiteral("壊"));
        QVERIFY(rig.run(rig.model->lookupManual())->succeeded());
        QCOMPARE(rig.model->status(), httpText(500, QStringLiteral("boom")));
    }

    void openingARowAndGoingBackRestoresTheList()
    {
        LookupRig rig;
        QJsonArray hits;
        // Gives 猫0/ねこ0 to 猫4/ねこ4, five different words, so none are merged and the status counts
        // 5.
        for (int i = 0; i < 5; ++i)
            hits.append(dictHit(QStringLiteral("猫%1").arg(i), QStringLiteral("ねこ%1").arg(i), QStringLiteral("кошка")));
        rig.dictionary[QStringLiteral("猫")] = hits;
        rig.grammar[QStringLiteral("猫")] = QJsonArray{grammarPoint(QStringLiteral("list"), QStringLiteral("list"))};
        // Only the first row has an entry of its own, and no grammar is set up for 猫0. That is
        // what lets the grammar check below tell the list's points from the entry's.
        rig.entries[QStringLiteral("猫0")] = lookupHit(QStringLiteral("猫0"), QStringLiteral("ねこ0"), QStringLiteral("кошка"));
        rig.model->setManualQuery(QStringLiteral("猫"));
        QVERIFY(rig.run(rig.model->lookupManual())->succeeded());
        QCOMPARE(rig.model->status(), QStringLiteral("Найдено 5"));

        // Copied by value, because opening the row empties the list it comes from.
        const DictionaryHit row = rig.model->dictionaryResults().first();
        QVERIFY(rig.run(rig.model->lookupDictionaryHit(row))->succeeded());
        QVERIFY(rig.model->canReturnToDictionaryResults());
        QVERIFY(rig.model->dictionaryResults().isEmpty());
        QCOMPARE(rig.model->lookupResult()->hit->jp, QStringLiteral("猫0"));
        // The entry's own grammar lookup found nothing: the list's points are shown.
        QCOMPARE(rig.model->grammarResults().size(), 1);

        // Going back is synchronous and uses the kept list, so the results are compared at once,
        // with no wait for a reply. It also drops the open entry and the way back.
        rig.model->returnToDictionaryResults();
        QCOMPARE(rig.model->dictionaryResults().size(), 5);
        QCOMPARE(rig.model->status(), QStringLiteral("Найдено 5"));
        QVERIFY(!rig.model->lookupResult());
        QVERIFY(!rig.model->canReturnToDictionaryResults());
        rig.model->setManualQuery(QString()); // no effect on a second return
        // A marker written straight into the model. A second return that did anything would
        // replace "x" with a status of its own, so finding it unchanged proves the call was
        // ignored.
        rig.peer->status = QStringLiteral("x");
        rig.model->returnToDictionaryResults();
        QCOMPARE(rig.model->status(), QStringLiteral("x"));
    }

    void frequencyCacheKeysFormsAndReadings()
    {
        LookupRig rig;
        QSignalSpy changes(rig.model.get(), &KorvanelModel::frequencyByWordChanged);
        // The spaces around 生 are trimmed before the key is built, so this registration and the
        // next one share the word and differ in reading.
        rig.peer->registerFrequency(ranked(10), QStringLiteral(" 生 "), QStringLiteral("なま"));
        rig.peer->registerFrequency(ranked(20), QStringLiteral("生"), QStringLiteral("せい"));
        QCOMPARE(changes.count(), 2);
        // The key is the word, a NUL character and the reading. NUL does not occur in ordinary
        // text, so two different pairs cannot run together into the same key.
        QVERIFY(rig.peer->frequencyByWord.contains(QStringLiteral("生") + QChar(u'\0') + QStringLiteral("なま")));
        QVERIFY(!rig.model->frequency(QStringLiteral("生"))); // two forms: ambiguous
        // A list of two texts is read as word and reading, which settles the ambiguity: 生 with なま
        // gives 10, although 生 alone gives nothing.
        QCOMPARE(rig.model->frequency(QStringList{QStringLiteral("生"), QStringLiteral("なま")}), std::optional(ranked(10)));
        // A reading can be looked up by itself as well. なま belongs to one form only, so it is not
        // ambiguous.
        QCOMPARE(rig.model->frequency(QStringLiteral("なま")), std::optional(ranked(10)));
        // The pair decides alone; an empty reading falls back to the single texts.
        QVERIFY(!rig.model->frequency(QStringList{QStringLiteral("生"), QStringLiteral("き")}));
        rig.peer->registerFrequency(ranked(30), QStringLiteral("食べる"), QString());
        QCOMPARE(rig.model->frequency(QStringList{QStringLiteral("食べる"), QString()}), std::optional(ranked(30)));
        // An absent label removes the entry but keeps the form keys.
        rig.peer->registerFrequency(std::nullopt, QStringLiteral("生"), QStringLiteral("なま"));
        // The kept form key still leads from なま to its pair, but the pair no longer has an entry,
        // so the lookup comes back empty.
        QVERIFY(!rig.model->frequency(QStringLiteral("なま")));
        QVERIFY(rig.peer->frequencyFormsByWord.value(QStringLiteral("なま")).size() == 1);

        // Ranks outside 1…100000 register nothing; one signal per batch.
        changes.clear();
        // Both ends of the range are tried: 0, -1 and 100001 are dropped, while 1 and 100000 are
        // stored. Five hits with two stored entries still make a single change signal.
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
        // Smaller priorities come first, with the first number deciding before the second. D and F
        // tie at {1, 20} and keep their order, B follows with {1, 500}, and C comes after them
        // despite its 0. A and E have no priority and go last, also in input order.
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
        // These two get their frequency from the cache, while "ranked" brings rank 7 on the hit
        // itself, so the sort has to take both sources into account.
        rig.peer->registerFrequency(FrequencyInfo{true, std::nullopt}, QStringLiteral("common"), QString());
        rig.peer->registerFrequency(FrequencyInfo{false, QStringLiteral("частое")}, QStringLiteral("label"), QString());
        // The input is the exact reverse of the expected order, so returning the list unsorted
        // would fail.
        const QList<LookupHit> sorted = rig.model->prioritizedForMining(
            {hitOf(QStringLiteral("none"), QString()), hitOf(QStringLiteral("label"), QString()),
             hitOf(QStringLiteral("ranked"), QString(), 7), hitOf(QStringLiteral("common"), QString())});
        QCOMPARE(words(sorted),
                 (QStringList{QStringLiteral("common/"), QStringLiteral("ranked/"), QStringLiteral("label/"),
                              QStringLiteral("none/")}));
    }

    // "first" and "later" are frequency rows registered one after the other on the same rig, so
    // "later" also tests replacing and removing what "first" left behind.
    void preparedSectionsAreThoseOfTheOneStepForm_data()
    {
        QTest::addColumn<QStringList>("hits");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("later");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("otherQuery");
        QTest::newRow("no hits") << QStringList{} << QStringList{} << QStringList{} << QStringLiteral("ねこ") << QString();
        // 猫 and 犬 each come twice with different translations, and 犬 has its rank only on the
        // second hit. 鳥 gets 300 from the cache and then loses it, while 猫 has 900 on its hit and
        // later 2 in the cache.
        QTest::newRow("duplicates merged, ranks from hits and cache")
            << QStringList{QStringLiteral("猫|ねこ|кошка|900"), QStringLiteral("犬|いぬ|собака"),
                           QStringLiteral("猫|ねこ|кот"),       QStringLiteral("子猫|こねこ|котёнок|40"),
                           QStringLiteral("犬|いぬ|пёс|5"),     QStringLiteral("鳥|とり|птица")}
            << QStringList{QStringLiteral("鳥|とり|300")}
            << QStringList{QStringLiteral("猫|ねこ|2"), QStringLiteral("鳥|とり|none")} << QStringLiteral("ねこ")
            << QStringLiteral("犬");
        // The romaji query is set against katakana, hiragana and full-width Latin spellings. The
        // other query is only spaces, which covers a search with nothing to match.
        QTest::newRow("exact by romaji, katakana and width")
            << QStringList{QStringLiteral("ネコ|ねこ|кошка"), QStringLiteral("ｎｅｋｏ||латиница"),
                           QStringLiteral("ねこ|ねこ|кана|70"), QStringLiteral("猫舌|ねこじた|не любит горячее")}
            << QStringList{QStringLiteral("猫舌|ねこじた|common")} << QStringList{QStringLiteral("ネコ|ねこ|label")}
            << QStringLiteral("neko") << QStringLiteral("  ");
        // Covers hits without a word or without a reading, a word with spaces around it, and hit
        // ranks 0 and 200000, which both lie outside the accepted range.
        QTest::newRow("missing forms, spaces, labels without rank")
            << QStringList{QStringLiteral("|かな|только кана"), QStringLiteral(" 生 |なま|сырой"),
                           QStringLiteral("生|せい|жизнь|0"),   QStringLiteral("漢字||только кандзи|200000"),
                           QStringLiteral("|かな|ещё кана"),    QStringLiteral("生|なま|живой")}
            << QStringList{QStringLiteral("かな||label"), QStringLiteral("生|なま|12")}
            << QStringList{QStringLiteral("漢字||common"), QStringLiteral("生|なま|none"), QStringLiteral("生|せい|8")}
            << QStringLiteral("生") << QStringLiteral("かな");
        // a, b and e share rank 50 from their hits and c joins them through the cache, so four
        // words tie. Later c loses its rank and d becomes common, which changes the groups under
        // the same prepared sections.
        QTest::newRow("ties keep the list's order")
            << QStringList{QStringLiteral("a|あ|1|50"), QStringLiteral("b|び|2|50"), QStringLiteral("c|し|3"),
                           QStringLiteral("d|で|4"), QStringLiteral("e|え|5|50")}
            << QStringList{QStringLiteral("c|し|50")} << QStringList{QStringLiteral("d|で|common"), QStringLiteral("c|し|none")}
            << QStringLiteral("b") << QStringLiteral("e");
    }

    // The two-step form (made once, then only frequencies change) gives the
    // sections of the one-step form for every filter; a new query remakes it.
    void preparedSectionsAreThoseOfTheOneStepForm()
    {
        QFETCH(QStringList, hits);
        QFETCH(QStringList, first);
        QFETCH(QStringList, later);
        QFETCH(QString, query);
        QFETCH(QString, otherQuery);
        const QList<DictionaryHit> list = dictionaryHitsOf(hits);
        const QList<SearchFrequencyFilter> filters{SearchFrequencyFilter::all, SearchFrequencyFilter::frequentFirst,
                                                   SearchFrequencyFilter::onlyFrequent, SearchFrequencyFilter::hideFrequent};
        LookupRig rig;
        // The expected side groups the hits anew on each call and reads the current frequencies. A
        // failed QCOMPARE returns from this lambda only: the failure is recorded, but the test
        // body goes on.
        const auto compareAll = [&](const PreparedResultSections& prepared, const QString& forQuery) {
            for (const SearchFrequencyFilter filter : filters) {
                QCOMPARE(sectionsText(rig.model->searchResultSections(prepared, filter)),
                         sectionsText(rig.model->searchResultSections(DictionaryHit::groupedByWord(list), forQuery, filter)));
            }
        };
        // Made before any frequency is registered and then reused for three comparisons. If it
        // stored frequencies instead of reading them when sections are asked for, the second or
        // third comparison would differ.
        PreparedResultSections prepared = rig.model->prepareResultSections(list, query);
        QVERIFY(prepared.isFor(list, query));
        // A default-made object matches nothing, not even the empty list of the "no hits" row, so
        // it can stand for "not prepared yet".
        QVERIFY(!PreparedResultSections().isFor(list, query));
        compareAll(prepared, query);
        registerFrequencies(*rig.peer, first);
        compareAll(prepared, query);
        registerFrequencies(*rig.peer, later);
        compareAll(prepared, query);

        // The prepared form is tied to its query, so callers need to check isFor and prepare again
        // when the query changes, even if the hits are the same.
        QVERIFY(!prepared.isFor(list, otherQuery));
        prepared = rig.model->prepareResultSections(list, otherQuery);
        compareAll(prepared, otherQuery);

        // A list with other hits is another list, even of the same size.
        QList<DictionaryHit> changed = list;
        // The "no hits" row has no first element to change, and calling first() on an empty list
        // is not allowed.
        if (!changed.isEmpty()) {
            // Changing the copy detaches it from the shared data, so the original list stays as it
            // was. The size is equal and just one word differs, which a comparison by size would
            // miss.
            changed.first().jp += QStringLiteral("x");
            QVERIFY(!prepared.isFor(changed, otherQuery));
        }
    }

    void loaderAsksEachMissingWordOnce()
    {
        LookupRig rig;
        rig.entries[QStringLiteral("犬")] = lookupHit(QStringLiteral("犬"), QStringLiteral("いぬ"), QStringLiteral("собака"), 77);
        // The same answer the entry table would give, but held, so the first load is still in
        // flight when the second one starts.
        rig.overrides[QStringLiteral("ws:犬")] =
            StandInResponse::json(
                compact({{QStringLiteral("queries"), QJsonArray{QStringLiteral("犬")}},
                         {QStringLiteral("hits"), QJsonObject{{QStringLiteral("犬"), rig.entries.value(QStringLiteral("犬"))}}}}))
                .heldUntilReleased();
        // Four inputs come down to one word: the blank ones are dropped, and "犬 " is trimmed into
        // a duplicate of "犬". watch() lets the test go on while the load is pending, unlike run().
        const auto first =
            watch(rig.peer->loadFrequencyInfo({QStringLiteral("  "), QStringLiteral("犬"), QStringLiteral("犬 "), QString()}));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        // A word is marked as loading while its request is out; this mark is what makes the second
        // load skip it.
        QVERIFY(rig.peer->loadingFrequencyWords.contains(QStringLiteral("犬")));
        const auto second = rig.run(rig.peer->loadFrequencyInfo({QStringLiteral("犬")}));
        QVERIFY(second->succeeded()); // asks for nothing while the first waits
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, kNetworkWait);
        // A single request for both loads, naming the word once.
        QCOMPARE(rig.lookupLog(), QStringList{QStringLiteral("ws:犬")});
        QVERIFY(rig.peer->resolvedFrequencyWords.contains(QStringLiteral("犬")));
        QVERIFY(rig.peer->loadingFrequencyWords.isEmpty());
        QCOMPARE(rig.model->frequency(QStringLiteral("犬"))->value, std::optional(QStringLiteral("Jiten: №77")));
        // A word answered with null counts as resolved.
        QVERIFY(rig.run(rig.peer->loadFrequencyInfo({QStringLiteral("無")}))->succeeded());
        // "Resolved" means that an answer came, not that a frequency exists, so this word has none
        // in the cache and still counts as done.
        QVERIFY(rig.peer->resolvedFrequencyWords.contains(QStringLiteral("無")));
        QVERIFY(!rig.model->frequency(QStringLiteral("無")));
    }

    void loaderFallsBackToSearchesAfterNotFound()
    {
        LookupRig rig;
        // The request for several words is keyed by the words joined with a comma. A 404 on it
        // makes the loader search the dictionary word by word instead.
        rig.overrides[QStringLiteral("ws:猫,鳥")] = StandInResponse::json(errorBody("нет"), 404);
        rig.dictionary[QStringLiteral("猫")] =
            QJsonArray{dictHit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"), 55)};
        // One of the two fallback searches fails on purpose, to show that a failure for 鳥 neither
        // stops 猫 from being stored nor fails the load as a whole.
        rig.overrides[QStringLiteral("dict:鳥")] = StandInResponse::json(errorBody("boom"), 500);
        QVERIFY(rig.run(rig.peer->loadFrequencyInfo({QStringLiteral("猫"), QStringLiteral("鳥")}))->succeeded());
        QVERIFY(rig.logOf(QStringLiteral("dict:")).contains(QStringLiteral("dict:猫")));
        QVERIFY(rig.peer->resolvedFrequencyWords.contains(QStringLiteral("猫")));
        // A failed word is left unresolved and its loading mark is cleared. If the mark stayed,
        // later loads would skip the word.
        QVERIFY(!rig.peer->resolvedFrequencyWords.contains(QStringLiteral("鳥")));
        QVERIFY(rig.peer->loadingFrequencyWords.isEmpty()); // loadable again later
        QCOMPARE(rig.model->frequency(QStringLiteral("猫"))->value, std::optional(QStringLiteral("Jiten: №55")));
    }

    void loaderStopsAtAnAccountChange()
    {
        LookupRig rig;
        // The 404 would normally start the fallback searches. Holding it lets the account change
        // happen between the request and its answer.
        rig.overrides[QStringLiteral("ws:犬")] = StandInResponse::json(errorBody("нет"), 404).heldUntilReleased();
        const auto load = watch(rig.peer->loadFrequencyInfo({QStringLiteral("犬")}));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        // Has to come before releaseAll(), otherwise the load could start its fallback while the
        // old account is still current.
        rig.peer->resetAccountState(QStringLiteral("other"));
        // Stands for a word being loaded under the new account. An old load that cleared the whole
        // set when it finished would take this mark with it.
        rig.peer->loadingFrequencyWords.insert(QStringLiteral("marker"));
        rig.service->releaseAll();
        // The load must have finished before the checks below, since they look for things that did
        // not happen.
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, kNetworkWait);
        QCOMPARE(rig.logOf(QStringLiteral("dict:")), QStringList());                 // no fallback for the old account
        QVERIFY(rig.peer->loadingFrequencyWords.contains(QStringLiteral("marker"))); // the new account's set is left alone
    }
};

// Provides the application object and event loop that the network replies need, without starting a
// GUI, so the tests can run without a display.
QTEST_GUILESS_MAIN(ModelManualSearchTest)
#include "tst_model_manual_search.moc"
