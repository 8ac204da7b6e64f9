/*
 * Sets up the indented column for callers to fill and paints the bar itself, looking its colour up
 * again on every paint.
 */
#include "review/ReviewQuotedBlock.h"

#include "ui/KorvanelEnvironment.h"

#include <QPainter>

namespace korvanel {

ReviewQuotedBlock::ReviewQuotedBlock(int spacing, QWidget* parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(14, 6, 0, 6);
    m_column->setSpacing(spacing);
    m_column->setAlignment(Qt::AlignLeading | Qt::AlignTop);
}

void ReviewQuotedBlock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor bar = KorvanelEnvironment::of(this).korvanelAccent;
    // Scales the colour's own alpha, so an accent already at 0.5 ends at 0.17.
    bar.setAlphaF(bar.alphaF() * 0.34);
    const int x = layoutDirection() == Qt::RightToLeft ? width() - 3 : 0;
    painter.fillRect(QRect(x, 0, 3, height()), bar);
}

} // namespace korvanel
