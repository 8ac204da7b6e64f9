#pragma once
// A window of this application for capture tests: frameless, placed by the
// test rather than a window manager, filled with one colour.

#include <QColor>
#include <QPainter>
#include <QRasterWindow>

namespace korvanel::testing {

class OwnWindow final : public QRasterWindow {
public:
    explicit OwnWindow(QColor colour) : m_colour(colour) { setFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), m_colour); }

private:
    QColor m_colour;
};

} // namespace korvanel::testing
