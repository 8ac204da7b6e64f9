#pragma once
// The shared styles every view draws with instead of fixed colours: text,
// canvas, card, accent-button and on-accent styles (each falling back to the
// system's colours without a themed palette), the text sizes, and the card
// frame. Sizes are the interface's points, drawn as device-independent pixels.

#include "ui/KorvanelEnvironment.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QRectF;

namespace korvanel {

// Primary or secondary text: the palette's foreground or secondary colour,
// else the system's primary or secondary label colour.
enum class KorvanelTextStyle { primary, secondary };
QColor resolve(KorvanelTextStyle style, const KorvanelEnvironment& environment);

// The canvas: the palette's background, else the system window background.
struct KorvanelCanvasStyle {
    QColor resolve(const KorvanelEnvironment& environment) const;
};

// Card fill: the palette's card colour (opaque), else the system's quaternary
// fill at `fallbackOpacity`.
struct KorvanelCardStyle {
    qreal fallbackOpacity = 1.0;
    QColor resolve(const KorvanelEnvironment& environment) const;
};

// Fill of an accent-coloured button: the palette's button colour when
// `color` is the palette's primary, else `color` itself; pressed, mixed with black.
struct KorvanelButtonBackgroundStyle {
    QColor color;
    bool isPressed = false;
    QColor resolve(const KorvanelEnvironment& environment) const;
    // `color` mixed with 12 % black (alpha kept).
    static QColor pressedColor(const QColor& color);
};

// Text and symbols on an accent fill: the palette's primary foreground when
// the fill (`color`, or the accent when none) is the palette's primary, else white.
struct KorvanelAccentForegroundStyle {
    std::optional<QColor> color;
    QColor resolve(const KorvanelEnvironment& environment) const;
};

// The system's hierarchical fills and lines for the environment's scheme.
QColor tertiaryColor(const KorvanelEnvironment& environment);
QColor quaternaryColor(const KorvanelEnvironment& environment);
QColor separatorColor(const KorvanelEnvironment& environment);
// The window's own surface behind its toolbar and sidebar: the palette's
// surface colour, else the system window background.
QColor surfaceColor(const KorvanelEnvironment& environment);

// Whether two colours are the same sRGB colour (8 bits per component and alpha).
bool sameColor(const QColor& a, const QColor& b);

// Text sizes of the interface; `body` is the application's own font.
enum class KorvanelFont { body, callout, subheadline, footnote, caption, headline, title3, title2, title, largeTitle };

class KorvanelStyles {
public:
    static QFont font(KorvanelFont style, QFont::Weight weight = QFont::Normal);
    // The size of `style` in points of the interface (before scaling to the
    // application font): what `systemFont` and `KorvanelSymbol::pixelSizeFor` take.
    static qreal interfacePoints(KorvanelFont style);
    // The system font at `points` of the interface (13 points being the body size).
    static QFont systemFont(qreal points, QFont::Weight weight = QFont::Normal);
    // The "Korvanel" title of the window's toolbar: 15 points, semibold,
    // white in the dark scheme, else the label colour.
    static QFont toolbarTitleFont();
    static QColor toolbarTitleColor(const KorvanelEnvironment& environment);

    // Runs `draw` once for each band of a few device rows across `area`,
    // clipped to it, so that Qt's raster engine keeps each fill on this
    // thread: it hands a fill of 96 spans or more to the thread pool and
    // waits, which costs far more than the fill of a card or a button.
    // `draw` must not replace the clip.
    static void paintInBands(QPainter& painter, const QRectF& area, const std::function<void()>& draw);
    // Fills `rect` as a card (KorvanelCardStyle in a rounded rectangle).
    static void paintCard(QPainter& painter, const QRectF& rect, qreal cornerRadius, qreal fallbackOpacity,
                          const KorvanelEnvironment& environment);
    // Fills `rect` with the canvas, as behind a sheet.
    static void paintCanvas(QPainter& painter, const QRectF& rect, const KorvanelEnvironment& environment);
};

// A container drawn as a card: the card style in a rounded rectangle behind
// whatever layout it is given.
class KorvanelCardFrame : public QWidget {
    Q_OBJECT
public:
    explicit KorvanelCardFrame(qreal cornerRadius, qreal fallbackOpacity, QWidget* parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    qreal fallbackOpacity() const { return m_fallbackOpacity; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_cornerRadius;
    qreal m_fallbackOpacity;
};

// The platform's thin divider: one line of the separator colour, across the
// whole width.
class KorvanelDivider : public QWidget {
    Q_OBJECT
public:
    explicit KorvanelDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace korvanel
