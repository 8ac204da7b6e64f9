/*
 * Puts a magnifying glass, a frameless line edit and a clear button in one row on the input
 * surface. The line edit alone holds the text: typing, setText and the clear button change it
 * there, and its change signal then shows or hides the button and is passed on. The placeholder is
 * kept as an interface text so that a language change can look it up again.
 */
#include "ui/SettingsSearchField.h"

#include "ui/KorvanelSymbol.h"
#include "ui/SymbolButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>

namespace korvanel {

// Runs as an argument of the base constructor, before the members exist, so it is static and
// leaves the row for the constructor to fill.
QWidget* SettingsSearchField::makeRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    return row;
}

SettingsSearchField::SettingsSearchField(const InterfaceText& placeholder, QWidget* parent)
    : SettingsInputSurface(makeRow(), true, parent)
    , m_placeholder(placeholder)
    , m_edit(new QLineEdit)
    , m_clear(new SymbolButton(QStringLiteral("xmark.circle.fill"), InterfaceText::key(QStringLiteral("Очистить поиск"))))
{
    // The cast relies on makeRow giving the row a QHBoxLayout.
    auto* layout = static_cast<QHBoxLayout*>(content()->layout());
    auto* glass = new KorvanelSymbolView(QStringLiteral("magnifyingglass"), KorvanelSymbol::pixelSizeFor(13));
    glass->setTextStyle(KorvanelTextStyle::secondary);
    layout->addWidget(glass, 0, Qt::AlignVCenter);

    m_edit->setFrame(false);
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(palette);
    layout->addWidget(m_edit, 1);

    m_clear->setTint(SymbolButton::Tint::tertiary);
    m_clear->setVisible(false);
    layout->addWidget(m_clear, 0, Qt::AlignVCenter);

    // Text set by the program is reported like typing; setting the same text again emits nothing.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        Q_EMIT textChanged(text);
    });
    connect(m_clear, &QAbstractButton::clicked, m_edit, &QLineEdit::clear);
    retranslate();
}

QString SettingsSearchField::text() const
{
    return m_edit->text();
}

void SettingsSearchField::setText(const QString& text)
{
    m_edit->setText(text);
}

void SettingsSearchField::setPlaceholder(const InterfaceText& placeholder)
{
    m_placeholder = placeholder;
    retranslate();
}

void SettingsSearchField::retranslate()
{
    const QString shown = m_placeholder.shown();
    m_edit->setPlaceholderText(shown);
    m_edit->setAccessibleName(shown);
}

void SettingsSearchField::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    SettingsInputSurface::changeEvent(event);
}

} // namespace korvanel
