/*
 * Lays out the subtitle side panel: a header with the count, the transcript or a load button in
 * its place, and three playback toggles. State comes in through the setters, and the user's
 * actions go out as signals; the panel neither opens files nor changes playback itself.
 * setSubtitles() has to come before setCurrentCueIndex(), which checks its index against the
 * stored cues, and a new track clears the current line. Files dragged over the panel bring up an
 * overlay, and the dropped URL leaves as a signal.
 */
#include "video/VideoSubtitlePanel.h"

#include "model/KorvanelLocalization.h"
#include "presentation/PhraseTranslation.h"
#include "ui/CompactToggle.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"
#include "video/SubtitleTranscriptView.h"
#include "video/VideoDropOverlay.h"

#include <QDragEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvanel {

namespace {

QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Without this QLabel guesses the format and could read text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(KorvanelStyles::font(KorvanelFont::callout, QFont::DemiBold));
    return label;
}

} // namespace

SubtitleTimecodesLabel::SubtitleTimecodesLabel(QWidget* parent)
    : QWidget(parent)
    , m_title(plainLabel(this))
    , m_open(plainLabel(this))
    , m_number(plainLabel(this))
    , m_close(plainLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* clock = new KorvanelSymbolView(QStringLiteral("clock"), 15, this);
    row->addWidget(clock);
    row->addWidget(m_title);
    row->addWidget(m_open);
    row->addWidget(m_number);
    row->addWidget(m_close);
    for (QLabel* secondary : {m_open, m_number, m_close})
        setTextColor(secondary, resolve(KorvanelTextStyle::secondary, KorvanelEnvironment::of(this)));
    refresh();
}

void SubtitleTimecodesLabel::setCount(qsizetype count)
{
    m_count = count;
    refresh();
}

QStringList SubtitleTimecodesLabel::shownTexts() const
{
    QStringList texts{m_title->text()};
    // isHidden() asks for the label's own flag, so the answer is right even before the window is
    // shown, when isVisible() would be false. A count of 12 gives the title, "(", "12" and ")"; a
    // count of 0 gives the title alone.
    for (QLabel* part : {m_open, m_number, m_close}) {
        if (!part->isHidden())
            texts.append(part->text());
    }
    return texts;
}

void SubtitleTimecodesLabel::refresh()
{
    m_title->setText(KorvanelLocalization::text(QStringLiteral("Таймкоды реплик")));
    m_open->setText(QStringLiteral("("));
    m_number->setText(QString::number(m_count));
    m_close->setText(QStringLiteral(")"));
    for (QLabel* part : {m_open, m_number, m_close})
        part->setVisible(m_count >= 1);
}

void SubtitleTimecodesLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

// Most widgets start without a parent and get one when their layout is installed. The overlay is
// given the panel at once because it stays outside the layout and is sized in resizeEvent().
VideoSubtitlePanel::VideoSubtitlePanel(KorvanelModel& model, QWidget* parent)
    : QWidget(parent)
    , m_count(new SubtitleTimecodesLabel)
    , m_translate(new PhraseTranslationButton(model, QString(), true))
    , m_replace(new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Заменить субтитры…")), std::nullopt, 38))
    , m_load(new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Загрузить субтитры…")), std::nullopt, 38))
    , m_loadArea(new QWidget)
    , m_transcriptCard(new KorvanelCardFrame(10, 0.28))
    , m_transcript(new SubtitleTranscriptView(model))
    , m_pauseAtEnd(new CompactToggle(InterfaceText::key(QStringLiteral("Пауза в конце реплики"))))
    , m_skipSilence(new CompactToggle(InterfaceText::key(QStringLiteral("Пропускать тишину"))))
    , m_pauseOnHover(new CompactToggle(InterfaceText::key(QStringLiteral("Останавливать видео при наведении на субтитры"))))
    , m_overlay(new VideoDropOverlay(VideoDropOverlay::Form::subtitles, this))
{
    // Without this Qt delivers no drag or drop events to the panel.
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(m_count);
    header->addStretch(1);
    header->addWidget(m_translate);
    column->addLayout(header);
    m_replace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_replace);
    auto* cardLayout = new QVBoxLayout(m_transcriptCard);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(m_transcript);
    column->addWidget(m_transcriptCard, 1);
    auto* loadLayout = new QVBoxLayout(m_loadArea);
    loadLayout->setContentsMargins(0, 0, 0, 0);
    loadLayout->addStretch(1);
    loadLayout->addWidget(m_load, 0, Qt::AlignHCenter);
    loadLayout->addStretch(1);
    // Has the same stretch as the transcript card: refresh() shows one of the two, and that one
    // takes the free height.
    column->addWidget(m_loadArea, 1);
    column->addWidget(new KorvanelDivider);
    for (CompactToggle* toggle : {m_pauseAtEnd, m_skipSilence, m_pauseOnHover}) {
        toggle->setFont(KorvanelStyles::font(KorvanelFont::callout));
        column->addWidget(toggle);
    }

    connect(m_replace, &QAbstractButton::clicked, this, &VideoSubtitlePanel::subtitlesRequested);
    connect(m_load, &QAbstractButton::clicked, this, &VideoSubtitlePanel::subtitlesRequested);
    connect(m_transcript, &SubtitleTranscriptView::cueSelected, this, &VideoSubtitlePanel::cueSelected);
    // toggled also fires when code calls setChecked(), so m_applying tells the setters' changes
    // from the user's.
    connect(m_pauseAtEnd, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_applying)
            Q_EMIT pauseAtCueEndToggled(on);
    });
    connect(m_skipSilence, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_applying)
            Q_EMIT skipSilenceToggled(on);
    });
    connect(m_pauseOnHover, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_applying)
            Q_EMIT pauseOnSubtitleHoverToggled(on);
    });
    refresh();
}

