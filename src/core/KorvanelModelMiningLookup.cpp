/*
 * Turns one piece of text, a clicked OCR word or the clipboard's content, into published lookup
 * results. Both entries take the shared `isWorking` flag before their first wait and give it back
 * after the lookup, so one does not start while the other runs, and the screen monitors skip their
 * ticks meanwhile. A clicked word goes through runOCRTokenSelection into lookupMiningDictionary,
 * where a generation number decides whose results may still be written; clipboard text goes to
 * performLookup.
 */
#include "core/KorvanelModel.h"

#include "base/UnicodeText.h"
#include "core/ChildTasks.h"
#include "core/ClipboardTextSource.h"
#include "core/ErrorText.h"
#include "model/KorvanelLocalization.h"

// The panel's own lookups beside the mining command: a word clicked on the
// screen (dictionary search and grammar points for the panel alone, dropped
// when a newer panel lookup began), and the clipboard's text, which ends all
// screen mining and is looked up for the dictionary screen and the panel.

namespace korvanel {

void KorvanelModel::selectOCRToken(OCROverlayToken token)
{
    // The boxes go away even when the click is then ignored because the model is busy.
    hideOCROverlay();
    // No handle: the task ends with its lookup, or with the model.
    [[maybe_unused]] QCoro::Task<void> selection = runOCRTokenSelection(QPointer<KorvanelModel>(this), std::move(token));
}

QCoro::Task<void> KorvanelModel::runOCRTokenSelection(QPointer<KorvanelModel> model, OCROverlayToken token)
{
    if (!model || model->isWorking())
        co_return;
    CapturedText captured{token.text, CapturedText::Source::screenOCR, QStringLiteral("Экран")};
    model->setIsWorking(true);
    QCoro::Task<void> lookup = model->lookupMiningDictionary(token.text, std::move(captured), model->m_lifetime.token());
    co_await std::move(lookup);
    // The model may have been deleted during the wait, so the pointer is tested again before the
    // flag is released.
    if (!model)
        co_return;
    model->setIsWorking(false);
    model->showMiningPanel();
}

QCoro::Task<void> KorvanelModel::lookupMiningDictionary(QString query, CapturedText captured, CancelToken token)
{
    const QString trimmed = text::trimmed(query);
    // Blank text returns before the generation is raised, so the results on show and a lookup
    // still running are left alone.
    if (trimmed.isEmpty())
        co_return;
    // If this lookup gets 5 and a later one raises the counter to 6, `current` turns false here
    // and the late results are dropped. resetAccountState raises the same counter.
    const quint64 generation = ++m_miningLookupGeneration;
    const auto current = [this, generation] { return m_miningLookupGeneration == generation; };

    setMiningCapturedText(std::move(captured));
    setMiningExactQueries({trimmed});
    setMiningLookupResult(std::nullopt);
    setMiningLookupResults({});
    setMiningGrammarResults({});
    setMiningStatus(KorvanelLocalization::text(QStringLiteral("Ищу")) + u' ' + trimmed + u'…');

    CancelSource children(token);
    // Started before the search so that both run side by side; its result is collected only at the
    // end.
    QCoro::Task<std::optional<GrammarLookupResponse>> grammar = grammarLookup(trimmed, 3, children.token());
    // Handed to the search, which may call it after a wait, hence the check on entry. Three hits
    // give the first one as the single result and a status ending in 3.
    const DictionarySearchResolver::CardsCallback publishCards = [this, current, token, trimmed](const QList<LookupHit>& hits) {
        if (!current() || token.isCancelled())
            return;
        cacheFrequency(hits);
        setMiningLookupResults(hits);
        setMiningLookupResult(LookupResult{trimmed, hits.isEmpty() ? std::nullopt : std::optional(hits.first())});
        setMiningStatus(hits.isEmpty()
                            ? KorvanelLocalization::text(QStringLiteral("В словаре ничего не найдено."))
                            : KorvanelLocalization::text(QStringLiteral("Найдено")) + u' ' + QString::number(hits.size()));
    };

    DictResponse response;
    // A handler cannot contain co_await, so the exception is kept and dealt with after the try
    // block.
    std::exception_ptr failure;
    try {
        QCoro::Task<DictResponse> search = searchDictionary(trimmed, {}, publishCards, children.token());
        response = co_await std::move(search);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The grammar lookup is cancelled and then awaited, so it does not outlive the `children`
        // source it was started with.
        children.cancel();
        co_await drained(std::move(grammar));
        if (current() && !token.isCancelled())
            setMiningStatus(errorText(failure));
        co_return;
    }
    if (!current()) {
        co_await drained(std::move(grammar));
        co_return;
    }
    // Replaces the searching status and shows that nothing was found.
    if (response.hits.isEmpty())
        publishCards({});
    QStringList words;
    for (const DictionaryHit& hit : response.hits)
        words << hit.jp << hit.kana;
    loadFrequencyInfoInBackground(words);

    // The wait may have let a newer lookup begin, so the generation is compared once more before
    // writing.
    const std::optional<GrammarLookupResponse> points = co_await std::move(grammar);
    if (current())
        setMiningGrammarResults(points ? points->points : QList<GrammarPoint>());
}

QCoro::Task<void> KorvanelModel::mineClipboard(QClipboard* clipboard)
{
    if (m_account.isWorking)
        co_return;
    const QPointer<KorvanelModel> self(this);
    setIsWorking(true);
    setClipboardMiningError(std::nullopt);

    // A read that throws leaves this empty and ends in the same message as a clipboard without
    // text.
    std::optional<CapturedText> captured;
    try {
        ClipboardTextSource source(clipboard);
        QCoro::Task<std::optional<CapturedText>> reading = source.extract();
        captured = co_await std::move(reading);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!captured) {
        const QString message =
            KorvanelLocalization::text(QStringLiteral("В буфере обмена нет текста. Скопируйте слово или фразу."));
        setClipboardMiningError(message);
        setStatus(message);
        setMiningStatus(message);
        setIsWorking(false);
        co_return;
    }

    // Reached only once there is text: an empty clipboard returns above and leaves the monitors
    // and their region as they were.
    m_selectionMonitorTask.cancel();
    stopOCRMonitoring();
    m_miningScreenRegion.reset();
    setMiningOCRTokens({});
    m_ocrMiningContext.reset();
    setMiningSaveError(std::nullopt);
    m_manualSearchTask.cancel();
    ++m_manualSearchRevision;
    // The dictionary screen's search field shows the text without searching it again.
    setManualQuery(captured->normalized());
    // Copied from the stored query, so it has to follow setManualQuery.
    m_account.scheduledManualQuery = m_manualQuery;
    setCanReturnToDictionaryResults(false);
    showMiningPanel();
    QCoro::Task<void> lookup =
        performLookup(*captured, LookupDestination::mainAndMining, std::nullopt, std::nullopt, false, m_lifetime.token());
    co_await std::move(lookup);
    if (!self)
        co_return;
    setIsWorking(false);
}

} // namespace korvanel
