#include "presentation/wordvideo/NativeExamplePlayer.h"

#include "presentation/WordVideoLinks.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <clocale>

namespace korvanel {

namespace {

struct Outputs {
    QString video;
    QString audio;
};

Outputs& chosenOutputs()
{
    static Outputs outputs;
    return outputs;
}

void* procAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(QByteArray(name))) : nullptr;
}

// Called on mpv's threads: the work is done on the main thread.
void wakeUp(void* context)
{
    QPointer<NativeExamplePlayer> target = *static_cast<QPointer<NativeExamplePlayer>*>(context);
    if (target)
        QMetaObject::invokeMethod(target.data(), "drainEvents", Qt::QueuedConnection);
}

void renderWanted(void* context)
{
    QPointer<NativeExamplePlayer> target = *static_cast<QPointer<NativeExamplePlayer>*>(context);
    if (target)
        QMetaObject::invokeMethod(target.data(), "renderUpdate", Qt::QueuedConnection);
}

constexpr quint64 pauseObserver = 1;

} // namespace

NativeExamplePlayer::NativeExamplePlayer(const QUrl& url, double volume, QWidget* parent)
    : QOpenGLWidget(parent)
    , m_url(url)
    , m_volume(WordVideoLinks::nativeVolume(volume))
    , m_videoOutput(chosenOutputs().video)
    , m_audioOutput(chosenOutputs().audio)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(url.toString());
}

NativeExamplePlayer::~NativeExamplePlayer()
{
    // The widget's own destructor ends the context: nothing may call back here then.
    if (QOpenGLContext* own = context())
        own->disconnect(this);
    freeRenderContext();
    if (m_handle) {
        mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
        mpv_terminate_destroy(m_handle);
        m_handle = nullptr;
    }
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
    m_volume = WordVideoLinks::nativeVolume(volume);
    if (!m_handle)
        return;
    double percent = m_volume * 100;
    mpv_set_property(m_handle, "volume", MPV_FORMAT_DOUBLE, &percent);
}

bool NativeExamplePlayer::isPaused() const
{
    if (!m_handle)
        return true;
    int paused = 1;
    mpv_get_property(m_handle, "pause", MPV_FORMAT_FLAG, &paused);
    return paused != 0;
}

void NativeExamplePlayer::setPaused(bool paused)
{
    if (!m_handle)
        return;
    int flag = paused ? 1 : 0;
    mpv_set_property(m_handle, "pause", MPV_FORMAT_FLAG, &flag);
}

void NativeExamplePlayer::togglePlayback()
{
    if (!m_handle || !m_loaded)
        return;
    if (isPaused()) {
        // At the end the last frame stays: play again from the start.
        int ended = 0;
        if (mpv_get_property(m_handle, "eof-reached", MPV_FORMAT_FLAG, &ended) >= 0 && ended) {
            const char* command[] = {"seek", "0", "absolute", nullptr};
            mpv_command(m_handle, command);
        }
        setPaused(false);
    } else {
        setPaused(true);
    }
}

QString NativeExamplePlayer::playerProperty(const char* name) const
{
    if (!m_handle)
        return QString();
    char* value = mpv_get_property_string(m_handle, name);
    if (!value)
        return QString();
    QString text = QString::fromUtf8(value);
    mpv_free(value);
    return text;
}

void NativeExamplePlayer::ensureHandle()
{
    if (m_handle)
        return;
    // libmpv needs the C number format.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* handle = mpv_create();
    if (!handle) {
        m_failed = true;
        Q_EMIT loadFailed();
        return;
    }
    const auto set = [handle](const char* name, const char* value) { mpv_set_option_string(handle, name, value); };
    set("config", "no");
    set("terminal", "no");
    set("ytdl", "no");
    set("load-unsafe-playlists", "no");
    set("load-scripts", "no");
    set("osc", "no");
    set("input-default-bindings", "no");
    set("input-vo-keyboard", "no");
    set("input-cursor", "no");
    set("sub-auto", "no");
    set("audio-file-auto", "no");
    set("cover-art-auto", "no");
    set("load-auto-profiles", "no");
    set("hwdec", "no");
    set("idle", "yes");
    set("keep-open", "yes");
    set("pause", "yes");
    set("vo", rendersIntoWidget() ? "libmpv" : m_videoOutput.toUtf8().constData());
    if (!m_audioOutput.isEmpty())
        set("ao", m_audioOutput.toUtf8().constData());
    const QByteArray volume = QByteArray::number(m_volume * 100, 'f', 3);
    set("volume", volume.constData());
    if (mpv_initialize(handle) < 0) {
        mpv_terminate_destroy(handle);
        m_failed = true;
        Q_EMIT loadFailed();
        return;
    }
    // The wake-up context lives as long as the handle.
    m_wakeContext = std::make_unique<QPointer<NativeExamplePlayer>>(this);
    mpv_observe_property(handle, pauseObserver, "pause", MPV_FORMAT_FLAG);
    mpv_set_wakeup_callback(handle, wakeUp, m_wakeContext.get());
    m_handle = handle;
    if (!rendersIntoWidget())
        loadClip();
}

