#pragma once
// The label of every menu-style picker: an optional symbol, the current
// choice (shown verbatim, as the caller looked it up) and an up-down
// chevron, in one colour on a lightly tinted rounded background. Its tooltip
// is the text, as plain text.

#include <QColor>
#include <QWidget>

#include <optional>

namespace korvanel {

class KorvanelLabel;
class KorvanelSymbolView;

class SettingsSelectLabel : public QWidget {
    Q_OBJECT
public:
    // `systemImage` is a symbol name, empty for none. Without a colour, the window's accent.
    explicit SettingsSelectLabel(const QString& text = QString(), std::optional<QColor> color = std::nullopt,
                                 bool expandsToFill = false, const QString& systemImage = QString(), QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColor(std::optional<QColor> color);
    // A label that does not fill its row wraps long texts unless told
    // to keep them on one line.
    void setWordWrap(bool wrap);
    QColor color() const;
    bool expandsToFill() const { return m_expands; }

    KorvanelLabel* textLabel() const { return m_label; }
    KorvanelSymbolView* chevron() const { return m_chevron; }
    KorvanelSymbolView* symbol() const { return m_symbol; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshColor();

    QString m_text;
    std::optional<QColor> m_color;
    bool m_expands;
    KorvanelSymbolView* m_symbol = nullptr;
    KorvanelLabel* m_label;
    KorvanelSymbolView* m_chevron;
};

} // namespace korvanel
