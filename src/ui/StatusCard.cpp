/*
 * Builds two message widgets out of symbols and labels. The card keeps its hint in its label
 * alone, as a verbatim interface text that is shown as given; setText and text() both go to that
 * label. The empty-state view is filled once by its constructor and has no setters of its own, so
 * later changes go through the labels and the symbol it hands out.
 */
#include "ui/StatusCard.h"

#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSymbol.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvanel {

StatusCard::StatusCard(const QString& text, QWidget* parent)
    : KorvanelCardFrame(9, 0.35, parent)
    , m_label(new KorvanelLabel(InterfaceText::verbatim(text)))
{
    const QFont callout = KorvanelStyles::font(KorvanelFont::callout);
    auto* symbol = new KorvanelSymbolView(QStringLiteral("info.circle"), KorvanelSymbol::pixelSizeFor(12));
    symbol->setTextStyle(KorvanelTextStyle::secondary);
    m_label->setFont(callout);
    m_label->setTextStyle(KorvanelTextStyle::secondary);
    m_label->setWordWrap(true);
    // Lets the user select the hint with the mouse, for instance to copy it.
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(6);
    // Aligned to the top, the symbol stays beside the first line when the hint wraps to several.
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(m_label, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString StatusCard::text() const
{
    // Read back from the label, so there is no second copy to keep in step.
    return m_label->interfaceText().source;
}

void StatusCard::setText(const QString& text)
{
    m_label->setInterfaceText(InterfaceText::verbatim(text));
}

EmptyStateView::EmptyStateView(const QString& icon, const InterfaceText& title, const InterfaceText& message, QWidget* parent)
    : QWidget(parent)
    , m_icon(new KorvanelSymbolView(icon, KorvanelSymbol::pixelSizeFor(30)))
    , m_title(new KorvanelLabel(title))
    , m_message(new KorvanelLabel(message))
{
    m_icon->setTextStyle(KorvanelTextStyle::secondary);
    m_title->setFont(KorvanelStyles::font(KorvanelFont::title3, QFont::DemiBold));
    m_title->setTextStyle(KorvanelTextStyle::primary);
    m_title->setAlignment(Qt::AlignCenter);
    m_message->setTextStyle(KorvanelTextStyle::secondary);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(42, 42, 42, 42);
    column->setSpacing(9);
    // The symbol is centred by the layout, while the labels keep the full column width and centre
    // their text inside it, which leaves the message the most room before it wraps.
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addWidget(m_message);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace korvanel
