#include "ui/KorvanelApplicationStyle.h"

#include "ui/KorvanelEnvironment.h"

#include <QApplication>
#include <QMenu>
#include <QImage>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QStyleOption>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionComplex>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <cmath>
#include <memory>

namespace korvanel {

namespace {

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

double relativeLuminance(const QColor& color)
{
    const auto channel = [](double value) { return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double share)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                            float(from.greenF() + (to.greenF() - from.greenF()) * share),
                            float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// `wanted` when it stands out enough from `background`, else whichever of
// black and white stands out more.
QColor readableOn(const QColor& wanted, const QColor& background)
{
    if (KorvanelApplicationStyle::contrastRatio(wanted, background) >= KorvanelApplicationStyle::minimumIndicatorContrast)
        return wanted;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return KorvanelApplicationStyle::contrastRatio(black, background) > KorvanelApplicationStyle::contrastRatio(white, background)
        ? black
        : white;
}

// Fusion with the menus' marks and separators in readable colours, and
// scroll bars drawn on the painting thread alone.
class KorvanelStyle : public QProxyStyle {
public:
    KorvanelStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Fusion's toolbar extension arrows, read as Fusion reads them but with
    // the PNG reader named: a picture read from a file without a named format
    // is first offered to every image-format plugin, which loads them all
    // (some 6 ms on the main thread) while the window's toolbar is built.
    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const override
    {
        const bool rightToLeft = (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
        QString name;
        QList<int> sizes;
        if (pixmap == SP_ToolBarHorizontalExtensionButton) {
            name = rightToLeft ? QStringLiteral("toolbar-ext-h-rtl-%1.png") : QStringLiteral("toolbar-ext-h-%1.png");
            sizes = {8, 16, 32};
        } else if (pixmap == SP_ToolBarVerticalExtensionButton) {
            name = QStringLiteral("toolbar-ext-v-%1.png");
            sizes = {5, 10, 20};
        } else {
            return QProxyStyle::standardIcon(pixmap, option, widget);
        }
        QIcon icon;
        for (const int size : sizes) {
            QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/") + name.arg(size), "png");
            reader.setAutoDetectImageFormat(false);
            const QImage image = reader.read();
            if (image.isNull())
                return QProxyStyle::standardIcon(pixmap, option, widget);
            icon.addPixmap(QPixmap::fromImage(image));
        }
        return icon;
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control != CC_ScrollBar || !drawScrollBarInBands(option, painter, widget))
            QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    // Qt's raster engine hands every fill of 96 spans or more (a span is a
    // run of one pixel row) to the global thread pool in pieces of 64 and
    // waits for them. A vertical scroll bar is a strip 15 pixels wide and as
    // tall as its view, filled and outlined with gradients, so each of its
    // fills woke a dozen pool threads for 15 pixels a row. Here it is drawn
    // into a picture of 47 device rows at a time (two outline spans a row
    // stay under 96), moved down the bar, and each band put in place. Fusion
    // first fills the whole bar with an opaque gradient, so every pixel comes
    // out as it would drawn directly; where that does not hold (a
    // translucent palette, opacity, a scale that is no whole number) the bar
    // is drawn directly.
    bool drawScrollBarInBands(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
    {
        constexpr int bandRows = 47;
        const QPaintEngine* engine = painter->paintEngine();
        const QTransform transform = painter->deviceTransform();
        const qreal scale = transform.m22();
        if (!engine || engine->type() != QPaintEngine::Raster || transform.type() > QTransform::TxScale
            || transform.m11() != scale || scale < 1 || scale != std::floor(scale) || painter->opacity() < 1
            || painter->compositionMode() != QPainter::CompositionMode_SourceOver
            || option->palette.button().color().alpha() < 255 || option->rect.height() * scale <= bandRows)
            return false;
        const QRect whole = option->rect;
        const int band = std::max(1, int(bandRows / scale));
        QImage picture(QSize(whole.width(), band) * int(scale), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(scale);
        for (int top = whole.top(); top <= whole.bottom(); top += band) {
            picture.fill(Qt::transparent);
            QPainter bandPainter(&picture);
            bandPainter.setRenderHints(painter->renderHints());
            bandPainter.setPen(painter->pen());
            bandPainter.setBrush(painter->brush());
            bandPainter.setFont(painter->font());
            bandPainter.translate(-whole.left(), -top);
            QProxyStyle::drawComplexControl(CC_ScrollBar, option, &bandPainter, widget);
            bandPainter.end();
            const int rows = std::min(band, whole.bottom() + 1 - top);
            painter->drawImage(QRectF(whole.left(), top, whole.width(), rows), picture,
                               QRectF(0, 0, whole.width() * scale, rows * scale));
        }
        return true;
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const bool inMenu = qobject_cast<const QMenu*>(widget) != nullptr;
        if (!inMenu || (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton)) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // The mark alone, as a menu of choices shows it: nothing when off.
        if (!(option->state & State_On))
            return;
        const KorvanelApplicationStyle::MenuIndicatorColors colors =
            KorvanelApplicationStyle::menuIndicatorColors(option->palette);
        const QColor mark = (option->state & State_Selected) ? colors.selectedMark : colors.mark;
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (element == PE_IndicatorRadioButton) {
            const qreal diameter = std::min(box.width(), box.height()) * 0.5;
            painter->setPen(Qt::NoPen);
            painter->setBrush(mark);
            painter->drawEllipse(QRectF(box.center() - QPointF(diameter / 2, diameter / 2), QSizeF(diameter, diameter)));
        } else {
            const qreal side = std::min(box.width(), box.height());
            const QRectF square(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
            QPainterPath check;
            check.moveTo(square.left() + side * 0.18, square.top() + side * 0.52);
            check.lineTo(square.left() + side * 0.42, square.top() + side * 0.76);
            check.lineTo(square.left() + side * 0.84, square.top() + side * 0.26);
            painter->setPen(QPen(mark, std::max<qreal>(1.6, side * 0.14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(check);
        }
        painter->restore();
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item || item->menuItemType != QStyleOptionMenuItem::Separator || !item->text.isEmpty()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const KorvanelApplicationStyle::MenuIndicatorColors colors =
            KorvanelApplicationStyle::menuIndicatorColors(option->palette);
        painter->save();
        painter->fillRect(option->rect, colors.background);
        const int y = option->rect.center().y();
        painter->setPen(QPen(colors.separator, 1));
        painter->drawLine(option->rect.left() + 4, y, option->rect.right() - 4, y);
        painter->restore();
    }
};

void ensureFusion()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (!dynamic_cast<KorvanelStyle*>(QApplication::style()))
        QApplication::setStyle(new KorvanelStyle);
}

struct Originals {
    QPalette platform;
    QPalette fusionLight;
};

const Originals& originals()
{
    static const std::unique_ptr<Originals> kept = [] {
        ensureFusion();
        auto o = std::make_unique<Originals>();
        o->platform = QGuiApplication::palette();
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        o->fusionLight = fusion ? fusion->standardPalette() : o->platform;
        return o;
    }();
    return *kept;
}

void setText(QPalette& p, const QColor& normal, const QColor& disabled)
{
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Active, role, normal);
        p.setColor(QPalette::Inactive, role, normal);
        p.setColor(QPalette::Disabled, role, disabled);
    }
}

// The system's dark colours where the platform gives only light ones.
QPalette builtInDark()
{
    const QColor window(0x24, 0x24, 0x24);
    const QColor button(0x30, 0x30, 0x30);
    QPalette p(button, window);
    setText(p, QColor(0xF2, 0xF2, 0xF2), QColor(0x7A, 0x7A, 0x7A));
    p.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    p.setColor(QPalette::AlternateBase, QColor(0x2A, 0x2A, 0x2A));
    p.setColor(QPalette::ToolTipBase, button);
    p.setColor(QPalette::ToolTipText, QColor(0xF2, 0xF2, 0xF2));
    p.setColor(QPalette::PlaceholderText, QColor(0x8C, 0x8C, 0x8C));
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xE4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

QPalette themed(const KorvanelPalette& k)
{
    QPalette p(k.card, k.background);
    QColor disabled = k.secondary;
    disabled.setAlphaF(0.6f);
    setText(p, k.foreground, disabled);
    p.setColor(QPalette::Base, k.card);
    p.setColor(QPalette::AlternateBase, k.surface);
    p.setColor(QPalette::ToolTipBase, k.card);
    p.setColor(QPalette::ToolTipText, k.foreground);
    p.setColor(QPalette::PlaceholderText, k.secondary);
    p.setColor(QPalette::BrightText, k.primaryForeground);
    return p;
}

void setApplicationPalette(const QPalette& palette)
{
    if (QGuiApplication::palette() == palette)
        return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(palette);
    else
        QGuiApplication::setPalette(palette);
}

void setAll(QPalette& p, QPalette::ColorRole role, const QColor& color)
{
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, role, color);
}

} // namespace

double KorvanelApplicationStyle::contrastRatio(const QColor& a, const QColor& b)
{
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

KorvanelApplicationStyle::MenuIndicatorColors KorvanelApplicationStyle::menuIndicatorColors(const QPalette& palette)
{
    MenuIndicatorColors colors;
    // Fusion fills a menu with its base colour a little lighter, and the
    // item under the pointer with the highlight.
    colors.background = palette.color(QPalette::Active, QPalette::Base).lighter(108);
    colors.selectedBackground = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    colors.mark = readableOn(text, colors.background);
    colors.selectedMark = readableOn(palette.color(QPalette::Active, QPalette::HighlightedText), colors.selectedBackground);
    // A separator is quieter than text, yet still stands out 3:1.
    colors.separator = colors.mark;
    for (double share = 0.4; share < 1.0; share += 0.05) {
        const QColor candidate = mixed(colors.background, colors.mark, share);
        if (contrastRatio(candidate, colors.background) >= minimumIndicatorContrast) {
            colors.separator = candidate;
            break;
        }
    }
    return colors;
}

QPalette KorvanelApplicationStyle::originalPalette()
{
    return originals().platform;
}

QPalette KorvanelApplicationStyle::systemPalette(ColorScheme scheme)
{
    const QPalette& platform = originals().platform;
    if (isDark(platform) == (scheme == ColorScheme::dark))
        return platform;
    return scheme == ColorScheme::dark ? builtInDark() : originals().fusionLight;
}

QPalette KorvanelApplicationStyle::applicationPalette(const KorvanelEnvironment& environment)
{
    const auto& k = environment.korvanelPalette;
    QPalette p = k ? themed(*k) : environment.systemColors;
    const QColor accent = environment.korvanelAccent;
    const bool onPrimary = k && k->primary.rgba() == accent.rgba();
    setAll(p, QPalette::Highlight, accent);
    setAll(p, QPalette::HighlightedText, onPrimary ? k->primaryForeground : QColor(Qt::white));
    setAll(p, QPalette::Link, accent);
    setAll(p, QPalette::LinkVisited, accent);
    return p;
}

void KorvanelApplicationStyle::install()
{
    ensureFusion();
}

void KorvanelApplicationStyle::apply(const KorvanelEnvironment& environment)
{
    originals();
    ensureFusion();
    setApplicationPalette(applicationPalette(environment));
}

void KorvanelApplicationStyle::restoreOriginal()
{
    setApplicationPalette(originals().platform);
}

} // namespace korvanel
