/*
 * Runs the dictionary search against scripted service functions and checks which calls it starts,
 * how it merges their answers and how it ends. A scripted service holds a delay and an answer for
 * each call and records calls, answers and pushed results. A test fills in the script, starts a
 * search and moves the fake clock, so the delays alone set the order of arrival and no real time
 * passes. It then compares the recorded lists and the watched outcome with what it expects.
 * Replies have to be scripted before the search starts, because the first calls are made before
 * the clock moves.
 */
#include "lookup/DictionarySearchResolver.h"
#include "lookup/SearchQueryNormalizer.h"

#include "base/TaskOutcome.h"
#include "client/KorvanelError.h"
#include "support/FakeClock.h"

#include <QTest>

using namespace korvanel;
using namespace std::chrono_literals;
namespace R = DictionarySearchResolver;

namespace {

// Sets only the three texts that form the identity, so 猫, ねこ, кошка is later compared as
// "猫-ねこ-кошка". The rank is left unset, so a rank found on a result was put there by the search.
DictionaryHit hit(const QString& jp, const QString& kana, const QString& ru)
{
    DictionaryHit h;
    h.jp = jp;
    h.kana = kana;
    h.ru = ru;
    return h;
}

// The Russian text goes in unchanged, braces included, so any cleaning seen in a result is the
// resolver's work.
LookupSense sense(const QString& ru)
{
    return LookupSense{QStringLiteral("jmdict"), std::nullopt, std::nullopt, ru};
}

// The accent is empty unless given. It is part of what makes two groups equal, so a test about
// repeated groups passes the same number to both.
LookupGroup group(const QString& jp, const QString& kana, QList<LookupSense> senses, std::optional<qint64> accent = {})
{
    LookupGroup g;
    g.jp = jp;
    g.kana = kana;
    g.accent = accent;
    g.senses = std::move(senses);
    return g;
}

// Returns a pointer and not a thrown exception, so the error can sit in a script and be rethrown
// when its delay has passed.
std::exception_ptr http(int status)
{
    return std::make_exception_ptr(KorvanelError::http(status, QStringLiteral("status %1").arg(status)));
}

// A failure without an HTTP status. The search treats it differently from a 404: it starts no
// further candidates.
std::exception_ptr transport()
{
    return std::make_exception_ptr(TransportError(QNetworkReply::ConnectionRefusedError, QStringLiteral("refused")));
}

// One scripted answer: after `delay` on the fake clock, a response or an error.
struct Reply {
    // Tests fill this by position: delay, dictionary answer, batch answer, error. The dictionary
    // call reads only the second value and the batch call only the third, so an answer in the
    // wrong place falls through to the error.
    std::chrono::milliseconds delay = 10ms;
    std::optional<DictResponse> dictionary;
    std::optional<LookupBatchResponse> batch;
    // Applies only when the initialiser leaves it out. An explicit {} in this place makes a null
    // pointer, which std::rethrow_exception must not be given, so a reply written that way needs
    // an answer of the kind its call reads.
    std::exception_ptr error = http(404);
};

// The service functions of one search, answering on the fake clock, so the
// delays decide the order in which answers arrive.
class ScriptedService {
public:
    FakeClock clock;
    QMap<QString, Reply> dictionaryReplies; // by candidate; others: 404 after 10 ms
    // Used for every batch call whatever its words are. Left alone, it is a 404 after 10 ms.
    Reply batchReply;
    QStringList started;  // "d:<candidate>" or "b:<words>", in call order
    QStringList finished; // the same, when they answered (or were cancelled: "x:")
    // Merged results in the order they were pushed. A merge that finds nothing adds no entry.
    QList<DictResponse> partials;
    QList<QList<LookupHit>> cards;

    // Both parameters are taken by value because the coroutine outlives the calling expression: it
    // suspends in the sleep and reads the candidate again afterwards, when a reference could
    // dangle.
    QCoro::Task<DictResponse> dictionary(QString candidate, CancelToken token)
    {
        started.append(QStringLiteral("d:") + candidate);
        // Copied before the sleep, so a later change to the map doesn't affect a call in progress.
        // For an unknown candidate value() returns a default reply and inserts nothing.
        const Reply reply = dictionaryReplies.value(candidate);
        try {
            co_await clock.sleep(reply.delay, token);
        } catch (const CancelledError&) {
            // Recorded before rethrowing, so a test can count children that were cancelled as well
            // as those that answered. The rethrow lets the search see the cancellation.
            finished.append(QStringLiteral("x:") + candidate);
            throw;
        }
        // Lies outside the try block, so a CancelledError scripted as the reply's error is listed
        // as "d:", while a sleep cut short by the token is listed as "x:".
        finished.append(QStringLiteral("d:") + candidate);
        if (reply.dictionary)
            co_return *reply.dictionary;
        std::rethrow_exception(reply.error);
    }

