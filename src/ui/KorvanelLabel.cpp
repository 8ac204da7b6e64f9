#include "ui/KorvanelLabel.h"

#include <QEvent>
#include <QPainter>

namespace korvanel {

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    bool changed = false;
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        if (palette.color(QPalette::Active, role) != color || palette.color(QPalette::Inactive, role) != color) {
            palette.setColor(QPalette::Active, role, color);
            palette.setColor(QPalette::Inactive, role, color);
            changed = true;
        }
    }
    if (changed)
        widget->setPalette(palette);
}

KorvanelLabel::KorvanelLabel(const InterfaceText& text, QWidget* parent)
    : QLabel(parent)
    , m_text(text)
{
    setTextFormat(Qt::PlainText);
    setText(m_text.shown());
}

void KorvanelLabel::setInterfaceText(const InterfaceText& text)
{
    m_text = text;
    setText(m_text.shown());
}

void KorvanelLabel::setTextStyle(std::optional<KorvanelTextStyle> style)
{
    m_style = style;
    refreshColor();
}

void KorvanelLabel::setTextColor(const QColor& color)
{
    m_color = color;
    refreshColor();
}

void KorvanelLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    if (mode != Qt::ElideNone)
        setWordWrap(false);
    updateGeometry();
    update();
}

QSize KorvanelLabel::sizeHint() const
{
    return QLabel::sizeHint();
}

QSize KorvanelLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    if (m_elide != Qt::ElideNone)
        size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("…")) + contentsMargins().left()
                      + contentsMargins().right());
    return size;
}

bool KorvanelLabel::event(QEvent* event)
{
    if (event->type() == KorvanelEnvironment::changeEventType())
        refreshColor();
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::ParentChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::Show:
        refreshColor();
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

void KorvanelLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && m_text.localized)
        setText(m_text.shown());
    QLabel::changeEvent(event);
}

void KorvanelLabel::paintEvent(QPaintEvent* event)
{
    if (m_elide == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), m_elide, area.width());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
}

void KorvanelLabel::refreshColor()
{
    if (m_color.isValid())
        korvanel::setTextColor(this, m_color);
    else if (m_style)
        korvanel::setTextColor(this, resolve(*m_style, KorvanelEnvironment::of(this)));
}

} // namespace korvanel
