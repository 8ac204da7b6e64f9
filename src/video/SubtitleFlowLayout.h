#pragma once
// The wrapping layout of the subtitle box: its items left to right, a new
// line when the next item would pass the width (the first item of a line
// never wraps, even when it is wider), `spacing` between items and between
// lines, lines left-aligned and their items top-aligned, no trailing spacing
// counted. Each item has its size hint; hidden items take no place.
// Nothing is cached between passes.

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

namespace korvanel {

class SubtitleFlowLayout : public QLayout {
    Q_OBJECT
public:
    struct Arrangement {
        QSizeF size;
        QList<QRectF> frames;
    };

    // The arrangement of items of `sizes` in a line width of `width`
    // (at least 1 counts).
    static Arrangement arrangement(double width, const QList<QSizeF>& sizes, double spacing);

    explicit SubtitleFlowLayout(double spacing, QWidget* parent = nullptr);
    ~SubtitleFlowLayout() override;

    double itemSpacing() const { return m_spacing; }
    // The arrangement of this layout's items for `width`.
    Arrangement arrangement(double width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> itemSizes() const;

    double m_spacing;
    QList<QLayoutItem*> m_items;
};

} // namespace korvanel
