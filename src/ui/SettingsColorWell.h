#pragma once
// A colour well: a small swatch of the bound colour that opens the colour
// dialog (without opacity) when pressed. The chosen colour is reported; the
// caller stores it and shows it back with setColor().

#include "ui/InterfaceText.h"

#include <QAbstractButton>
#include <QColor>
#include <QColorDialog>
#include <QPointer>

namespace korvanel {

class SettingsColorWell : public QAbstractButton {
    Q_OBJECT
public:
    // `title` names the well for accessibility and titles its dialog.
    explicit SettingsColorWell(const InterfaceText& title, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    // Opens the colour dialog on the current colour (window-modal, without
    // an opacity channel); the dialog open now, if any.
    void openDialog();
    QColorDialog* dialog() const { return m_dialog; }

    QSize sizeHint() const override { return QSize(44, 22); }
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The user chose `color` in the dialog (an opaque colour).
    void colorChosen(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    InterfaceText m_title;
    QColor m_color = Qt::white;
    QPointer<QColorDialog> m_dialog;
};

} // namespace korvanel
