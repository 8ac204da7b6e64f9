/*
 * Turns an environment into concrete colours and fonts, and paints cards, canvases and dividers
 * with them. A colour comes from the themed palette when the environment has one, and otherwise
 * mostly from the system's label colour thinned by an alpha. Fonts start from the application's
 * font and are scaled in systemFont. A card goes through two splits: paintCard separates the
 * corner rows from the plain middle, and paintInBands cuts each part into short clipped strips.
 * The two widgets look up their environment at every paint and keep no colours of their own.
 */
#include "ui/KorvanelStyles.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace korvanel {

namespace {

// Must equal what pointsOf gives for body: systemFont divides by it, so body text keeps exactly
// the application font's size.
constexpr qreal bodyPoints = 13.0;

QColor labelColor(const KorvanelEnvironment& environment)
{
    return environment.systemColors.color(QPalette::Active, QPalette::WindowText);
}

// Multiplies the alpha the colour already has instead of replacing it, so thinning can be stacked:
// a label at 0.1 thinned again by 0.5 ends at 0.05.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// True only when a palette is set, so callers may dereference korvanelPalette once this has
// returned true.
bool isPrimary(const KorvanelEnvironment& environment, const QColor& color)
{
    return environment.korvanelPalette && sameColor(environment.korvanelPalette->primary, color);
}

qreal pointsOf(KorvanelFont style)
{
    switch (style) {
    case KorvanelFont::body:
    case KorvanelFont::headline: return 13;
    case KorvanelFont::callout: return 12;
    case KorvanelFont::subheadline: return 11;
    case KorvanelFont::footnote:
    case KorvanelFont::caption: return 10;
    case KorvanelFont::title3: return 15;
    case KorvanelFont::title2: return 17;
    case KorvanelFont::title: return 22;
    case KorvanelFont::largeTitle: return 26;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn about a newly added size.
    return bodyPoints;
}

} // namespace

bool sameColor(const QColor& a, const QColor& b)
{
    // QColor's own == also compares how a colour is specified, so an HSV and an RGB form of one
    // colour would differ there; rgba() brings both to the same form first.
    return a.rgba() == b.rgba();
}

QColor resolve(KorvanelTextStyle style, const KorvanelEnvironment& environment)
{
    const auto& palette = environment.korvanelPalette;
    if (style == KorvanelTextStyle::primary)
        return palette ? palette->foreground : labelColor(environment);
    return palette ? palette->secondary
                   : withAlpha(labelColor(environment), environment.colorScheme == ColorScheme::dark ? 0.55 : 0.5);
}

QColor tertiaryColor(const KorvanelEnvironment& environment)
{
    // This fill and the two below follow the system's label colour even when a themed palette is
    // set.
    return withAlpha(labelColor(environment), 0.26);
}

QColor quaternaryColor(const KorvanelEnvironment& environment)
{
    return withAlpha(labelColor(environment), 0.1);
}

QColor separatorColor(const KorvanelEnvironment& environment)
{
    return withAlpha(labelColor(environment), environment.colorScheme == ColorScheme::dark ? 0.15 : 0.1);
}

QColor surfaceColor(const KorvanelEnvironment& environment)
{
    return environment.korvanelPalette ? environment.korvanelPalette->surface : environment.systemColors.color(QPalette::Window);
}

QColor KorvanelCanvasStyle::resolve(const KorvanelEnvironment& environment) const
{
    return environment.korvanelPalette ? environment.korvanelPalette->background
                                       : environment.systemColors.color(QPalette::Active, QPalette::Window);
}

QColor KorvanelCardStyle::resolve(const KorvanelEnvironment& environment) const
{
    // The opacity counts only without a palette, and multiplies the quaternary fill's own 0.1.
    return environment.korvanelPalette ? environment.korvanelPalette->card
                                       : withAlpha(quaternaryColor(environment), fallbackOpacity);
}

QColor KorvanelButtonBackgroundStyle::resolve(const KorvanelEnvironment& environment) const
{
    // The match is made on the unpressed colour and the darkening comes last, so a pressed primary
    // button darkens the palette's button colour.
    const QColor fill = isPrimary(environment, color) ? environment.korvanelPalette->buttonBackground : color;
    return isPressed ? pressedColor(fill) : fill;
}

QColor KorvanelButtonBackgroundStyle::pressedColor(const QColor& color)
{
    // Scaling each component by 0.88 is the same as mixing in 12 % black: a component of 200
    // becomes 176.
    const QColor rgb = color.toRgb();
    constexpr float keep = 0.88f;
    return QColor::fromRgbF(rgb.redF() * keep, rgb.greenF() * keep, rgb.blueF() * keep, rgb.alphaF());
}

QColor KorvanelAccentForegroundStyle::resolve(const KorvanelEnvironment& environment) const
{
    const QColor fill = color.value_or(environment.korvanelAccent);
    return isPrimary(environment, fill) ? environment.korvanelPalette->primaryForeground : QColor(Qt::white);
}

QFont KorvanelStyles::systemFont(qreal points, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // A font sized in pixels reports a point size of -1, so 10 points stand in for it. With a
    // 10-point application font, 26 interface points give 10 * 26 / 13 = 20 points.
    const qreal base = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    font.setPointSizeF(base * points / bodyPoints);
    font.setWeight(weight);
    return font;
}

qreal KorvanelStyles::interfacePoints(KorvanelFont style)
{
    return pointsOf(style);
}

QFont KorvanelStyles::font(KorvanelFont style, QFont::Weight weight)
{
    // Normal is also the default argument, so a headline asked for explicitly in Normal comes out
    // semibold too.
    if (style == KorvanelFont::headline && weight == QFont::Normal)
        weight = QFont::DemiBold;
    return systemFont(pointsOf(style), weight);
}

QFont KorvanelStyles::toolbarTitleFont()
{
    return systemFont(15, QFont::DemiBold);
}

QColor KorvanelStyles::toolbarTitleColor(const KorvanelEnvironment& environment)
{
    return environment.colorScheme == ColorScheme::dark ? QColor(Qt::white) : labelColor(environment);
}

void KorvanelStyles::paintInBands(QPainter& painter, const QRectF& area, const std::function<void()>& draw)
{
    // An antialiased rounded corner adds a span for each pixel its edge
    // crosses (some 35 for a radius of 16) to the one a row has: 16 rows a
    // band keep two corners and their rows under 96. Bands fall on whole
    // device rows (a whole-number scale only), so no edge is blended twice.
    constexpr int bandRows = 16;
    // The device transform includes the device pixel ratio, so scale is device rows per logical
    // row. Rotation, shear, a flip, a fractional scale or a fractional vertical offset would put
    // band edges inside device rows; those cases, and areas of one band or less, are drawn in one
    // go.
    const QTransform transform = painter.deviceTransform();
    const qreal scale = transform.m22();
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || transform.type() > QTransform::TxScale || scale < 1
        || scale != std::floor(scale) || transform.dy() != std::floor(transform.dy()) || area.height() * scale <= bandRows) {
        draw();
        return;
    }
    // Only the rows the paint may reach: a tall card in a scroll area is
    // painted a window's height at a time, and a band outside the clip
    // still costs a whole fill set-up.
    QRect whole = area.toAlignedRect();
    // The system clip is in device pixels and is mapped back to logical ones; the painter's own
    // clip is already logical.
    if (const QRegion system = engine->systemClip(); !system.isEmpty())
        whole &= transform.inverted().mapRect(QRectF(system.boundingRect())).toAlignedRect();
    if (painter.hasClipping())
        whole &= painter.clipBoundingRect().toAlignedRect();
    if (whole.isEmpty())
        return;
    // Device rows become logical rows: 8 at scale 2, 5 at scale 3, and at least 1 so that the loop
    // advances.
    const int band = std::max(1, bandRows / int(scale));
    // The bands stay on the same rows as those of the whole area.
    const int first = area.toAlignedRect().top();
    // Rounds the start down to a band edge: with first 0, bands of 16 and a visible top of 37, the
    // loop starts at 32. A partial repaint thus cuts where a full one does.
    for (int top = first + (whole.top() - first) / band * band; top <= whole.bottom(); top += band) {
        painter.save();
        // Intersecting keeps the caller's clip. The restore after each band is needed, since the
        // next band intersected with this one would be empty. QRect's bottom() is the last row
        // inside, hence the + 1.
        painter.setClipRect(QRect(whole.left(), top, whole.width(), std::min(band, whole.bottom() + 1 - top)), Qt::IntersectClip);
        draw();
        painter.restore();
    }
}

