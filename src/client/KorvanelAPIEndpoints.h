#pragma once
// The endpoint operations of KorvanelAPIClient: one call per REST endpoint of
// the service (study data, decks and cards, dictionary, grammar and
// translation, media). KorvanelAPIClient derives from this class and adds no
// state to it, so every operation here is called on the client itself:
//
//   const DueResponse due = co_await client.due(deckID, token);
//
// Each operation checks its arguments first (a refused call sends nothing,
// touches no cache and writes no log line), puts identifiers into its path
// as one checked segment (an identifier or slug that is empty, "." or ".."
// is refused with invalidResponse), encodes its body with the record codec,
// sends it through KorvanelAPIClient::request() and decodes the answer.
// Failures of the road (token, transport, status, size, decoding,
// cancellation) reach the caller unchanged; nothing is retried.
//
// The records are only declared here: include the record's model header to
// use a result. Main thread only, like the whole client. The client object
// is used only until the operation's first suspension.

#include "base/Cancellation.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace korvanel {

class KorvanelAPIClient;

struct AccountStudyLimitsRequest;
struct AddVocabularyRequest;
struct AddVocabularyResponse;
struct BasicActionResponse;
struct BulkAddResponse;
struct CardActionRequest;
struct CardActionResponse;
struct CardsResponse;
struct CreateCustomCardRequest;
struct CreateCustomCardResponse;
struct CreateDeckRequest;
struct CreateDeckResponse;
class DeckDeletionAction;
struct DeckStudyLimitsRequest;
struct DictResponse;
struct DueResponse;
struct GrammarCheckRequest;
struct GrammarCheckResponse;
struct GrammarDetailResponse;
struct LookupBatchResponse;
struct LookupResult;
struct MediaStoreResponse;
struct OverviewResponse;
struct ReviewRequest;
struct ReviewResponse;
struct ReviewUndo;
struct StatsResponse;
struct StatsTodayResponse;
struct TranslateResponse;
struct UpdateDeckRequest;

class KorvanelAPIEndpoints {
public:
    // ---- Study data and account ---------------------------------------------

    // GET "/api/v1/due", with "deckId" when a deck is given (an empty one too).
    QCoro::Task<DueResponse> due(std::optional<QString> deckID = std::nullopt, CancelToken token = {}) const;
    // GET "/api/v1/overview".
    QCoro::Task<OverviewResponse> overview(CancelToken token = {}) const;
    // GET "/api/v1/stats" with "days" in decimal (any value, a negative one too).
    QCoro::Task<StatsResponse> stats(qint64 days, CancelToken token = {}) const;
    // GET "/api/v1/stats/today".
    QCoro::Task<StatsTodayResponse> statsToday(CancelToken token = {}) const;
    // POST "/api/v1/review": one grade.
    QCoro::Task<ReviewResponse> review(ReviewRequest request, CancelToken token = {}) const;
    // POST "/api/v1/review/undo": the undo token of the last grade, sent back unchanged.
    QCoro::Task<BasicActionResponse> reviewUndo(ReviewUndo undo, CancelToken token = {}) const;
    // PATCH "/api/v1/settings": the account's daily limits. invalidResponse
    // unless vocabPerDay and (when present) newPerDay lie within 0…500.
    QCoro::Task<BasicActionResponse> updateStudyLimits(AccountStudyLimitsRequest limits, CancelToken token = {}) const;

    // ---- Decks and cards ----------------------------------------------------

