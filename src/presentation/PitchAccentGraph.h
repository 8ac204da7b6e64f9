#pragma once
// The pitch pattern of a Japanese word: its kana reading split into morae,
// one dot per mora at a high or a low level, the dots joined by a line, and
// the morae written underneath. The accent is the dictionary's notation: 0
// for a flat pattern, else the mora after which the pitch falls. Drawn in a
// full and a compact size; shows nothing for a reading without morae.

#include "ui/RecentPictures.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace korvanel {

class PitchAccentGraph : public QWidget {
    Q_OBJECT
public:
    struct Metrics {
        qreal widthPerMora;
        qreal minimumWidth;
        qreal height;
        qreal labelBand;
        qreal topInset;
        qreal dotDiameter;
        qreal lineWidth;
        qreal labelFontSize;
        qreal labelOffset; // label centre above the bottom edge
    };
    static Metrics metrics(bool compact);

    // The morae of a reading: white space and "・" skipped, a small kana
    // joined to the mora before it.
    static QStringList morae(const QString& reading);
    // High (true) or low per mora for an accent.
    static QList<bool> levels(qsizetype moraCount, int accent);
    // "Ровный тон" for 0, else "Падение после моры" and the accent (translated).
    static QString accessibilityLabel(int accent);

    // Without a colour the graph follows the window's accent.
    PitchAccentGraph(const QString& reading, int accent, std::optional<QColor> color, bool compact = false,
                     std::optional<qreal> labelFontSize = std::nullopt, QWidget* parent = nullptr);

    QString reading() const { return m_reading; }
    int accent() const { return m_accent; }
    bool isCompact() const { return m_compact; }
    // Shows another reading and accent in the same widget.
    void setPattern(const QString& reading, int accent);
    // Draws the line and dots of a pattern this graph is about to show (at
    // the size it will ask for then), so that the paint showing it only
    // blends them; what it shows now is untouched.
    void prepare(const QString& reading, int accent);
    void setColor(std::optional<QColor> color);
    // The colour drawn now: the given one, else the window's accent.
    QColor color() const;

    // The drawing's frame: empty without morae. The widget is a little larger
    // where the first or last label is wider than its dot (or a large label
    // reaches below the frame), so those labels are never cut; the frame sits
    // in its middle.
    QSizeF frameSize() const;
    // The centres of the dots inside the frame, one per mora.
    QList<QPointF> points() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The line and the dots of one pattern in one pair of colours, drawn
    // once; a graph keeps the one it shows and the one it shows next or
    // showed last.
    struct LineLook {
        qsizetype morae = 0;
        int accent = 0;
        QRgb color = 0;
        QRgb canvas = 0;
        bool operator==(const LineLook&) const = default;
    };

    void refreshTexts();
    QFont labelFont() const;
    // The frame, the dots and the labels' reach for `morae` morae or labels.
    QSizeF frameSizeOf(qsizetype morae) const;
    QList<QPointF> pointsOf(qsizetype morae, int accent) const;
    QSizeF labelOverhangOf(const QStringList& morae, int accent) const;
    QSize sizeHintOf(const QStringList& morae, int accent) const;
    // Where the frame sits in a widget of `size`.
    QPointF frameOffset(const QSize& size, qsizetype morae) const;
    void paintLine(QPainter& painter, const QList<QPointF>& dots, const QColor& color, const QColor& canvas) const;
    const QPixmap& linePicture(const QSize& size, qreal scale, qsizetype morae, int accent, const QColor& color,
                               const QColor& canvas);

    QString m_reading;
    int m_accent;
    std::optional<QColor> m_color;
    bool m_compact;
    std::optional<qreal> m_labelFontSize;
    QStringList m_morae;
    RecentPictures<LineLook> m_lines;
};

} // namespace korvanel
