/*
 * Paints a square logo that scales with the widget and keeps its accessible name in the interface
 * language.
 */
#include "ui/KorvanelLogo.h"

#include "model/KorvanelLocalization.h"
#include "ui/KorvanelAppearance.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace korvanel {

namespace {

QString accessibleLogoName()
{
    return KorvanelLocalization::text(QStringLiteral("Логотип Korvanel"));
}

} // namespace

KorvanelLogo::KorvanelLogo(qreal size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setFixedSize(sizeHint());
    setAccessibleName(accessibleLogoName());
}

QSize KorvanelLogo::sizeHint() const
{
    // Rounds up, so a size of 20.5 gives a widget of 21 and the drawing is not clipped.
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void KorvanelLogo::paintEvent(QPaintEvent*)
{
    // A rounded square in the brand colour with a white "K"; fixed colours,
    // whatever the palette.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the square, centred along the longer one. Radius and letter scale with
    // it: a side of 64 gives a radius of 14.4 and a letter 37 pixels high.
    const qreal side = std::min(width(), height());
    const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QLinearGradient gradient(square.topLeft(), square.bottomRight());
    gradient.setColorAt(0, korvanelOrange().lighter(115));
    gradient.setColorAt(1, korvanelOrange().darker(110));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(square, side * 0.225, side * 0.225);

    QFont font = this->font();
    // QFont needs a pixel size above 0, but a side of 1 would truncate to 0.
    font.setPixelSize(std::max(1, int(side * 0.58)));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(square, Qt::AlignCenter, QStringLiteral("K"));
}

void KorvanelLogo::changeEvent(QEvent* event)
{
    // The name is stored as translated text, so it has to be fetched anew after a language change.
    if (event->type() == QEvent::LanguageChange)
        setAccessibleName(accessibleLogoName());
    QWidget::changeEvent(event);
}

} // namespace korvanel
