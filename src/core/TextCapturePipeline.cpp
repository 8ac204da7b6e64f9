/*
 * Awaits the sources in list order: a later source is asked only after the earlier one has failed
 * or given no usable text.
 */
#include "core/TextCapturePipeline.h"

#include "base/Errors.h"

namespace korvanel {

QCoro::Task<TextCapturePipeline::Outcome> TextCapturePipeline::run(QList<TextSource*> sources)
{
    Outcome outcome;
    for (TextSource* source : sources) {
        std::optional<CapturedText> captured;
        try {
            captured = co_await source->extract();
        } catch (const CancelledError&) {
            // Rethrown here because the catch-all below would take a cancellation for a failed
            // source and ask the next one.
            throw;
        } catch (...) {
            outcome.lastError = std::current_exception();
            continue;
        }
        if (captured && !captured->normalized().isEmpty()) {
            outcome.captured = std::move(captured);
            // Drops the failure of a source asked earlier, so a capture and an error are not
            // returned together.
            outcome.lastError = nullptr;
            co_return outcome;
        }
    }
    co_return outcome;
}

} // namespace korvanel
