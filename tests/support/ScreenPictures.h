#pragma once
// What the Xvfb screenshot tests read back from a real X server: a window as
// the screen shows it, and whether a picture holds more than a blank frame.

#include <QImage>
#include <QScreen>
#include <QSet>
#include <QWidget>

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
