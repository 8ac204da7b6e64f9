/*
 * Runs the screen of the open video: picture, control bar, subtitle panel, word lookup and
 * full-screen window. The player and VideoModuleValues hold what is playing, and their change
 * signals lead to refresh(), followCurrentLine() and refreshErrors(), which bring the widgets up
 * to date. Hovered words pass through handleWordHover() into a VideoScreenState that this screen's
 * overlay shares with the full-screen one. Chosen and dropped files are imported by static
 * coroutines with guarded pointers, since the screen may go while an import runs. The picture must
 * be detached on one side before the other attaches it.
 */
#include "video/VideoModuleView.h"

#include "base/SettingsStore.h"
#include "base/UnicodeText.h"
#include "core/KorvanelModel.h"
#include "core/ReaderContextDrafts.h"
#include "library/LocalMediaError.h"
#include "library/LocalMediaLibrary.h"
#include "model/KorvanelLocalization.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"
#include "video/FullscreenVideoView.h"
#include "video/LocalVideoPlayerState.h"
#include "video/MpvPlaybackBackend.h"
#include "video/SubtitleParser.h"
#include "video/VideoControlBar.h"
#include "video/VideoDropOverlay.h"
#include "video/VideoFullscreenWindowController.h"
#include "video/VideoKeyboardMonitor.h"
#include "video/VideoLookupLayer.h"
#include "video/VideoModuleValues.h"
#include "video/VideoOverlayLayout.h"
#include "video/VideoPictureView.h"
#include "video/VideoScreenState.h"
#include "video/VideoSubtitleLayer.h"
#include "video/VideoSubtitlePanel.h"

#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cmath>

