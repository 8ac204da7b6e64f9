/*
 * Imports one video, then the subtitles beside it, while the caller pumps the event loop until the
 * coroutine sets its flag. The coroutine works on the caller's library and flag, so both must stay
 * alive until then.
 */
#include "SampleVideo.h"

#include "library/LocalMediaLibrary.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace korvanel::sample {

namespace {

QCoro::Task<void> import(LocalMediaLibrary& library, QString video, bool* done)
{
    co_await library.load();
    const std::optional<LocalMediaItem> item = co_await library.importFile(video, LocalMediaKind::video);
    // Only the last suffix is replaced: "clip.v2.mp4" looks for "clip.v2.srt".
    const QString subtitles =
        QFileInfo(video).path() + QLatin1Char('/') + QFileInfo(video).completeBaseName() + QStringLiteral(".srt");
    // Subtitles attach to the imported item's id, so a failed video import skips them.
    if (item && QFileInfo::exists(subtitles)) {
        try {
            co_await library.importSubtitles(subtitles, item->id);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "sample subtitles: %s\n", failure.what());
        }
    }
    *done = true;
}

} // namespace

void addSampleVideo(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    LocalMediaLibrary library;
    bool done = false;
    import(library, path, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace korvanel::sample
