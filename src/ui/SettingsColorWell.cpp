/*
 * Draws a small button filled with one colour and lets the user pick another in a colour dialog. A
 * click runs openDialog(), which starts the dialog from m_color. The pick leaves through
 * colorChosen() without touching m_color, so the swatch changes only once setColor() is called.
 */
#include "ui/SettingsColorWell.h"

#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelStyles.h"

#include <QColorDialog>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace korvanel {

SettingsColorWell::SettingsColorWell(const InterfaceText& title, QWidget* parent) : QAbstractButton(parent), m_title(title)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_title.shown());
    KorvanelFocusRing::attach(this, 6);
    connect(this, &QAbstractButton::clicked, this, &SettingsColorWell::openDialog);
}

void SettingsColorWell::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void SettingsColorWell::openDialog()
{
    // The dialog deletes itself on closing, which clears this QPointer, so a set pointer means a
    // dialog to bring forward.
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    auto* dialog = new QColorDialog(m_color, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::ShowAlphaChannel, false);
    dialog->setWindowTitle(m_title.shown());
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& chosen) {
        // QColor's == also compares the colour model, so one shade in HSV and in RGB would differ
        // in setColor(); the pick is sent as RGB.
        QColor opaque = chosen.toRgb();
        opaque.setAlpha(255);
        Q_EMIT colorChosen(opaque);
    });
    m_dialog = dialog;
    dialog->open();
}

void SettingsColorWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    // The half-pixel inset keeps the 1-wide outline on whole pixels: its left edge is centred on
    // 0.5 and covers 0 to 1.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outer;
    outer.addRoundedRect(frame, 6, 6);
    painter.fillPath(outer, quaternaryColor(environment));
    painter.setPen(QPen(separatorColor(environment), 1));
    painter.drawPath(outer);
    QPainterPath swatch;
    swatch.addRoundedRect(frame.adjusted(3, 3, -3, -3), 4, 4);
    QColor shown = m_color;
    if (!isEnabled())
        shown.setAlphaF(0.45);
    painter.fillPath(swatch, shown);
}

void SettingsColorWell::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        setAccessibleName(m_title.shown());
    QAbstractButton::changeEvent(event);
}

} // namespace korvanel
