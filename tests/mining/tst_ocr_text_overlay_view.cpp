// The word overlay's drawing: frames put together from a painted sprite show
// the pixels of the rounded rectangle path they stand for, at device pixel
// ratios 1, 1.5 and 2, filled or as outlines; the window shape of the
// outlines covers exactly the pixels they paint; frames that miss the
// redrawn rectangle are not drawn, and one that meets it is drawn whole.

#include "mining/OCRTextOverlayView.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTest>

using namespace korvanel;
using namespace Qt::Literals::StringLiterals;

namespace {

const QSize viewSize(400, 300);

OCROverlayToken token(const QString& text, const QRectF& rect)
{
    return {text + u'-' + QString::number(qRound(rect.x())) + u'-' + QString::number(qRound(rect.y())), text, rect};
}

// Frames of many sizes, overlapping, one too small for the sprite, one
// reaching over the view's edge; on whole device pixels at `ratio`.
QList<OCROverlayToken> tokensAt(qreal ratio)
{
    const QList<QRectF> rects = {{20, 20, 60, 30},   {60, 30, 80, 44},   {150, 40, 13, 14}, {200, 100, 4, 4},
                                 {30, 200, 300, 22}, {370, 250, 80, 80}, {100, 120, 40, 90}};
    QList<OCROverlayToken> tokens;
    for (const QRectF& rect : rects) {
        const QRectF device(std::round(rect.x() * ratio), std::round(rect.y() * ratio), std::round(rect.width() * ratio),
                            std::round(rect.height() * ratio));
        tokens.append(token(u"語"_s, QRectF(device.topLeft() / ratio, device.size() / ratio)));
    }
    return tokens;
}

QImage blank(qreal ratio)
{
    QImage image((QSizeF(viewSize) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

QImage overlayPicture(const QList<OCROverlayToken>& tokens, qreal ratio, bool outlinesOnly, const QRectF& dirty)
{
    QImage image = blank(ratio);
    QPainter painter(&image);
    OCRTextOverlayView::paintFrames(painter, tokens, QPointF(0, 0), dirty, outlinesOnly);
    return image;
}

// The frames as paths, the plain way.
QImage pathPicture(const QList<OCROverlayToken>& tokens, qreal ratio, bool outlinesOnly)
{
    QImage image = blank(ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, !outlinesOnly);
    QColor stroke(52, 199, 89);
    stroke.setAlphaF(0.95f);
    QColor fill(52, 199, 89);
    fill.setAlphaF(0.11f);
    painter.setPen(QPen(stroke, 2));
    painter.setBrush(outlinesOnly ? QBrush(Qt::NoBrush) : QBrush(fill));
    for (const OCROverlayToken& word : tokens)
        painter.drawRoundedRect(word.rect, 4, 4);
    return image;
}

// The largest difference of one channel between the two pictures.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

} // namespace

class OCRTextOverlayViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void framesShowTheirPathsPixels_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("outlinesOnly");
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            QTest::addRow("filled at %g", ratio) << ratio << false;
            QTest::addRow("outlines at %g", ratio) << ratio << true;
        }
    }

    void framesShowTheirPathsPixels()
    {
        QFETCH(qreal, ratio);
        QFETCH(bool, outlinesOnly);
        const QList<OCROverlayToken> tokens = tokensAt(ratio);
        const QImage drawn = overlayPicture(tokens, ratio, outlinesOnly, QRectF(QPointF(0, 0), viewSize));
        const QImage expected = pathPicture(tokens, ratio, outlinesOnly);
        // Antialiased corners and blends may round a few steps apart (of
        // 255); outlines are exact.
        QCOMPARE_LE(largestDifference(drawn, expected), outlinesOnly ? 0 : 4);
    }

    void theShapeCoversExactlyTheOutlines_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }

    void theShapeCoversExactlyTheOutlines()
    {
        QFETCH(qreal, ratio);
        const QList<OCROverlayToken> tokens = tokensAt(ratio);
        const QImage drawn = overlayPicture(tokens, ratio, true, QRectF(QPointF(0, 0), viewSize));
        const QRect bounds(QPoint(0, 0), drawn.size());
        QRegion shape;
        for (const QRect& piece : OCRTextOverlayView::outlineRectangles(tokens, QPointF(0, 0), ratio, bounds)) {
            QVERIFY(bounds.contains(piece));
            shape += piece;
        }
        QRegion painted;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (qAlpha(drawn.pixel(x, y)))
                    painted += QRect(x, y, 1, 1);
            }
        }
        QCOMPARE(shape.xored(painted), QRegion());
    }

    void onlyFramesMeetingTheRedrawnRectangleAreDrawnEachWhole()
    {
        const QList<OCROverlayToken> tokens = {token(u"一"_s, {20, 20, 60, 30}), token(u"二"_s, {200, 20, 60, 30})};
        // The dirty rectangle meets the first frame's right part only.
        const QImage drawn = overlayPicture(tokens, 1, false, QRectF(70, 0, 50, 100));
        QCOMPARE(largestDifference(drawn, pathPicture({tokens.first()}, 1, false)), 0);
    }
};

QTEST_MAIN(OCRTextOverlayViewTest)
#include "tst_ocr_text_overlay_view.moc"
