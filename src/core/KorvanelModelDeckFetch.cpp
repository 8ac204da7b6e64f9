#include "core/KorvanelModel.h"

#include "base/Errors.h"
#include "client/KorvanelAPIClient.h"
#include "client/KorvanelError.h"
#include "core/DeckCardRules.h"
#include "model/DeckCardIntegration.h"
#include "model/JSONCodec.h"
#include "model/KorvanelCard.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <exception>

// A deck's cards in full and in the service's order: the details from the
// deck's card pages, the order and two metadata fields from the ordered card
// listing, merged. One load per deck runs at a time and its callers share
// it (a SharedFlight); a load of an older card version is replaced, and one
// that nobody waits for any more is cancelled.

namespace korvanel {

QCoro::Task<DeckCardsResponse> KorvanelModel::fetchDeckCardsPage(QString deckID, std::optional<QString> query, qint64 page,
                                                                 qint64 perPage, CancelToken token)
{
    // The id is checked (and refused with invalidResponse) before anything is sent.
    QString path = QStringLiteral("/api/v1/vocab/decks/") + KorvanelAPIClient::pathSegment(deckID) + QStringLiteral("/cards");
    KorvanelAPIClient::QueryItems items;
    if (query)
        items.append({QStringLiteral("q"), *query});
    items.append({QStringLiteral("page"), QString::number(page)});
    items.append({QStringLiteral("perPage"), QString::number(perPage)});
    const QByteArray body = co_await m_api.request(std::move(path), QStringLiteral("GET"), std::move(items), std::nullopt, token);
    co_return KorvanelAPIClient::decode<DeckCardsResponse>(body);
}

QCoro::Task<QList<DeckCard>> KorvanelModel::fetchOrderedDeckCards(QString deckID, CancelToken token)
{
    const QUuid lease = QUuid::createUuid();
    const quint64 version = m_deckCardsMutationVersion;
    SharedFlight<QList<DeckCard>> task;
    QUuid flightID;
    const auto found = m_account.deckLoadFlights.find(deckID);
    if (found != m_account.deckLoadFlights.end() && found->version == version) {
        found->leases.insert(lease);
        task = found->task;
        flightID = found->id;
    } else {
        std::optional<SharedFlight<QList<DeckCard>>> replaced;
        if (found != m_account.deckLoadFlights.end()) {
            replaced = found->task;
            m_account.deckLoadFlights.erase(found);
        }
        DeckLoadFlight flight;
        flight.id = QUuid::createUuid();
        flight.version = version;
        flight.leases.insert(lease);
        flightID = flight.id;
        const auto work = [this, deckID](CancelToken flightToken) {
            return fetchOrderedDeckCardsFromServer(deckID, flightToken);
        };
        flight.task = SharedFlight<QList<DeckCard>>::start(work);
        // The last waiter out (cancelled) only schedules the abandonment.
        const QPointer<KorvanelModel> self(this);
        flight.task.setIdleHandler([self, deckID, flightID] {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, deckID, flightID] {
                    if (self)
                        self->abandonIdleDeckLoad(deckID, flightID);
                },
                Qt::QueuedConnection);
        });
        task = flight.task;
        m_account.deckLoadFlights.insert(deckID, flight);
        // After the new flight took the entry: the old waiters' releases
        // carry the old id and change nothing.
        if (replaced)
            replaced->cancel();
    }

    std::optional<QList<DeckCard>> cards;
    std::exception_ptr failure;
    try {
        // A cancelled caller leaves at once with CancelledError; the flight's
        // idle handler then schedules the abandonment. Leaving (rather than
        // waiting for the end) means no caller is still suspended here when
        // the model goes away.
        cards = co_await task.wait(token, CancelledWaiter::leaves);
    } catch (...) {
        failure = std::current_exception();
    }
    if (token.isCancelled()) {
        // A cancelled caller only schedules its release.
        const QPointer<KorvanelModel> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, deckID, flightID, lease] {
                if (self)
                    self->releaseDeckLoad(deckID, flightID, lease);
            },
            Qt::QueuedConnection);
    } else {
        releaseDeckLoad(deckID, flightID, lease);
    }
    if (failure)
        std::rethrow_exception(failure);
    QList<DeckCard> result = std::move(*cards);
    co_return result;
}

