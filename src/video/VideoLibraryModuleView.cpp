/*
 * Switches between the grid of stored videos and the player screen, and keeps each video's
 * position in the library. The selected item id in the shared values decides which page shows:
 * openVideo() sets it, returnToLibrary() clears it, and showContent() builds or drops the screen
 * to match. While an item is selected, the player's signals lead to saveProgress(), which updates
 * the item and, when asked, saves the library. Subtitles are read on the thread pool and put in
 * later, if the same item is still selected.
 */
#include "video/VideoLibraryModuleView.h"

#include "base/SettingsStore.h"
#include "base/ThreadPoolWork.h"
#include "library/LocalMediaError.h"
#include "library/LocalMediaLibrary.h"
#include "library/LocalMediaLibraryView.h"
#include "model/KorvanelLocalization.h"
#include "video/LocalVideoPlayerState.h"
#include "video/SubtitleParser.h"
#include "video/VideoModuleValues.h"
#include "video/VideoModuleView.h"

#include <QDateTime>
#include <QFile>
#include <QStackedLayout>
#include <QStringDecoder>

#include <cmath>

namespace korvanel {

namespace {

// The stored subtitles as text; throws MediaFailure when the file cannot be
// read or is not UTF-8. Runs on the thread pool.
QString readSubtitleFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MediaFileError(QStringLiteral("Не удалось прочитать файл."), file.errorString());
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even after a failure, so the error has to be checked
    // separately.
    if (file.error() != QFileDevice::NoError)
        throw MediaFileError(QStringLiteral("Не удалось прочитать файл."), file.errorString());
    // Stateless makes a sequence cut off at the end of the file count as an error instead of
    // waiting for more bytes.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode() is lazy: the conversion to QString does the work, and hasError() is meaningful only
    // after it.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw LocalMediaError(LocalMediaError::Case::unsupportedFormat);
    return text;
}

// Cuts toward zero, so 7.9 gives 7. The clamp keeps the cast within qint64, and a time that is not
// finite counts as 0.
qint64 wholeSeconds(double time)
{
    return std::isfinite(time) ? qint64(std::trunc(std::clamp(time, -9e15, 9e15))) : 0;
}

} // namespace

