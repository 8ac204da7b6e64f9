/*
 * Runs single requests for the user interface and hands back or plays what they return.
 * translatePhrase, loadGrammarDetail and checkGrammar note m_accountGeneration before the call and
 * throw CancelledError when the account has changed or the token has fired by the time it ends;
 * other errors go to the caller. lookupCardDetails makes the same test but turns a failed lookup
 * into an empty result. playAudio has no result, so it reports through setStatus, and it sends the
 * downloaded bytes through probeAudioClip before the player gets the clip.
 */
#include "core/KorvanelModel.h"

#include "base/SettingsStore.h"
#include "base/UnicodeText.h"
#include "core/AudioVolumeSettings.h"
#include "core/ErrorText.h"
#include "model/KorvanelLocalization.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

// Thin, stale-guarded wrappers of one service call each, for the sheets and
// readers: phrase translation, a grammar point and its cloze check, and the
// full entry of one word.

namespace korvanel {

namespace {

// A phrase is translated up to this many user-perceived characters, counted
// on the text as passed.
constexpr qsizetype phraseLength = 400;

} // namespace

QCoro::Task<QString> KorvanelModel::translatePhrase(QString text, CancelToken token)
{
    // Exactly 400 characters pass and 401 are refused before a request is made. Trimming serves
    // the blank test only; the text goes out as it came. The 400 given to http is a status code,
    // not the length.
    if (text::trimmed(text).isEmpty() || text::graphemeCount(text) > phraseLength)
        throw KorvanelError::http(400, KorvanelLocalization::text(QStringLiteral("Выберите реплику до 400 символов.")));
    const quint64 generation = m_accountGeneration;
    QCoro::Task<TranslateResponse> call = m_api.translate(text, token);
    const TranslateResponse response = co_await std::move(call);
    // This comes before the look at ok, so a late refusal meant for another account surfaces as a
    // cancellation rather than as an invalid response.
    if (generation != m_accountGeneration || token.isCancelled())
        throw CancelledError();
    if (!response.ok)
        throw KorvanelError::invalidResponse();
    co_return response.text;
}

QCoro::Task<GrammarDetailResponse> KorvanelModel::loadGrammarDetail(QString slug, CancelToken token)
{
    const quint64 generation = m_accountGeneration;
    QCoro::Task<GrammarDetailResponse> call = m_api.grammarDetail(slug, token);
    GrammarDetailResponse response = co_await std::move(call);
    if (generation != m_accountGeneration || token.isCancelled())
        throw CancelledError();
    co_return response;
}

QCoro::Task<GrammarCheckResponse> KorvanelModel::checkGrammar(QString input, QString answer, QString slug, CancelToken token)
{
    const quint64 generation = m_accountGeneration;
    GrammarCheckRequest request;
    request.input = input;
    request.answer = answer;
    request.pointSlug = slug;
    QCoro::Task<GrammarCheckResponse> call = m_api.grammarCheck(request, token);
    GrammarCheckResponse response = co_await std::move(call);
    if (generation != m_accountGeneration || token.isCancelled())
        throw CancelledError();
    if (!response.ok)
        throw KorvanelError::invalidResponse();
    co_return response;
}

QCoro::Task<std::optional<LookupHit>> KorvanelModel::lookupCardDetails(QString word, std::optional<QString> preferredReading,
                                                                       CancelToken token)
{
    if (text::trimmed(word).isEmpty())
        co_return std::nullopt;
    const quint64 generation = m_accountGeneration;
    // Optional because it is filled inside the try. The catch returns, so below it a value is
    // present and result->hit may be read.
    std::optional<LookupResult> result;
    try {
        QCoro::Task<LookupResult> lookup = lookupDefinition(word, preferredReading, token);
        result = co_await std::move(lookup);
    } catch (...) {
        co_return std::nullopt;
    }
    // A result of another account is dropped like a cancelled one.
    if (token.isCancelled() || generation != m_accountGeneration || !result->hit)
        co_return std::nullopt;
    cacheFrequency(QList<LookupHit>{*result->hit});
    co_return result->hit;
}

// The bytes move into the lambda, so the pool thread owns what it reads and captures nothing of
// the model; the caller is suspended meanwhile instead of blocking its thread.
QCoro::Task<std::optional<AudioClip>> KorvanelModel::probeAudioClip(QByteArray bytes)
{
    QFuture<std::optional<AudioClip>> probing =
        QtConcurrent::run([bytes = std::move(bytes)] { return AudioClipProbe::probe(bytes); });
    co_return co_await std::move(probing);
}

QCoro::Task<void> KorvanelModel::playAudio(QString word, std::optional<QString> reading, CancelToken token)
{
    const QString trimmedWord = text::trimmed(word);
    if (trimmedWord.isEmpty())
        co_return;
    QByteArray bytes;
    try {
        QCoro::Task<QByteArray> call = m_api.audio(trimmedWord, reading, token);
        bytes = co_await std::move(call);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // A cancelled download ends silently; other failures are shown.
        if (!isCancellation(failure))
            setStatus(errorText(failure));
        co_return;
    }
    if (token.isCancelled())
        co_return;
    // Only short clips of plain audio formats are played; anything else
    // (a playlist, a script, broken frames) is refused before any player sees it.
    const std::optional<AudioClip> clip = co_await probeAudioClip(std::move(bytes));
    // Probing is a second wait, so the token may have fired since the test before it.
    if (token.isCancelled())
        co_return;
    if (!clip) {
        setStatus(KorvanelLocalization::text(QStringLiteral("Не удалось воспроизвести аудио.")));
        co_return;
    }
    m_activeAudioVolumeKey = QStringLiteral("wordAudioVolume");
    const double volume = AudioVolumeSettings::volume(m_activeAudioVolumeKey, m_settings);
    // Created at the first clip and kept by the model, so it outlives this coroutine and serves
    // later clips.
    if (!m_audioPlayer)
        m_audioPlayer = std::make_unique<AudioClipPlayer>();
    if (!m_audioPlayer->play(*clip, volume))
        setStatus(KorvanelLocalization::text(QStringLiteral("Не удалось воспроизвести аудио.")));
}

} // namespace korvanel
