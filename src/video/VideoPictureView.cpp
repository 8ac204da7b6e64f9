#include "video/VideoPictureView.h"

#include "video/LocalVideoPlayerState.h"
#include "video/MpvPlaybackBackend.h"

namespace korvanel {

VideoPictureView::VideoPictureView(LocalVideoPlayerState& player, QWidget* parent)
    : MpvRenderWidget(parent)
    , m_backend(qobject_cast<MpvPlaybackBackend*>(&player.backend()))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!m_backend)
        return;
    connect(this, &MpvRenderWidget::renderContextReady, m_backend, [this] { m_backend->setPictureTarget(true); });
    setSession(&m_backend->session());
}

VideoPictureView::~VideoPictureView()
{
    if (m_backend)
        m_backend->setPictureTarget(false);
    setSession(nullptr);
}

} // namespace korvanel