VideoLibraryModuleView::VideoLibraryModuleView(KorvanelModel& model, LocalMediaLibrary& library, LocalVideoPlayerState& player,
                                               VideoModuleValues& values, SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_library(&library)
    , m_player(&player)
    , m_values(&values)
    , m_settings(settings)
    , m_stack(new QStackedLayout(this))
    , m_grid(new LocalMediaLibraryView(library, LocalMediaKind::video, [this](const LocalMediaItem& item) { openVideo(item); }))
    , m_wholeSecond(wholeSeconds(player.currentTime()))
{
    m_stack->addWidget(m_grid);
    connect(&player, &LocalVideoPlayerState::currentTimeChanged, this, &VideoLibraryModuleView::timeChanged);
    connect(&player, &LocalVideoPlayerState::isPlayingChanged, this, [this](bool playing) {
        if (!playing)
            saveProgress(true);
    });
    // The content follows the selection (opening, a load from the screen, the back action).
    connect(&values, &VideoModuleValues::changed, this, &VideoLibraryModuleView::showContent);
    showContent();
}

VideoLibraryModuleView::~VideoLibraryModuleView()
{
    // Leaving the module: the screen pauses, the position is stored.
    if (m_screen && m_player)
        m_screen->disappear();
    // Qt would cut these connections only in the QObject destructor, when the members here are
    // already gone, so they are cut now.
    if (m_player)
        m_player->disconnect(this);
    saveProgress(true);
}

// Acts on a difference between selection and screen, so a repeated call builds or drops nothing.
void VideoLibraryModuleView::showContent()
{
    const bool open = m_values && m_values->selectedItemID().has_value();
    if (open && !m_screen) {
        m_screen = new VideoModuleView(m_model, *m_library, *m_player, *m_values, m_settings, [this] { returnToLibrary(); });
        m_stack->addWidget(m_screen);
    } else if (!open && m_screen) {
        m_screen->disappear();
        m_stack->removeWidget(m_screen);
        // This can run inside the screen's own back action, so the deletion waits for the event
        // loop.
        m_screen->deleteLater();
        m_screen = nullptr;
    }
    m_stack->setCurrentWidget(m_screen ? static_cast<QWidget*>(m_screen) : m_grid);
}

// The item is updated when the whole second changes, and the library is saved when the 5-second
// block changes: 4 to 5 saves (blocks 0 and 1), 5 to 6 does not (1 and 1).
void VideoLibraryModuleView::timeChanged(double time)
{
    const qint64 now = wholeSeconds(time);
    if (now == m_wholeSecond)
        return;
    const qint64 old = m_wholeSecond;
    m_wholeSecond = now;
    saveProgress(old / 5 != now / 5);
}

// Does nothing without a selected item, or while the player is restoring a position, when the time
// read could overwrite the stored one. A duration of 0 leaves the known one in place.
void VideoLibraryModuleView::saveProgress(bool persist)
{
    if (!m_library || !m_player || !m_values || !m_values->selectedItemID() || m_player->isRestoringPosition())
        return;
    const double time = m_player->currentTime();
    const double duration = m_player->duration();
    m_library->update(*m_values->selectedItemID(), false, [time, duration](LocalMediaItem& item) {
        item.videoTime = time;
        if (duration > 0)
            item.videoDuration = duration;
    });
    if (persist)
        m_library->save();
}

void VideoLibraryModuleView::openVideo(const LocalMediaItem& item)
{
    if (!m_library || !m_player || !m_values)
        return;
    const QString video = m_library->mediaPath(item);
    m_values->setVideoPath(video);
    m_values->setVideoTitle(item.title);
    // The lines are emptied here and in the player, so the previous video's subtitles do not stay
    // while the new ones are being read.
    m_values->setSubtitles({});
    m_values->setSelectedItemID(item.id);
    m_player->setSubtitleCues({});
    m_player->load(video, m_settings.flag(QStringLiteral("videoAutoplay")).value_or(false), item.videoTime);
    // Counting starts from the new video's time, so its first tick is not compared with a second
    // of the previous one.
    m_wholeSecond = wholeSeconds(m_player->currentTime());
    m_library->update(item.id, true, [](LocalMediaItem& opened) { opened.lastOpenedAt = QDateTime::currentDateTimeUtc(); });
    showContent();
    if (const std::optional<QString> subtitles = m_library->subtitlesPath(item))
        readSubtitles(this, m_library, m_player, m_values, item.id, *subtitles);
}

// The arguments are held by value because the coroutine can outlive the call. The guarded pointers
// are tested after the wait, as their objects may have been deleted meanwhile.
QCoro::Task<void> VideoLibraryModuleView::readSubtitles(QPointer<VideoLibraryModuleView>, QPointer<LocalMediaLibrary> library,
                                                        QPointer<LocalVideoPlayerState> player,
                                                        QPointer<VideoModuleValues> values, QUuid id, QString path)
{
    // The worker gets only a copy of the path and touches no object of the interface.
    const auto work = [path] { return readSubtitleFile(path); };
    QString text;
    try {
        text = co_await onThreadPool(work);
    } catch (const MediaFailure& failure) {
        // Shown whether or not the item is still open.
        if (library)
            library->setErrorMessage(failure.localizedDescription());
        co_return;
    }
    if (!values || !player || values->selectedItemID() != id)
        co_return; // another item is open now
    const VideoSubtitleTrack cues = SubtitleParser::parse(text);
    values->setSubtitles(cues);
    player->setSubtitleCues(cues);
}

void VideoLibraryModuleView::returnToLibrary()
{
    // Must come first: it needs the selected id, and the time while the video is still loaded.
    saveProgress(true);
    if (m_player) {
        m_player->pause();
        m_player->removeItem();
        m_player->releaseSecurityScope();
    }
    if (m_values) {
        m_values->setSelectedItemID(std::nullopt);
        m_values->setVideoPath(std::nullopt);
        m_values->setVideoTitle(std::nullopt);
        m_values->setSubtitles({});
    }
    showContent();
}

} // namespace korvanel