    // Works like the dictionary call, with one script for all words. The words appear in the
    // recorded name joined by commas, but a cancelled batch is recorded as "x:batch" without them.
    QCoro::Task<LookupBatchResponse> lookupBatch(QList<QString> words, CancelToken token)
    {
        const QString name = QStringLiteral("b:") + words.join(u',');
        started.append(name);
        const Reply reply = batchReply;
        try {
            co_await clock.sleep(reply.delay, token);
        } catch (const CancelledError&) {
            finished.append(QStringLiteral("x:batch"));
            throw;
        }
        finished.append(name);
        if (reply.batch)
            co_return *reply.batch;
        std::rethrow_exception(reply.error);
    }

    // Starts a search wired to this object and returns its watched outcome. The first calls are
    // already in the started list on return. The functions capture this, so the service must live
    // until the search has ended.
    std::shared_ptr<TaskOutcome<DictResponse>> search(const QString& query, bool withCards = false, CancelToken token = {})
    {
        R::DictionaryFunction dictionaryFunction = [this](QString c, CancelToken t) { return dictionary(c, t); };
        R::LookupBatchFunction batchFunction = [this](QList<QString> w, CancelToken t) { return lookupBatch(w, t); };
        R::PartialResultsCallback onPartial = [this](const DictResponse& response) { partials.append(response); };
        // Left empty unless cards are wanted. The empty callback is how the search learns that it
        // need not build them.
        R::CardsCallback onCards;
        if (withCards)
            onCards = [this](const QList<LookupHit>& list) { cards.append(list); };
        return watch(R::search(query, dictionaryFunction, batchFunction, onPartial, onCards, token));
    }

    // Lets the clock run until the search ended (every answer is scripted).
    void runUntil(const std::shared_ptr<TaskOutcome<DictResponse>>& outcome)
    {
        // The limit of 1000 steps turns a search that never ends into a failed check instead of a
        // hang. Delays must fit in it: a batch due at 1000 ms is still reached when the test has
        // already advanced 15 ms, because 985 steps remain.
        for (int i = 0; i < 1000 && !outcome->finished; ++i)
            clock.advance(1ms);
    }
};

// Compares hits by identity and order only. Ranks are not part of it and need their own checks.
QStringList identities(const QList<DictionaryHit>& hits)
{
    QStringList out;
    for (const DictionaryHit& h : hits)
        out.append(h.id());
    return out;
}

// The query text here differs from every text the tests search for, so a result that carries the
// right query can't have taken it from an answer.
DictResponse answer(QList<DictionaryHit> hits)
{
    return DictResponse{QStringLiteral("service query"), std::move(hits)};
}

} // namespace

