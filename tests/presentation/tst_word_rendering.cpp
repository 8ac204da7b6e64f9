// The word views as pictures: the pitch graph, the furigana text and the
// frequency badge are rendered into images with a fixed palette and font,
// and what they show is read back from the pixels (dots found by colour,
// ink bands, the morae read by Tesseract), not from the views' own numbers.
// The pictures are kept under the build folder's screenshots.

#include "base/SettingsStore.h"
#include "model/KorvanelLocalization.h"
#include "presentation/FrequencyChart.h"
#include "presentation/FuriganaText.h"
#include "presentation/PitchAccentGraph.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <tesseract/baseapi.h>

#include <cmath>
#include <memory>

using namespace korvanel;
using namespace Qt::Literals::StringLiterals;

namespace {

// The fixed palette: a white picture, black text, a light canvas that fills
// the dots and a pure blue for the pattern.
const QColor paper(Qt::white);
const QColor canvas(255, 236, 196);
const QColor blue(0, 0, 255);

// The sizes of both forms, written out here so the picture is checked
// against them, not against the view's own table.
struct Form {
    qreal perMora, minimumWidth, height, band, inset, dot, line;
};
constexpr Form normalForm{30, 110, 64, 22, 6, 10, 3};
constexpr Form compactForm{22, 68, 46, 16, 4, 8, 2};

QImage rendered(QWidget& widget, const QSize& size)
{
    widget.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(paper);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool isLineColour(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 90 && qGreen(pixel) < 90;
}

// Whether a pixel near `point` (3 by 3) is drawn in the pattern's colour.
bool lineNear(const QImage& image, QPointF point)
{
    const QPoint centre(int(std::floor(point.x())), int(std::floor(point.y())));
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p = centre + QPoint(dx, dy);
            if (image.rect().contains(p) && isLineColour(image.pixel(p)))
                return true;
        }
    }
    return false;
}

// The centres of the regions filled exactly with `colour`, left to right.
QList<QPointF> regionCentres(const QImage& image, const QColor& colour)
{
    const QRgb wanted = colour.rgb();
    QList<bool> seen(image.width() * image.height(), false);
    QList<QPointF> centres;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (seen[y * image.width() + x] || image.pixel(x, y) != wanted)
                continue;
            QList<QPoint> stack{QPoint(x, y)};
            seen[y * image.width() + x] = true;
            qreal sumX = 0, sumY = 0;
            int count = 0;
            while (!stack.isEmpty()) {
                const QPoint p = stack.takeLast();
                sumX += p.x() + 0.5;
                sumY += p.y() + 0.5;
                ++count;
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + step;
                    if (!image.rect().contains(q) || seen[q.y() * image.width() + q.x()] || image.pixel(q) != wanted)
                        continue;
                    seen[q.y() * image.width() + q.x()] = true;
                    stack.append(q);
                }
            }
            centres.append(QPointF(sumX / count, sumY / count));
        }
    }
    std::sort(centres.begin(), centres.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    return centres;
}

bool isInk(QRgb pixel)
{
    return qGray(pixel) < 200;
}

// Rows of `area` that hold ink, as runs [first, last] from the top.
QList<std::pair<int, int>> inkBands(const QImage& image, const QRect& area)
{
    QList<std::pair<int, int>> bands;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        bool ink = false;
        for (int x = clipped.left(); x <= clipped.right() && !ink; ++x)
            ink = isInk(image.pixel(x, y));
        if (!ink)
            continue;
        if (!bands.isEmpty() && bands.last().second == y - 1)
            bands.last().second = y;
        else
            bands.append({y, y});
    }
    return bands;
}

// Columns [first, last] of `area` that hold ink; (-1, -1) without ink.
std::pair<int, int> inkColumns(const QImage& image, const QRect& area)
{
    std::pair<int, int> columns{-1, -1};
    const QRect clipped = area.intersected(image.rect());
    for (int x = clipped.left(); x <= clipped.right(); ++x) {
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            if (isInk(image.pixel(x, y))) {
                if (columns.first < 0)
                    columns.first = x;
                columns.second = x;
                break;
            }
        }
    }
    return columns;
}

QRect pixelsOf(const QRectF& rect)
{
    return rect.toAlignedRect();
}

// The pictures stacked one below the other on white, with a gap.
QImage stacked(const QList<QImage>& images)
{
    int width = 0, height = 0;
    for (const QImage& image : images) {
        width = std::max(width, image.width());
        height += image.height() + 12;
    }
    QImage sheet(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32);
    sheet.fill(paper);
    QPainter painter(&sheet);
    int y = 0;
    for (const QImage& image : images) {
        painter.drawImage(0, y, image);
        y += image.height() + 12;
    }
    return sheet;
}

