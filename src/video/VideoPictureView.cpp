/*
 * Ties the widget's drawing to the backend's session: attaching hands the session over, the
 * widget's ready signal then reports a picture target to the backend, and detaching withdraws
 * both.
 */
#include "video/VideoPictureView.h"

#include "video/LocalVideoPlayerState.h"
#include "video/MpvPlaybackBackend.h"

namespace korvanel {

VideoPictureView::VideoPictureView(LocalVideoPlayerState& player, QWidget* parent, bool attached)
    : MpvRenderWidget(parent)
    , m_backend(qobject_cast<MpvPlaybackBackend*>(&player.backend()))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!m_backend)
        return;
    // Connected before setAttached() below, so a context that becomes ready during attaching is
    // not missed.
    connect(this, &MpvRenderWidget::renderContextReady, m_backend, [this] {
        if (m_attached)
            m_backend->setPictureTarget(true);
    });
    setAttached(attached);
}

VideoPictureView::~VideoPictureView()
{
    setAttached(false);
}

void VideoPictureView::setAttached(bool attached)
{
    if (attached == m_attached || !m_backend)
        return;
    m_attached = attached;
    if (attached) {
        setSession(&m_backend->session());
    } else {
        // Detaching goes in reverse: the target is withdrawn before the session is let go.
        m_backend->setPictureTarget(false);
        setSession(nullptr);
    }
}

} // namespace korvanel
