/*
 * Lays out the transport controls of the video player and ties them to one shared player state. A
 * click, drag or key goes to an operation of that state; its changed signal then runs refresh(),
 * which rewrites the symbols, tool tips, sliders and time text from the state's values, so the
 * handlers need not update the controls themselves. Whether the held subtitle track is empty
 * decides if the step and replay buttons work by time or by cue. The light and dark forms differ
 * in colours and in the full-screen button's symbol and tool tip.
 */
#include "video/VideoControlBar.h"

#include "model/KorvanelLocalization.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/SymbolButton.h"
#include "video/LocalVideoPlayerState.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>

#include <cmath>

namespace korvanel {

namespace {

// Slider values are ints, so 1000 steps a second leave room for about 596 hours; 12.345 s becomes
// step 12345.
constexpr int timeUnits = 1000;   // slider steps per second
constexpr int volumeUnits = 1000; // slider steps over 0…1

// Asks for the text anew at each call; refresh() relies on this to pick up another language.
QString shown(const char* russian)
{
    return KorvanelLocalization::text(QString::fromUtf8(russian));
}

} // namespace

VideoControlBar::VideoControlBar(LocalVideoPlayerState& player, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_back(new SymbolButton(QStringLiteral("backward.end.fill")))
    , m_play(new SymbolButton(QStringLiteral("play.fill")))
    , m_forward(new SymbolButton(QStringLiteral("forward.end.fill")))
    , m_timeLine(new QSlider(Qt::Horizontal))
    , m_readOut(new QLabel)
    , m_replay(new SymbolButton(QStringLiteral("arrow.counterclockwise")))
    , m_mute(new SymbolButton(QStringLiteral("speaker.wave.2.fill")))
    , m_volume(new QSlider(Qt::Horizontal))
    , m_fullscreen(new SymbolButton(QStringLiteral("arrow.up.left.and.arrow.down.right")))
{
    setFixedHeight(30);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    // The controls were made without a parent; adding them to the layout makes the bar their
    // owner. Only the time line gets a stretch factor, so it takes the width the others leave.
    for (QWidget* item : {static_cast<QWidget*>(m_back), static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_forward),
                          static_cast<QWidget*>(m_timeLine), static_cast<QWidget*>(m_readOut), static_cast<QWidget*>(m_replay),
                          static_cast<QWidget*>(m_mute), static_cast<QWidget*>(m_volume), static_cast<QWidget*>(m_fullscreen)})
        row->addWidget(item, item == m_timeLine ? 1 : 0, Qt::AlignVCenter);
    m_readOut->setTextFormat(Qt::PlainText);
    QFont caption = KorvanelStyles::font(KorvanelFont::caption);
    m_readOut->setFont(caption);
    // The label keeps to the width of its text, so a longer time takes space from the time line.
    m_readOut->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_volume->setFixedWidth(80);
    m_volume->setRange(0, volumeUnits);
    m_timeLine->setMinimum(0);
    m_fullscreen->hide();

    connect(m_back, &QAbstractButton::clicked, this, &VideoControlBar::back);
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_player.togglePlayback(); });
    connect(m_forward, &QAbstractButton::clicked, this, &VideoControlBar::forward);
    connect(m_replay, &QAbstractButton::clicked, this, &VideoControlBar::replay);
    connect(m_mute, &QAbstractButton::clicked, this, &VideoControlBar::toggleMute);
    connect(m_fullscreen, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, hence the test.
        if (m_onToggleFullscreen)
            m_onToggleFullscreen();
    });
    // Only the user's moves seek: drags, clicks on the groove, keys.
    connect(m_timeLine, &QSlider::sliderMoved, this,
            [this](int value) { m_player.seek(double(value) / timeUnits, m_player.isPlaying()); });
    // A drag is reported by sliderMoved and also arrives here as SliderMove, so that action is
    // skipped to avoid a second seek. For the other actions sliderPosition() already holds the new
    // place while value() is still the old one, which is why the position is read.
    connect(m_timeLine, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            m_player.seek(double(m_timeLine->sliderPosition()) / timeUnits, m_player.isPlaying());
    });
    connect(m_volume, &QSlider::sliderMoved, this, [this](int value) { m_player.setVolume(double(value) / volumeUnits); });
    // The same split as for the time line: drags come through sliderMoved, clicks on the groove
    // and keys through here.
    connect(m_volume, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            m_player.setVolume(double(m_volume->sliderPosition()) / volumeUnits);
    });
    connect(&m_player, &LocalVideoPlayerState::changed, this, &VideoControlBar::refresh);
    // No signal has come yet, so the first symbols, texts and slider positions are filled in
    // directly.
    refresh();
}

// Keeps its own copy of the track. The refresh is needed because an empty and a non-empty track
// give the buttons different tool tips.
void VideoControlBar::setSubtitles(const VideoSubtitleTrack& cues)
{
    m_subtitles = cues;
    refresh();
}

void VideoControlBar::setBarEnabled(bool enabled)
{
    setEnabled(enabled);
    // The effect is made once and then reused; setGraphicsEffect() makes the widget its owner.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(enabled ? 1.0 : 0.45);
}

void VideoControlBar::setFullscreenForm(bool dark)
{
    m_dark = dark;
    // An invalid colour differs from any valid one, so refresh() sets the label's colour again for
    // the new form.
    m_readOutColor = QColor();
    for (SymbolButton* button : {m_back, m_play, m_forward, m_replay, m_mute, m_fullscreen})
        button->setColor(dark ? QColor(Qt::white) : QColor());
    refresh();
    update();
}

void VideoControlBar::setOnToggleFullscreen(std::function<void()> action)
{
    m_onToggleFullscreen = std::move(action);
    m_fullscreen->setVisible(bool(m_onToggleFullscreen));
}

