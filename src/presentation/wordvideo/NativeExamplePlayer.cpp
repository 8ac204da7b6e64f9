/*
 * Plays a single clip through an mpv session that is created when the widget is first shown. If
 * the picture is drawn into the widget, loading waits for the base class to report a render
 * context; with another video output it starts at once. Events from mpv then set the loaded and
 * failed flags, which decide whether a picture is drawn, whether the play mark appears and whether
 * a click does anything. The failed flag is never cleared, so another attempt takes a new player.
 */
#include "presentation/wordvideo/NativeExamplePlayer.h"

#include "base/engines/MpvEngine.h"

#include "presentation/WordVideoLinks.h"
#include "presentation/mpv/MpvSession.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <mpv/client.h>

namespace korvanel {

namespace {

struct Outputs {
    QString video;
    QString audio;
};

// One process-wide choice, built on first use. Each player copies it in its constructor, so a
// later change leaves existing players alone.
Outputs& chosenOutputs()
{
    static Outputs outputs;
    return outputs;
}

// Tag given to mpv with the observed property and returned in its change events, by which
// handleEvent recognises them.
constexpr quint64 pauseObserver = 1;

} // namespace

NativeExamplePlayer::NativeExamplePlayer(const QUrl& url, double volume, QWidget* parent)
    : MpvRenderWidget(parent)
    , m_url(url)
    , m_volume(WordVideoLinks::nativeVolume(volume))
    , m_videoOutput(chosenOutputs().video)
    , m_audioOutput(chosenOutputs().audio)
{
    // Takes focus by click and by Tab, so that Space reaches keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(url.toString());
    connect(this, &MpvRenderWidget::renderContextReady, this, &NativeExamplePlayer::loadClip);
    connect(this, &MpvRenderWidget::renderContextFailed, this, [this] {
        m_failed = true;
        Q_EMIT loadFailed();
    });
}

// Members are destroyed before the base class's destructor runs, so without this the base would
// still hold a pointer to a deleted session.
NativeExamplePlayer::~NativeExamplePlayer()
{
    // The render context goes before the handle.
    setSession(nullptr);
    m_mpv.reset();
}

void NativeExamplePlayer::setOutputs(const QString& videoOutput, const QString& audioOutput)
{
    chosenOutputs() = Outputs{videoOutput, audioOutput};
}

bool NativeExamplePlayer::rendersIntoWidget() const
{
    return m_videoOutput.isEmpty();
}

void NativeExamplePlayer::setVolume(double volume)
{
    // Kept even when no handle exists, because ensureHandle starts the session with this value.
    m_volume = WordVideoLinks::nativeVolume(volume);
    if (m_mpv)
        m_mpv->setNumber("volume", m_volume * 100);
}

bool NativeExamplePlayer::isPaused() const
{
    // Counts as paused when there is no handle or mpv cannot give the property.
    return !m_mpv || m_mpv->flag("pause").value_or(true);
}

void NativeExamplePlayer::setPaused(bool paused)
{
    if (m_mpv)
        m_mpv->setFlag("pause", paused);
}

void NativeExamplePlayer::togglePlayback()
{
    if (!m_mpv || !m_loaded)
        return;
    if (isPaused()) {
        // At the end the last frame stays: play again from the start.
        if (m_mpv->flag("eof-reached").value_or(false))
            m_mpv->command({"seek", "0", "absolute"});
        setPaused(false);
    } else {
        setPaused(true);
    }
}

QString NativeExamplePlayer::playerProperty(const char* name) const
{
    return m_mpv ? m_mpv->text(name) : QString();
}

void NativeExamplePlayer::ensureHandle()
{
    // Later shows reuse the handle, and after a failure they do not try again.
    if (m_mpv || m_failed)
        return;
    MpvSession::Options options{m_videoOutput, m_audioOutput, {}};
    // Passed as a start option so that the first sound already has the right level. mpv counts in
    // percent: 0.25 becomes "25.000".
    options.extra.append(std::pair<QByteArray, QByteArray>("volume", QByteArray::number(m_volume * 100, 'f', 3)));
    auto session = std::make_unique<MpvSession>(options);
    // The local session is destroyed on return and m_mpv stays null, so hasPlayer() remains false.
    if (!session->isValid()) {
        m_failed = true;
        Q_EMIT loadFailed();
        return;
    }
    mpvEngine()->mpv_observe_property(session->handle(), pauseObserver, "pause", MPV_FORMAT_FLAG);
    session->setEventHandler([this](const mpv_event& event) { handleEvent(event); });
    // Must be stored before the branches below, since loadClip returns at once without a handle.
    m_mpv = std::move(session);
    if (rendersIntoWidget())
        setSession(m_mpv.get()); // the clip loads once the render context exists
    else
        loadClip();
}

void NativeExamplePlayer::loadClip()
{
    // A render context that becomes ready again must not restart a clip that is already loaded.
    if (!m_mpv || m_loaded || m_failed)
        return;
    const QByteArray address = m_url.isLocalFile() ? m_url.toLocalFile().toUtf8() : m_url.toEncoded();
    // A negative result means the command itself was refused. A clip that cannot be opened is
    // reported later, through the end-of-file event.
    if (m_mpv->command({"loadfile", address, "replace"}) < 0) {
        m_failed = true;
        Q_EMIT loadFailed();
    }
}

void NativeExamplePlayer::handleEvent(const mpv_event& event)
{
    if (event.event_id == MPV_EVENT_FILE_LOADED) {
        m_loaded = true;
        Q_EMIT fileLoaded();
    } else if (event.event_id == MPV_EVENT_END_FILE) {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        // Other reasons for ending leave the flags alone. An error can also come after loading, so
        // the loaded flag is taken back and the picture repainted without the clip.
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            m_loaded = false;
            m_failed = true;
            update();
            Q_EMIT loadFailed();
        }
    } else if (event.event_id == MPV_EVENT_PROPERTY_CHANGE && event.reply_userdata == pauseObserver) {
        // The play mark depends on the pause state, so a change needs a repaint.
        update();
    }
}

bool NativeExamplePlayer::drawsPicture() const
{
    return m_loaded && !m_failed;
}

void NativeExamplePlayer::paintOverPicture(QPainter& painter)
{
    if (!m_loaded || m_failed || !isPaused())
        return;
    // A small play mark in the middle while the clip waits.
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = 20;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 140));
    painter.drawEllipse(centre, radius, radius);
    QPolygonF triangle;
    // The corners' x offsets -6, -6 and 10 average about -0.7, which keeps the triangle's centre
    // of mass close to the circle's centre.
    triangle << centre + QPointF(-6, -9) << centre + QPointF(-6, 9) << centre + QPointF(10, 0);
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawPolygon(triangle);
}

void NativeExamplePlayer::showEvent(QShowEvent* event)
{
    ensureHandle();
    MpvRenderWidget::showEvent(event);
}

void NativeExamplePlayer::hideEvent(QHideEvent* event)
{
    // Showing the widget again does not resume the clip; that takes a click, Space or
    // setPaused(false).
    setPaused(true);
    MpvRenderWidget::hideEvent(event);
}

void NativeExamplePlayer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        togglePlayback();
        event->accept();
        return;
    }
    MpvRenderWidget::mousePressEvent(event);
}

void NativeExamplePlayer::keyPressEvent(QKeyEvent* event)
{
    // Space with a modifier goes on to the base class.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        togglePlayback();
        event->accept();
        return;
    }
    MpvRenderWidget::keyPressEvent(event);
}

} // namespace korvanel