namespace korvanel {

namespace {

// With nothing stored, the hover pause counts as on and the other three as off. Each reading gives
// its default through value_or, so a changed default must be changed at every one.
const QString autoplayKey = QStringLiteral("videoAutoplay");
const QString pauseOnHoverKey = QStringLiteral("pauseVideoOnSubtitleHover");
const QString pauseAtEndKey = QStringLiteral("pauseVideoAtSubtitleEnd");
const QString skipSilenceKey = QStringLiteral("skipVideoSilence");

constexpr int outerInset = 20;
constexpr int panelWidth = 290;
constexpr int panelGap = 12;
constexpr int narrowPanelHeight = 340;
// Compared with the width left for the player, not with the screen's own width; see applyLayout().
constexpr int narrowBelow = 640;
// The volume keys' step is the single-precision 0.1 widened; the mute
// key's floor is the double 0.1.
constexpr double volumeStep = double(0.1F);
constexpr double unmuteFloor = 0.1;
// The time the pointer has to get from a word to its card before the card goes.
constexpr int hoverDismissalMilliseconds = 500;

std::optional<QString> chooseWithDialog(QWidget* parent, MediaImportKind kind)
{
    QString filter;
    if (kind == MediaImportKind::video) {
        QStringList patterns;
        for (const QString& extension : localMediaKind::extensions(LocalMediaKind::video))
            patterns.append(QStringLiteral("*.") + extension);
        // Sorted so that the filter reads the same whatever order the extensions come in.
        patterns.sort();
        filter = KorvanelLocalization::text(QStringLiteral("Видео")) + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
            + QStringLiteral(");;") + KorvanelLocalization::text(QStringLiteral("Все файлы (*)"));
    } else {
        filter = KorvanelLocalization::text(QStringLiteral("Субтитры")) + QStringLiteral(" (*.srt *.vtt *.txt)");
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString chosen = QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    // A cancelled dialog gives an empty string, which becomes no choice at all.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

// One chooser shared by all screens. It is built on first use with the dialog, and
// setFileChooser() replaces it through the returned reference.
VideoModuleView::FileChooser& fileChooser()
{
    static VideoModuleView::FileChooser chooser = chooseWithDialog;
    return chooser;
}

QLabel* errorLine()
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(KorvanelStyles::font(KorvanelFont::callout));
    setTextColor(label, QColor(255, 59, 48));
    label->hide();
    return label;
}

QPushButton* borderedButton(const QString& symbol)
{
    auto* button = new QPushButton;
    if (!symbol.isEmpty())
        button->setIcon(KorvanelSymbol::icon(symbol, QColor(128, 128, 128), 16));
    return button;
}

} // namespace

// Holds the black picture surface and what stands on it: the invitation to open a file, the mpv
// picture and the drop overlay. The subtitle and lookup layers become its children later, made by
// the screen.
VideoPictureArea::VideoPictureArea(LocalVideoPlayerState& player, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_empty(new QWidget(this))
    , m_open(new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Открыть видео")), std::nullopt, 38))
    , m_overlay(new VideoDropOverlay(VideoDropOverlay::Form::video, this))
{
    setObjectName(VideoOverlayLayout::coordinateSpace.toString());
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(m_empty);
    column->setSpacing(10);
    column->addStretch(1);
    auto* symbol = new KorvanelSymbolView(QStringLiteral("play.rectangle"), 38);
    symbol->setColor(QColor(255, 255, 255, 230));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* text = new KorvanelLabel(InterfaceText::key(QStringLiteral("Откройте видеофайл, чтобы начать просмотр")));
    text->setTextColor(QColor(255, 255, 255, 230));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addWidget(m_open, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_open, &QAbstractButton::clicked, this, &VideoPictureArea::openRequested);
    setHasVideo(false);
}

// Runs on every refresh of the screen, so it must bear repeating: the picture is made only when
// there is none and deleted only when the video goes. A change from one video to another keeps the
// same picture view.
void VideoPictureArea::setHasVideo(bool hasVideo)
{
    m_hasVideo = hasVideo;
    m_empty->setVisible(!hasVideo);
    // Only a backend that draws through the render API has a picture to show.
    const auto* mpv = qobject_cast<const MpvPlaybackBackend*>(&m_player.backend());
    const bool drawn = mpv && mpv->session().rendersThroughApi();
    if (hasVideo && drawn && !m_picture) {
        // Hands on the remembered flag, because the picture may be made while the full-screen
        // window has the video.
        m_picture = new VideoPictureView(m_player, this, m_pictureShown);
        m_picture->setGeometry(rect());
        // Under every layer over the picture (subtitles, card, drop overlay).
        m_picture->lower();
        m_picture->show();
        m_overlay->raise();
    } else if (!hasVideo && m_picture) {
        delete m_picture;
        m_picture = nullptr;
    }
}

// The flag is kept even without a picture, for setHasVideo() to use when it makes one.
void VideoPictureArea::setPictureShown(bool shown)
{
    m_pictureShown = shown;
    if (m_picture)
        m_picture->setAttached(shown);
}

void VideoPictureArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    VideoOverlayLayout::fillRounded(painter, QRectF(rect()), 10, QColor(0, 0, 0, int(std::lround(0.92 * 255))));
}

void VideoPictureArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_empty->setGeometry(rect());
    if (m_picture)
        m_picture->setGeometry(rect());
    m_overlay->setGeometry(rect());
}

void VideoPictureArea::mousePressEvent(QMouseEvent* event)
{
    // The picture itself takes no input: a click here plays or pauses.
    if (m_hasVideo && event->button() == Qt::LeftButton) {
        m_player.togglePlayback();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void VideoPictureArea::dragEnterEvent(QDragEnterEvent* event)
{
    // Without an accepted enter event Qt sends no drop here, so dragged text or images never reach
    // dropEvent().
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    m_overlay->raise();
    m_overlay->show();
}

void VideoPictureArea::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_overlay->hide();
    QWidget::dragLeaveEvent(event);
}

void VideoPictureArea::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the overlay must be hidden here too, and before
    // the early return.
    m_overlay->hide();
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    event->acceptProposedAction();
    Q_EMIT videoDropped(urls);
}

void VideoModuleView::setFileChooser(FileChooser chooser)
{
    // An empty function brings the standard dialog back.
    fileChooser() = chooser ? std::move(chooser) : FileChooser(chooseWithDialog);
}

// The two layers take *m_state and m_picture, and members are initialised in the order the class
// declares them, so both must stay declared ahead of the layers. The widgets made here without a
// parent get one when they are added to the layouts below.
VideoModuleView::VideoModuleView(KorvanelModel& model, LocalMediaLibrary& library, LocalVideoPlayerState& player,
                                 VideoModuleValues& values, SettingsStore& settings, std::function<void()> onBack,
                                 QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_library(library)
    , m_player(player)
    , m_values(values)
    , m_settings(settings)
    , m_onBack(std::move(onBack))
    , m_scroll(new QScrollArea)
    , m_back(borderedButton(QStringLiteral("chevron.left")))
    , m_title(new QLabel)
    , m_add(borderedButton(QString()))
    , m_playerColumn(new QWidget)
    , m_picture(new VideoPictureArea(player))
    , m_bar(new VideoControlBar(player))
    , m_panel(new VideoSubtitlePanel(model))
    , m_libraryError(errorLine())
    , m_subtitleErrorLabel(errorLine())
    , m_playbackError(errorLine())
    , m_fullscreen(new VideoFullscreenWindowController(this))
    , m_keys(new VideoKeyboardMonitor(this, [this](const QKeyEvent& event) { return handleVideoKey(event); }))
    , m_state(new VideoScreenState(this))
    , m_subtitleLayer(new VideoSubtitleLayer(*m_state, model, settings, m_picture))
    , m_lookupLayer(new VideoLookupLayer(*m_state, model, settings, m_picture))
{
    m_hoverDismissTimer.setSingleShot(true);
    m_hoverDismissTimer.setInterval(hoverDismissalMilliseconds);
    connect(&m_hoverDismissTimer, &QTimer::timeout, this, &VideoModuleView::dismissHover);
    attachOverlay(*m_subtitleLayer, *m_lookupLayer);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scroll);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(outerInset, outerInset, outerInset, outerInset);
    stack->setSpacing(14);
    stack->setAlignment(Qt::AlignTop);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(m_back);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(KorvanelStyles::font(KorvanelFont::title2, QFont::Bold));
    // An ignored width keeps a long title from widening the content; it takes the space left
    // between the two buttons.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_title, 1);
    header->addWidget(m_add);
    stack->addLayout(header);

    auto* playerLayout = new QVBoxLayout(m_playerColumn);
    playerLayout->setContentsMargins(0, 0, 0, 0);
    playerLayout->setSpacing(8);
    playerLayout->addWidget(m_picture);
    playerLayout->addWidget(m_bar);
    m_body = new QBoxLayout(QBoxLayout::LeftToRight);
    m_body->setSpacing(panelGap);
    m_body->addWidget(m_playerColumn, 1, Qt::AlignTop);
    m_body->addWidget(m_panel, 0, Qt::AlignTop);
    stack->addLayout(m_body);
    stack->addWidget(m_libraryError);
    stack->addWidget(m_subtitleErrorLabel);
    stack->addWidget(m_playbackError);

    // The full-screen window goes before the callback, which may leave this screen.
    connect(m_back, &QPushButton::clicked, this, [this] {
        m_fullscreen->dismiss();
        if (m_onBack)
            m_onBack();
    });
    connect(m_add, &QPushButton::clicked, this, [this] { openImporter(MediaImportKind::video); });
    connect(m_picture, &VideoPictureArea::openRequested, this, [this] { openImporter(MediaImportKind::video); });
    connect(m_picture, &VideoPictureArea::videoDropped, this,
            [this](const QList<QUrl>& urls) { loadDroppedURL(urls, MediaImportKind::video); });
    connect(m_panel, &VideoSubtitlePanel::subtitleDropped, this,
            [this](const QUrl& url) { loadDroppedURL({url}, MediaImportKind::subtitles); });
    connect(m_panel, &VideoSubtitlePanel::subtitlesRequested, this, [this] { openImporter(MediaImportKind::subtitles); });
    connect(m_panel, &VideoSubtitlePanel::cueSelected, this,
            [this](const VideoSubtitleCue& cue) { m_player.seek(cue.start, true); });
    // The switches act on the playing video first, then on the stored option.
    connect(m_panel, &VideoSubtitlePanel::pauseAtCueEndToggled, this, [this](bool on) {
        m_player.setPauseAtCueEnd(on);
        m_settings.set(pauseAtEndKey, on);
    });
    connect(m_panel, &VideoSubtitlePanel::skipSilenceToggled, this, [this](bool on) {
        m_player.setSkipSilence(on);
        m_settings.set(skipSilenceKey, on);
    });
    connect(m_panel, &VideoSubtitlePanel::pauseOnSubtitleHoverToggled, this,
            [this](bool on) { m_settings.set(pauseOnHoverKey, on); });

    m_bar->setOnToggleFullscreen([this] { toggleFullscreen(); });
    connect(m_fullscreen, &VideoFullscreenWindowController::isPresentedChanged, this, &VideoModuleView::fullscreenChanged);
    // The player's changes drive the current line. This may run often, so followCurrentLine() does
    // its heavier work only when the line is another one.
    connect(&m_player, &LocalVideoPlayerState::changed, this, [this] {
        followCurrentLine();
        refreshErrors();
    });
    connect(&m_values, &VideoModuleValues::changed, this, &VideoModuleView::refresh);
    // The panel and the bar get the new track first, because followCurrentLine() then gives the
    // panel an index into it.
    connect(&m_values, &VideoModuleValues::subtitlesChanged, this, [this] {
        m_panel->setSubtitles(m_values.subtitles());
        m_bar->setSubtitles(m_values.subtitles());
        followCurrentLine();
    });
    connect(&m_library, &LocalMediaLibrary::errorMessageChanged, this, &VideoModuleView::refreshErrors);
    connect(&m_library, &LocalMediaLibrary::isImportingChanged, this, &VideoModuleView::refresh);
    connect(&m_settings, &SettingsStore::changed, this, &VideoModuleView::settingChanged);

    // Appearance: the stored options reach the player.
    m_player.setPauseAtCueEnd(m_settings.flag(pauseAtEndKey).value_or(false));
    m_player.setSkipSilence(m_settings.flag(skipSilenceKey).value_or(false));
    // The panel's switches are set from what the player reports, so they show the state that is in
    // force.
    m_panel->setPauseAtCueEnd(m_player.pauseAtCueEnd());
    m_panel->setSkipSilence(m_player.skipSilence());
    m_panel->setPauseOnSubtitleHover(m_settings.flag(pauseOnHoverKey).value_or(true));
    m_panel->setSubtitles(m_values.subtitles());
    m_bar->setSubtitles(m_values.subtitles());
    refresh();
    followCurrentLine();
    refreshErrors();
    // The layout needs its sizes before the first resize event arrives.
    applyLayout();
}

VideoModuleView::~VideoModuleView()
{
    // The full-screen window's layers act on this screen's state: they go first.
    delete m_fullscreen;
}

// The line that counts as current, for the subtitle layer, the panel and the mining draft alike.
// The qualified name is needed: inside the class the plain one would find this method and not the
// free function.
std::optional<qsizetype> VideoModuleView::currentCueIndex() const
{
    return korvanel::currentCueIndex(m_values.subtitles(), m_player.currentTime(), m_player.pauseAtCueEnd(),
                                     m_player.isPlaying());
}

void VideoModuleView::disappear()
{
    m_player.pause();
    dismissFullscreen();
    cancelHoverTasks();
}

// Returns true when the key was used and false when it should go on to whoever else wants it.
// Without an open video every key passes on.
bool VideoModuleView::handleVideoKey(const QKeyEvent& event)
{
    if (!m_values.videoPath())
        return false;
    // A text being edited keeps its keys.
    const QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus)
        || qobject_cast<const QPlainTextEdit*>(focus))
        return false;
    // Shortcuts with Ctrl, Alt or Meta pass on; Shift does not count here.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    // Time and playing state are read once. The relative seeks pass the playing state along, so a
    // jump in a paused video does not ask for playback.
    const double now = m_player.currentTime();
    const bool playing = m_player.isPlaying();
    // By the key's position, so a Russian layout works as a US one.
    switch (event.nativeScanCode()) {
    case videokeys::space:
    case videokeys::k: m_player.togglePlayback(); return true;
    case videokeys::j: m_player.seek(now - 10, playing); return true;
    case videokeys::l: m_player.seek(now + 10, playing); return true;
    case videokeys::left:
        if (shift)
            m_player.seekToPreviousCue(m_values.subtitles());
        else
            m_player.seek(now - 5, playing);
        return true;
    case videokeys::right:
        if (shift)
            m_player.seekToNextCue(m_values.subtitles());
        else
            m_player.seek(now + 5, playing);
        return true;
    case videokeys::up: m_player.setVolume(m_player.volume() + volumeStep); return true;
    case videokeys::down: m_player.setVolume(m_player.volume() - volumeStep); return true;
    case videokeys::m:
        // The key mutes any volume above 0 and otherwise restores the earlier one, but at least
        // 0.1: from 0.6 it comes back to 0.6, from 0.04 to 0.1, so unmuting never leaves the sound
        // off.
        if (m_player.volume() > 0)
            m_player.setVolume(0);
        else
            m_player.setVolume(std::max(m_player.volumeBeforeMute(), unmuteFloor));
        return true;
    case videokeys::home: m_player.seek(0, false); return true;
    case videokeys::end: m_player.seek(m_player.duration(), false); return true;
    case videokeys::escape:
        // Escape belongs to this screen only while the full-screen window is up; else it passes
        // on.
        if (!m_fullscreen->isPresented())
            return false;
        closeWordLookup();
        m_fullscreen->dismiss();
        return true;
    default: return false;
    }
}

