#pragma once
// Reads the text of one speech bubble, a rectangle cut from a manga page,
// set in horizontal lines or in vertical columns (read top down, the columns
// right to left). Tesseract's Japanese engine reads the crop twice: once as
// it is (one block of lines) and once re-laid, every column cut into its
// characters and the characters put side by side on horizontal strips (one
// line each); the pass with more confident characters wins. The work runs on
// a pool of its own with one warm engine per thread.

#include "base/Cancellation.h"
#include "library/LocalMediaError.h"

#include <QImage>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace korvanel {

// A bubble picture that cannot be cut: no pixels, too many, or a bitmap or
// strip that cannot be made.
class MangaBubbleImageError : public MediaFailure {
public:
    MangaBubbleImageError();
    static QString text();
};

class MangaTextRecognition {
public:
    MangaTextRecognition() = delete;

    // The most pixels the column cut takes, for its input and for each strip.
    static constexpr qint64 pixelLimit = 20'000'000;

    struct Pass {
        std::optional<QString> text;
        float score = 0;
    };

    // `vertical` true: the column pass only; false: the horizontal pass
    // only; none: both, the column pass winning only with a strictly greater
    // score. The text trimmed, or none. Throws MangaBubbleImageError, the
    // engine's failure (ModelError), or CancelledError when `token` fires
    // (checked before every picture a pass reads).
    static QCoro::Task<std::optional<QString>> recognize(QImage image, std::optional<bool> vertical, CancelToken token = {});

    // The same on the calling thread; `cancelled` is asked before every picture.
    static std::optional<QString> recognizeNow(const QImage& image, std::optional<bool> vertical,
                                               const std::function<bool()>& cancelled = {});

    // Reads every picture in order: lines joined by nothing (vertical) or
    // one space, trimmed; score Σ(n·confidence)/√max(count, 1) over the
    // characters n of each line that are not white space.
    static Pass recognizeLines(const QList<QImage>& images, bool vertical, const std::function<bool()>& cancelled = {});

    // The strips of the column cut in reading order, or the picture alone
    // when it has no column.
    static QList<QImage> horizontalColumns(const QImage& image);

    // The runs [start, end) of true flags, gaps of up to `gap` false flags bridged.
    static QList<std::pair<int, int>> ranges(const std::vector<bool>& flags, int gap);

    // The score of one pass from its lines' texts and confidences (0 … 1).
    static Pass scored(const QList<std::pair<QString, float>>& lines, bool vertical);

    // Removes the spaces the engine puts between two CJK characters.
    static QString withoutCJKSpaces(const QString& text);
};

} // namespace korvanel
