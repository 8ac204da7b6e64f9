#pragma once
// Japanese text with `{base|reading}` ruby markup, drawn with its readings
// above or beside the bases, or without readings, as the stored setting
// "furiganaDisplayMode" says (followed live; an unknown value draws as
// "above"). One painted widget: every plain character (grapheme cluster) and
// every ruby group is one item of a wrapping flow of lines, never a child
// widget. The text is always plain text: markup it may carry is cleaned up
// or shown as typed, and nothing is ever loaded for it.

#include "model/SettingsEnumerations.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QTextLayout;

namespace korvanel {

class SettingsStore;

// The line-break rule and the placement of the furigana flow: items of
// fixed sizes, in order, broken into lines no wider than a width.
struct FuriganaFlowLayout {
    qreal spacing = 0;     // between neighbouring items of a line
    qreal lineSpacing = 0; // between lines

    struct Item {
        qsizetype index = 0; // position among the laid-out items
        QSizeF size;
        bool operator==(const Item&) const = default;
    };
    struct Line {
        QList<Item> items;
        qreal width = 0;  // item widths plus `spacing` between neighbours
        qreal height = 0; // the tallest item
        bool operator==(const Line&) const = default;
    };
    struct Layout {
        QList<Line> lines;
        qreal width = 0;  // the widest line
        qreal height = 0; // line heights plus `lineSpacing` between lines
    };

    // Breaks the items into lines: an item starts a new line only when the
    // line already holds one and the line would become strictly wider than
    // `availableWidth` (no width: one line). Items are never split or
    // shrunk; one wider than the width stands alone on its line.
    Layout makeLayout(const QList<QSizeF>& sizes, std::optional<qreal> availableWidth) const;

    // The top-left corner of every item (by index) when `layout` is placed in
    // `bounds`: lines stacked from the top, items from the left, each item
    // bottom-aligned within its line.
    QList<QPointF> place(const Layout& layout, const QRectF& bounds) const;
};

class FuriganaText : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        enum class Kind { plain, ruby };
        Kind kind = Kind::plain;
        QString text;    // plain: one grapheme cluster; ruby: the base
        QString reading; // ruby only

        static Segment plain(const QString& character) { return {Kind::plain, character, {}}; }
        static Segment ruby(const QString& base, const QString& reading) { return {Kind::ruby, base, reading}; }
        bool operator==(const Segment&) const = default;
    };

    // The clean-up run before parsing: line-break tags become line feeds,
    // other tags go, the common entities are decoded, "//" becomes " — ",
    // reference marks and lenticular brackets go, brace groups without a bar
    // are unwrapped; `{base|reading}` groups stay.
    static QString sanitized(const QString& text);
    // The cleaned text as ruby groups and single plain characters, in order.
    static QList<Segment> segments(const QString& text);
    // The stored raw value as a mode; anything unknown (or nothing) is `above`.
    static FuriganaDisplayMode displayMode(const std::optional<QString>& rawValue);

    explicit FuriganaText(SettingsStore& settings, const QString& value = {}, QWidget* parent = nullptr);
    ~FuriganaText() override;

    QString value() const { return m_value; }
    void setValue(const QString& value);

    FuriganaDisplayMode displayMode() const { return m_mode; }
    // The bases and plain characters in order, without readings: what the
    // hidden mode shows and what a copy of the whole text gives.
    QString displayedText() const;

    // Lets the user select the text with the mouse (whole characters and
    // whole ruby groups) and copy it.
    void setSelectable(bool selectable);
    bool isSelectable() const { return m_selectable; }
    QString selectedText() const;
    void selectAll();
    void copySelection() const;

    // The items' rectangles (in the order of `segments`) for a width, as the
    // widget would place them; empty in the hidden mode.
    QList<QRectF> itemRects(qreal width) const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Measured;
    struct Placed;

    void readMode();
    void invalidate();
    const Measured& measured() const;
    const Placed& placed(qreal width) const;
    QTextLayout& hiddenLayout(qreal width) const;
    FuriganaFlowLayout flow() const;
    qsizetype offsetAt(const QPointF& point) const;
    void setSelection(qsizetype anchor, qsizetype position);

    SettingsStore& m_settings;
    QString m_value;
    FuriganaDisplayMode m_mode = FuriganaDisplayMode::above;
    bool m_selectable = false;
    qsizetype m_anchor = -1; // selection in offsets of `displayedText()`
    qsizetype m_position = -1;
    bool m_selecting = false;

    mutable std::unique_ptr<Measured> m_measured;
    mutable std::unique_ptr<Placed> m_placed;
    mutable std::unique_ptr<QTextLayout> m_hidden;
    mutable qreal m_hiddenWidth = -1;
};

} // namespace korvanel