FullscreenVideoView* VideoModuleView::fullscreenView() const
{
    return m_fullscreenView;
}

// Leaves full screen if it is on. Otherwise the order counts: the lookup closes, this picture
// detaches, and only then is the other view built and presented. The way back is handled by
// fullscreenChanged().
void VideoModuleView::toggleFullscreen()
{
    if (m_fullscreen->isPresented()) {
        m_fullscreen->dismiss();
        return;
    }
    closeWordLookup();
    // mpv draws into one render context at a time: this screen's goes first.
    m_picture->setPictureShown(false);
    auto* content = new FullscreenVideoView(
        m_model, m_player, m_values, *m_state, m_settings, [this](const QKeyEvent& event) { return handleVideoKey(event); },
        [this] {
            closeWordLookup();
            m_fullscreen->dismiss();
        });
    // Wires the second overlay to the same handlers, so a word hovered there pauses, looks up and
    // resumes just as here.
    attachOverlay(*content->subtitleLayer(), *content->lookupLayer());
    // Kept for fullscreenChanged(), which has to detach this view's picture when the window goes.
    m_fullscreenView = content;
    m_fullscreen->present(content, window());
    if (!m_fullscreen->isPresented()) {
        // No screen to show it on: the picture stays here.
        m_picture->setPictureShown(true);
    }
}