// Rounds down: 125.7 gives 125 whole seconds and "2:05", while 0 gives "0:00". The upper bound
// keeps the conversion to qint64 in range, since converting a double that does not fit is
// undefined.
QString VideoControlBar::formatTime(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return QStringLiteral("00:00");
    const double whole = std::floor(seconds);
    if (whole > 9e15)
        return QStringLiteral("00:00");
    const qint64 s = qint64(whole);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// For example, 0.125 becomes 12.5 and then 13.
long VideoControlBar::volumePercent(double volume)
{
    return std::lround(volume * 100);
}

// With cues the player picks the target line. Without them isPlaying() is passed along, so that
// the step asks for no change between playing and paused.
void VideoControlBar::back()
{
    if (!m_subtitles.isEmpty())
        m_player.seekToPreviousCue(m_subtitles);
    else
        m_player.seek(m_player.currentTime() - 5, m_player.isPlaying());
}

void VideoControlBar::forward()
{
    if (!m_subtitles.isEmpty())
        m_player.seekToNextCue(m_subtitles);
    else
        m_player.seek(m_player.currentTime() + 5, m_player.isPlaying());
}

// Without cues this asks for playback from 0 even when the video is paused, unlike the 5-second
// steps.
void VideoControlBar::replay()
{
    if (!m_subtitles.isEmpty())
        m_player.replayCurrentCue(m_subtitles);
    else
        m_player.seek(0, true);
}

// Muted means volume 0; the bar has no separate flag for it. Unmuting asks for the earlier volume
// but at least 0.1, so a remembered 0 or 0.02 still gives audible sound.
void VideoControlBar::toggleMute()
{
    if (m_player.volume() > 0)
        m_player.setVolume(0);
    else
        m_player.setVolume(std::max(m_player.volumeBeforeMute(), 0.1));
}

// Runs on every change of the player state as well as on a new track, form, language or
// appearance. It must not seek by itself: setValue() raises neither sliderMoved nor
// actionTriggered while the handle is not held.
void VideoControlBar::refresh()
{
    const bool lines = !m_subtitles.isEmpty();
    const bool playing = m_player.isPlaying();
    m_back->setToolTip(lines ? shown("Предыдущая реплика") : shown("Назад на 5 секунд"));
    m_back->setAccessibleName(m_back->toolTip());
    m_play->setSymbolName(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_play->setToolTip(playing ? shown("Пауза") : shown("Воспроизвести"));
    m_play->setAccessibleName(m_play->toolTip());
    m_forward->setToolTip(lines ? shown("Следующая реплика") : shown("Вперёд на 5 секунд"));
    m_forward->setAccessibleName(m_forward->toolTip());
    m_replay->setToolTip(lines ? shown("Повторить реплику") : shown("Начать сначала"));
    m_replay->setAccessibleName(m_replay->toolTip());
    const bool muted = m_player.volume() == 0;
    m_mute->setSymbolName(muted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill"));
    m_mute->setToolTip(muted ? shown("Включить звук") : shown("Выключить звук"));
    m_mute->setAccessibleName(m_mute->toolTip());
    m_fullscreen->setSymbolName(m_dark ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                       : QStringLiteral("arrow.up.left.and.arrow.down.right"));
    m_fullscreen->setToolTip(m_dark ? shown("Выйти из полноэкранного режима") : shown("Во весь экран"));
    m_fullscreen->setAccessibleName(m_fullscreen->toolTip());

    // A duration of 0 counts as 0.1 s, which gives 100 steps instead of an empty range. The
    // maximum is set before the value because the slider cuts a value to its current range.
    const double span = std::max(m_player.duration(), 0.1);
    m_timeLine->setMaximum(int(std::lround(span * timeUnits)));
    // While the user holds the handle, the playing time must not pull it away.
    if (!m_timeLine->isSliderDown())
        m_timeLine->setValue(int(std::lround(std::clamp(m_player.currentTime(), 0.0, span) * timeUnits)));
    m_readOut->setText(formatTime(m_player.currentTime()) + QStringLiteral(" / ") + formatTime(m_player.duration()));
    // Set again only when the appearance changed it: the ticks come ten times a second.
    const QColor readOutColor = m_dark ? QColor(255, 255, 255, int(std::lround(0.82 * 255)))
                                       : resolve(KorvanelTextStyle::secondary, KorvanelEnvironment::of(this));
    if (readOutColor != m_readOutColor) {
        m_readOutColor = readOutColor;
        setTextColor(m_readOut, readOutColor);
    }

    // A held volume handle is left alone for the same reason.
    if (!m_volume->isSliderDown())
        m_volume->setValue(int(std::lround(m_player.volume() * volumeUnits)));
    const QString percent = QString::number(volumePercent(m_player.volume())) + QLatin1Char('%');
    m_volume->setToolTip(shown("Громкость видео") + QStringLiteral(": ") + percent);
    m_volume->setAccessibleName(shown("Громкость видео"));
    m_volume->setAccessibleDescription(percent);
}

void VideoControlBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The light form lays 6 percent of the primary text colour over what is beneath, so the tint
    // follows the appearance in use.
    QColor fill = m_dark ? QColor(Qt::black) : resolve(KorvanelTextStyle::primary, KorvanelEnvironment::of(this));
    fill.setAlphaF(m_dark ? 0.82 : 0.06);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, fill);
}

// Tool tips and the read-out colour are stored in the child widgets and would stay in the old
// language or appearance without a refresh. The event still goes on to QWidget.
bool VideoControlBar::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == KorvanelEnvironment::changeEventType())
        refresh();
    return QWidget::event(event);
}

} // namespace korvanel