void VideoSubtitlePanel::setSubtitles(const VideoSubtitleTrack& cues)
{
    m_cues = cues;
    // The old index belongs to the old track. With it cleared, the same number in the new track
    // counts as a change and brings the new line's text.
    m_current.reset();
    m_transcript->setCues(cues);
    refresh();
}

void VideoSubtitlePanel::setCurrentCueIndex(std::optional<qsizetype> index)
{
    // An index outside the track counts as no line, which keeps the lookup in m_cues below in
    // range: with 5 cues, both -1 and 5 are dropped.
    if (index && (*index < 0 || *index >= m_cues.size()))
        index.reset();
    // The button's visibility is compared too. isVisible() is also false while the panel itself is
    // hidden, so a line is then applied again rather than skipped.
    if (index == m_current && m_translate->isVisible() == index.has_value())
        return; // the ticks bring the same line ten times a second
    m_current = index;
    m_transcript->setCurrentCueIndex(index);
    m_translate->setVisible(index.has_value());
    // Without a line the button is hidden and simply keeps its last text.
    if (index)
        m_translate->setText(m_cues[*index].text);
}

void VideoSubtitlePanel::setPauseAtCueEnd(bool on)
{
    // Not the user's change: nothing is written back.
    m_applying = true;
    // setChecked() emits toggled before it returns, so the flag need only cover this one call.
    m_pauseAtEnd->setChecked(on);
    m_applying = false;
}

void VideoSubtitlePanel::setSkipSilence(bool on)
{
    // Not the user's change: nothing is written back.
    m_applying = true;
    m_skipSilence->setChecked(on);
    m_applying = false;
}

void VideoSubtitlePanel::setPauseOnSubtitleHover(bool on)
{
    // Not the user's change: nothing is written back.
    m_applying = true;
    m_pauseOnHover->setChecked(on);
    m_applying = false;
}

// Brings visibility in line with m_cues and m_current, so both must be set before the call.
void VideoSubtitlePanel::refresh()
{
    const bool loaded = !m_cues.isEmpty();
    m_count->setCount(m_cues.size());
    m_replace->setVisible(loaded);
    m_transcriptCard->setVisible(loaded);
    m_loadArea->setVisible(!loaded);
    m_translate->setVisible(m_current.has_value());
}

void VideoSubtitlePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    KorvanelStyles::paintCard(painter, QRectF(rect()), 10, 0.28, KorvanelEnvironment::of(this));
}

void VideoSubtitlePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Covers the whole panel, margins included, and follows its size even while hidden.
    m_overlay->setGeometry(rect());
}

void VideoSubtitlePanel::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag without URLs is left unaccepted, so the panel is not offered its drop.
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    // The other children joined the panel after the overlay was made and would otherwise lie over
    // it.
    m_overlay->raise();
    m_overlay->show();
}

void VideoSubtitlePanel::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_overlay->hide();
    QWidget::dragLeaveEvent(event);
}

void VideoSubtitlePanel::dropEvent(QDropEvent* event)
{
    // A drop comes without a leave event, so the overlay has to be hidden here as well.
    m_overlay->hide();
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    event->acceptProposedAction();
    // Only the first URL is passed on when several are dropped; its type is not checked here.
    Q_EMIT subtitleDropped(urls.first());
}

} // namespace korvanel