void NativeExamplePlayer::ensureRenderContext()
{
    if (!m_handle || m_render || !rendersIntoWidget() || !context())
        return;
    mpv_opengl_init_params glParameters{procAddress, nullptr};
    const char* apiType = MPV_RENDER_API_TYPE_OPENGL;
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(apiType)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glParameters},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&m_render, m_handle, parameters) < 0) {
        m_render = nullptr;
        m_failed = true;
        Q_EMIT loadFailed();
        return;
    }
    mpv_render_context_set_update_callback(m_render, renderWanted, m_wakeContext.get());
    // The context may go before the widget (a new top-level window).
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &NativeExamplePlayer::freeRenderContext, Qt::UniqueConnection);
    // The video output needs the render context before the clip loads.
    loadClip();
}

void NativeExamplePlayer::freeRenderContext()
{
    if (!m_render)
        return;
    makeCurrent();
    mpv_render_context_free(m_render);
    m_render = nullptr;
    doneCurrent();
}

void NativeExamplePlayer::loadClip()
{
    if (!m_handle || m_loaded || m_failed)
        return;
    const QByteArray address = m_url.isLocalFile() ? m_url.toLocalFile().toUtf8() : m_url.toEncoded();
    const char* command[] = {"loadfile", address.constData(), "replace", nullptr};
    if (mpv_command(m_handle, command) < 0) {
        m_failed = true;
        Q_EMIT loadFailed();
    }
}

void NativeExamplePlayer::drainEvents()
{
    while (m_handle) {
        mpv_event* event = mpv_wait_event(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        if (event->event_id == MPV_EVENT_FILE_LOADED) {
            m_loaded = true;
            Q_EMIT fileLoaded();
        } else if (event->event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                m_loaded = false;
                m_failed = true;
                update();
                Q_EMIT loadFailed();
            }
        } else if (event->event_id == MPV_EVENT_PROPERTY_CHANGE && event->reply_userdata == pauseObserver) {
            update();
        }
    }
}

void NativeExamplePlayer::renderUpdate()
{
    if (m_render && (mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME))
        update();
}

void NativeExamplePlayer::initializeGL()
{
    ensureRenderContext();
}

void NativeExamplePlayer::paintGL()
{
    QOpenGLFunctions* gl = context()->functions();
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    if (m_render && m_loaded && !m_failed) {
        const qreal ratio = devicePixelRatioF();
        mpv_opengl_fbo fbo{int(defaultFramebufferObject()), int(width() * ratio), int(height() * ratio), 0};
        int flipY = 1;
        mpv_render_param parameters[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_render(m_render, parameters) >= 0) {
            ++m_renderedFrames;
            Q_EMIT frameRendered();
        }
    }
    if (m_loaded && !m_failed && isPaused()) {
        // A small play mark in the middle while the clip waits.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        const qreal radius = 20;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawEllipse(centre, radius, radius);
        QPolygonF triangle;
        triangle << centre + QPointF(-6, -9) << centre + QPointF(-6, 9) << centre + QPointF(10, 0);
        painter.setBrush(QColor(255, 255, 255, 230));
        painter.drawPolygon(triangle);
    }
}

void NativeExamplePlayer::showEvent(QShowEvent* event)
{
    QOpenGLWidget::showEvent(event);
    ensureHandle();
    if (m_handle && rendersIntoWidget() && !m_render && context()) {
        makeCurrent();
        ensureRenderContext();
        doneCurrent();
    }
}

void NativeExamplePlayer::hideEvent(QHideEvent* event)
{
    setPaused(true);
    QOpenGLWidget::hideEvent(event);
}

void NativeExamplePlayer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        togglePlayback();
        event->accept();
        return;
    }
    QOpenGLWidget::mousePressEvent(event);
}

void NativeExamplePlayer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        togglePlayback();
        event->accept();
        return;
    }
    QOpenGLWidget::keyPressEvent(event);
}

} // namespace korvanel
