/*
 * Shows plain text in three ways: as QLabel does, cut to one line, or wrapped by wrapLines into a
 * limited number of lines. Size answers and painting both go through wrapLines, so a layout
 * reserves the height that paintEvent then fills. Heights are cached per width until something
 * they depend on changes. Colour travels through the label's palette, which refreshColor rewrites
 * when the label is shown, moved to another parent or told of a changed environment.
 */
#include "ui/KorvanelLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace korvanel {

namespace {

struct WrappedLine {
    QString text;
    qreal y;
    qreal height;
};

// `text` wrapped at word boundaries into lines `width` wide, at most `limit`
// of them; the last is cut with "…" when the text goes on.
QList<WrappedLine> wrapLines(QString text, const QFont& font, qreal width, int limit, qreal* totalHeight)
{
    // QTextLayout breaks a line at the separator character, not at a newline. One character
    // replaces one, so the layout's positions still index `text`.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    QList<WrappedLine> lines;
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setLeadingIncluded(true);
        line.setPosition(QPointF(0, y));
        if (lines.size() == limit) {
            // The text goes on past the last line shown: that line takes the rest, cut.
            WrappedLine& last = lines.last();
            // Starts at the last shown line, not after it, so that eliding can fill the whole
            // width. Separators become spaces because the result is drawn as a single line.
            const QString rest = text.mid(layout.lineAt(limit - 1).textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            last.text = QFontMetricsF(font).elidedText(rest.trimmed(), Qt::ElideRight, width);
            break;
        }
        lines.append({text.mid(line.textStart(), line.textLength()).trimmed(), y, line.height()});
        y += line.height();
    }
    layout.endLayout();
    *totalHeight = y;
    return lines;
}

} // namespace

void setTextColor(QWidget* widget, const QColor& color)
{
    // The Disabled group keeps its own colours. Comparing first matters because refreshColor runs
    // often, and setPalette would send a palette change each time.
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

KorvanelLabel::KorvanelLabel(const InterfaceText& text, QWidget* parent) : QLabel(parent), m_text(text)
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
    // Cutting works on a single line, so wrapping goes off; Qt::ElideNone leaves the wrapping as
    // it was.
    if (mode != Qt::ElideNone)
        setWordWrap(false);
    updateGeometry();
    update();
}

void KorvanelLabel::setLineLimit(int lines)
{
    m_lineLimit = std::max(0, lines);
    if (m_lineLimit > 0) {
        setWordWrap(false); // the label wraps the lines itself
        m_elide = Qt::ElideNone;
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    updateGeometry();
    update();
}

int KorvanelLabel::shownLineCount(int width) const
{
    qreal height = 0;
    // Without a limit this wraps as if the limit were 1, since wrapLines needs at least one line.
    return int(wrapLines(text(), font(), width, std::max(1, m_lineLimit), &height).size());
}

bool KorvanelLabel::hasHeightForWidth() const
{
    // QLabel's own wrapping is off under a line limit, so its answer alone would make layouts
    // ignore the width.
    return m_lineLimit > 0 || QLabel::hasHeightForWidth();
}

int KorvanelLabel::heightForWidth(int width) const
{
    // Anything new that affects the height must join Measure, or old heights would be returned
    // after it changes.
    const Measure measure{text(),     font(),       contentsMargins(), margin(),      indent(),
                          wordWrap(), textFormat(), m_lineLimit,       maximumWidth()};
    if (!(measure == m_measured)) {
        m_measured = measure;
        m_heights.clear();
    }
    for (const MeasuredHeight& known : std::as_const(m_heights)) {
        if (known.width == width)
            return known.height;
    }
    const int height = computedHeightForWidth(width);
    // The fifth width drops the one added first, even if it was asked for recently.
    constexpr qsizetype keptWidths = 4;
    if (m_heights.size() == keptWidths)
        m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}

int KorvanelLabel::computedHeightForWidth(int width) const
{
    if (m_lineLimit == 0)
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    // With a width of 300, a maximum of 200 and side margins of 10 each, the text wraps at 180.
    // Empty text is not wrapped and takes only the vertical margins.
    const int content = std::min(width, maximumWidth()) - margins.left() - margins.right();
    qreal height = 0;
    if (!text().isEmpty())
        wrapLines(text(), font(), std::max(1, content), m_lineLimit, &height);
    return int(std::ceil(height)) + margins.top() + margins.bottom();
}

QSize KorvanelLabel::sizeHint() const
{
    if (m_lineLimit == 0)
        return QLabel::sizeHint();
    // As wide as the longest line of the text, within the maximum width.
    const QMargins margins = contentsMargins();
    // Paragraphs of 80.2 and 120.4 with side margins of 5 give 121 + 10 = 131. Rounding up keeps
    // the longest line from wrapping for want of a fraction.
    qreal natural = 0;
    const QFontMetricsF metrics(font());
    for (const QString& paragraph : text().split(QLatin1Char('\n')))
        natural = std::max(natural, metrics.horizontalAdvance(paragraph));
    const int width = std::min(int(std::ceil(natural)) + margins.left() + margins.right(), maximumWidth());
    return QSize(width, heightForWidth(width));
}

QSize KorvanelLabel::minimumSizeHint() const
{
    if (m_lineLimit > 0) {
        // The label may shrink to about eight characters, but its minimum height is that of the
        // hinted width.
        const int width = std::min(sizeHint().width(), fontMetrics().averageCharWidth() * 8);
        return QSize(width, heightForWidth(sizeHint().width()));
    }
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
    // The widget's own PaletteChange is left out, as refreshColor causes it through setPalette.
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::ParentChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::Show: refreshColor(); break;
    default: break;
    }
    return QLabel::event(event);
}

void KorvanelLabel::changeEvent(QEvent* event)
{
    // Only localized text is asked for again; other text does not depend on the language.
    if (event->type() == QEvent::LanguageChange && m_text.localized)
        setText(m_text.shown());
    QLabel::changeEvent(event);
}

void KorvanelLabel::paintEvent(QPaintEvent* event)
{
    if (m_lineLimit > 0) {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        const QRectF area = contentsRect();
        qreal height = 0;
        const QList<WrappedLine> lines = wrapLines(text(), font(), area.width(), m_lineLimit, &height);
        qreal top = area.top();
        if (alignment() & Qt::AlignVCenter)
            top += (area.height() - height) / 2;
        else if (alignment() & Qt::AlignBottom)
            top += area.height() - height;
        const int horizontal = int(alignment() & Qt::AlignHorizontal_Mask);
        for (const WrappedLine& line : lines)
            painter.drawText(QRectF(area.left(), top + line.y, area.width(), line.height),
                             horizontal | Qt::AlignVCenter | Qt::TextSingleLine, line.text);
        return;
    }
    if (m_elide == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect();
    // Cut only for drawing, so text() stays whole and a wider label shows more of it.
    const QString shown = fontMetrics().elidedText(text(), m_elide, area.width());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
}

void KorvanelLabel::refreshColor()
{
    // A fixed colour wins over the style.
    if (m_color.isValid())
        korvanel::setTextColor(this, m_color);
    else if (m_style)
        korvanel::setTextColor(this, resolve(*m_style, KorvanelEnvironment::of(this)));
}

} // namespace korvanel