// Follows the window in both directions, however it was closed. The open card goes first, as the
// two overlays share one state and the card would otherwise move over to the other picture.
void VideoModuleView::fullscreenChanged(bool presented)
{
    closeWordLookup();
    m_lookupLayer->setSubtitleFrame(std::nullopt);
    // One bar and one overlay on show: this screen's stay out of sight and
    // out of the pointer's way while the full-screen window has them.
    m_bar->setVisible(!presented);
    for (QWidget* layer : {static_cast<QWidget*>(m_subtitleLayer), static_cast<QWidget*>(m_lookupLayer)}) {
        layer->setAttribute(Qt::WA_TransparentForMouseEvents, presented);
        if (presented) {
            // Hiding the layers would not last, since VideoLookupLayer::refresh() shows its layer
            // whenever there is a card to place. An opacity of 0 holds through that. The layer
            // owns the effect and deletes it when nullptr is set below.
            auto* hidden = new QGraphicsOpacityEffect(layer);
            hidden->setOpacity(0);
            layer->setGraphicsEffect(hidden);
        } else {
            layer->setGraphicsEffect(nullptr);
        }
    }
    if (!presented) {
        // The full-screen picture lets go before this one attaches, for the same reason as in
        // toggleFullscreen().
        if (m_fullscreenView)
            m_fullscreenView->setPictureShown(false);
        m_picture->setPictureShown(true);
        // The lookup layer lost its subtitle frame above, and without this it would place the next
        // card as if no line were there.
        m_subtitleLayer->reportFrameAgain();
    }
}

