/*
 * Paints a drop hint over a widget: the tinted, dashed frame first, then a centred pill with the
 * label on top. The form fixed at construction picks the text, font, padding and pill colours, and
 * the sizes are worked out anew at each paint.
 */
#include "video/VideoDropOverlay.h"

#include "model/KorvanelLocalization.h"
#include "ui/KorvanelStyles.h"

#include <QPainter>
#include <QPainterPath>

namespace korvanel {

VideoDropOverlay::VideoDropOverlay(Form form, QWidget* parent) : QWidget(parent), m_form(form)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden explicitly, so showing the parent does not show it; it takes a show() of its own.
    hide();
}

QString VideoDropOverlay::labelText() const
{
    return KorvanelLocalization::text(m_form == Form::video ? QStringLiteral("Отпустите видеофайл")
                                                            : QStringLiteral("Отпустите SRT или VTT"));
}

void VideoDropOverlay::paintEvent(QPaintEvent*)
{
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 3-pixel pen is centred on the path, so an inset of 1.5 keeps the whole stroke inside.
    const QRectF frame = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 10, 10);
    QColor fill = environment.korvanelAccent;
    fill.setAlphaF(0.12);
    painter.fillPath(shape, fill);
    QPen pen(environment.korvanelAccent, 3);
    // Dash lengths count in pen widths: 8/3 times 3 gives dashes and gaps of 8 pixels.
    pen.setDashPattern({8.0 / 3, 8.0 / 3});
    painter.setPen(pen);
    painter.drawPath(shape);

    const bool video = m_form == Form::video;
    const QFont font =
        video ? KorvanelStyles::font(KorvanelFont::headline) : KorvanelStyles::font(KorvanelFont::callout, QFont::Medium);
    painter.setFont(font);
    const QString text = labelText();
    const QSize textSize = QFontMetrics(font).size(Qt::TextSingleLine, text);
    const QSize padding = video ? QSize(14, 8) : QSize(10, 10);
    // In the video form a text of 100 by 20 gives 128 by 36, with a corner radius of 18 for round
    // ends.
    QRectF capsule(QPointF(0, 0), QSizeF(textSize + 2 * padding));
    capsule.moveCenter(QRectF(rect()).center());
    QPainterPath pill;
    pill.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.fillPath(pill, video ? QColor(0, 0, 0, 178) : KorvanelCanvasStyle().resolve(environment));
    painter.setPen(video ? QColor(Qt::white) : resolve(KorvanelTextStyle::primary, environment));
    painter.drawText(capsule, Qt::AlignCenter, text);
}

} // namespace korvanel
