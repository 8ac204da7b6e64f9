#pragma once
// The context drafts the three readers build when the learner chooses a
// word: a book page ("reading", a rendered picture of the passage), a manga
// page ("manga", the page as a JPEG) and a video line ("asbplayer", frames
// and audio). Nothing is made until the draft is persisted; `tools` must
// outlive the draft.

#include "core/MiningCaptureTools.h"
#include "core/MiningContextDraft.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

namespace korvanel {

class ReaderContextDrafts {
public:
    ReaderContextDrafts() = delete;

    // Title: the book's title, else "Книга", then " · " and the page number
    // (`pageIndex` counts from 0). Snippet: the paragraph that holds the
    // word, else the page's paragraphs joined by line feeds. Picture: the
    // title and the snippet rendered.
    static std::shared_ptr<MiningContextDraft> book(MiningCaptureTools& tools, const QString& bookTitle, int pageIndex,
                                                    const std::optional<QString>& paragraph, const QStringList& pageParagraphs);

    // Title: the item's title, " · " and the page number. Snippet: the one
    // given with the selection, else the selected text. Picture: the page
    // image as a JPEG of the picture limits.
    static std::shared_ptr<MiningContextDraft> manga(MiningCaptureTools& tools, const QString& itemTitle, int pageIndex,
                                                     const std::optional<QString>& snippet, const QString& selectedText,
                                                     QImage page);

    // The subtitle line's span, else one second either side of `time` (from
    // 0 at the earliest). Title: the video's title, else "Видео", then " · "
    // and the span as "1.0–3.0 s". Snippet: the line's text, else the
    // hovered word. Media: the video context of the file at that span.
    static std::shared_ptr<MiningContextDraft> video(MiningCaptureTools& tools, QUrl file, const QString& videoTitle, double time,
                                                     const std::optional<std::pair<double, double>>& line,
                                                     const std::optional<QString>& lineText, const QString& hoveredWord);
};

} // namespace korvanel