void VideoModuleView::dismissFullscreen()
{
    m_fullscreen->dismiss();
}

// Joins one subtitle layer with its lookup layer and both with this screen. It is called once for
// the screen's own pair and once for each full-screen view. The frame goes straight from one layer
// to the other, so each card is placed by the box on its own picture.
void VideoModuleView::attachOverlay(VideoSubtitleLayer& subtitles, VideoLookupLayer& lookup)
{
    connect(&subtitles, &VideoSubtitleLayer::wordHovered, this, &VideoModuleView::handleWordHover);
    // A selected word is treated as a hovered one, so a click or a drag selection leads to the
    // same pause, draft and lookup.
    connect(&subtitles, &VideoSubtitleLayer::wordSelected, this,
            [this](const QString& word, const std::optional<QRectF>& frame) { handleWordHover(word, true, frame); });
    connect(&subtitles, &VideoSubtitleLayer::frameChanged, &lookup, &VideoLookupLayer::setSubtitleFrame);
    connect(&lookup, &VideoLookupLayer::closeRequested, this, &VideoModuleView::closeWordLookup);
    connect(&lookup, &VideoLookupLayer::hoverChanged, this, &VideoModuleView::handleLookupCardHover);
}

void VideoModuleView::handleWordHover(const QString& word, bool isHovering, const std::optional<QRectF>& frame)
{
    if (!isHovering) {
        // A late leave of a word another enter has replaced changes nothing.
        if (!m_state->hoveredWord() || *m_state->hoveredWord() != word)
            return;
        // Only the word is cleared now. The hit stays, so the card can still be reached until the
        // timer fires.
        m_state->setHoveredWord(std::nullopt);
        m_hoverLookupTask.cancel();
        scheduleHoverDismissal();
        return;
    }
    // A word of white space only (a line of spaces, or markup that left
    // spaces) has nothing to look up: no pause, no card, no draft.
    if (text::trimmed(word).isEmpty())
        return;
    // The pause comes before the draft, which reads the player's current time.
    if (m_settings.flag(pauseOnHoverKey).value_or(true))
        m_player.pauseForSubtitleHover();
    // makeHoverDraft() dereferences the path, so it may only be called with a video open.
    if (m_values.videoPath())
        makeHoverDraft(word);
    m_state->setHoveredWord(word);
    m_state->setSelectedWord(word);
    m_state->setHoveredWordFrame(frame);
    // Ends the lookup of the word before and stops a dismissal that its leaving has started, which
    // would otherwise be left running under the new word.
    cancelHoverTasks();
    // A word already found gets its card at once, without a lookup. Only hits are stored, so a
    // word without an entry is looked up again on its next hover.
    if (const auto cached = m_hoverHitCache.constFind(word); cached != m_hoverHitCache.constEnd()) {
        m_state->setHoveredHit(*cached);
        return;
    }
    // The old hit must go before the lookup starts, or the card of the last word would stand
    // beside this one.
    m_state->setHoveredHit(std::nullopt);
    m_hoverLookupTask.start([this, word](CancelToken token) { return hoverLookup(word, token); });
}

// Gathers what the card's add actions need: file, title, time, and the bounds and text of the
// current line. Between two lines the draft has no line, and without capture tools the draft set
// before stays as it is.
void VideoModuleView::makeHoverDraft(const QString& word)
{
    const std::shared_ptr<MiningCaptureTools> tools = m_model.captureTools();
    if (!tools)
        return;
    std::optional<std::pair<double, double>> line;
    std::optional<QString> lineText;
    if (const std::optional<qsizetype> index = currentCueIndex()) {
        const VideoSubtitleCue& cue = m_values.subtitles()[*index];
        line = std::pair{cue.start, cue.end};
        lineText = cue.text;
    }
    m_state->setMiningDraft(ReaderContextDrafts::video(*tools, QUrl::fromLocalFile(*m_values.videoPath()),
                                                       m_values.videoTitle().value_or(QString()), m_player.currentTime(), line,
                                                       lineText, word));
}

