/*
 * Wraps an input widget in a rounded frame whose line follows the keyboard focus. The
 * application's focus changes reach focusMoved(), which flips m_focused at once and starts an
 * animation that moves m_focus between 0 and 1. Painting blends the border and the ring by
 * m_focus, while the resting line getters go by m_focused and so give the end state during a fade.
 */
#include "ui/SettingsInputSurface.h"

#include "ui/KorvanelStyles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace korvanel {

SettingsInputSurface::SettingsInputSurface(QWidget* content, bool showsBorder, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_showsBorder(showsBorder)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(11, 9, 11, 9);
    layout->setSpacing(0);
    layout->addWidget(content);
    // The surface is the field's only frame and background: line edits in it
    // draw neither (a line edit fills its base colour even without a frame).
    QList<QLineEdit*> edits = content->findChildren<QLineEdit*>();
    // findChildren() does not return the widget it is called on, so a content that is itself a
    // line edit is added here.
    if (auto* edit = qobject_cast<QLineEdit*>(content))
        edits.prepend(edit);
    for (QLineEdit* edit : edits) {
        edit->setFrame(false);
        QPalette colors = edit->palette();
        colors.setColor(QPalette::Base, Qt::transparent);
        edit->setPalette(colors);
        edit->setAutoFillBackground(false);
    }
    // With the fixed vertical policy the height is the layout's hint, but at least this: a content
    // 16 high plus 18 of margins gives 34, raised to 38.
    setMinimumHeight(minimumHeight);
    setFont(KorvanelStyles::font(KorvanelFont::body));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_animation.setDuration(focusAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_focus = value.toReal();
        update();
    });
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
}

SettingsInputSurface::~SettingsInputSurface()
{
    // A window closing as it is destroyed moves the focus after this part of
    // the object is gone.
    disconnect(m_focusConnection);
}

void SettingsInputSurface::setShowsBorder(bool showsBorder)
{
    m_showsBorder = showsBorder;
    update();
}

void SettingsInputSurface::setAccent(std::optional<QColor> accent)
{
    m_accent = accent;
    update();
}

QColor SettingsInputSurface::accent() const
{
    return m_accent.value_or(KorvanelEnvironment::of(this).korvanelAccent);
}

void SettingsInputSurface::focusMoved(QWidget* now)
{
    // `now` is null when no widget has the focus, which counts as leaving. isAncestorOf() stays
    // within one window, so a popup or dialog opened from the content counts as outside.
    const bool focused = now && (now == this || isAncestorOf(now));
    // Focus moving between two widgets inside the surface must not restart the fade.
    if (focused == m_focused)
        return;
    m_focused = focused;
    // start() does nothing on a running animation, so it is stopped first. Starting from the
    // present m_focus avoids a jump: focus lost at 0.4 fades from 0.4 to 0.
    m_animation.stop();
    m_animation.setStartValue(m_focus);
    m_animation.setEndValue(focused ? 1.0 : 0.0);
    m_animation.start();
}

QColor SettingsInputSurface::borderColor() const
{
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    if (!environment.korvanelPalette)
        return separatorColor(environment);
    QColor color = environment.korvanelPalette->secondary;
    color.setAlphaF(0.45f);
    return color;
}

QColor SettingsInputSurface::restingLineColor() const
{
    if (m_focused)
        return accent();
    return m_showsBorder ? borderColor() : QColor();
}

qreal SettingsInputSurface::restingLineWidth() const
{
    if (m_focused)
        return 2;
    return m_showsBorder ? 1 : 0;
}

void SettingsInputSurface::paintEvent(QPaintEvent*)
{
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2-wide ring is centred on this rectangle's edge and covers 0 to 2 from the widget's
    // edge; without the inset its outer half would be clipped.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(KorvanelCanvasStyle{}.resolve(environment));
    painter.drawRoundedRect(area, cornerRadius, cornerRadius);
    painter.setBrush(Qt::NoBrush);
    // The border fades out as the ring fades in: at m_focus 0.25 the border keeps 75% of its
    // opacity and the ring has 25%.
    if (m_showsBorder && m_focus < 1) {
        QColor border = borderColor();
        border.setAlphaF(border.alphaF() * float(1 - m_focus));
        painter.setPen(QPen(border, 1));
        painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    }
    if (m_focus > 0) {
        QColor ring = accent();
        ring.setAlphaF(ring.alphaF() * float(m_focus));
        painter.setPen(QPen(ring, 2));
        painter.drawRoundedRect(area, cornerRadius, cornerRadius);
    }
}

} // namespace korvanel