    // POST "/api/vocab/add" (the one path without "/v1").
    QCoro::Task<AddVocabularyResponse> addVocabulary(AddVocabularyRequest request, CancelToken token = {}) const;
    // POST "/api/v1/cards": an action on one card.
    QCoro::Task<CardActionResponse> cardAction(CardActionRequest request, CancelToken token = {}) const;
    // POST "/api/v1/vocab/cards": any other card action.
    QCoro::Task<CardActionResponse> vocabCardAction(CardActionRequest request, CancelToken token = {}) const;
    // POST "/api/v1/vocab/cards" with {"action":"delete","cardIds":[id]}.
    QCoro::Task<BasicActionResponse> deleteDeckCard(QString id, CancelToken token = {}) const;
    // POST "/api/v1/vocab/decks".
    QCoro::Task<CreateDeckResponse> createDeck(CreateDeckRequest request, CancelToken token = {}) const;
    // PUT "/api/v1/vocab/decks/<id>": name and description.
    QCoro::Task<BasicActionResponse> updateDeck(QString id, UpdateDeckRequest requestBody, CancelToken token = {}) const;
    // PATCH "/api/v1/vocab/decks/<id>" with the body "{}".
    QCoro::Task<BasicActionResponse> setDefaultDeck(QString id, CancelToken token = {}) const;
    // DELETE "/api/v1/vocab/decks/<id>", with "deleteCards"=1 or
    // "moveToDeckId" by the action. An action that is not valid for the deck
    // fails with http 400 and "Выберите другую колоду для переноса." in the
    // interface language of the moment.
    QCoro::Task<BasicActionResponse> deleteDeck(QString id, DeckDeletionAction action, CancelToken token = {}) const;
    // POST "/api/v1/vocab/decks/<deckID>/cards": a card written by hand.
    QCoro::Task<CreateCustomCardResponse> createCustomCard(QString deckID, CreateCustomCardRequest requestBody,
                                                           CancelToken token = {}) const;
    // POST "/api/v1/vocab/decks/<toDeckID>/bulk": the words unchanged.
    QCoro::Task<BulkAddResponse> bulkAdd(QList<QString> words, QString toDeckID, CancelToken token = {}) const;
    // GET "/api/v1/cards": one page of a deck's cards, newest first, 200 a
    // page ("deckId", "sort", "dir", "limit", then "cursor" when given).
    // Spaced by the ordered-cards gate.
    QCoro::Task<CardsResponse> orderedCards(QString deckID, std::optional<QString> cursor = std::nullopt,
                                            CancelToken token = {}) const;
    // GET "/api/v1/cards" for 1…200 ids ("ids" joined by ",", "limit" their
    // count, duplicates counted); invalidResponse for none or more.
    QCoro::Task<CardsResponse> cardMetadata(QList<QString> ids, CancelToken token = {}) const;
    // PUT "/api/v1/vocab/decks/<id>" with {"limits":…}; invalidResponse
    // unless the limits are valid.
    QCoro::Task<BasicActionResponse> updateDeckStudyLimits(QString id, DeckStudyLimitsRequest limits,
                                                           CancelToken token = {}) const;

    // ---- Dictionary, grammar and translation -------------------------------

    // GET "/api/v1/lookup" with "q", and "full"=1 when set.
    QCoro::Task<LookupResult> lookup(QString query, bool full, CancelToken token = {}) const;
    // GET "/api/v1/lookup" with "ws" (the words joined by ","), and "full"=1
    // when set. invalidResponse for more than 80 words or a joined text over
    // 5200 UTF-8 bytes.
    QCoro::Task<LookupBatchResponse> lookupBatch(QList<QString> words, bool full, CancelToken token = {}) const;
    // GET "/api/v1/dict" with "q".
    QCoro::Task<DictResponse> dictionary(QString query, CancelToken token = {}) const;
    // GET "/api/v1/audio": "q" the first 200 characters of the query; "jp"
    // the whole query and "kana" the reading when a reading is given and not
    // empty. Returns the audio bytes undecoded.
    QCoro::Task<QByteArray> audio(QString query, std::optional<QString> reading = std::nullopt, CancelToken token = {}) const;
    // POST "/api/v1/translate" with {"text":text}.
    QCoro::Task<TranslateResponse> translate(QString text, CancelToken token = {}) const;
    // GET "/api/v1/grammar/<slug>".
    QCoro::Task<GrammarDetailResponse> grammarDetail(QString slug, CancelToken token = {}) const;
    // POST "/api/v1/grammar/check".
    QCoro::Task<GrammarCheckResponse> grammarCheck(GrammarCheckRequest request, CancelToken token = {}) const;

    // ---- Media --------------------------------------------------------------

    // The largest file an upload takes, in bytes (an empty one is allowed).
    static constexpr qsizetype maximumUploadBytes = 8'388'608;
    // An animation's frames: how many, and the size of each.
    static constexpr qsizetype minimumAnimationFrames = 2;
    static constexpr qsizetype maximumAnimationFrames = 24;
    static constexpr qsizetype maximumFrameBytes = 409'600;

    // POST "api/media/store" as multipart form data: one file. fileTooLarge
    // over 8 MiB, checked before the token is read. The answer must say "ok"
    // and give a "/api/media/" address, else invalidResponse.
    QCoro::Task<MediaStoreResponse> uploadMedia(QByteArray data, QString fileName, QString mimeType,
                                                CancelToken token = {}) const;
    // POST "api/media/animate" as multipart form data: 2…24 JPEG frames of
    // 1…409,600 bytes each (else fileTooLarge, before the token is read).
    // The answer is checked as for uploadMedia.
    QCoro::Task<MediaStoreResponse> animateMedia(QList<QByteArray> frames, CancelToken token = {}) const;
    // Downloads a stored file by its absolute address: HTTPS, the service's
    // host, and the path "/api/media/<name>" with one name that is not "."
    // or ".." (else invalidResponse, nothing sent). Sent without any header
    // of the client's own (no token, no Accept); a read, so identical
    // downloads share one transfer.
    QCoro::Task<QByteArray> media(QUrl url, CancelToken token = {}) const;

protected:
    KorvanelAPIEndpoints() = default;

private:
    const KorvanelAPIClient& client() const;
};

} // namespace korvanel