QCoro::Task<void> VideoModuleView::hoverLookup(QString word, CancelToken token)
{
    // An empty hoveredWord() differs from any word too, so leaving the word ends the lookup just
    // as moving to another does.
    if (token.isCancelled() || m_state->hoveredWord() != word)
        co_return;
    QCoro::Task<void> lookup = m_model.lookupWord(word, token);
    co_await std::move(lookup);
    // Asked again because the pointer may have moved on while the lookup was awaited; a late
    // answer must not replace the newer word's card.
    if (token.isCancelled() || m_state->hoveredWord() != word)
        co_return;
    // The model's result is shared with the dictionary screen: only a result
    // for this very word counts; anything else is no entry.
    const std::optional<LookupResult>& result = m_model.lookupResult();
    // Compared with the trimmed word: hovering "дом " expects the query "дом". The cache below
    // keeps the word as hovered, which is also how handleWordHover() asks for it.
    if (!result || result->query != text::trimmed(word) || !result->hit)
        co_return;
    // Copied, because the reference leads into the model, whose result the next lookup can
    // replace.
    const LookupHit hit = *result->hit;
    m_hoverHitCache.insert(word, hit);
    m_state->setHoveredHit(hit);
}

void VideoModuleView::scheduleHoverDismissal()
{
    // Starting a running timer begins its time anew, so the 500 ms count from the last leave.
    m_hoverDismissTimer.start();
}

void VideoModuleView::dismissHover()
{
    // The pointer is back on a word or has reached the card, so everything stays. Leaving either
    // one starts the timer again.
    if (m_state->hoveredWord() || m_state->isHoveringLookupCard())
        return;
    m_state->setHoveredHit(std::nullopt);
    m_state->setSelectedWord(std::nullopt);
    m_state->setHoveredWordFrame(std::nullopt);
    if (m_player.resumesAfterSubtitleHover()) {
        // The flag is cleared before playing, so one hover resumes the video once at most. A video
        // without the flag stays paused.
        m_player.setResumesAfterSubtitleHover(false);
        m_player.play();
    }
}

// Ends the lookup at once, wherever the pointer is. Unlike dismissHover() it asks nothing first
// and also clears the hovered word and the card's hover flag. A flag left set would make later
// dismissals return early.
void VideoModuleView::closeWordLookup()
{
    // Cancelled first, so that no running lookup can set a hit after the state is cleared.
    cancelHoverTasks();
    m_state->setHoveredWord(std::nullopt);
    m_state->setSelectedWord(std::nullopt);
    m_state->setHoveredHit(std::nullopt);
    m_state->setHoveredWordFrame(std::nullopt);
    m_state->setHoveringLookupCard(false);
    if (m_player.resumesAfterSubtitleHover()) {
        m_player.setResumesAfterSubtitleHover(false);
        m_player.play();
    }
}

// The card keeps itself open: entering it stops the countdown begun by leaving the word, and
// leaving it begins a new one.
void VideoModuleView::handleLookupCardHover(bool isHovering)
{
    m_state->setHoveringLookupCard(isHovering);
    if (isHovering)
        m_hoverDismissTimer.stop();
    else
        scheduleHoverDismissal();
}

void VideoModuleView::cancelHoverTasks()
{
    m_hoverLookupTask.cancel();
    m_hoverDismissTimer.stop();
}

// Brings in options changed anywhere, this panel's own switches included, for which the values are
// merely set again. Autoplay is not handled, as it is read only when a video is loaded.
void VideoModuleView::settingChanged(const QString& key)
{
    if (key == pauseAtEndKey) {
        m_player.setPauseAtCueEnd(m_settings.flag(key).value_or(false));
        m_panel->setPauseAtCueEnd(m_player.pauseAtCueEnd());
    } else if (key == skipSilenceKey) {
        m_player.setSkipSilence(m_settings.flag(key).value_or(false));
        m_panel->setSkipSilence(m_player.skipSilence());
    } else if (key == pauseOnHoverKey) {
        m_panel->setPauseOnSubtitleHover(m_settings.flag(key).value_or(true));
    }
}

// Compares the line's id and not its index, since a newly loaded track can have a different line
// at the same index. When a line ends with none after it, the id becomes empty, which also counts
// as a change and clears the text and the cue end.
void VideoModuleView::followCurrentLine()
{
    const std::optional<qsizetype> index = currentCueIndex();
    const std::optional<QUuid> id = index ? std::optional<QUuid>(m_values.subtitles()[*index].id) : std::nullopt;
    if (id != m_currentCueId) {
        // A new line (by identity: a new parse gives new lines).
        m_currentCueId = id;
        m_player.setActiveCueEnd(index ? std::optional<double>(m_values.subtitles()[*index].end) : std::nullopt);
        // The card of the old line goes; a paused video stays paused, and
        // the pointer's place on the card is kept.
        m_state->setHoveredWord(std::nullopt);
        m_state->setSelectedWord(std::nullopt);
        m_state->setHoveredWordFrame(std::nullopt);
        m_state->setHoveredHit(std::nullopt);
        cancelHoverTasks();
        m_subtitleLayer->setText(index ? std::optional<QString>(m_values.subtitles()[*index].text) : std::nullopt);
    }
    // Outside the check on purpose: a new track with no current line leaves the id empty as
    // before, but the panel still has to be told.
    m_panel->setCurrentCueIndex(index);
}

