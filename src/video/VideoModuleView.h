#pragma once
// The player screen of the video module: the header, the picture with its
// control bar, the subtitle panel beside it (or under it when the player
// would be narrower than 640) and the error lines of the library, the
// subtitles and the playback. It keeps the player state in step with the
// two stored subtitle options and the current line, and brings files in
// from the file chooser or by drag and drop: a video is imported into the
// library and its copy is played; subtitles are imported into the open item.
//
// Keys of its window go to `handleVideoKey`, and so do those of the
// full-screen window, which shows the same playback (`toggleFullscreen`);
// while it is presented the screen shows no control bar of its own and
// lets the full-screen picture draw.
//
// Disappearance (leaving the module, going back, closing the window) is the
// owner's call of `disappear()`, never a hide event, which minimising sends.

#include "base/TaskHandle.h"
#include "model/LookupRecords.h"
#include "video/VideoSubtitleCue.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollArea;

namespace korvanel {

class KorvanelModel;
class LocalMediaLibrary;
class LocalVideoPlayerState;
class SettingsPrimaryButton;
class SettingsStore;
class VideoControlBar;
class FullscreenVideoView;
class VideoDropOverlay;
class VideoFullscreenWindowController;
class VideoKeyboardMonitor;
class VideoModuleValues;
class VideoLookupLayer;
class VideoPictureView;
class VideoScreenState;
class VideoSubtitleLayer;
class VideoSubtitlePanel;

enum class MediaImportKind { video, subtitles };

// The picture area: black, 16:9, the empty state without a video; a click
// plays or pauses; the drop target for videos. Its object name is
// VideoOverlayLayout::coordinateSpace: the overlay layers over it report
// their frames in its coordinates.
class VideoPictureArea : public QWidget {
    Q_OBJECT
public:
    VideoPictureArea(LocalVideoPlayerState& player, QWidget* parent = nullptr);
    void setHasVideo(bool hasVideo);
    // Whether the picture draws here (not while another view holds it).
    void setPictureShown(bool shown);
    SettingsPrimaryButton* openButton() const { return m_open; }
    VideoPictureView* picture() const { return m_picture; }
    VideoDropOverlay* dropOverlay() const { return m_overlay; }

Q_SIGNALS:
    void openRequested();
    void videoDropped(const QList<QUrl>& urls);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    LocalVideoPlayerState& m_player;
    QWidget* m_empty;
    SettingsPrimaryButton* m_open;
    VideoPictureView* m_picture = nullptr;
    VideoDropOverlay* m_overlay;
    bool m_hasVideo = false;
    bool m_pictureShown = true;
};

class VideoModuleView : public QWidget {
    Q_OBJECT
public:
    // Picks one file of the kind; nothing when cancelled. Tests put their own in place.
    using FileChooser = std::function<std::optional<QString>(QWidget* parent, MediaImportKind kind)>;
    static void setFileChooser(FileChooser chooser);

    // All references must outlive the screen.
    VideoModuleView(KorvanelModel& model, LocalMediaLibrary& library, LocalVideoPlayerState& player, VideoModuleValues& values,
                    SettingsStore& settings, std::function<void()> onBack, QWidget* parent = nullptr);
    ~VideoModuleView() override;

    // The index of the line shown now (the one rule the panel shares).
    std::optional<qsizetype> currentCueIndex() const;
    bool isNarrow() const { return m_narrow; }
    const std::optional<QString>& subtitleError() const { return m_subtitleError; }

    // The screen leaves view: playback pauses, full screen is dismissed and
    // the hover lookup's tasks stop.
    void disappear();

    // The view state the picture views share (this screen's picture area and
    // the full-screen window's).
    VideoScreenState& screenState() const { return *m_state; }
    VideoSubtitleLayer* subtitleLayer() const { return m_subtitleLayer; }
    VideoLookupLayer* lookupLayer() const { return m_lookupLayer; }
    // Routes a pair of overlay layers (on one picture area) to this screen's
    // hover handlers, and the subtitle box's frame to its lookup layer.
    void attachOverlay(VideoSubtitleLayer& subtitles, VideoLookupLayer& lookup);

