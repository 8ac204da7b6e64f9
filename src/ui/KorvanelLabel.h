#pragma once
// The label of every view: always plain text (markup in a name or a server
// message is shown as typed, never rendered), retranslated in place when the
// interface language changes, optionally in a text style of the window's
// appearance and cut to one line.

#include "ui/InterfaceText.h"
#include "ui/KorvanelStyles.h"

#include <QLabel>

#include <optional>

namespace korvanel {

class KorvanelLabel : public QLabel {
    Q_OBJECT
public:
    explicit KorvanelLabel(const InterfaceText& text = {}, QWidget* parent = nullptr);

    InterfaceText interfaceText() const { return m_text; }
    void setInterfaceText(const InterfaceText& text);

    // Draws the text in `style` of the window's appearance (none: the palette's text colour).
    void setTextStyle(std::optional<KorvanelTextStyle> style);
    // Draws the text in a fixed colour instead (an invalid colour removes it).
    void setTextColor(const QColor& color);
    // Cuts the text to one line with `mode`; Qt::ElideNone shows it all.
    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return m_elide; }
    // Wraps the text at word boundaries into at most `lines` lines (0: no
    // limit of its own, QLabel's wrapping), the last one cut with "…" when
    // the text goes on. The label asks for the height of the lines it shows
    // at the width it is given, so a layout never cuts through a line.
    void setLineLimit(int lines);
    int lineLimit() const { return m_lineLimit; }
    // The number of lines shown at a content width of `width`.
    int shownLineCount(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshColor();
    int computedHeightForWidth(int width) const;

    // What a height for a width depends on, besides the width.
    struct Measure {
        QString text;
        QFont font;
        QMargins margins;
        int margin = 0;
        int indent = 0;
        bool wordWrap = false;
        Qt::TextFormat format = Qt::PlainText;
        int lineLimit = 0;
        int maximumWidth = 0;
        bool operator==(const Measure&) const = default;
    };
    // Heights asked for lately, per width; nested layouts ask the same
    // label several times a pass, and a text layout is the dear part.
    struct MeasuredHeight {
        int width;
        int height;
    };
    mutable Measure m_measured;
    mutable QList<MeasuredHeight> m_heights;

    InterfaceText m_text;
    std::optional<KorvanelTextStyle> m_style;
    QColor m_color;
    Qt::TextElideMode m_elide = Qt::ElideNone;
    int m_lineLimit = 0;
};

// Sets the text roles of `widget`'s own palette to `color`, only when they differ.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace korvanel