void save(const QImage& image, const QString& name)
{
    QVERIFY(QDir().mkpath(QStringLiteral(KORVANEL_SCREENSHOT_DIR)));
    QVERIFY(image.save(QStringLiteral(KORVANEL_SCREENSHOT_DIR "/") + name));
}

// What Tesseract's Japanese model reads on one line of `image`.
QString readJapaneseLine(const QImage& image)
{
    tesseract::TessBaseAPI engine;
    if (engine.Init(nullptr, "jpn", tesseract::OEM_LSTM_ONLY) != 0)
        return u"<no jpn data>"_s;
    engine.SetVariable("debug_file", "/dev/null");
    engine.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    // Grey labels, antialiased and enlarged: read as black on white.
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        uchar* row = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            row[x] = row[x] < 215 ? 0 : 255;
    }
    engine.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    engine.SetSourceResolution(300);
    const std::unique_ptr<char[]> text(engine.GetUTF8Text());
    engine.End();
    QString read = text ? QString::fromUtf8(text.get()) : QString();
    read.remove(QRegularExpression(u"\\s"_s, QRegularExpression::UseUnicodePropertiesOption));
    return read;
}

} // namespace

class WordRenderingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QPalette palette = QApplication::palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::Window, canvas);
            palette.setColor(group, QPalette::WindowText, Qt::black);
            palette.setColor(group, QPalette::Text, Qt::black);
        }
        QApplication::setPalette(palette);
        // 13 pixels of body text, as the sizes of the views are given in.
        QFont font(u"Noto Sans CJK JP"_s);
        font.setPixelSize(13);
        QApplication::setFont(font);
        QVERIFY(QFontInfo(font).family().contains(u"Noto Sans CJK"_s));
    }

    void init()
    {
        directory = std::make_unique<QTemporaryDir>();
        store = std::make_unique<SettingsStore>(directory->filePath(u"settings.json"_s));
        store->set(u"interfaceLanguage"_s, u"ru"_s);
        KorvanelLocalization::setSettingsStore(store.get());
    }

    void cleanup()
    {
        KorvanelLocalization::setSettingsStore(nullptr);
        store.reset();
        directory.reset();
    }

    void cleanupTestCase()
    {
        if (!pitchPictures.isEmpty())
            save(stacked(pitchPictures), u"pitch-graph.png"_s);
        if (!furiganaPictures.isEmpty())
            save(stacked(furiganaPictures), u"furigana-layout.png"_s);
    }

    // The dots, found by their canvas fill, sit where the sizes of the form
    // put them: on the high or the low row, spread over the frame (never
    // narrower than the form's minimum), joined by the pattern line.
    void pitchGraphDrawsTheGeometry_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<int>("accent");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QList<bool>>("highs");
        QTest::newRow("heiban, three morae") << u"さくら"_s << 0 << false << QList<bool>{false, true, true};
        QTest::newRow("atamadaka, two morae at the far ends") << u"はし"_s << 1 << false << QList<bool>{true, false};
        QTest::newRow("nakadaka, four morae") << u"ひこうき"_s << 2 << false << QList<bool>{false, true, false, false};
        QTest::newRow("sokuon counts") << u"がっこう"_s << 0 << false << QList<bool>{false, true, true, true};
        QTest::newRow("compact, six morae") << u"ともだちです"_s << 3 << true
                                            << QList<bool>{false, true, true, false, false, false};
        QTest::newRow("compact, small kana joined") << u"きょう"_s << 1 << true << QList<bool>{true, false};
        QTest::newRow("compact odaka") << u"おとうと"_s << 4 << true << QList<bool>{false, true, true, true};
    }

    void pitchGraphDrawsTheGeometry()
    {
        QFETCH(QString, reading);
        QFETCH(int, accent);
        QFETCH(bool, compact);
        QFETCH(QList<bool>, highs);
        const Form form = compact ? compactForm : normalForm;
        const qsizetype n = highs.size();
        const qreal width = std::max(form.minimumWidth, form.perMora * qreal(n));
        const qreal step = (width - form.dot) / qreal(n - 1);
        const qreal high = form.inset + form.dot / 2;
        const qreal low = form.inset + std::max<qreal>(form.height - form.inset - form.band, 1) - form.dot / 2;

        PitchAccentGraph graph(reading, accent, blue, compact);
        const QSize size = graph.sizeHint();
        QVERIFY(size.width() >= width && size.height() >= form.height);
        const QImage image = rendered(graph, size);
        // The frame in the middle of the widget.
        const QPointF origin((size.width() - width) / 2, (size.height() - form.height) / 2);
        const QList<QPointF> dots = regionCentres(image, canvas);
        QCOMPARE(dots.size(), n);
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF expected = origin + QPointF(form.dot / 2 + qreal(i) * step, highs[i] ? high : low);
            QVERIFY2(std::abs(dots[i].x() - expected.x()) < 0.75 && std::abs(dots[i].y() - expected.y()) < 0.75,
                     qPrintable(u"dot %1 at (%2, %3), expected (%4, %5)"_s.arg(i)
                                    .arg(dots[i].x())
                                    .arg(dots[i].y())
                                    .arg(expected.x())
                                    .arg(expected.y())));
            // Its outline is in the graph's colour, half a line inside the rim.
            QVERIFY(lineNear(image, expected + QPointF(0, form.dot / 2)));
            QVERIFY(lineNear(image, expected - QPointF(form.dot / 2, 0)));
        }
        // Neighbours are joined by a straight line, and nothing is drawn
        // beside it.
        for (qsizetype i = 0; i + 1 < n; ++i) {
            const QPointF from = dots[i], to = dots[i + 1];
            const QPointF along = to - from;
            const qreal length = std::hypot(along.x(), along.y());
            const QPointF across(-along.y() / length, along.x() / length);
            for (const qreal t : {0.3, 0.5, 0.7}) {
                const QPointF on = from + along * t;
                QVERIFY2(lineNear(image, on), qPrintable(u"no line between dots %1 and %2"_s.arg(i).arg(i + 1)));
                QVERIFY(!lineNear(image, on + across * (form.line + 3)));
                QVERIFY(!lineNear(image, on - across * (form.line + 3)));
            }
        }
        // Below the low dots only the labels are drawn: grey, not blue, one
        // per mora under its dot, and none cut at the widget's edges.
        const int labelsTop = int(std::ceil(origin.y() + low + form.dot / 2 + form.line / 2)) + 1;
        const QRect labels(0, labelsTop, image.width(), image.height() - labelsTop);
        for (int y = labels.top(); y <= labels.bottom(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QVERIFY(!isLineColour(image.pixel(x, y)));
        }
        const auto [leftInk, rightInk] = inkColumns(image, labels);
        QVERIFY2(leftInk > 0 && rightInk < image.width() - 1, qPrintable(u"labels from %1 to %2"_s.arg(leftInk).arg(rightInk)));
        for (qsizetype i = 0; i < n; ++i) {
            const qreal x = origin.x() + form.dot / 2 + qreal(i) * step;
            const auto [from, to] = inkColumns(image, QRect(int(x - step / 2) + 1, labelsTop, int(step) - 1, labels.height()));
            QVERIFY2(from >= 0 && std::abs((from + to + 1) / 2.0 - x) <= 2,
                     qPrintable(u"label %1 from %2 to %3, dot at %4"_s.arg(i).arg(from).arg(to).arg(x)));
        }
        pitchPictures.append(image);
    }

    // One mora: one dot in the middle of the frame and no line; no morae:
    // nothing at all, not even hover help.
    // A pattern drawn ahead leaves the one shown as it was, and shows as a
    // graph made for it would once the graph moves on to it.
    void pitchGraphPreparedAheadShowsAsDrawnAnew_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<int>("accent");
        QTest::addColumn<QString>("nextReading");
        QTest::addColumn<int>("nextAccent");
        QTest::addColumn<bool>("compact");
        QTest::newRow("longer, other accent") << u"はし"_s << 1 << u"ひこうき"_s << 2 << false;
        QTest::newRow("same morae, other accent") << u"さくら"_s << 0 << u"こころ"_s << 2 << false;
        QTest::newRow("compact, shorter") << u"ともだちです"_s << 3 << u"きょう"_s << 1 << true;
    }

    void pitchGraphPreparedAheadShowsAsDrawnAnew()
    {
        QFETCH(QString, reading);
        QFETCH(int, accent);
        QFETCH(QString, nextReading);
        QFETCH(int, nextAccent);
        QFETCH(bool, compact);
        PitchAccentGraph graph(reading, accent, blue, compact);
        const QImage shown = rendered(graph, graph.sizeHint());
        graph.prepare(nextReading, nextAccent);
        QCOMPARE(rendered(graph, graph.sizeHint()), shown);

        graph.setPattern(nextReading, nextAccent);
        PitchAccentGraph anew(nextReading, nextAccent, blue, compact);
        QCOMPARE(graph.sizeHint(), anew.sizeHint());
        QCOMPARE(rendered(graph, graph.sizeHint()), rendered(anew, anew.sizeHint()));
    }

    void pitchGraphOfOneMoraOrNone()
    {
        for (const bool compact : {false, true}) {
            const Form form = compact ? compactForm : normalForm;
            PitchAccentGraph one(u"き"_s, 0, blue, compact);
            const QSize size = one.sizeHint();
            const QImage image = rendered(one, size);
            const QList<QPointF> dots = regionCentres(image, canvas);
            QCOMPARE(dots.size(), 1);
            const qreal low = form.inset + (form.height - form.inset - form.band) - form.dot / 2;
            QVERIFY(std::abs(dots[0].x() - size.width() / 2.0) < 0.75);
            QVERIFY(std::abs(dots[0].y() - ((size.height() - form.height) / 2 + low)) < 0.75);
            const qreal rim = form.dot / 2 + form.line / 2 + 1.5;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (isLineColour(image.pixel(x, y)))
                        QVERIFY(std::hypot(x + 0.5 - dots[0].x(), y + 0.5 - dots[0].y()) <= rim);
                }
            }
            pitchPictures.append(image);
        }
        for (const QString& reading : {QString(), u" ・\u3000\t"_s}) {
            PitchAccentGraph none(reading, 2, blue);
            QCOMPARE(none.sizeHint(), QSize(0, 0));
            const QImage image = rendered(none, QSize(120, 64));
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    QCOMPARE(image.pixel(x, y), paper.rgb());
            }
            QVERIFY(none.toolTip().isEmpty());
            QVERIFY(none.accessibleName().isEmpty());
        }
    }

    // Given more room, the frame stays its size in the middle of it.
    void pitchGraphFrameIsCentred()
    {
        PitchAccentGraph graph(u"はし"_s, 1, blue);
        const QImage image = rendered(graph, QSize(171, 101));
        const QList<QPointF> dots = regionCentres(image, canvas);
        QCOMPARE(dots.size(), 2);
        const QPointF offset(30.5, 18.5);
        QVERIFY(std::abs(dots[0].x() - (5 + offset.x())) < 0.75 && std::abs(dots[0].y() - (11 + offset.y())) < 0.75);
        QVERIFY(std::abs(dots[1].x() - (105 + offset.x())) < 0.75 && std::abs(dots[1].y() - (37 + offset.y())) < 0.75);
    }

    // The label band, cut out and enlarged, reads back as the morae.
    void pitchGraphLabelsReadAsTheMorae_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<bool>("compact");
        QTest::newRow("normal") << u"さくら"_s << false;
        QTest::newRow("normal, long vowel") << u"ラーメン"_s << false;
        QTest::newRow("normal, voiced") << u"テレビ"_s << false;
        QTest::newRow("normal, five morae") << u"おかあさん"_s << false;
        QTest::newRow("compact") << u"たまご"_s << true;
        QTest::newRow("compact, four morae") << u"ひらがな"_s << true;
    }

    void pitchGraphLabelsReadAsTheMorae()
    {
        QFETCH(QString, reading);
        QFETCH(bool, compact);
        const Form form = compact ? compactForm : normalForm;
        PitchAccentGraph graph(reading, 0, blue, compact);
        const QSize size = graph.sizeHint();
        const QImage image = rendered(graph, size);
        const qsizetype n = PitchAccentGraph::morae(reading).size();
        const qreal width = std::max(form.minimumWidth, form.perMora * qreal(n));
        const QPointF origin((size.width() - width) / 2, (size.height() - form.height) / 2);
        const qreal step = (width - form.dot) / qreal(n - 1);
        const int bandTop = int(origin.y() + form.height - form.band);
        const QImage band = image.copy(0, bandTop, image.width(), image.height() - bandTop);
        // Each label's cell (a step wide under its dot), closed up to the
        // spacing of ordinary text, enlarged.
        QList<QImage> cells;
        int cellsWidth = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const qreal x = origin.x() + form.dot / 2 + qreal(i) * step;
            const QRect cell(int(x - step / 2) + 1, 0, int(step) - 1, band.height());
            const auto [from, to] = inkColumns(band, cell);
            QVERIFY(from >= 0);
            cells.append(band.copy(from, 0, to - from + 1, band.height()));
            cellsWidth += to - from + 1 + 3;
        }
        QImage line(cellsWidth + 3, band.height(), QImage::Format_ARGB32);
        line.fill(paper);
        {
            QPainter painter(&line);
            int x = 3;
            for (const QImage& cell : cells) {
                painter.drawImage(x, 0, cell);
                x += cell.width() + 3;
            }
        }
        const int scale = compact ? 5 : 4;
        const QImage enlarged = line.scaled(line.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage page(enlarged.size() + QSize(80, 80), QImage::Format_ARGB32);
        page.fill(paper);
        QPainter(&page).drawImage(40, 40, enlarged);
        QCOMPARE(readJapaneseLine(page), PitchAccentGraph::morae(reading).join(QString()));
    }

    // Above mode: each reading is drawn over its base, centred on it and
    // within the group's width, with empty rows between them.
    void readingInkAboveItsBase()
    {
        store->set(u"furiganaDisplayMode"_s, u"above"_s);
        FuriganaText text(*store, u"{漢字|かんじ}と{日|にち}"_s);
        const QSize size = text.sizeHint();
        const QImage image = rendered(text, size);
        const QList<QRectF> rects = text.itemRects(size.width());
        QCOMPARE(rects.size(), 3);
        for (const qsizetype i : {0, 2}) {
            const QRect item = pixelsOf(rects[i]);
            const QList<std::pair<int, int>> bands = inkBands(image, item);
            QCOMPARE(bands.size(), 2);
            const auto [readingTop, readingBottom] = bands[0];
            const auto [baseTop, baseBottom] = bands[1];
            QVERIFY(readingBottom < baseTop);
            const auto readingColumns =
                inkColumns(image, QRect(item.left(), readingTop, item.width(), readingBottom - readingTop + 1));
            const auto baseColumns = inkColumns(image, QRect(item.left(), baseTop, item.width(), baseBottom - baseTop + 1));
            QVERIFY(readingColumns.first >= item.left() && readingColumns.second <= item.right());
            const qreal readingCentre = (readingColumns.first + readingColumns.second) / 2.0;
            const qreal baseCentre = (baseColumns.first + baseColumns.second) / 2.0;
            QVERIFY2(std::abs(readingCentre - baseCentre) <= 2, qPrintable(u"%1 / %2"_s.arg(readingCentre).arg(baseCentre)));
            // Nothing of the group is drawn outside its rectangle.
            QCOMPARE(inkBands(image, QRect(item.left(), 0, item.width(), image.height())).size(), 2);
        }
        // The plain character between them has no reading: one band.
        QCOMPARE(inkBands(image, pixelsOf(rects[1])).size(), 1);
        furiganaPictures.append(image);
    }

    // One line: every base, and the plain characters, end on one bottom edge.
    void basesOfALineShareTheBottomEdge()
    {
        store->set(u"furiganaDisplayMode"_s, u"above"_s);
        FuriganaText text(*store, u"{日|に}日{日|ひ}日日"_s);
        const QSize size = text.sizeHint();
        const QImage image = rendered(text, size);
        const QList<QRectF> rects = text.itemRects(size.width());
        QCOMPARE(rects.size(), 5);
        QList<int> bottoms;
        for (const QRectF& rect : rects) {
            QCOMPARE(rect.bottom(), rects.first().bottom());
            const QList<std::pair<int, int>> bands = inkBands(image, pixelsOf(rect));
            QVERIFY(!bands.isEmpty());
            bottoms.append(bands.last().second);
        }
        for (const int bottom : bottoms)
            QVERIFY2(std::abs(bottom - bottoms.first()) <= 1, qPrintable(u"ink bottoms differ"_s));
        furiganaPictures.append(image);
    }

    // Too narrow for the text: the next line starts below the first line's
    // tallest item plus the line spacing (4), at the left edge again.
    void narrowWidthWrapsBelowTheTallestItem()
    {
        store->set(u"furiganaDisplayMode"_s, u"above"_s);
        FuriganaText text(*store, u"{日|にち}日{日|にち}日"_s);
        const QList<QRectF> wide = text.itemRects(1000);
        const int width = int(std::ceil(wide[0].width() + 1 + wide[1].width()));
        const QImage image = rendered(text, QSize(width, text.heightForWidth(width)));
        const QList<QRectF> rects = text.itemRects(width);
        QCOMPARE(rects[2].left(), 0.0);
        QVERIFY(rects[2].top() > rects[0].top());
        const qreal tallest = rects[0].height();
        QVERIFY(tallest > rects[1].height());

        // The plain 日 of each line: same glyph, so its ink moves by the
        // line's pitch exactly.
        const QList<std::pair<int, int>> first = inkBands(image, pixelsOf(rects[1]));
        const QList<std::pair<int, int>> second = inkBands(image, pixelsOf(rects[3]));
        QCOMPARE(first.size(), 1);
        QCOMPARE(second.size(), 1);
        QVERIFY2(std::abs((second[0].first - first[0].first) - (tallest + 4)) <= 1,
                 qPrintable(u"pitch %1, tallest %2"_s.arg(second[0].first - first[0].first).arg(tallest)));
        // The second line's reading begins below all ink of the first line.
        const QList<std::pair<int, int>> upper = inkBands(image, QRect(0, 0, width, int(tallest)));
        const QList<std::pair<int, int>> lower = inkBands(image, pixelsOf(rects[2]));
        QVERIFY(lower.first().first > upper.last().second + 4);
        // Each line starts at the left edge: the two groups' ink lines up.
        QCOMPARE(inkColumns(image, pixelsOf(rects[2])).first, inkColumns(image, pixelsOf(rects[0])).first);
        furiganaPictures.append(image);
    }

    // Hidden mode: the bases alone, exactly as the same text without
    // markup, and nothing above them.
    void hiddenModeDrawsNoReading()
    {
        store->set(u"furiganaDisplayMode"_s, u"hidden"_s);
        FuriganaText ruby(*store, u"{日本|にほん}の{猫|ねこ}"_s);
        FuriganaText plain(*store, u"日本の猫"_s);
        QVERIFY(ruby.itemRects(400).isEmpty());
        const QSize size = plain.sizeHint();
        QCOMPARE(ruby.sizeHint(), size);
        const QImage hidden = rendered(ruby, size);
        QCOMPARE(hidden, rendered(plain, size));
        QCOMPARE(inkBands(hidden, hidden.rect()).size(), 1);

        store->set(u"furiganaDisplayMode"_s, u"above"_s);
        const QImage above = rendered(ruby, ruby.sizeHint());
        QCOMPARE(inkBands(above, above.rect()).size(), 2);
        furiganaPictures.append(hidden);
    }

    // The badge's bars, counted on the picture at full strength.
    void badgeFillsItsBars_data()
    {
        QTest::addColumn<bool>("common");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("hasLabel");
        QTest::addColumn<int>("bars");
        QTest::newRow("common") << true << QString() << false << 5;
        QTest::newRow("rank 900") << false << u"Jiten: №900"_s << true << 5;
        QTest::newRow("rank 4000") << false << u"Jiten: №4000"_s << true << 4;
        QTest::newRow("rank 15000") << false << u"Jiten: №15000"_s << true << 3;
        QTest::newRow("rank 20000") << false << u"Jiten: №20000"_s << true << 2;
        QTest::newRow("rank 90000") << false << u"Jiten: №90000"_s << true << 1;
        QTest::newRow("no digits") << false << u"often"_s << true << 3;
        QTest::newRow("empty label") << false << QString() << true << 0;
        QTest::newRow("no label") << false << QString() << false << 0;
    }

    void badgeFillsItsBars()
    {
        QFETCH(bool, common);
        QFETCH(QString, label);
        QFETCH(bool, hasLabel);
        QFETCH(int, bars);
        const QColor red(220, 0, 0);
        FrequencyChart chart(FrequencyInfo{common, hasLabel ? std::optional<QString>(label) : std::nullopt}, red);
        const QImage image = rendered(chart, chart.size());
        // Bars are found as columns of ink, left to right.
        QList<QRgb> fills;
        bool inBar = false;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb bottom = image.pixel(x, image.height() - 2);
            if (bottom == paper.rgb()) {
                inBar = false;
                continue;
            }
            if (!inBar)
                fills.append(image.pixel(x + 3, image.height() - 2));
            inBar = true;
        }
        QCOMPARE(fills.size(), 5);
        int full = 0;
        for (const QRgb fill : fills)
            full += fill == red.rgb() ? 1 : 0;
        QCOMPARE(full, bars);
        // The filled bars come first.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(fills[i] == red.rgb(), i < bars);
    }

private:
    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<SettingsStore> store;
    QList<QImage> pitchPictures;
    QList<QImage> furiganaPictures;
};

QTEST_MAIN(WordRenderingTest)
#include "tst_word_rendering.moc"
