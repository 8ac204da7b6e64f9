#pragma once
// Asks text sources one after another and takes the first capture whose
// text is not blank once normalised; the capture itself comes back as read.

#include "core/TextSource.h"

#include <QList>

#include <exception>

namespace korvanel {

class TextCapturePipeline {
public:
    struct Outcome {
        std::optional<CapturedText> captured;
        // The last source's failure when none gave a capture (a later failure
        // replaces an earlier one; sources that give nothing leave it).
        std::exception_ptr lastError;
    };

    TextCapturePipeline() = delete;

    // The sources must outlive the run. A cancellation of a source is passed on.
    static QCoro::Task<Outcome> run(QList<TextSource*> sources);
};

} // namespace korvanel
