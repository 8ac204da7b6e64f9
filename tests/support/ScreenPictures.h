#pragma once
// What the Xvfb screenshot tests read back from a real X server: a window as
// the screen shows it, and whether a picture holds more than a blank frame.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <QWidget>

#include <cstdlib>

// The window's pixels as the X server has them, in RGB32; empty without a
// screen.
inline QImage grabFromScreen(const QWidget& window)
{
    QScreen* screen = window.screen();
    if (!screen)
        return {};
    return screen->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// How many colours the picture holds, counting up to `enough`.
inline int distinctColours(const QImage& image, int enough)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seen.insert(line[x] | 0xff000000u);
            if (seen.size() >= enough)
                return int(seen.size());
        }
    }
    return int(seen.size());
}

// Pixels of `rect` that differ clearly from `background`.
inline int inkIn(const QImage& image, const QRect& rect, const QColor& background)
{
    int count = 0;
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                    + std::abs(c.blue() - background.blue())
                > 60)
                ++count;
        }
    }
    return count;
}
