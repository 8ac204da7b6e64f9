#pragma once
// Named symbols ("gearshape", "magnifyingglass", ...) drawn from the Material
// Icons font by ligature name, in the colour and size a view asks for. The
// table from each symbol name to its icon lives here and nowhere else.

#include "ui/KorvanelStyles.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QPainter;
class QRectF;

namespace korvanel {

class KorvanelSymbol {
public:
    // The icon drawn for `symbolName`; empty for a name the table does not hold.
    static QString iconName(const QString& symbolName);
    // Every symbol name in the table.
    static QStringList symbolNames();

    // Whether the icon font could be loaded.
    static bool isAvailable();
    // Starts fontconfig's own set-up (its configuration files and the font
    // caches) on a thread of its own. Call first thing in main(): it runs
    // beside the application object's construction, and the font list that
    // prepareInBackground() loads waits for it instead of reading them again.
    static void startFontconfig();
    // Loads the system's font list and the icon font on the thread pool
    // (the font database is safe on any thread), so the window's first
    // text does not wait for them on the main thread. Call once, after the
    // application object exists.
    static void prepareInBackground();
    // The icon font with icons `pixelSize` pixels high.
    static QFont font(qreal pixelSize);
    // The icon size that matches text of `points` interface points.
    static qreal pixelSizeFor(qreal points);

    // Draws the symbol centred in `rect`; nothing for an unknown name.
    static void paint(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& color, qreal pixelSize);
    static QPixmap pixmap(const QString& symbolName, const QColor& color, qreal pixelSize, qreal devicePixelRatio = 1.0);
    static QIcon icon(const QString& symbolName, const QColor& color, qreal pixelSize);
};

// A view of one symbol in one colour, in a square of its size. Hidden from
// accessibility: the text beside it names what it stands for.
class KorvanelSymbolView : public QWidget {
    Q_OBJECT
public:
    explicit KorvanelSymbolView(const QString& symbolName = QString(), qreal pixelSize = 16, QWidget* parent = nullptr);

    QString symbolName() const { return m_symbolName; }
    void setSymbolName(const QString& symbolName);
    // The colour to draw in; without one, `textStyle` of the window's
    // appearance when set, else the widget's text colour.
    void setColor(const QColor& color);
    void setTextStyle(std::optional<KorvanelTextStyle> style);
    QColor color() const;
    qreal pixelSize() const { return m_pixelSize; }
    void setPixelSize(qreal pixelSize);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbolName;
    QColor m_color;
    std::optional<KorvanelTextStyle> m_style;
    qreal m_pixelSize;
};

} // namespace korvanel
