/*
 * Filters the events of one viewport and turns a zoom pinch or a wheel step into a factor for the
 * callback. A true result ends the event there; false leaves it to the viewport, which scrolls as
 * usual.
 */
#include "manga/MangaZoomInput.h"

#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace korvanel {

MangaZoomInput::MangaZoomInput(QObject* viewport, UpdateZoom updateZoom) : QObject(viewport), m_updateZoom(std::move(updateZoom))
{
    viewport->installEventFilter(this);
}

double MangaZoomInput::zoomed(double zoom, double factor)
{
    return std::min(std::max(zoom * factor, 0.5), 3.0);
}

bool MangaZoomInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != parent())
        return false;
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() != Qt::ZoomNativeGesture)
            return false;
        if (m_updateZoom)
            m_updateZoom(std::max(1 + gesture->value(), 0.01));
        return true;
    }
    if (event->type() != QEvent::Wheel)
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const bool precise = !wheel->pixelDelta().isNull();
    if (precise && !(wheel->modifiers() & Qt::ControlModifier))
        return false;
    // One notch is 120 units of angle delta, so a step up gives dy = 1 and the factor e^0.08 ≈
    // 1.083; a step down gives ≈ 0.923, its inverse.
    const double dy = precise ? wheel->pixelDelta().y() : wheel->angleDelta().y() / 120.0;
    if (dy == 0)
        return false;
    if (m_updateZoom)
        m_updateZoom(std::exp(dy * (precise ? 0.01 : 0.08)));
    return true;
}

} // namespace korvanel
