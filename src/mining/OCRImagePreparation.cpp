/*
 * Turns a capture into black text on white for recognition, and maps boxes found on the result
 * back to the capture. prepare() splits the grey values with a threshold, takes the smaller class
 * as ink, measures the text, enlarges it if small, then adds a border and may turn the picture.
 * toNormalized() undoes the turn, the border and the scale in that order from the values prepare()
 * left in the struct, so a change to one of these steps needs the matching change in the other
 * method.
 */
#include "mining/OCRImagePreparation.h"

#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>

namespace korvanel {

namespace {

// Otsu's threshold of a grey picture: grey values at or below it are one
// class, above it the other.
int otsuThreshold(const std::array<qint64, 256>& histogram, qint64 total)
{
    double sumAll = 0;
    for (int i = 0; i < 256; ++i)
        sumAll += static_cast<double>(i) * static_cast<double>(histogram[i]);
    double sumBelow = 0;
    qint64 countBelow = 0;
    double best = -1;
    int threshold = 127;
    // Each t is tried as the split, with running sums giving both class means without a second
    // pass. The score is the product of the class sizes and the squared distance of their means.
    for (int t = 0; t < 256; ++t) {
        countBelow += histogram[t];
        if (countBelow == 0)
            continue;
        const qint64 countAbove = total - countBelow;
        if (countAbove == 0)
            break;
        sumBelow += static_cast<double>(t) * static_cast<double>(histogram[t]);
        const double meanBelow = sumBelow / static_cast<double>(countBelow);
        const double meanAbove = (sumAll - sumBelow) / static_cast<double>(countAbove);
        const double between =
            static_cast<double>(countBelow) * static_cast<double>(countAbove) * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        // The strict comparison keeps the lowest of equal splits: with pixels only at 10 and 200,
        // each t from 10 to 199 scores the same and 10 is returned.
        if (between > best) {
            best = between;
            threshold = t;
        }
    }
    return threshold;
}

std::array<qint64, 256> histogramOf(const QImage& grey)
{
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[line[x]];
    }
    return histogram;
}

// The median length of the runs of rows (or columns) that hold ink.
int typicalRun(const QImage& grey, int threshold, bool inkIsDark, bool columns)
{
    const int lines = columns ? grey.width() : grey.height();
    const int span = columns ? grey.height() : grey.width();
    QList<int> runs;
    int run = 0;
    // Runs one step past the last line, where no pixel is read and ink stays false, so that a run
    // touching the edge is closed as well.
    for (int i = 0; i <= lines; ++i) {
        bool ink = false;
        for (int j = 0; i < lines && j < span && !ink; ++j) {
            const int value = columns ? grey.constScanLine(j)[i] : grey.constScanLine(i)[j];
            ink = inkIsDark ? value <= threshold : value > threshold;
        }
        if (ink) {
            ++run;
        } else {
            // Runs of a single line are left out, so specks and hairlines do not pull the median
            // down.
            if (run >= 2)
                runs.append(run);
            run = 0;
        }
    }
    if (runs.isEmpty())
        return 0;
    // Only the middle element needs its sorted place. For an even count it is the upper middle:
    // 10, 12, 20, 30 gives 20.
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    return runs.at(runs.size() / 2);
}

} // namespace