// Runs on a changed value, on the start or end of an import and on a language change, so it sets
// all texts anew each time. The title falls back from the stored one to the file's name, and to a
// placeholder without a video: "/v/film.mkv" with no title shows "film.mkv".
void VideoModuleView::refresh()
{
    m_back->setText(KorvanelLocalization::text(QStringLiteral("Библиотека")));
    m_add->setText(KorvanelLocalization::text(QStringLiteral("Добавить видео")));
    m_add->setEnabled(!m_library.isImporting());
    QString title;
    if (m_values.videoTitle())
        title = *m_values.videoTitle();
    else if (!m_values.videoPath())
        title = KorvanelLocalization::text(QStringLiteral("Видео не выбрано"));
    else
        title = QFileInfo(*m_values.videoPath()).fileName();
    m_title->setText(title);
    const bool hasVideo = m_values.videoPath().has_value();
    m_picture->setHasVideo(hasVideo);
    m_bar->setBarEnabled(hasVideo);
}

// The three messages are independent and may stand together. Each label is hidden when its source
// has no message.
void VideoModuleView::refreshErrors()
{
    const auto show = [](QLabel* label, const std::optional<QString>& text) {
        label->setVisible(text.has_value());
        label->setText(text.value_or(QString()));
    };
    show(m_libraryError, m_library.errorMessage());
    show(m_subtitleErrorLabel, m_subtitleError);
    show(m_playbackError, m_player.playbackError());
}

void VideoModuleView::setSubtitleError(const std::optional<QString>& error)
{
    m_subtitleError = error;
    refreshErrors();
}

void VideoModuleView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

// Chooses between the panel beside the picture and the panel below it. At width 1000 the player
// gets 1000 - 40 - 290 - 12 = 658, so the panel stands beside it. At 800 it would get 458, less
// than 640, so the panel goes below. The limit lies at a width of 982, the first one that is wide.
void VideoModuleView::applyLayout()
{
    // From the width of the whole screen: the player's width beside the panel.
    const int rootWidth = width();
    const int playerWidth = rootWidth - 2 * outerInset - panelWidth - panelGap;
    m_narrow = playerWidth < narrowBelow;
    if (m_narrow) {
        // The column takes the full width here: 800 gives 760 and a 16:9 picture height of 427.5,
        // rounded to 428. The bound of 0 keeps a very small screen from giving a negative height.
        const int columnWidth = std::max(0, rootWidth - 2 * outerInset);
        m_body->setDirection(QBoxLayout::TopToBottom);
        m_body->setSpacing(14);
        m_body->setStretchFactor(m_playerColumn, 0);
        m_picture->setFixedHeight(int(std::lround(columnWidth * 9.0 / 16)));
        // Undoes the fixed width that the wide layout has set; without both calls the panel would
        // stay 290 wide.
        m_panel->setMinimumWidth(0);
        m_panel->setMaximumWidth(QWIDGETSIZE_MAX);
        m_panel->setFixedHeight(narrowPanelHeight);
        // An empty alignment lets the panel fill the width; with AlignTop it would keep to its own
        // size.
        m_body->setAlignment(m_panel, Qt::Alignment());
    } else {
        m_body->setDirection(QBoxLayout::LeftToRight);
        m_body->setSpacing(panelGap);
        m_body->setStretchFactor(m_playerColumn, 1);
        const double pictureHeight = playerWidth * 9.0 / 16;
        m_picture->setFixedHeight(int(std::lround(pictureHeight)));
        // Width 658 gives a picture of 370.125 and so a panel of 408.125, rounded to 408. The sum
        // is rounded once, from the exact picture height.
        m_panel->setFixedSize(panelWidth, int(std::lround(pictureHeight + 8 + 30)));
        m_body->setAlignment(m_panel, Qt::AlignTop);
    }
}

void VideoModuleView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

void VideoModuleView::openImporter(MediaImportKind kind)
{
    // The chooser's answer may be empty. loadSubtitle() takes it as it is and does nothing then,
    // while a video is loaded only after the check here.
    const std::optional<QString> chosen = fileChooser()(this, kind);
    if (kind == MediaImportKind::subtitles)
        loadSubtitle(chosen);
    else if (chosen)
        loadVideo(*chosen);
}

