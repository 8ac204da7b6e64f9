/*
 * Keeps an mpv render context alive only while the widget, its GL context and a suitable session
 * all exist. Creation is tried at each point where the missing piece may have arrived: GL
 * initialisation, showing and a change of session. Teardown goes through one function that does
 * nothing when there is no render context. In between, mpv's callback posts an update to the main
 * thread, the update asks for a repaint if a frame is due, and painting draws the frame and then
 * the subclass's overlay.
 */
#include "presentation/mpv/MpvRenderWidget.h"

#include "base/engines/MpvEngine.h"

#include "presentation/mpv/MpvSession.h"
#include "presentation/mpv/SharedOpenGLContext.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>

#include <mpv/client.h>
#include <mpv/render_gl.h>

namespace korvanel {

namespace {

void* procAddress(void*, const char* name)
{
    // mpv looks up its GL functions through this while the render context is created, so a GL
    // context must be current then.
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(QByteArray(name))) : nullptr;
}

// Called on mpv's threads: the work is done on the main thread.
void renderWanted(void* context)
{
    // mpv does not allow calls into its API from this callback, so even the check for a new frame
    // has to wait for the queued call.
    const QPointer<MpvRenderWidget> target = *static_cast<QPointer<MpvRenderWidget>*>(context);
    if (target)
        QMetaObject::invokeMethod(target.data(), "renderUpdate", Qt::QueuedConnection);
}

// The shared context comes before the first widget drawn through OpenGL.
QWidget* withSharedContext(QWidget* parent)
{
    // Runs while the base-class argument is evaluated; the constructor's body would be too late,
    // as QOpenGLWidget is already built there.
    SharedOpenGLContext::settle();
    return parent;
}

} // namespace

MpvRenderWidget::MpvRenderWidget(QWidget* parent)
    : QOpenGLWidget(withSharedContext(parent))
    , m_updateContext(std::make_unique<QPointer<MpvRenderWidget>>(this))
{
}

MpvRenderWidget::~MpvRenderWidget()
{
    // The widget's own destructor ends the GL context: nothing may call back here then.
    if (QOpenGLContext* own = context())
        own->disconnect(this);
    // Done before the members go: the callback's argument belongs to m_updateContext, which must
    // outlive the render context.
    freeRenderContext();
}

MpvSession* MpvRenderWidget::session() const
{
    return m_session.data();
}

void MpvRenderWidget::setSession(MpvSession* session)
{
    if (m_session == session)
        return;
    // The render context belongs to the old session's handle, so it is freed before that session
    // is replaced.
    freeRenderContext();
    if (m_session)
        m_session->disconnect(this);
    m_session = session;
    if (m_session)
        connect(m_session, &MpvSession::aboutToTerminate, this, &MpvRenderWidget::freeRenderContext);
    // Without a GL context yet, nothing is lost: initializeGL makes the render context later.
    if (context()) {
        makeCurrent();
        ensureRenderContext();
        doneCurrent();
    }
    update();
}

void MpvRenderWidget::ensureRenderContext()
{
    if (m_render || !m_session || !m_session->isValid() || !m_session->rendersThroughApi() || !context())
        return;
    mpv_opengl_init_params glParameters{procAddress, nullptr};
    const char* apiType = MPV_RENDER_API_TYPE_OPENGL;
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(apiType)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glParameters},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    // The caller must have made the GL context current. After a failure m_render stays null, so
    // the next show or change of session tries again.
    if (mpvEngine()->mpv_render_context_create(&m_render, m_session->handle(), parameters) < 0) {
        m_render = nullptr;
        Q_EMIT renderContextFailed();
        return;
    }
    mpvEngine()->mpv_render_context_set_update_callback(m_render, renderWanted, m_updateContext.get());
    // The GL context may go before the widget (a new top-level window).
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &MpvRenderWidget::freeRenderContext, Qt::UniqueConnection);
    Q_EMIT renderContextReady();
}

void MpvRenderWidget::freeRenderContext()
{
    if (!m_render)
        return;
    // mpv releases its GL objects during the free, which needs the widget's context to be current
    // if there is one.
    const bool current = context() != nullptr;
    if (current)
        makeCurrent();
    mpvEngine()->mpv_render_context_free(m_render);
    m_render = nullptr;
    if (current)
        doneCurrent();
}

void MpvRenderWidget::renderUpdate()
{
    // A call queued before the render context was freed finds null here and does nothing.
    if (m_render && (mpvEngine()->mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME))
        update();
}

void MpvRenderWidget::initializeGL()
{
    ensureRenderContext();
}

void MpvRenderWidget::showEvent(QShowEvent* event)
{
    QOpenGLWidget::showEvent(event);
    // initializeGL does not run again for the same GL context, so showing the widget is another
    // chance to make a missing render context.
    if (!m_render && context()) {
        makeCurrent();
        ensureRenderContext();
        doneCurrent();
    }
}

void MpvRenderWidget::paintGL()
{
    QOpenGLFunctions* gl = context()->functions();
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    if (m_render && drawsPicture()) {
        const qreal ratio = devicePixelRatioF();
        // mpv wants device pixels: a width of 640 at a ratio of 1.5 is 960.
        mpv_opengl_fbo fbo{int(defaultFramebufferObject()), int(width() * ratio), int(height() * ratio), 0};
        // OpenGL counts rows from the bottom, so the picture would be upside down without the
        // flip.
        int flipY = 1;
        mpv_render_param parameters[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpvEngine()->mpv_render_context_render(m_render, parameters) >= 0) {
            ++m_renderedFrames;
            Q_EMIT frameRendered();
        }
    }
    // Painting starts after mpv has drawn, so the overlay lies on top; it is painted even when
    // there is no picture.
    QPainter painter(this);
    paintOverPicture(painter);
}

} // namespace korvanel
