/*
 * Assembles the fullscreen video screen: a picture at the bottom when the backend needs one, and
 * over it a layer with the top buttons, the canvas, the subtitle panel and the control bar.
 * Changes of the player or the subtitles lead to followCurrentLine, which finds the current cue
 * and passes it to the subtitle layer and the panel. A cue chosen in the panel goes the other way
 * and becomes a seek in the player. The player and the module values are held by reference and
 * must outlive the view.
 */
#include "video/FullscreenVideoView.h"

#include "model/KorvanelLocalization.h"
#include "presentation/PhraseTranslation.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"
#include "ui/SymbolButton.h"
#include "video/LocalVideoPlayerState.h"
#include "video/MpvPlaybackBackend.h"
#include "video/SubtitleParser.h"
#include "video/SubtitleTranscriptView.h"
#include "video/VideoControlBar.h"
#include "video/VideoKeyboardMonitor.h"
#include "video/VideoLookupLayer.h"
#include "video/VideoModuleValues.h"
#include "video/VideoOverlayLayout.h"
#include "video/VideoPictureView.h"
#include "video/VideoSubtitleLayer.h"
#include "video/VideoSubtitlePanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvanel {

namespace {

// Returns a plain string that does not follow a later language change, so the widgets call this
// again from their LanguageChange handling.
QString shown(const char* russian)
{
    return KorvanelLocalization::text(QString::fromUtf8(russian));
}

// The button is returned without a parent; the layout it is added to gives it one.
QPushButton* borderedButton(const QString& symbol)
{
    auto* button = new QPushButton;
    // In the colour of the button's text, on the light form as on the dark.
    button->setIcon(KorvanelSymbol::icon(symbol, button->palette().color(QPalette::ButtonText), 16));
    return button;
}

} // namespace

