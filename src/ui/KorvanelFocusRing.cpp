/*
 * Draws a focus outline around a control as a separate widget, placed beside it under the same
 * parent so that it can reach past the control's edges. The ring watches the control's events and
 * routes focus, geometry, visibility and parent changes through showRing, which either hides it or
 * realigns and raises it. Whether focus deserves a ring is remembered between events, so a resize
 * doesn't reveal one after a mouse click.
 */
#include "ui/KorvanelFocusRing.h"

#include "ui/KorvanelEnvironment.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

namespace korvanel {

namespace {
const char* const ringProperty = "korvanelFocusRing";
}

void KorvanelFocusRing::attach(QWidget* control, qreal cornerRadius)
{
    // A second call changes nothing, so the first corner radius stays.
    if (!control || control->property(ringProperty).toBool())
        return;
    control->setProperty(ringProperty, true);
    new KorvanelFocusRing(control, cornerRadius);
}

KorvanelFocusRing* KorvanelFocusRing::shownFor(const QWidget* control)
{
    if (!control || !control->parentWidget())
        return nullptr;
    // The ring is a child of the control's parent, so it is searched for among the siblings.
    for (auto* ring : control->parentWidget()->findChildren<KorvanelFocusRing*>(Qt::FindDirectChildrenOnly)) {
        if (ring->control() == control)
            return ring->isVisible() ? ring : nullptr;
    }
    return nullptr;
}

KorvanelFocusRing::KorvanelFocusRing(QWidget* control, qreal cornerRadius)
    : QWidget(control->parentWidget())
    , m_control(control)
    , m_cornerRadius(cornerRadius)
{
    // The ring covers the whole control and would otherwise take its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide keeps the ring from appearing along with its parent.
    hide();
    control->installEventFilter(this);
    // The ring goes with its control, whichever of the two parents goes first.
    connect(control, &QObject::destroyed, this, &QObject::deleteLater);
}

QColor KorvanelFocusRing::color() const
{
    // Once the control is gone, the ring looks up the environment from its own place until its
    // deferred deletion.
    return KorvanelEnvironment::of(m_control ? m_control.data() : this).korvanelAccent;
}

bool KorvanelFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_control)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: showRing(static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason); break;
    case QEvent::FocusOut: showRing(false); break;
    case QEvent::ParentChange:
        // setParent hides the ring, so showRing has to run afterwards. If the control has no
        // parent now, showRing leaves it hidden.
        setParent(m_control->parentWidget());
        showRing(m_wanted && m_control->hasFocus());
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::EnabledChange: showRing(m_wanted && m_control->hasFocus()); break;
    default: break;
    }
    return false;
}

void KorvanelFocusRing::showRing(bool shown)
{
    m_wanted = shown;
    const bool visible = shown && m_control && parentWidget() && m_control->isVisible() && m_control->isEnabled();
    if (!visible) {
        hide();
        return;
    }
    follow();
    // Siblings created or raised later would otherwise cover the ring.
    raise();
    show();
    update();
}

void KorvanelFocusRing::follow()
{
    // Both geometries are in the shared parent's coordinates, so no mapping is needed.
    setGeometry(m_control->geometry().adjusted(-outset, -outset, outset, outset));
}

void KorvanelFocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal middle = outset - gap - lineWidth / 2; // the line's centre, from this widget's edge
    const QRectF line = QRectF(rect()).adjusted(middle, middle, -middle, -middle);
    // The radius grows by the distance from the control's edge to the line's centre, keeping the
    // curves concentric; square corners stay square.
    const qreal radius = m_cornerRadius > 0 ? m_cornerRadius + gap + lineWidth / 2 : 0;
    painter.setPen(QPen(color(), lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(line, radius, radius);
}

} // namespace korvanel