// Only the first URL is used, however many were dropped. The result is false just for an empty
// list; a URL without a path counts as handled though nothing is loaded.
bool VideoModuleView::loadDroppedURL(const QList<QUrl>& urls, MediaImportKind kind)
{
    if (urls.isEmpty())
        return false;
    const QUrl& url = urls.first();
    // Not filtered here: the library's import decides, and a URL that is no
    // file fails there with its message.
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    if (path.isEmpty())
        return true;
    if (kind == MediaImportKind::subtitles)
        loadSubtitle(path);
    else
        loadVideo(path);
    return true;
}

void VideoModuleView::loadVideo(const QString& path)
{
    // The coroutine is static and gets its objects as QPointers, so it can go on after this screen
    // is gone. Its task is not awaited: the call returns once the import first suspends.
    runLoadVideo(this, &m_library, &m_player, &m_values, &m_settings, path);
}

void VideoModuleView::loadSubtitle(const std::optional<QString>& path)
{
    if (!path || !m_values.selectedItemID())
        return;
    // The item's id is fixed now, so the subtitles go to the video open at this moment even if
    // another one is opened during the import. Without an open item there is nothing to attach
    // them to.
    runLoadSubtitle(this, &m_library, &m_player, &m_values, *path, *m_values.selectedItemID());
}

// Imports the file, saves the position of the video it replaces and then switches the values and
// the player over. What was open at the start is remembered before the wait, to notice a change
// made in the meantime.
QCoro::Task<void> VideoModuleView::runLoadVideo(QPointer<VideoModuleView> screen, QPointer<LocalMediaLibrary> library,
                                                QPointer<LocalVideoPlayerState> player, QPointer<VideoModuleValues> values,
                                                SettingsStore* settings, QString path)
{
    const std::optional<QUuid> openAtStart = values->selectedItemID();
    std::optional<LocalMediaItem> item = co_await library->importFile(path, LocalMediaKind::video);
    // After the wait every pointer may have become null. A missing item means the import gave
    // nothing to play, and the open video stays.
    if (!item || !library || !player || !values)
        co_return;
    if (values->selectedItemID() != openAtStart)
        co_return; // another video was opened meanwhile: the new item only joins the library
    // The old position must be saved before load() below gives the player another file. While a
    // position is being restored the player's time is not yet the viewer's place, so the stored
    // one is kept.
    if (openAtStart && !player->isRestoringPosition()) {
        const double time = player->currentTime();
        const double duration = player->duration();
        library->update(*openAtStart, true, [time, duration](LocalMediaItem& old) {
            // A duration of 0 or less does not overwrite the one stored earlier.
            old.videoTime = time;
            if (duration > 0)
                old.videoDuration = duration;
        });
    }
    // The screen is optional from here on: values and player are switched even when it has gone.
    if (screen) {
        screen->closeWordLookup();
        screen->setSubtitleError(std::nullopt);
    }
    // The old lines go before the new path is set, so they never stand with the new video. Values
    // and player each hold a track, and both must be emptied.
    values->setSubtitles({});
    player->setSubtitleCues({});
    const QString copy = library->mediaPath(*item);
    values->setSelectedItemID(item->id);
    values->setVideoPath(copy);
    values->setVideoTitle(item->title);
    library->update(item->id, true, [](LocalMediaItem& opened) { opened.lastOpenedAt = QDateTime::currentDateTimeUtc(); });
    // Starts at 0 and plays at once only if autoplay is stored as on.
    player->load(copy, settings->flag(autoplayKey).value_or(false), 0);
}

// Imports a subtitle file for the item with the given id, then shows its lines if that item is
// still open. A failed import leaves the present track alone and only sets the message.
QCoro::Task<void> VideoModuleView::runLoadSubtitle(QPointer<VideoModuleView> screen, QPointer<LocalMediaLibrary> library,
                                                   QPointer<LocalVideoPlayerState> player, QPointer<VideoModuleValues> values,
                                                   QString path, QUuid id)
{
    QString text;
    try {
        text = co_await library->importSubtitles(path, id);
    } catch (const MediaFailure& failure) {
        if (screen) {
            screen->setSubtitleError(KorvanelLocalization::text(QStringLiteral("Не удалось прочитать субтитры: %@"))
                                         .replace(QStringLiteral("%@"), failure.localizedDescription()));
        }
        co_return;
    }
    // The library is not checked, as nothing below uses it.
    if (!values || !player || values->selectedItemID() != id)
        co_return; // the file stays with the item it was imported for
    const VideoSubtitleTrack cues = SubtitleParser::parse(text);
    // A file without lines still replaces the track, so the old lines disappear and the message
    // below says why. With lines, the same place clears an earlier error.
    values->setSubtitles(cues);
    player->setSubtitleCues(cues);
    if (screen) {
        screen->setSubtitleError(
            cues.isEmpty() ? std::optional<QString>(KorvanelLocalization::text(QStringLiteral("В файле не найдено субтитров.")))
                           : std::nullopt);
    }
}

} // namespace korvanel