FullscreenVideoCanvas::FullscreenVideoCanvas(LocalVideoPlayerState& player, QWidget* parent) : QWidget(parent), m_player(player)
{
    setObjectName(VideoOverlayLayout::coordinateSpace.toString());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void FullscreenVideoCanvas::mousePressEvent(QMouseEvent* event)
{
    // A press accepted by a child widget of the canvas does not arrive here, so this toggles
    // playback on the bare picture area. Accepting it keeps it from going on to the parent.
    if (event->button() == Qt::LeftButton) {
        m_player.togglePlayback();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

FullscreenLabelButton::FullscreenLabelButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FullscreenLabelButton::sizeHint() const
{
    // QPushButton would measure its own text and icon, which this button does not use. As the size
    // policy is fixed, the hint of the label's layout becomes the real size.
    return layout() ? layout()->sizeHint() : QPushButton::sizeHint();
}

void FullscreenLabelButton::paintEvent(QPaintEvent*)
{
    // Only the widgets of the label are drawn.
}

FullscreenSubtitlePanel::FullscreenSubtitlePanel(KorvanelModel& model, QWidget* parent)
    : QWidget(parent)
    , m_timecodes(new FullscreenLabelButton)
    , m_chevron(new KorvanelSymbolView(QStringLiteral("chevron.down"), 14))
    , m_count(new SubtitleTimecodesLabel)
    , m_translate(new PhraseTranslationButton(model, QString(), true))
    , m_hide(new SymbolButton(QStringLiteral("sidebar.right")))
    , m_transcript(new SubtitleTranscriptView(model))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    // A plain button whose whole label takes the click.
    auto* label = new QHBoxLayout(m_timecodes);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(6);
    label->addWidget(m_chevron);
    label->addWidget(m_count);
    for (QWidget* part : {static_cast<QWidget*>(m_chevron), static_cast<QWidget*>(m_count)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->addWidget(m_timecodes);
    header->addStretch(1);
    header->addWidget(m_translate);
    m_hide->setTint(SymbolButton::Tint::secondary);
    header->addWidget(m_hide);
    column->addLayout(header);
    column->addWidget(m_transcript, 1);
    // With a factor of 0 this gives way to the transcript, which has factor 1. Once the transcript
    // is hidden it takes the free height and keeps the header at the top.
    column->addStretch(0);

    connect(m_timecodes, &QAbstractButton::clicked, this, [this] { setTimecodesExpanded(!m_expanded); });
    connect(m_hide, &QAbstractButton::clicked, this, &FullscreenSubtitlePanel::hideRequested);
    connect(m_transcript, &SubtitleTranscriptView::cueSelected, this, &FullscreenSubtitlePanel::cueSelected);
    refresh();
}

void FullscreenSubtitlePanel::setSubtitles(const VideoSubtitleTrack& cues)
{
    m_cues = cues;
    // The old index must not outlive the old cues, since refresh reads m_cues at m_current.
    // Clearing it also lets the same index through setCurrentCueIndex again, so the new transcript
    // gets its line marked.
    m_current.reset();
    m_transcript->setCues(cues);
    refresh();
}

void FullscreenSubtitlePanel::setCurrentCueIndex(std::optional<qsizetype> index)
{
    // An index outside the cues counts as no line: with 3 cues, -1 and 3 are both dropped. This
    // keeps m_current valid for refresh.
    if (index && (*index < 0 || *index >= m_cues.size()))
        index.reset();
    if (index == m_current)
        return; // the ticks bring the same line ten times a second
    m_current = index;
    m_transcript->setCurrentCueIndex(index);
    refresh();
}

void FullscreenSubtitlePanel::setTimecodesExpanded(bool expanded)
{
    m_expanded = expanded;
    refresh();
}

// Brings the widgets in line with m_expanded, m_cues and m_current; the setters store their value
// first and then call this. It also looks up the tooltip again, so a language change ends here
// too.
void FullscreenSubtitlePanel::refresh()
{
    m_chevron->setSymbolName(m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    m_count->setCount(m_cues.size());
    // The count may have changed its width, and the button's size comes from its label, so the
    // header has to measure it again.
    m_timecodes->updateGeometry();
    m_transcript->setVisible(m_expanded);
    m_translate->setVisible(m_current.has_value());
    // Without a current line the button is hidden and keeps its last text.
    if (m_current)
        m_translate->setText(m_cues[*m_current].text);
    m_hide->setToolTip(shown("Скрыть субтитры"));
    m_hide->setAccessibleName(m_hide->toolTip());
}

void FullscreenSubtitlePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    // The corners outside the rounded shape are left unpainted, so what lies behind the panel
    // shows there.
    painter.fillPath(shape, KorvanelEnvironment::of(this).systemColors.color(QPalette::Window));
}

void FullscreenSubtitlePanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

// The two layers are built on m_canvas, so the class must declare it before them: members are
// initialised in the order of declaration, not of this list.
FullscreenVideoView::FullscreenVideoView(KorvanelModel& model, LocalVideoPlayerState& player, VideoModuleValues& values,
                                         VideoScreenState& state, SettingsStore& settings, KeyHandler onKey,
                                         std::function<void()> onExit, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_values(values)
    , m_onExit(std::move(onExit))
    , m_layers(new QWidget(this))
    , m_exit(borderedButton(QStringLiteral("arrow.down.right.and.arrow.up.left")))
    , m_showPanel(borderedButton(QStringLiteral("captions.bubble")))
    , m_canvas(new FullscreenVideoCanvas(player))
    , m_subtitleLayer(new VideoSubtitleLayer(state, model, settings, m_canvas))
    , m_lookupLayer(new VideoLookupLayer(state, model, settings, m_canvas))
    , m_panel(new FullscreenSubtitlePanel(model))
    , m_bar(new VideoControlBar(player))
    , m_keys(new VideoKeyboardMonitor(this, std::move(onKey)))
{
    // Fills with black whatever the picture does not cover.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    // The picture under everything, only when the backend draws one.
    const auto* mpv = qobject_cast<const MpvPlaybackBackend*>(&player.backend());
    // The cast gives null for another kind of backend; then no picture view is made, and the
    // methods that use m_picture test for that.
    if (mpv && mpv->session().rendersThroughApi()) {
        m_picture = new VideoPictureView(player, this);
        // A newer sibling lies on top, so without this the picture would cover m_layers, which was
        // created before it.
        m_picture->lower();
    }

    auto* column = new QVBoxLayout(m_layers);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    retranslate();
    top->addWidget(m_exit);
    top->addStretch(1);
    top->addWidget(m_showPanel);
    column->addLayout(top);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(16);
    middle->addWidget(m_canvas, 1);
    middle->addWidget(m_panel, 0);
    column->addLayout(middle, 1);
    m_bar->setFullscreenForm(true);
    m_bar->setBarEnabled(true);
    // The bar's fullscreen button leaves the same way as the exit button. The handler may be
    // empty, and calling an empty std::function would throw, hence the test in both.
    m_bar->setOnToggleFullscreen([this] {
        if (m_onExit)
            m_onExit();
    });
    column->addWidget(m_bar);
    m_layers->raise();

    connect(m_exit, &QPushButton::clicked, this, [this] {
        if (m_onExit)
            m_onExit();
    });
    connect(m_showPanel, &QPushButton::clicked, this, [this] { setSubtitlePanelVisible(true); });
    connect(m_panel, &FullscreenSubtitlePanel::hideRequested, this, [this] { setSubtitlePanelVisible(false); });
    // A cue that starts before zero seeks to the beginning: -0.4 becomes 0.
    connect(m_panel, &FullscreenSubtitlePanel::cueSelected, this,
            [this](const VideoSubtitleCue& cue) { m_player.seek(std::max(cue.start, 0.0), true); });
    connect(&m_player, &LocalVideoPlayerState::changed, this, &FullscreenVideoView::followCurrentLine);
    // The cues go to the panel before the line, because setSubtitles clears its current index and
    // setCurrentCueIndex checks against the cues it holds.
    connect(&m_values, &VideoModuleValues::subtitlesChanged, this, [this] {
        m_panel->setSubtitles(m_values.subtitles());
        m_bar->setSubtitles(m_values.subtitles());
        followCurrentLine();
    });
    // The signals report later changes alone, so what the values and the player hold already is
    // fetched once by hand.
    m_panel->setSubtitles(m_values.subtitles());
    m_bar->setSubtitles(m_values.subtitles());
    setSubtitlePanelVisible(true);
    followCurrentLine();
}

FullscreenVideoView::~FullscreenVideoView() = default;

std::optional<qsizetype> FullscreenVideoView::currentCueIndex() const
{
    // Worked out anew on each call. The namespace picks the free function; the bare name would
    // find this method.
    return korvanel::currentCueIndex(m_values.subtitles(), m_player.currentTime(), m_player.pauseAtCueEnd(),
                                     m_player.isPlaying());
}

bool FullscreenVideoView::isSubtitlePanelVisible() const
{
    // Asks for the panel's own state: isVisible would be false as long as the view itself is not
    // shown.
    return !m_panel->isHidden();
}

// The panel and the button that brings it back take turns, so there is a way to reopen it whenever
// it is hidden.
void FullscreenVideoView::setSubtitlePanelVisible(bool visible)
{
    m_panel->setVisible(visible);
    m_showPanel->setVisible(!visible);
}

int FullscreenVideoView::panelWidth(int width)
{
    // 28 percent of the width, at most 320: a width of 1000 gives 280, while 1280 gives 358 and is
    // cut to 320.
    return std::min(int(std::lround(width * 0.28)), 320);
}

void FullscreenVideoView::setPictureShown(bool shown)
{
    if (m_picture)
        m_picture->setAttached(shown);
}

// Cues are compared by id, because after new subtitles the same index can name another cue. The
// subtitle layer gets its text just when the id changes. The panel gets the index each time: it
// drops repeats itself, but needs the index again after setSubtitles has cleared it, even if the
// id is the same.
void FullscreenVideoView::followCurrentLine()
{
    const std::optional<qsizetype> index = currentCueIndex();
    const std::optional<QUuid> id = index ? std::optional<QUuid>(m_values.subtitles()[*index].id) : std::nullopt;
    if (id != m_currentCueId) {
        m_currentCueId = id;
        m_subtitleLayer->setText(index ? std::optional<QString>(m_values.subtitles()[*index].text) : std::nullopt);
    }
    m_panel->setCurrentCueIndex(index);
}

void FullscreenVideoView::retranslate()
{
    m_exit->setText(shown("Выйти из полноэкранного режима"));
    m_showPanel->setText(shown("Субтитры"));
}

void FullscreenVideoView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void FullscreenVideoView::resizeEvent(QResizeEvent* event)
{
    // The picture and m_layers are in no layout of the view, so both are sized by hand here.
    QWidget::resizeEvent(event);
    if (m_picture)
        m_picture->setGeometry(rect());
    m_layers->setGeometry(rect());
    // The canvas has the stretch in the middle row and takes the width the panel leaves.
    m_panel->setFixedWidth(panelWidth(width()));
}

} // namespace korvanel