void KorvanelStyles::paintCard(QPainter& painter, const QRectF& rect, qreal cornerRadius, qreal fallbackOpacity,
                               const KorvanelEnvironment& environment)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QBrush fill = KorvanelCardStyle{fallbackOpacity}.resolve(environment);
    painter.setBrush(fill);
    const auto rounded = [&] { painter.drawRoundedRect(rect, cornerRadius, cornerRadius); };
    // On whole device pixels the rows between the corners are a plain
    // rectangle: only the corners' rows are filled as a path.
    const QTransform transform = painter.deviceTransform();
    const qreal scale = transform.m22();
    // The radius is capped at half of each side, as a rounded rectangle cannot curve further.
    const int cornerRows = int(std::ceil(std::min({cornerRadius, rect.width() / 2, rect.height() / 2})));
    const bool whole = QRectF(rect.toAlignedRect()) == rect && transform.type() <= QTransform::TxScale && transform.m11() == scale
        && scale >= 1 && scale == std::floor(scale) && transform.dx() == std::floor(transform.dx())
        && transform.dy() == std::floor(transform.dy());
    // No plain rows are left between the corners: radius 16 and height 30 give 15 corner rows, and
    // 30 <= 30 takes the path for the whole card.
    if (!whole || rect.height() <= 2 * cornerRows) {
        paintInBands(painter, rect, rounded);
        painter.restore();
        return;
    }
    // The strips meet without overlapping, so a translucent fill is not blended twice. Radius 16
    // and height 100 give rows of 16, 68 and 16.
    const QRectF top(rect.left(), rect.top(), rect.width(), cornerRows);
    const QRectF middle(rect.left(), rect.top() + cornerRows, rect.width(), rect.height() - 2 * cornerRows);
    const QRectF bottom(rect.left(), middle.bottom(), rect.width(), cornerRows);
    // Draws the full rounded rectangle under a clip instead of a shape of its own, so the curves
    // match those of an unsplit card.
    const auto corners = [&](const QRectF& rows) {
        painter.save();
        painter.setClipRect(rows, Qt::IntersectClip);
        paintInBands(painter, rows, rounded);
        painter.restore();
    };
    corners(top);
    paintInBands(painter, middle, [&] { painter.fillRect(middle, fill); });
    corners(bottom);
    painter.restore();
}

void KorvanelStyles::paintCanvas(QPainter& painter, const QRectF& rect, const KorvanelEnvironment& environment)
{
    painter.fillRect(rect, KorvanelCanvasStyle{}.resolve(environment));
}

KorvanelCardFrame::KorvanelCardFrame(qreal cornerRadius, qreal fallbackOpacity, QWidget* parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
    , m_fallbackOpacity(fallbackOpacity)
{
}

void KorvanelCardFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    KorvanelStyles::paintCard(painter, QRectF(rect()), m_cornerRadius, m_fallbackOpacity, KorvanelEnvironment::of(this));
}

KorvanelDivider::KorvanelDivider(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1);
}

void KorvanelDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), separatorColor(KorvanelEnvironment::of(this)));
}

} // namespace korvanel
