#pragma once
// The picture of the player state's video: the libmpv backend's handle
// drawn through the render API. It takes no pointer input; the screen's
// layers above it do. While it has a render context the backend may open
// files with a picture. mpv allows one render context per player, so only
// one view draws at a time: the other lets go of it (`setAttached`), freeing
// it in its own GL context before the next view makes its own.

#include "presentation/mpv/MpvRenderWidget.h"

#include <QPointer>

namespace korvanel {

class LocalVideoPlayerState;
class MpvPlaybackBackend;

class VideoPictureView : public MpvRenderWidget {
    Q_OBJECT
public:
    // Made detached it leaves the render context to the view that holds it.
    explicit VideoPictureView(LocalVideoPlayerState& player, QWidget* parent = nullptr, bool attached = true);
    ~VideoPictureView() override;

    // Whether this view draws the player's picture (true when made).
    void setAttached(bool attached);
    bool isAttached() const { return m_attached; }

private:
    QPointer<MpvPlaybackBackend> m_backend;
    bool m_attached = false;
};

} // namespace korvanel
