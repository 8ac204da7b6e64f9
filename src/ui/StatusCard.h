#pragma once
// Hint cards: StatusCard shows one hint line (verbatim) beside an info
// symbol on a card; EmptyStateView fills an empty screen or panel with a
// symbol, a title and an explanation.

#include "ui/InterfaceText.h"
#include "ui/KorvanelStyles.h"

#include <QWidget>

namespace korvanel {

class KorvanelLabel;
class KorvanelSymbolView;

class StatusCard : public KorvanelCardFrame {
    Q_OBJECT
public:
    explicit StatusCard(const QString& text = QString(), QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    KorvanelLabel* label() const { return m_label; }

private:
    KorvanelLabel* m_label;
};

class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    // `icon` is a symbol name; `title` and `message` are interface texts.
    EmptyStateView(const QString& icon, const InterfaceText& title, const InterfaceText& message, QWidget* parent = nullptr);

    KorvanelSymbolView* icon() const { return m_icon; }
    KorvanelLabel* titleLabel() const { return m_title; }
    KorvanelLabel* messageLabel() const { return m_message; }

private:
    KorvanelSymbolView* m_icon;
    KorvanelLabel* m_title;
    KorvanelLabel* m_message;
};

} // namespace korvanel
