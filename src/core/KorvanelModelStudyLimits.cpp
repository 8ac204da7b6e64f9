/*
 * Holds edited study limits back until editing pauses, then saves them to the account and updates
 * the user and decks on show. Edits arrive in m_account.pendingStudyLimits and
 * m_account.pendingDeckStudyLimits; scheduleStudySettingsAutosave marks the edit and makes sure
 * one loop runs, and the loop hands each value to saveStudyLimits or saveDeckStudyLimits.
 * m_accountGeneration is compared around each request, so that an answer for an earlier account
 * changes nothing on show. The saving flag is raised for the length of a request and also counts
 * as busy, so it has to be lowered on every way out.
 */
#include "core/KorvanelModel.h"

#include "base/Clock.h"
#include "client/KorvanelAPIClient.h"
#include "client/KorvanelError.h"
#include "core/ErrorText.h"
#include "model/CardActionRecords.h"
#include "model/DeckRecords.h"

#include <algorithm>
#include <chrono>
#include <exception>

// The study limits autosave: one loop that waits for a quiet half second
// and a free model, then sends one pending value (the account's limits
// first, then the decks in ascending id order) and patches what is shown.

namespace korvanel {

namespace {
constexpr std::chrono::milliseconds quietCycle{500};
}

// The pending value has to be in place before this call, because the loop looks for one first and
// ends when it finds none. A loop already running is not restarted; the raised version tells it to
// wait again. With edits at 0 and 300 ms it wakes at 500, sees the change, and sends at about
// 1000.
void KorvanelModel::scheduleStudySettingsAutosave()
{
    setStudySettingsSaveError(std::nullopt);
    ++m_studySettingsEditVersion;
    if (m_studySettingsAutosaveTask.isRunning())
        return;
    m_studySettingsAutosaveTask.start([this](CancelToken token) { return runStudySettingsAutosave(token); });
}

bool KorvanelModel::isBusyForStudyLimits() const
{
    return m_isSavingStudySettings || m_account.isLoadingModule || m_account.isWorking
        || m_account.pendingReviewRequest.has_value();
}

QCoro::Task<void> KorvanelModel::runStudySettingsAutosave(CancelToken token)
{
    while (m_account.pendingStudyLimits || !m_account.pendingDeckStudyLimits.isEmpty()) {
        const quint64 editVersion = m_studySettingsEditVersion;
        try {
            co_await m_clock.sleep(quietCycle, token);
        } catch (const CancelledError&) {
            // An interrupted sleep is ignored, except at the model's end.
            if (token.isCancelled())
                throw;
        }
        if (!m_account.isAuthenticated) {
            m_account.pendingStudyLimits.reset();
            m_account.pendingDeckStudyLimits.clear();
            break;
        }
        if (editVersion != m_studySettingsEditVersion || isBusyForStudyLimits())
            continue;
        const quint64 generation = m_accountGeneration;
        std::exception_ptr failure;
        try {
            if (m_account.pendingStudyLimits) {
                // The slot is emptied before the request, so an edit made while it runs becomes a
                // new pending value that a later pass sends.
                const AccountStudyLimitsRequest request = *std::exchange(m_account.pendingStudyLimits, std::nullopt);
                co_await saveStudyLimits(request, token);
            } else {
                const auto first = m_account.pendingDeckStudyLimits.begin(); // QMap: ascending id text
                // Key and value are copied out first, as erase makes the iterator invalid.
                const QString deckID = first.key();
                const DeckStudyLimitsRequest limits = first.value();
                m_account.pendingDeckStudyLimits.erase(first);
                co_await saveDeckStudyLimits(deckID, limits, token);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (token.isCancelled())
            co_return; // the model's end
        // After an account change the save methods throw CancelledError; the generation test keeps
        // that, and any late error of the former account, out of the new account's view.
        if (failure && generation == m_accountGeneration)
            setStudySettingsSaveError(errorText(failure));
    }
    // The handle forgets the loop when it ends.
}

QCoro::Task<void> KorvanelModel::saveStudyLimits(AccountStudyLimitsRequest request, CancelToken token)
{
    const auto inRange = [](qint64 value) { return value >= 0 && value <= 500; };
    // 0 and 500 pass, 501 does not. The busy test has to come before the saving flag is raised,
    // since that flag is one of the things it tests.
    if (!inRange(request.vocabPerDay) || (request.newPerDay && !inRange(*request.newPerDay)) || isBusyForStudyLimits())
        throw KorvanelError::invalidResponse();
    const quint64 generation = m_accountGeneration;
    setIsSavingStudySettings(true);
    BasicActionResponse response;
    try {
        response = co_await m_api.updateStudyLimits(request, token);
    } catch (...) {
        setIsSavingStudySettings(false);
        throw;
    }
    if (generation != m_accountGeneration) {
        setIsSavingStudySettings(false);
        throw CancelledError();
    }
    if (!response.ok) {
        setIsSavingStudySettings(false);
        throw KorvanelError::invalidResponse();
    }
    if (m_account.user) {
        MeResponse user = *m_account.user;
        user.vocabPerDay = request.vocabPerDay;
        // A request without newPerDay leaves the shown value alone.
        if (request.newPerDay)
            user.newPerDay = request.newPerDay;
        setUser(std::move(user));
    }
    m_account.hasLoadedReviewQueue = false;
    setIsSavingStudySettings(false);
}

QCoro::Task<void> KorvanelModel::saveDeckStudyLimits(QString deckID, DeckStudyLimitsRequest limits, CancelToken token)
{
    if (!limits.isValid() || isBusyForStudyLimits())
        throw KorvanelError::invalidResponse();
    const quint64 generation = m_accountGeneration;
    setIsSavingStudySettings(true);
    BasicActionResponse response;
    try {
        response = co_await m_api.updateDeckStudyLimits(deckID, limits, token);
    } catch (...) {
        setIsSavingStudySettings(false);
        throw;
    }
    if (generation != m_accountGeneration) {
        setIsSavingStudySettings(false);
        throw CancelledError();
    }
    if (!response.ok) {
        setIsSavingStudySettings(false);
        throw KorvanelError::invalidResponse();
    }
    const auto shownDeck =
        std::find_if(m_account.decks.cbegin(), m_account.decks.cend(), [&](const Deck& deck) { return deck.id == deckID; });
    if (shownDeck != m_account.decks.cend()) {
        // The whole value is replaced: a limit the request leaves out is gone.
        DeckLimits shown;
        shown.newPerDay = limits.newPerDay;
        shown.reviewsPerDay = limits.reviewsPerDay;
        shown.desiredRetentionPercent = limits.desiredRetentionPercent;
        // A percentage of 85 becomes the fraction 0.85.
        if (limits.desiredRetentionPercent)
            shown.desiredRetention = double(*limits.desiredRetentionPercent) / 100.0;
        QList<Deck> decks = m_account.decks;
        // Indexing detaches the copy, so m_account.decks and the iterator into it stay valid until
        // setDecks.
        decks[shownDeck - m_account.decks.cbegin()].limits = shown;
        setDecks(std::move(decks));
    }
    m_account.hasLoadedReviewQueue = false;
    setIsSavingStudySettings(false);
}

} // namespace korvanel
