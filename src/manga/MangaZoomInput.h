#pragma once
// Turns pinches and wheel scrolling over the page canvas into zoom changes:
// an event filter on the canvas's scroll viewport, so it sees an event
// before the scroll area scrolls with it. A mouse wheel (no pixel deltas)
// zooms by e^(0.08·notches) and does not scroll; a touchpad's precise
// scrolling zooms by e^(0.01·pixels) only with Ctrl held and scrolls
// otherwise; a pinch zooms by max(1 + m, 0.01). Events anywhere else (the
// toolbar, the mining panel) never reach it.

#include <QObject>

#include <functional>

namespace korvanel {

class MangaZoomInput : public QObject {
    Q_OBJECT
public:
    // Called with the factor to apply; the caller keeps the zoom in 0.5 … 3.
    using UpdateZoom = std::function<void(double factor)>;

    // Installs itself on `viewport`, whose child it becomes.
    MangaZoomInput(QObject* viewport, UpdateZoom updateZoom);

    void setUpdateZoom(UpdateZoom updateZoom) { m_updateZoom = std::move(updateZoom); }

    // The zoom after applying `factor` to `zoom`, kept in 0.5 … 3.
    static double zoomed(double zoom, double factor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UpdateZoom m_updateZoom;
};

} // namespace korvanel
