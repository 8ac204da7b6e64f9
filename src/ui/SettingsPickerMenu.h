#pragma once
// A choice among fixed values: a menu button labelled with SettingsSelectLabel
// whose menu lists the choices, the current one checked. Choosing an entry
// reports its stored value at once (the caller stores it); a selection that
// names no choice is kept as it is and labelled with the fallback label.

#include "ui/InterfaceText.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>

#include <optional>

class QActionGroup;
class QMenu;

namespace korvanel {

class SettingsSelectLabel;

class SettingsPickerMenu : public QAbstractButton {
    Q_OBJECT
public:
    struct Choice {
        QString value;       // the stored raw value
        InterfaceText label; // the entry and label text
    };

    SettingsPickerMenu(QList<Choice> choices, const InterfaceText& accessibleLabel, const InterfaceText& fallbackLabel,
                       QWidget* parent = nullptr);

    QString selection() const { return m_selection; }
    // Shows `value` as the current choice (the bound text changed).
    void setSelection(const QString& value);
    // The label of the selection, or the fallback label.
    QString currentLabel() const;

    // Label colour; without one, the window's accent.
    void setColor(std::optional<QColor> color);

    QMenu* menu() const { return m_menu; }
    SettingsSelectLabel* selectLabel() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user chose the entry with stored value `value`.
    void selectionChosen(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showSelection();
    void retranslate();
    void popUp();

    QList<Choice> m_choices;
    InterfaceText m_accessibleLabel;
    InterfaceText m_fallbackLabel;
    QString m_selection;
    SettingsSelectLabel* m_label;
    QMenu* m_menu;
    QActionGroup* m_group;
};

// The frequency filter of dictionary result lists ("Частотность"), bound to
// the raw text of a SearchFrequencyFilter; an unknown text reads as
// "Частотные сначала" until an entry is chosen.
class SearchFrequencyMenu : public SettingsPickerMenu {
    Q_OBJECT
public:
    explicit SearchFrequencyMenu(QWidget* parent = nullptr);

    // One line, never narrower than its label: a row too narrow for it puts
    // it on a line of its own rather than wrapping "Частотные сначала".
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace korvanel
