/*
 * Draws the closed face of a picker: a text between an optional symbol and a chevron, over a
 * rounded tint. One colour serves the whole label: color() yields the given colour or the
 * environment's accent, refreshColor hands it to the children, and paintEvent asks for it again
 * for the background. The constructor fixes the form: either the text fills the row and is elided,
 * or the label keeps to its text and may wrap.
 */
#include "ui/SettingsSelectLabel.h"

#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextDocument>

namespace korvanel {

SettingsSelectLabel::SettingsSelectLabel(const QString& text, std::optional<QColor> color, bool expandsToFill,
                                         const QString& systemImage, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_expands(expandsToFill)
    , m_label(new KorvanelLabel)
    , m_chevron(new KorvanelSymbolView(QStringLiteral("chevron.up.chevron.down"), KorvanelSymbol::pixelSizeFor(11)))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    if (!systemImage.isEmpty()) {
        m_symbol = new KorvanelSymbolView(systemImage, KorvanelSymbol::pixelSizeFor(13));
        row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    }
    m_label->setFont(KorvanelStyles::font(KorvanelFont::body));
    if (m_expands) {
        m_label->setElideMode(Qt::ElideRight);
        // Ignored lets the layout make the text narrower than its hint, which is when eliding sets
        // in; otherwise a long text would widen the row.
        m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(m_label, 1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    } else {
        m_label->setWordWrap(true);
        row->addWidget(m_label);
        // The label may shrink, but does not grow past its hint.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }
    m_chevron->setFixedWidth(12);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // Comes after the row has given m_label a parent: showing a widget without one would open it
    // as a window.
    setText(text);
}

void SettingsSelectLabel::setText(const QString& text)
{
    m_text = text;
    m_label->setInterfaceText(InterfaceText::verbatim(text));
    // A hidden label takes neither room nor spacing in the row.
    m_label->setVisible(!text.isEmpty());
    // Escapes the text, so a choice such as "a<b" is not read as markup.
    setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
    setAccessibleDescription(text); // the tooltip's text, without its markup
    updateGeometry();
}

void SettingsSelectLabel::setWordWrap(bool wrap)
{
    if (m_expands)
        return;
    m_label->setWordWrap(wrap);
    updateGeometry();
}

void SettingsSelectLabel::setColor(std::optional<QColor> color)
{
    m_color = color;
    refreshColor();
}

QColor SettingsSelectLabel::color() const
{
    return m_color.value_or(KorvanelEnvironment::of(this).korvanelAccent);
}

void SettingsSelectLabel::refreshColor()
{
    const QColor c = color();
    m_label->setTextColor(c);
    m_chevron->setColor(c);
    if (m_symbol)
        m_symbol->setColor(c);
    update();
}

bool SettingsSelectLabel::event(QEvent* event)
{
    // The accent depends on where the label stands, so a new parent asks for it again; the polish
    // before the first show sets the first colours.
    if (event->type() == KorvanelEnvironment::changeEventType() || event->type() == QEvent::Polish
        || event->type() == QEvent::ParentChange)
        refreshColor();
    return QWidget::event(event);
}

void SettingsSelectLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = color();
    // Scales the colour's own alpha: an opaque colour gets 0.07, a half transparent one 0.035.
    tint.setAlphaF(tint.alphaF() * 0.07f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace korvanel
