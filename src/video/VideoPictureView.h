#pragma once
// The picture of the player state's video: the libmpv backend's handle
// drawn through the render API. It takes no pointer input; the screen's
// layers above it do. While it has a render context the backend may open
// files with a picture.

#include "presentation/mpv/MpvRenderWidget.h"

#include <QPointer>

namespace korvanel {

class LocalVideoPlayerState;
class MpvPlaybackBackend;

class VideoPictureView : public MpvRenderWidget {
    Q_OBJECT
public:
    explicit VideoPictureView(LocalVideoPlayerState& player, QWidget* parent = nullptr);
    ~VideoPictureView() override;

private:
    QPointer<MpvPlaybackBackend> m_backend;
};

} // namespace korvanel