void KorvanelModel::releaseDeckLoad(const QString& deckID, const QUuid& id, const QUuid& lease)
{
    const auto found = m_account.deckLoadFlights.find(deckID);
    if (found == m_account.deckLoadFlights.end() || found->id != id)
        return;
    found->leases.remove(lease);
    if (!found->leases.isEmpty())
        return;
    const SharedFlight<QList<DeckCard>> task = found->task;
    m_account.deckLoadFlights.erase(found);
    task.cancel(); // no effect on a finished load
}

void KorvanelModel::abandonIdleDeckLoad(const QString& deckID, const QUuid& id)
{
    const auto found = m_account.deckLoadFlights.find(deckID);
    if (found == m_account.deckLoadFlights.end() || found->id != id)
        return;
    if (found->task.isFinished() || found->task.waiterCount() > 0)
        return; // ended, or someone joined meanwhile
    const SharedFlight<QList<DeckCard>> task = found->task;
    m_account.deckLoadFlights.erase(found);
    task.cancel();
}

QCoro::Task<QList<DeckCard>> KorvanelModel::fetchOrderedDeckCardsFromServer(QString deckID, CancelToken token)
{
    const quint64 generation = m_accountGeneration;
    const quint64 version = m_deckCardsMutationVersion;
    // The load belongs to no caller and may outlive the model: the model's
    // end cancels it, and a request that still answers finds it gone.
    const QPointer<KorvanelModel> self(this);
    const auto checkStale = [&] {
        if (!self || generation != m_accountGeneration || version != m_deckCardsMutationVersion)
            throw CancelledError();
    };
    token.throwIfCancelled();
    checkStale();

    // The details, 1000 a page.
    QList<DeckCard> details;
    qint64 page = 1;
    for (;;) {
        DeckCardsResponse response =
            co_await fetchDeckCardsPage(deckID, std::nullopt, page, DeckCardRules::detailsPageSize, token);
        checkStale();
        details.append(std::move(response.cards));
        if (DeckCardRules::pageTotal(response.pageCount) < page + 1)
            break;
        token.throwIfCancelled();
        ++page;
        checkStale();
    }

    // The order, 200 a page by cursor; the client spaces these requests.
    QList<KorvanelCard> metadata;
    QSet<QString> seenCursors;
    std::optional<QString> cursor;
    token.throwIfCancelled();
    checkStale();
    for (;;) {
        CardsResponse response = co_await m_api.orderedCards(deckID, cursor, token);
        checkStale();
        const qsizetype pageCards = response.cards.size();
        metadata.append(std::move(response.cards));
        if (metadata.size() == pageCards && m_account.selectedDeck && m_account.selectedDeck->id == deckID) {
            // The first page shows the open deck early: memory only.
            // A list already shown for the deck (a background refresh) keeps its length.
            QList<DeckCard> merged = DeckCardIntegration::ordered(details, metadata);
            const qsizetype shown = m_account.selectedDeckCardsID == deckID ? m_account.selectedDeckCards.size() : 0;
            showDeckCards(deckID, merged, std::max(DeckCardRules::shownPageSize, shown));
            m_cachedDeckCardsByID.cards().insert(deckID, std::move(merged));
            Q_EMIT deckCardsCacheChanged();
        }
        if (response.hasMore.value_or(false) && !response.nextCursor)
            throw KorvanelError::invalidResponse();
        if (!response.nextCursor)
            break;
        if (seenCursors.contains(*response.nextCursor))
            throw KorvanelError::invalidResponse();
        seenCursors.insert(*response.nextCursor);
        cursor = response.nextCursor;
        token.throwIfCancelled();
        checkStale();
    }
    QList<DeckCard> result = DeckCardIntegration::ordered(details, metadata);
    co_return result;
}

void KorvanelModel::showDeckCards(const QString& deckID, const QList<DeckCard>& cards, qsizetype count)
{
    const QList<DeckCard> shown = cards.mid(0, count);
    const bool hasMore = shown.size() < cards.size();
    setSelectedDeckCards(shown);
    m_account.selectedDeckCardsID = deckID;
    setHasMoreDeckCards(hasMore);
}

} // namespace korvanel
