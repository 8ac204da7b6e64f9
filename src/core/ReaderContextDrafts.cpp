/*
 * Turns what a reader knows when a word is chosen into a title, a snippet and a capture closure,
 * and hands all three to MiningContextDraft::make. The texts are settled at once, while the
 * closure runs later, when persist() first needs the media. Each closure therefore owns copies of
 * its inputs and borrows only the tools, by pointer.
 */
#include "core/ReaderContextDrafts.h"

#include "model/KorvanelLocalization.h"

#include <algorithm>

namespace korvanel {

namespace {

QString pageTitle(const QString& title, int pageIndex)
{
    return title + QStringLiteral(" · ") + QString::number(pageIndex + 1);
}

// A present but empty text falls back just like a missing one; a text of spaces alone is kept.
QString orFallback(const std::optional<QString>& text, const QString& fallback)
{
    return text && !text->isEmpty() ? *text : fallback;
}

} // namespace

std::shared_ptr<MiningContextDraft> ReaderContextDrafts::book(MiningCaptureTools& tools, const QString& bookTitle, int pageIndex,
                                                              const std::optional<QString>& paragraph,
                                                              const QStringList& pageParagraphs)
{
    const QString shownTitle = bookTitle.isEmpty() ? KorvanelLocalization::text(QStringLiteral("Книга")) : bookTitle;
    const QString title = pageTitle(shownTitle, pageIndex);
    const QString snippet = orFallback(paragraph, pageParagraphs.join(u'\n'));
    // The coroutine reads its captures from the closure object, not from its own frame. They stay
    // valid across the co_await because the closure sits in the draft and persist() keeps the
    // draft alive.
    MiningContextDraft::Capture capture = [tools = &tools, title, snippet](CancelToken) -> QCoro::Task<MiningCapture> {
        auto rendering = tools->readingImage(title, snippet);
        MiningCapture made;
        // Only the image is filled in, so persist() takes its still-image branch.
        made.image = co_await std::move(rendering);
        co_return made;
    };
    return MiningContextDraft::make(QStringLiteral("reading"), title, snippet, std::move(capture));
}

std::shared_ptr<MiningContextDraft> ReaderContextDrafts::manga(MiningCaptureTools& tools, const QString& itemTitle, int pageIndex,
                                                               const std::optional<QString>& snippet, const QString& selectedText,
                                                               QImage page)
{
    MiningContextDraft::Capture capture = [tools = &tools, page = std::move(page)](CancelToken) -> QCoro::Task<MiningCapture> {
        auto encoding = tools->jpeg(page, MiningCaptureTools::pictureMaximumSize, MiningCaptureTools::pictureMaximumBytes);
        MiningCapture made;
        made.image = co_await std::move(encoding);
        co_return made;
    };
    return MiningContextDraft::make(QStringLiteral("manga"), pageTitle(itemTitle, pageIndex), orFallback(snippet, selectedText),
                                    std::move(capture));
}

std::shared_ptr<MiningContextDraft> ReaderContextDrafts::video(MiningCaptureTools& tools, QUrl file, const QString& videoTitle,
                                                               double time, const std::optional<std::pair<double, double>>& line,
                                                               const std::optional<QString>& lineText, const QString& hoveredWord)
{
    // Without a line, a time of 12 gives 11 to 13, and 0.4 gives 0 to 1.4 because the start is
    // clamped.
    const auto [start, end] = line.value_or(std::pair{std::max(0.0, time - 1), time + 1});
    const QString shownTitle = videoTitle.isEmpty() ? KorvanelLocalization::text(QStringLiteral("Видео")) : videoTitle;
    // The rounding to tenths affects only the title; the capture gets the exact span.
    const QString title = shownTitle + QStringLiteral(" · ") + QString::asprintf("%.1f–%.1f s", start, end);
    MiningContextDraft::Capture capture = [tools = &tools, file = std::move(file), time, start = start,
                                           end = end](CancelToken token) -> QCoro::Task<MiningCapture> {
        // The token goes along so that the extraction itself can see a cancellation.
        auto extracting = tools->video(file, time, start, end, token);
        co_return co_await std::move(extracting);
    };
    return MiningContextDraft::make(QStringLiteral("asbplayer"), title, orFallback(lineText, hoveredWord), std::move(capture));
}

} // namespace korvanel
