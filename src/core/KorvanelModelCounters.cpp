#include "core/KorvanelModel.h"

#include "base/Clock.h"
#include "client/KorvanelAPIClient.h"
#include "core/ChildTasks.h"
#include "model/AccountRecords.h"

#include <algorithm>
#include <chrono>

// The counter refresh after grades and deck edits: a debounced reload of the
// due counts and today's statistics, with the deck list and the overview
// when a request asked for them.

namespace korvanel {

namespace {

using namespace std::chrono_literals;

// Each read of the refresh turns any failure into no result.
template<class T>
QCoro::Task<std::optional<T>> optionalResult(QCoro::Task<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

void KorvanelModel::scheduleCountersRefresh(bool includeDecks, bool includeOverview)
{
    m_account.countersNeedDecks = m_account.countersNeedDecks || includeDecks;
    m_account.countersNeedOverview = m_account.countersNeedOverview || includeOverview;
    const quint64 version = ++m_countersVersion;
    const quint64 generation = m_accountGeneration;
    const std::optional<QString> selection = reviewDeckID();
    m_countersRefreshTask.start([this, selection, generation, version](CancelToken token) {
        return refreshCounters(selection, generation, version, token);
    });
}

QCoro::Task<void> KorvanelModel::refreshCounters(std::optional<QString> selection, quint64 generation, quint64 version,
                                                 CancelToken token)
{
    // Elapsed time by the wall clock, the wait on the monotonic clock.
    // (In milliseconds: the distant past is too far for nanoseconds.)
    const std::chrono::milliseconds period = (m_account.countersNeedDecks || m_account.countersNeedOverview) ? 1000ms : 10000ms;
    const std::chrono::milliseconds elapsed{m_account.lastCountersRefresh.msecsTo(m_clock.now())};
    const std::chrono::milliseconds wait = std::max<std::chrono::milliseconds>(500ms, period - elapsed);
    co_await m_clock.sleep(wait, token);

    m_account.lastCountersRefresh = m_clock.now();
    const bool withDecks = m_account.countersNeedDecks;
    const bool withOverview = m_account.countersNeedOverview;

    auto dueTask = optionalResult(fetchReviewDue(selection, token));
    auto todayTask = optionalResult(m_api.statsToday(token));
    std::optional<QCoro::Task<std::optional<QList<Deck>>>> decksTask;
    if (withDecks)
        decksTask.emplace(optionalResult(fetchDeckList(token)));
    std::optional<QCoro::Task<std::optional<OverviewResponse>>> overviewTask;
    if (withOverview)
        overviewTask.emplace(optionalResult(m_api.overview(token)));

    std::optional<DueResponse> due = co_await std::move(dueTask);
    std::optional<StatsTodayResponse> today = co_await std::move(todayTask);
    std::optional<QList<Deck>> decks;
    if (decksTask)
        decks = co_await std::move(*decksTask);
    std::optional<OverviewResponse> overview;
    if (overviewTask)
        overview = co_await std::move(*overviewTask);

    // The flags stay for the refresh that replaced a stale one.
    if (token.isCancelled() || generation != m_accountGeneration || version != m_countersVersion)
        co_return;
    m_account.countersNeedDecks = false;
    m_account.countersNeedOverview = false;
    if (due && reviewDeckID() == selection) {
        setReviewDue(due);
        if (!selection)
            setDue(due);
    }
    if (today)
        setStatsToday(std::move(today));
    if (decks) {
        setDecks(std::move(*decks));
        normalizeReviewDeckSelection();
    }
    if (overview)
        setOverview(std::move(overview));
    // The handle forgets the task when it ends.
}

} // namespace korvanel