    // The hover lookup. A word's enter (also a click, and a hovered word
    // whose frame moved) or leave; the delayed dismissal of the card; the
    // card closed at once; the pointer entering or leaving the card.
    void handleWordHover(const QString& word, bool isHovering, const std::optional<QRectF>& frame);
    void scheduleHoverDismissal();
    void closeWordLookup();
    void handleLookupCardHover(bool isHovering);
    // The hits found by hover lookups, by the word as hovered; lives as long as the screen.
    const QHash<QString, LookupHit>& hoverHitCache() const { return m_hoverHitCache; }
    bool isHoverLookupRunning() const { return m_hoverLookupTask.isRunning(); }
    bool isHoverDismissalPending() const { return m_hoverDismissTimer.isActive(); }

    // A key press of the screen's window or of the full-screen window;
    // true when it was acted on (it goes no further then).
    bool handleVideoKey(const QKeyEvent& event);
    // Opens the full-screen window, or closes it when it is presented.
    void toggleFullscreen();
    VideoFullscreenWindowController& fullscreenController() const { return *m_fullscreen; }
    // The content of the full-screen window, while one was made.
    FullscreenVideoView* fullscreenView() const;

    // Opens the file chooser for `kind` and loads the chosen file.
    void openImporter(MediaImportKind kind);
    // Imports `path` as a new video item and opens the copy.
    void loadVideo(const QString& path);
    // Imports subtitles for the open item; nothing for none.
    void loadSubtitle(const std::optional<QString>& path);
    // The drop of both targets: the first URL is loaded; false for none.
    bool loadDroppedURL(const QList<QUrl>& urls, MediaImportKind kind);

    QLabel* titleLabel() const { return m_title; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* addButton() const { return m_add; }
    VideoPictureArea* pictureArea() const { return m_picture; }
    VideoControlBar* controlBar() const { return m_bar; }
    VideoSubtitlePanel* panel() const { return m_panel; }
    QLabel* libraryErrorLabel() const { return m_libraryError; }
    QLabel* subtitleErrorLabel() const { return m_subtitleErrorLabel; }
    QLabel* playbackErrorLabel() const { return m_playbackError; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> runLoadVideo(QPointer<VideoModuleView> screen, QPointer<LocalMediaLibrary> library,
                                          QPointer<LocalVideoPlayerState> player, QPointer<VideoModuleValues> values,
                                          SettingsStore* settings, QString path);
    static QCoro::Task<void> runLoadSubtitle(QPointer<VideoModuleView> screen, QPointer<LocalMediaLibrary> library,
                                             QPointer<LocalVideoPlayerState> player, QPointer<VideoModuleValues> values,
                                             QString path, QUuid id);
    void setSubtitleError(const std::optional<QString>& error);
    void applyLayout();
    void refresh();
    void refreshErrors();
    void followCurrentLine();
    void settingChanged(const QString& key);
    void fullscreenChanged(bool presented);
    // Ends full-screen playback when it is shown (called on disappearance).
    void dismissFullscreen();
    void cancelHoverTasks();
    void makeHoverDraft(const QString& word);
    QCoro::Task<void> hoverLookup(QString word, CancelToken token);
    void dismissHover();

    KorvanelModel& m_model;
    LocalMediaLibrary& m_library;
    LocalVideoPlayerState& m_player;
    VideoModuleValues& m_values;
    SettingsStore& m_settings;
    std::function<void()> m_onBack;

    std::optional<QString> m_subtitleError;
    std::optional<QUuid> m_currentCueId;
    bool m_narrow = false;

    QScrollArea* m_scroll;
    QPushButton* m_back;
    QLabel* m_title;
    QPushButton* m_add;
    QBoxLayout* m_body;
    QWidget* m_playerColumn;
    VideoPictureArea* m_picture;
    VideoControlBar* m_bar;
    VideoSubtitlePanel* m_panel;
    QLabel* m_libraryError;
    QLabel* m_subtitleErrorLabel;
    QLabel* m_playbackError;
    VideoFullscreenWindowController* m_fullscreen;
    QPointer<FullscreenVideoView> m_fullscreenView;
    VideoKeyboardMonitor* m_keys;
    VideoScreenState* m_state;
    VideoSubtitleLayer* m_subtitleLayer;
    VideoLookupLayer* m_lookupLayer;
    QHash<QString, LookupHit> m_hoverHitCache;
    // The pending dismissal of the lookup card, and the running lookup of
    // the hovered word (after what it uses, so it goes first).
    QTimer m_hoverDismissTimer;
    TaskHandle m_hoverLookupTask;
};

} // namespace korvanel
