#pragma once
// The last two pictures a widget drew ahead of its paint, each with the look
// it was drawn for (a value type with ==), its size and its scale. The one
// asked for moves first, so a widget that goes back and forth between two
// looks (a button enabled and disabled, one pitch pattern and the next)
// draws each of them once.

#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QSizeF>
#include <QTransform>

#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace korvanel {

template<class Look>
class RecentPictures {
public:
    // The picture of `look`, `size` device-independent pixels at `scale`.
    // When neither kept picture is of it, `paint(QPainter&)` draws a new one
    // on a transparent pixmap, in the place of the older one.
    template<class Paint>
    const QPixmap& picture(const Look& look, const QSize& size, qreal scale, Paint&& paint)
    {
        const auto matches = [&](const Kept& kept) { return kept.look == look && kept.size == size && kept.scale == scale; };
        if (matches(m_kept[0]))
            return m_kept[0].picture;
        std::swap(m_kept[0], m_kept[1]);
        if (matches(m_kept[0]))
            return m_kept[0].picture;
        Kept& made = m_kept[0];
        made = Kept{look, size, scale, QPixmap((QSizeF(size) * scale).toSize())};
        made.picture.setDevicePixelRatio(scale);
        made.picture.fill(Qt::transparent);
        QPainter painter(&made.picture);
        std::forward<Paint>(paint)(painter);
        return made.picture;
    }

private:
    struct Kept {
        std::optional<Look> look;
        QSize size;
        qreal scale = 0;
        QPixmap picture;
    };
    std::array<Kept, 2> m_kept;
};

// Whether `painter` draws on whole device pixels at `scale` and nothing
// else: a picture made at that scale then lands pixel for pixel.
inline bool drawsOnWholeDevicePixels(const QPainter& painter, qreal scale)
{
    const QTransform device = painter.deviceTransform();
    return device.type() <= QTransform::TxScale && device.m11() == scale && device.m22() == scale
        && device.dx() == std::floor(device.dx()) && device.dy() == std::floor(device.dy());
}

} // namespace korvanel
