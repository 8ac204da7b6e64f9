#pragma once
// The search field of lists and screens: a magnifying glass, a plain text
// field with a placeholder and, while there is text, a clear button
// ("Очистить поиск"), all on an input surface with a border.

#include "ui/InterfaceText.h"
#include "ui/SettingsInputSurface.h"

class QLineEdit;

namespace korvanel {

class SymbolButton;

class SettingsSearchField : public SettingsInputSurface {
    Q_OBJECT
public:
    explicit SettingsSearchField(const InterfaceText& placeholder = {}, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setPlaceholder(const InterfaceText& placeholder);

    QLineEdit* lineEdit() const { return m_edit; }
    SymbolButton* clearButton() const { return m_clear; }

Q_SIGNALS:
    void textChanged(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    static QWidget* makeRow();
    void retranslate();

    InterfaceText m_placeholder;
    QLineEdit* m_edit;
    SymbolButton* m_clear;
};

} // namespace korvanel