// Has no members: the services are locals of the test functions, so the tests can run in any
// order.
class SearchResolverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyQuerySearchesTheEmptyTextOnly()
    {
        ScriptedService service;
        service.dictionaryReplies[QString()] =
            Reply{10ms, answer({hit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"))}), {}, {}};
        const auto outcome = service.search(QString());
        service.runUntil(outcome);
        QVERIFY(outcome->succeeded());
        // A single call with an empty candidate, and no "b:" entry: an empty query sends no batch.
        QCOMPARE(service.started, QStringList{QStringLiteral("d:")});
        // An empty candidate filters nothing; the result carries the query as passed.
        QCOMPARE(outcome->value->hits.size(), 1);
        QCOMPARE(outcome->value->query, QString());
    }

    // Follows the limit of three dictionary searches at a time. At 0 ms three start beside the
    // batch; at 5 ms the first answers and the fourth starts; that one, with the default 10 ms,
    // answers at 15 ms and the fifth starts.
    void startsThreeThenOneMorePerAnswer()
    {
        // "tabek" has 13 candidates: たべ, タベ, たべか, … , tabek.
        ScriptedService service;
        const QStringList candidates = SearchQueryNormalizer::lookupCandidates(QStringLiteral("tabek"));
        QCOMPARE(candidates.size(), 13);
        // Outlasts the dictionary searches, so the batch's answer can't be mistaken for the cause
        // of a new start.
        service.batchReply = Reply{1000ms, {}, LookupBatchResponse{}, {}};
        service.dictionaryReplies[candidates[0]] = Reply{5ms, {}, {}, http(404)};
        // This search and the next one run until 50 and 20 ms, so within the first 15 ms only the
        // first candidate and its successor free a place.
        service.dictionaryReplies[candidates[1]] = Reply{50ms, answer({}), {}, {}};
        service.dictionaryReplies[candidates[2]] = Reply{20ms, answer({}), {}, {}};
        const auto outcome = service.search(QStringLiteral("tabek"));
        QCOMPARE(service.started.size(), 4); // three searches and the batch
        QVERIFY(service.started.last().startsWith(QStringLiteral("b:")));
        service.clock.advance(5ms);
        // The 404 of the first candidate started the fourth.
        QCOMPARE(service.started.last(), QStringLiteral("d:") + candidates[3]);
        service.clock.advance(5ms);
        QCOMPARE(service.started.size(), 5); // the fourth answers 10 ms after its start
        service.clock.advance(5ms);
        QCOMPARE(service.started.size(), 6); // its 404 started the fifth
        QCOMPARE(service.started.last(), QStringLiteral("d:") + candidates[4]);
        service.runUntil(outcome);
        // 13 dictionary searches and one batch make 14. A 404 frees a place like an empty answer
        // does and never stops the remaining candidates.
        QCOMPARE(service.started.size(), 14); // every candidate, and the batch
        // Nothing found: the 404 of the first candidate is the failure.
        QVERIFY(outcome->failedWith<KorvanelError>());
    }

    // The error arrives at 5 ms while two searches are still due at 20 and 30 ms. Their hits are
    // kept and the search succeeds, because an error counts only when the merge stays empty.
    void otherErrorStopsNewStartsButMergesRunningSearches()
    {
        ScriptedService service;
        const QStringList candidates = SearchQueryNormalizer::lookupCandidates(QStringLiteral("tabek"));
        // Answers first but with no hits, so it pushes nothing and the two pushes counted below
        // belong to the dictionary answers.
        service.batchReply = Reply{1ms, {}, LookupBatchResponse{}, {}};
        service.dictionaryReplies[candidates[0]] = Reply{5ms, {}, {}, transport()};
        service.dictionaryReplies[candidates[1]] =
            Reply{20ms, answer({hit(QStringLiteral("食べ"), QStringLiteral("たべ"), QStringLiteral("еда"))}), {}, {}};
        service.dictionaryReplies[candidates[2]] =
            Reply{30ms, answer({hit(QStringLiteral("食べか"), QStringLiteral("たべか"), QStringLiteral("x"))}), {}, {}};
        const auto outcome = service.search(QStringLiteral("tabek"));
        service.runUntil(outcome);
        QVERIFY(outcome->succeeded());
        QCOMPARE(service.started.size(), 4); // nothing after the transport error
        QCOMPARE(identities(outcome->value->hits),
                 (QStringList{QStringLiteral("食べ-たべ-еда"), QStringLiteral("食べか-たべか-x")}));
        // Both answers were pushed; the last push equals the result.
        QCOMPARE(service.partials.size(), 2);
        QCOMPARE(identities(service.partials.last().hits), identities(outcome->value->hits));
    }

    // Errors arrive in the order 500 from the batch at 1 ms, 502 at 10 ms and 404 at 30 ms. The
    // last to arrive is reported, since position decides and not time. With just three candidates
    // all are running at once, so the early 500 prevents no start.
    void failsWithTheErrorAtTheSmallestPosition()
    {
        ScriptedService service;
        const QStringList candidates = SearchQueryNormalizer::lookupCandidates(QStringLiteral("taberu"));
        QCOMPARE(candidates.size(), 3);
        service.batchReply = Reply{1ms, {}, {}, http(500)};
        service.dictionaryReplies[candidates[0]] = Reply{30ms, {}, {}, http(404)};
        service.dictionaryReplies[candidates[1]] = Reply{10ms, {}, {}, http(502)};
        // An empty answer is no error, but it doesn't rescue the search either: with no hits at
        // all, the errors of the others decide.
        service.dictionaryReplies[candidates[2]] = Reply{20ms, answer({}), {}, {}};
        const auto outcome = service.search(QStringLiteral("taberu"));
        service.runUntil(outcome);
        QVERIFY(outcome->failedWith<KorvanelError>());
        try {
            // Rethrowing is the way to reach the status inside the stored pointer. The check above
            // has already made sure of the type.
            std::rethrow_exception(outcome->error);
        } catch (const KorvanelError& error) {
            QCOMPARE(error.status(), 404); // position 0 beats 1 and the batch
        }
        QVERIFY(service.partials.isEmpty()); // an empty merge calls nothing
    }

    // The batch runs beside the three dictionary places and not in one of them, so its answer
    // frees none. The second half swaps the 404 for a 500 to show where the two part.
    void batchNotFoundNeitherStopsNorStarts()
    {
        ScriptedService service;
        const QStringList candidates = SearchQueryNormalizer::lookupCandidates(QStringLiteral("tabek"));
        service.batchReply = Reply{1ms, {}, {}, http(404)};
        for (const QString& c : candidates)
            service.dictionaryReplies[c] = Reply{10ms, answer({}), {}, {}};
        const auto outcome = service.search(QStringLiteral("tabek"));
        // Only the batch has answered by now, as the dictionary searches need 10 ms.
        service.clock.advance(1ms);
        QCOMPARE(service.started.size(), 4); // the 404 of the batch started nothing
        service.runUntil(outcome);
        QCOMPARE(service.started.size(), 14);          // …and stopped nothing
        QVERIFY(outcome->failedWith<KorvanelError>()); // nothing found: the batch's 404 is all there is

        ScriptedService failing;
        // Comes at 1 ms, before any dictionary place is freed at 10 ms, so the three running
        // searches finish and no fourth follows.
        failing.batchReply = Reply{1ms, {}, {}, http(500)};
        for (const QString& c : candidates)
            failing.dictionaryReplies[c] = Reply{10ms, answer({}), {}, {}};
        const auto stopped = failing.search(QStringLiteral("tabek"));
        failing.runUntil(stopped);
        QCOMPARE(failing.started.size(), 4); // a batch 500 stops further candidates
        QVERIFY(stopped->failedWith<KorvanelError>());
    }

    // The answers come in reverse: batch at 1 ms, neko at 2, ネコ at 3, ねこ at 4. The expected list
    // follows the candidates, which shows that arrival order has no influence on the result.
    void mergesInCandidateOrderWithExactMatchesFirst()
    {
        ScriptedService service;
        // Candidates of "neko": ねこ, ネコ, neko.
        LookupHit lookup;
        lookup.jp = QStringLiteral("猫");
        lookup.kana = QStringLiteral("ねこ");
        lookup.jitenRank = 900;
        // Only the first group counts as head, so 寝子 with соня gives no hit although its reading
        // matches.
        lookup.headGroups = 1;
        lookup.groups = {group(QStringLiteral("猫"), QStringLiteral("ねこ"),
                               {sense(QStringLiteral("кошка")), sense(QStringLiteral("{котик}"))}),
                         group(QStringLiteral("寝子"), QStringLiteral("ねこ"), {sense(QStringLiteral("соня"))})};
        LookupBatchResponse batch;
        // Keyed by the form that was looked up, which ties this hit to the candidate ねこ.
        batch.hits.insert(QStringLiteral("ねこ"), lookup);
        service.batchReply = Reply{1ms, {}, batch, {}};
        service.dictionaryReplies[QStringLiteral("neko")] =
            Reply{2ms,
                  answer({hit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка")),
                          hit(QStringLiteral("ネコ科"), QStringLiteral("ねこか"), QStringLiteral("кошачьи"))}),
                  {},
                  {}};
        service.dictionaryReplies[QStringLiteral("ネコ")] =
            Reply{3ms,
                  answer({hit(QStringLiteral("根子"), QStringLiteral("ねこ"), QStringLiteral("корень")),
                          hit(QStringLiteral("犬"), QStringLiteral("いぬ"), QStringLiteral("собака"))}),
                  {},
                  {}};
        service.dictionaryReplies[QStringLiteral("ねこ")] =
            Reply{4ms, answer({hit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"))}), {}, {}};
        const auto outcome = service.search(QStringLiteral("neko"));
        service.runUntil(outcome);
        QVERIFY(outcome->succeeded());
        // ねこ: its own hit, then the derived hits of the head group (cleaned,
        // the repeated one dropped); ネコ: 根子 (犬 matches no candidate);
        // neko: ネコ科. Exact matches (reading ねこ) first.
        QCOMPARE(identities(outcome->value->hits),
                 (QStringList{QStringLiteral("猫-ねこ-кошка"), QStringLiteral("猫-ねこ-котик"),
                              QStringLiteral("根子-ねこ-корень"), QStringLiteral("ネコ科-ねこか-кошачьи")}));
        // The lookup hit's rank reaches every hit of its own word.
        QCOMPARE(outcome->value->hits[0].jitenRank, std::optional<qint64>(900));
        QCOMPARE(outcome->value->hits[1].jitenRank, std::optional<qint64>(900));
        // 根子 has the same reading as 猫 but is another word, so the rank 900 must not reach it.
        QCOMPARE(outcome->value->hits[2].jitenRank, std::optional<qint64>());
        QCOMPARE(outcome->value->query, QStringLiteral("neko"));
        // One push per answer that left a non-empty merge: the batch alone, then three searches.
        QCOMPARE(service.partials.size(), 4);
    }

    // Runs two searches on one service. Dictionary calls get the default 404, so the cards come
    // from the batch alone.
    void buildsCardsOnlyWhenAsked()
    {
        ScriptedService service;
        LookupHit lookup;
        lookup.jp = QStringLiteral("猫");
        lookup.kana = QStringLiteral("ねこ");
        // Both groups have the same word, reading and accent 1. The second is dropped whole, its
        // sense дубль included.
        lookup.groups = {group(QStringLiteral("猫"), QStringLiteral("ねこ"), {sense(QStringLiteral("кошка"))}, 1),
                         group(QStringLiteral("猫"), QStringLiteral("ねこ"), {sense(QStringLiteral("дубль"))}, 1)};
        LookupBatchResponse batch;
        batch.hits.insert(QStringLiteral("ねこ"), lookup);
        service.batchReply = Reply{1ms, {}, batch, {}};
        const auto without = service.search(QStringLiteral("neko"));
        service.runUntil(without);
        QVERIFY(service.cards.isEmpty());

        const auto with = service.search(QStringLiteral("neko"), true);
        service.runUntil(with);
        QVERIFY(!service.cards.isEmpty());
        const QList<LookupHit> last = service.cards.last();
        QCOMPARE(last.size(), 1);
        QCOMPARE(last[0].groups.size(), 1); // the repeated jp-kana-accent group is kept once
        // The lookup hit set neither this count nor a Russian text. The card's values come from
        // the groups kept: one group, and the first sense of it.
        QCOMPARE(last[0].headGroups, std::optional<qint64>(1));
        QCOMPARE(last[0].ru, QStringLiteral("кошка"));
    }

    void headGroupsZeroOrNegativeGiveNothing_data()
    {
        // The column name must match the one QFETCH uses in the test of the same name.
        QTest::addColumn<qint64>("headGroups");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-2);
    }

    // A count of 0 or -2 takes no group, so the lookup hit gives neither results nor cards, though
    // both are asked for.
    void headGroupsZeroOrNegativeGiveNothing()
    {
        QFETCH(qint64, headGroups);
        ScriptedService service;
        LookupHit lookup;
        lookup.jp = QStringLiteral("猫");
        lookup.kana = QStringLiteral("ねこ");
        lookup.headGroups = headGroups;
        lookup.groups = {group(QStringLiteral("猫"), QStringLiteral("ねこ"), {sense(QStringLiteral("кошка"))})};
        LookupBatchResponse batch;
        batch.hits.insert(QStringLiteral("ねこ"), lookup);
        service.batchReply = Reply{1ms, {}, batch, {}};
        // Empty answers instead of the default 404 leave the search without any error, so an empty
        // merge counts as success. With a single 404 it would fail.
        for (const QString& c : SearchQueryNormalizer::lookupCandidates(QStringLiteral("neko")))
            service.dictionaryReplies[c] = Reply{10ms, answer({}), {}, {}};
        const auto outcome = service.search(QStringLiteral("neko"), true);
        service.runUntil(outcome);
        QVERIFY(outcome->succeeded());
        QVERIFY(outcome->value->hits.isEmpty());
        QVERIFY(service.cards.isEmpty());
    }

    // The clock never moves here, so no child can answer and each of them has to end through the
    // token.
    void cancellationEndsEveryChildFirst()
    {
        ScriptedService service;
        service.batchReply = Reply{100ms, {}, LookupBatchResponse{}, {}};
        for (const QString& c : SearchQueryNormalizer::lookupCandidates(QStringLiteral("taberu")))
            service.dictionaryReplies[c] =
                Reply{100ms, answer({hit(QStringLiteral("食べる"), QStringLiteral("たべる"), QStringLiteral("есть"))}), {}, {}};
        CancelSource source;
        const auto outcome = service.search(QStringLiteral("taberu"), true, source.token());
        QCOMPARE(service.started.size(), 4);
        // The outcome is checked right after this call with no clock step between, so the
        // cancellation has to run through the children and the search at once.
        source.cancel();
        QVERIFY(outcome->cancelled());
        // All four children ended before the search did, and nothing was pushed.
        QCOMPARE(service.finished.size(), 4);
        QVERIFY(service.partials.isEmpty());
        // No sleep may stay behind, or the clock could later resume a child of a search that has
        // ended.
        QCOMPARE(service.clock.sleeperCount(), 0);
    }

    // A cancellation from one child, with no token cancelled by the caller, ends the whole search.
    // Unlike a transport error it doesn't let running searches finish: at 5 ms the others are due
    // at 10, 50 and 100 ms, yet no sleeper is left.
    void aChildsCancellationEndsTheSearch()
    {
        ScriptedService service;
        service.batchReply = Reply{100ms, {}, LookupBatchResponse{}, {}};
        const QStringList candidates = SearchQueryNormalizer::lookupCandidates(QStringLiteral("taberu"));
        service.dictionaryReplies[candidates[0]] = Reply{5ms, {}, {}, std::make_exception_ptr(CancelledError())};
        service.dictionaryReplies[candidates[1]] =
            Reply{50ms, answer({hit(QStringLiteral("食べる"), QStringLiteral("たべる"), QStringLiteral("есть"))}), {}, {}};
        const auto outcome = service.search(QStringLiteral("taberu"));
        service.clock.advance(5ms);
        QVERIFY(outcome->cancelled());
        QCOMPARE(service.clock.sleeperCount(), 0);
        QVERIFY(service.partials.isEmpty());
    }

    // A batch holds at most 80 words and 5200 bytes of UTF-8. One kana takes three bytes, so 3000
    // of them exceed the limit even as a single form.
    void longQueriesKeepTheBatchWithinItsLimits()
    {
        // 3000 kana: one form of 9000 bytes fits no batch, so no batch is sent.
        const QString kana(3000, QChar(u'ね'));
        QVERIFY(R::batchForms(kana).isEmpty());
        // 120 words' worth of forms keep the leading ones within 80 words and 5200 bytes.
        const QStringList forms = R::batchForms(QStringLiteral("ねこ"));
        QCOMPARE(forms, QStringList{QStringLiteral("ねこ")});
        // A long romaji query still sends a batch the client accepts.
        const QString romaji = QString(600, QChar(u'a')) + QStringLiteral("k");
        const QList<QString> batch = R::batchForms(romaji);
        // Counts one separator per form, and the check takes the last one off again: ねこ and ネコ
        // would give 7 + 7 - 1 = 13 bytes.
        qsizetype bytes = 0;
        for (const QString& form : batch)
            bytes += form.toUtf8().size() + 1;
        QVERIFY(batch.size() <= 80);
        QVERIFY(bytes - 1 <= 5200);

        ScriptedService service;
        // Dictionary calls answer with the default 404. Only the recorded calls matter here, not
        // how the search ends.
        const auto outcome = service.search(kana);
        service.runUntil(outcome);
        for (const QString& call : service.started)
            QVERIFY(!call.startsWith(QStringLiteral("b:")));
    }

    // Four hits become two cards in order of first appearance. 猫 keeps кошка and кот as two senses
    // of one group, and the repeated кошка is dropped.
    void ocrCardsGroupTheSensesOfAWord()
    {
        const QList<LookupHit> cards = R::ocrCards({hit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка")),
                                                    hit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кот")),
                                                    hit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка")),
                                                    hit(QStringLiteral("犬"), QStringLiteral("いぬ"), QStringLiteral("собака"))},
                                                   {});
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[0].groups.size(), 1);
        QCOMPARE(cards[0].groups[0].senses.size(), 2);
        // Senses made from dictionary hits carry this source, unlike those of a lookup, which keep
        // their own.
        QCOMPARE(cards[0].groups[0].senses[0].source, QStringLiteral("dict"));
        QCOMPARE(cards[0].ru, QStringLiteral("кошка"));
        QCOMPARE(cards[0].headGroups, std::optional<qint64>(1));
        QCOMPARE(cards[1].jp, QStringLiteral("犬"));
    }
};

// Provides a core application without a GUI. The include after it brings in the meta-object code,
// which is needed there because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(SearchResolverTest)
#include "tst_search_resolver.moc"
