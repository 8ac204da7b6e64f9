#pragma once
// The geometry of the layers over the video picture: the name of the
// picture area whose coordinates every overlay frame is given in, where the
// subtitle box may stand, where the lookup card goes beside a word, and the
// words a subtitle line is drawn as.

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class QColor;
class QPainter;

namespace korvanel {

class VideoOverlayLayout {
public:
    VideoOverlayLayout() = delete;

    // The object name of the picture area: every overlay frame (the subtitle
    // box, its words, the lookup card) is in its coordinates.
    static constexpr QStringView coordinateSpace = u"video-canvas";
    // Inset of the subtitle box from every edge of its area.
    static constexpr double subtitleInset = 14;

    // The box's displacement from its default place (centred, its bottom 14
    // above the area's bottom) held so the whole box stays inside the area
    // inset by 14: sideways at most (W − w)/2 − 14 either way, up at most to
    // the top inset, never below the default place.
    static QSizeF confinedOffset(QSizeF offset, QSizeF boxSize, QSizeF areaSize);

    // The frame of the lookup card in a container of `size`: above or below
    // the subtitle box (else the word, else the bottom centre), 12 away from
    // it and 16 inside the edges, as high as the room allows up to the
    // desired height, centred on the word within the bounds; none when there
    // is no room.
    static std::optional<QRectF> cardFrame(QSizeF size, const std::optional<QRectF>& subtitleFrame,
                                           const std::optional<QRectF>& wordFrame, QSizeF desiredSize);

    // The words of a subtitle line, in order, through the dictionary's MeCab
    // tokenizer: each token trimmed, blank tokens and tokens made only of
    // punctuation and symbols left out. When no word remains, the whole line
    // as it is. Made anew on every call.
    static QStringList subtitleWords(const QString& text);

    // Fills a rounded rectangle of `radius` with an opaque or translucent
    // colour: the curved rows as a path, the straight middle as rectangles,
    // in bands, so a tall fill neither waits for the raster engine's thread
    // pool nor rasterises the whole path once per band.
    static void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
};

} // namespace korvanel
