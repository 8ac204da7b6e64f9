#pragma once
// What the review screen shows of the current card and of today, as pure
// functions of the model's published values: the front text and reading,
// the furigana value, the summary of today's session, the answer text and
// which optional blocks appear.

#include "model/AccountRecords.h"
#include "model/QueueRecords.h"

#include <QString>

#include <optional>

namespace korvanel::ReviewFigures {

// F: the first present of `jp` and `front` (a present empty text counts),
// else "Карточка" in the interface language.
QString frontText(const QueueItem& item);
// R: the first present of `kana` and `reading`, else "".
QString readingText(const QueueItem& item);
// "{F|R}" when R is not empty, differs from F and F holds no "{"; else F.
QString furiganaValue(const QString& front, const QString& reading);
// The reading stands beside the word only in the stored mode exactly "hidden".
bool showsSeparateReading(const std::optional<QString>& furiganaMode, const QString& reading);
// "%lld сегодня · %lld мин" with the minutes rounded half away from zero,
// or "%lld сегодня"; none without cards today.
std::optional<QString> todaySessionSummary(const std::optional<StatsTodayResponse>& today);
// A: the first present of `ru` and `back`, else "".
QString answerText(const QueueItem& item);
// Every card but those of kind exactly "anki" has a word-audio button.
bool showsAudioButton(const QueueItem& item);
// The example block: `exampleJp` not empty after trimming; its translation likewise.
bool showsExample(const QueueItem& item);
bool showsExampleTranslation(const QueueItem& item);
// The sentence-context block: `context.jp` not empty after trimming; its
// translation when `context.ru` is not empty (untrimmed).
bool showsContext(const QueueItem& item);
bool showsContextTranslation(const QueueItem& item);

// The main area below the header, first case that holds.
enum class MainArea { card, loading, blank, empty };
MainArea mainArea(bool hasQueue, bool isLoading, bool hasError);

// `format` with each "%lld" replaced by the next number, in order.
QString formatted(const QString& format, const QList<qint64>& numbers);

} // namespace korvanel::ReviewFigures
