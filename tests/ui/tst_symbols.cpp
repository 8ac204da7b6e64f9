#include "ui/KorvanelSymbol.h"

#include <QImage>
#include <QTest>
#include <QTextLayout>
#include <QThreadPool>

using namespace korvanel;

namespace {

int glyphCount(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns())
        glyphs += int(run.glyphIndexes().size());
    return glyphs;
}

// The pixels of the image that are drawn, and whether all of them are of `color`'s hue.
int drawnPixels(const QImage& image, const QColor& color, bool* allOfColor)
{
    int drawn = 0;
    *allOfColor = true;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            ++drawn;
            if (pixel.alpha() > 200
                && (qAbs(pixel.red() - color.red()) > 2 || qAbs(pixel.green() - color.green()) > 2
                    || qAbs(pixel.blue() - color.blue()) > 2))
                *allOfColor = false;
        }
    }
    return drawn;
}

} // namespace

class SymbolsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // As at start-up: the font list and the icon font load on the thread
    // pool while the main thread lays out text of its own.
    void initTestCase()
    {
        KorvanelSymbol::prepareInBackground();
        QVERIFY(glyphCount(QStringLiteral("Дашборд"), QFont()) > 0);
        QVERIFY2(KorvanelSymbol::isAvailable(), "the Material Icons font is not installed");
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(KorvanelSymbol::isAvailable());
    }

    // A misspelt icon name would be drawn as its letters: every entry must
    // be one ligature glyph of the font.
    void everySymbolIsOneIconOfTheFont()
    {
        const QFont font = KorvanelSymbol::font(24);
        const QStringList names = KorvanelSymbol::symbolNames();
        QVERIFY(names.size() >= 29);
        for (const QString& name : names) {
            const QString icon = KorvanelSymbol::iconName(name);
            QVERIFY2(!icon.isEmpty(), qPrintable(name));
            QVERIFY2(glyphCount(icon, font) == 1, qPrintable(name + QStringLiteral(" → ") + icon));
        }
    }

    void drawsInTheGivenColourAndNothingForUnknownNames()
    {
        const QColor accent(0xBF, 0x22, 0x5E);
        bool allOfColor = false;
        const QImage gear = KorvanelSymbol::pixmap(QStringLiteral("gearshape"), accent, 24).toImage();
        QCOMPARE(gear.size(), QSize(24, 24));
        QVERIFY(drawnPixels(gear, accent, &allOfColor) > 40);
        QVERIFY(allOfColor);

        const QImage unknown = KorvanelSymbol::pixmap(QStringLiteral("no.such.symbol"), accent, 24).toImage();
        QCOMPARE(drawnPixels(unknown, accent, &allOfColor), 0);
        QVERIFY(KorvanelSymbol::iconName(QStringLiteral("no.such.symbol")).isEmpty());
    }
};

QTEST_MAIN(SymbolsTest)
#include "tst_symbols.moc"