OCRImagePreparation OCRImagePreparation::prepare(const QImage& source, bool vertical)
{
    OCRImagePreparation prepared;
    prepared.sourceSize = source.size();
    if (source.isNull())
        return prepared;
    QImage grey = source.convertToFormat(QImage::Format_Grayscale8);
    grey.setDevicePixelRatio(1.0);

    const qint64 total = static_cast<qint64>(grey.width()) * grey.height();
    std::array<qint64, 256> histogram = histogramOf(grey);
    // The picture has at least one pixel here, so both searches find a filled bin.
    const int lowest =
        static_cast<int>(std::find_if(histogram.begin(), histogram.end(), [](qint64 n) { return n > 0; }) - histogram.begin());
    const int highest = 255
        - static_cast<int>(std::find_if(histogram.rbegin(), histogram.rend(), [](qint64 n) { return n > 0; })
                           - histogram.rbegin());
    // A flat picture holds no text.
    if (highest - lowest < 24)
        return prepared;
    int threshold = otsuThreshold(histogram, total);
    qint64 dark = 0;
    for (int i = 0; i <= threshold; ++i)
        dark += histogram[i];
    // The text is the smaller class.
    const bool inkIsDark = dark * 2 <= total;

    prepared.textExtent = typicalRun(grey, threshold, inkIsDark, vertical);
    // The integer limit is 32 * 2 / 3 = 21: an extent below 21 is tripled, 21 to 31 is doubled,
    // and 32 or more, or 0 for no run found, stays as it is.
    if (prepared.textExtent > 0 && prepared.textExtent < smallTextHeight)
        prepared.scale = prepared.textExtent < smallTextHeight * 2 / 3 ? 3.0 : 2.0;
    // Steps the scale down until the result fits: 2000 by 1500 pixels tripled would be 27 million,
    // over the limit, so it is doubled to 12 million.
    while (prepared.scale > 1.0
           && static_cast<double>(total) * prepared.scale * prepared.scale > static_cast<double>(maximumPixels))
        prepared.scale -= 1.0;
    if (prepared.scale > 1.0) {
        grey = grey.scaled(static_cast<int>(std::lround(grey.width() * prepared.scale)),
                           static_cast<int>(std::lround(grey.height() * prepared.scale)), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
        // Smooth scaling mixes new grey values at the edges, so the threshold is taken afresh.
        // Which class is ink stays as decided on the unscaled picture.
        histogram = histogramOf(grey);
        threshold = otsuThreshold(histogram, static_cast<qint64>(grey.width()) * grey.height());
    }

    QImage out(grey.width() + 2 * border, grey.height() + 2 * border, QImage::Format_Grayscale8);
    out.fill(255);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* line = out.scanLine(y + border) + border;
        for (int x = 0; x < grey.width(); ++x) {
            const bool ink = inkIsDark ? in[x] <= threshold : in[x] > threshold;
            line[x] = ink ? 0 : 255;
        }
    }
    // Turning comes after the border is added, which is why toNormalized() has to turn a box back
    // before it takes the border off.
    if (vertical) {
        out = out.transformed(QTransform().rotate(-90));
        prepared.turned = true;
    }
    prepared.image = std::move(out);
    return prepared;
}

QRectF OCRImagePreparation::toNormalized(const QRect& turnedBox) const
{
    if (sourceSize.isEmpty())
        return {};
    QRect box = turnedBox;
    if (turned) {
        // Turned back a quarter to the right: the picture's rows were the
        // upright picture's columns, counted from its right edge.
        const int uprightWidth = image.height();
        // For a 100 by 200 source at scale 1 the turned picture is 232 by 132. A box at (20, 30),
        // 50 wide and 10 high, becomes x = 132 - 40 = 92, y = 20, 10 wide and 50 high.
        box =
            QRect(uprightWidth - (turnedBox.top() + turnedBox.height()), turnedBox.left(), turnedBox.height(), turnedBox.width());
    }
    const double width = sourceSize.width();
    const double height = sourceSize.height();
    // A box may reach into the border, so each edge is clamped to the source. The box at (92, 20)
    // above gives left 76, top 4, right 86 and bottom 54.
    const double left = std::clamp((box.left() - border) / scale, 0.0, width);
    const double top = std::clamp((box.top() - border) / scale, 0.0, height);
    const double right = std::clamp((box.left() + box.width() - border) / scale, 0.0, width);
    const double bottom = std::clamp((box.top() + box.height() - border) / scale, 0.0, height);
    // The y origin is the box's lower edge measured from the bottom: with those edges the result
    // is x 0.76, y 1 - 54 / 200 = 0.73, width 0.10, height 0.25.
    return {left / width, 1.0 - bottom / height, (right - left) / width, (bottom - top) / height};
}

} // namespace korvanel
