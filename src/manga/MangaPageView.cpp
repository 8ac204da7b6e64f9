/*
 * Shows one manga page: it loads the image, scales it for the screen, recognises its words and
 * turns mouse input into chosen text or page turns. reload starts loadImage, whose success resizes
 * the widget, emits imageChanged and starts recognition if that is active. Loading, page
 * recognition, bubble reading and scaling are separate coroutines, and each checks its token and
 * whether the widget still exists after waiting, before it touches members. Failures of loading
 * and recognition go through setError, which shows a retry panel without an image and a painted
 * note over one.
 */
#include "manga/MangaPageView.h"

#include "base/Errors.h"
#include "base/ThreadPoolWork.h"
#include "core/ErrorText.h"
#include "manga/MangaFailureText.h"
#include "manga/MangaPageLogic.h"
#include "manga/MangaReaderState.h"
#include "manga/MangaTextRecognition.h"
#include "model/KorvanelLocalization.h"
#include "ui/InterfaceText.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace korvanel {
namespace {

const QString noBubbleText = QStringLiteral("Текст не распознан. Выделите реплику крупнее или введите текст вручную.");

// Qt measures arc angles in sixteenths of a degree. Each phase turns the 270 degree arc 30 degrees
// clockwise, so twelve steps of the 80 ms timer make a full turn in 960 ms.
void drawSpinner(QPainter& painter, QPointF centre, qreal radius, const QColor& color, int phase)
{
    QPen pen(color, std::max<qreal>(2, radius / 5), Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    painter.drawArc(circle, -phase * 30 * 16, 270 * 16);
}

} // namespace

MangaPageView::MangaPageView(MangaReaderState& state, std::shared_ptr<TextRecognition> recognition, QString archivePath,
                             QString pagePath, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_recognition(std::move(recognition))
    , m_archivePath(std::move(archivePath))
    , m_pagePath(std::move(pagePath))
{
    setAccessibleName(KorvanelLocalization::text(QStringLiteral("Страница манги")));
    setMouseTracking(false);
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        ++m_spinPhase;
        update();
    });

    m_errorView = new QWidget(this);
    auto* column = new QVBoxLayout(m_errorView);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    auto* symbol = new KorvanelSymbolView(QStringLiteral("exclamationmark.triangle"), 28);
    symbol->setColor(Qt::white);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    m_errorText = new KorvanelLabel;
    m_errorText->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_errorText->setTextColor(Qt::white);
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    column->addWidget(m_errorText);
    m_retry = new QPushButton(KorvanelLocalization::text(QStringLiteral("Повторить")));
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_errorView->hide();
    connect(m_retry, &QPushButton::clicked, this, &MangaPageView::reload);

    // A selection being dragged when mining is switched must not stay painted.
    connect(&m_state, &MangaReaderState::miningEnabledChanged, this, [this] {
        m_selection.reset();
        update();
    });
    // The expected ratio only shapes the placeholder; once there is an image, its own size counts.
    connect(&m_state, &MangaReaderState::aspectRatiosChanged, this, [this] {
        if (m_image.isNull())
            refreshSize();
    });
    // Last, because reload uses the error panel and its label built above.
    reload();
}

MangaPageView::~MangaPageView() = default;

void MangaPageView::setFitWidth(bool fitWidth)
{
    if (m_fitWidth == fitWidth)
        return;
    m_fitWidth = fitWidth;
    refreshSize();
}

void MangaPageView::setZoom(double zoom)
{
    if (m_zoom == zoom)
        return;
    m_zoom = zoom;
    refreshSize();
}

void MangaPageView::setAvailableSize(QSizeF size)
{
    if (m_available == size)
        return;
    m_available = size;
    refreshSize();
}

// Switching off also clears the words found so far, since restartRecognition empties the tokens
// first.
void MangaPageView::setOCRActive(bool active)
{
    if (m_ocrActive == active)
        return;
    m_ocrActive = active;
    restartRecognition();
}

// The drawn size in widget units, unrounded; empty without an image. Word boxes, turn zones and
// crops are measured against it, so they agree with what paintEvent draws.
QSizeF MangaPageView::pageSize() const
{
    if (m_image.isNull())
        return {};
    return mangaPages::displayedSize(m_image.size(), m_available, m_fitWidth, m_zoom);
}

// In a paged layout the placeholder fills the room and ignores the zoom. In the column, where the
// room's height is 0, it follows the zoomed width and the recorded ratio: 700 wide at 0.7 gives
// 1000 high.
QSizeF MangaPageView::placeholderSize() const
{
    if (m_available.height() != 0)
        return m_available;
    const double width = m_available.width() * m_zoom;
    return {width, width / m_state.expectedRatio(m_pagePath)};
}

// The canvas reads this to lay pages out, so it must be right before imageChanged or errorChanged
// is emitted. Both sides are at least 1.
QSize MangaPageView::sizeHint() const
{
    if (!m_image.isNull()) {
        const QSizeF page = pageSize();
        return {std::max(1, int(std::lround(page.width()))), std::max(1, int(std::lround(page.height())))};
    }
    QSizeF room = placeholderSize();
    // Leaves the message and the retry button enough height even where the placeholder is low.
    if (m_error)
        room.setHeight(std::max(room.height(), 240.0));
    return {std::max(1, int(std::lround(room.width()))), std::max(1, int(std::lround(room.height())))};
}

// Run after any change to the image, fit, zoom, room or error. The widget resizes itself at once;
// its position is left to the canvas.
void MangaPageView::refreshSize()
{
    const QSize size = sizeHint();
    if (size != this->size()) {
        resize(size);
        updateGeometry();
    }
    m_errorView->setGeometry(rect());
    update();
}

// The panel is for a page without an image; with one, paintEvent draws the message over the page.
// The timer runs while there is neither image nor error, and is not stopped while recognition
// still needs it for its badge.
void MangaPageView::refreshErrorView()
{
    const bool shown = m_image.isNull() && m_error.has_value();
    if (m_error)
        m_errorText->setInterfaceText(InterfaceText::verbatim(*m_error));
    m_errorView->setVisible(shown);
    m_errorView->setGeometry(rect());
    if (m_image.isNull() && !m_error)
        m_spin.start();
    else if (!m_isRecognizing)
        m_spin.stop();
}

// The size is refreshed after m_error is set because sizeHint depends on it. Clearing an error
// takes the same path and emits errorChanged too, so the canvas can take back the extra height.
void MangaPageView::setError(const std::optional<QString>& error)
{
    m_error = error;
    refreshSize();
    refreshErrorView();
    Q_EMIT errorChanged();
}

void MangaPageView::reload()
{
    setError(std::nullopt);
    m_load.start([this](CancelToken token) { return loadImage(token); });
}

// The widget can be deleted while the load is waiting, as the canvas does with pages scrolled out
// of reach. `self` becomes null then, and the coroutine ends without using any member.
QCoro::Task<void> MangaPageView::loadImage(CancelToken token)
{
    const QPointer<MangaPageView> self(this);
    try {
        QCoro::Task<QImage> loading = m_state.image(m_archivePath, m_pagePath, token);
        QImage loaded = co_await std::move(loading);
        if (token.isCancelled() || !self)
            co_return;
        m_image = std::move(loaded);
        // A scale of the previous image could still finish and store its pixmap. Clearing
        // m_scalingFor lets the next paint start a scale even for an unchanged target size.
        m_scale.cancel();
        m_scaled = QPixmap();
        m_scaledFor = QSize();
        m_scalingFor.reset();
        refreshSize();
        refreshErrorView();
        // Emitted after refreshSize, so that the layout it triggers in the canvas reads the new
        // size.
        Q_EMIT imageChanged();
        restartRecognition();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (token.isCancelled() || !self || isCancellation(failure))
            co_return;
        setError(mangaFailureText(failure));
    }
}

// Called when an image arrives and when recognition is switched. Old words are cleared first,
// because they may belong to another image; without an image, a recogniser or the active flag the
// run is cancelled instead of started.
void MangaPageView::restartRecognition()
{
    m_tokens.clear();
    Q_EMIT tokensChanged();
    if (!m_ocrActive || m_image.isNull() || !m_recognition) {
        m_recognize.cancel();
        m_isRecognizing = false;
        // Without an image the timer may still be turning the loading spinner, so it is left
        // alone.
        if (!m_image.isNull())
            m_spin.stop();
        update();
        return;
    }
    m_recognize.start([this](CancelToken token) { return recognizePage(token); });
}

// Sends the whole image through the state's recognition queue and keeps the resulting lines. A
// missing result counts as a page without words, not as an error.
QCoro::Task<void> MangaPageView::recognizePage(CancelToken token)
{
    const QPointer<MangaPageView> self(this);
    m_isRecognizing = true;
    m_spin.start();
    update();
    try {
        QCoro::Task<std::optional<ScreenOCRResult>> running = m_state.recognitionQueue().recognize(m_recognition, m_image, token);
        const std::optional<ScreenOCRResult> result = co_await std::move(running);
        if (token.isCancelled() || !self)
            co_return;
        m_tokens = result ? result->observations : QList<ScreenOCRToken>();
        m_isRecognizing = false;
        m_spin.stop();
        Q_EMIT tokensChanged();
        update();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self)
            co_return;
        if (token.isCancelled() || isCancellation(failure)) {
            m_isRecognizing = false;
            co_return;
        }
        m_isRecognizing = false;
        m_spin.stop();
        // The image is kept, so the message is painted over the page and not shown in the retry
        // panel.
        setError(mangaFailureText(failure));
    }
}

// Computed anew from the normalised tokens on each call, so the boxes follow the zoom and fit
// without being stored. Each word also carries the text of its line, which is passed on as the
// snippet.
QList<MangaPageView::WordBox> MangaPageView::wordBoxes() const
{
    QList<WordBox> boxes;
    const QSizeF page = pageSize();
    for (const ScreenOCRToken& line : m_tokens) {
        for (const ScreenOCRToken::Part& word : line.ranges)
            boxes.append({mangaPages::wordBoxRect(word.boundingBox, page), word.text, line.text});
    }
    return boxes;
}

// A word under the point wins over a turn zone, so with mining on a word near the edge is chosen
// and the page stays. Where boxes overlap, the first one in recognition order is taken.
void MangaPageView::turnPage(QPointF point)
{
    if (m_state.miningEnabled()) {
        for (const WordBox& box : wordBoxes()) {
            if (box.rect.contains(point)) {
                if (m_onSelect)
                    m_onSelect(box.text, box.line);
                return;
            }
        }
    }
    const int zone = mangaPages::turnZone(point, pageSize());
    if (zone != 0 && m_onPageTurn)
        m_onPageTurn(zone > 0);
}

// Cuts the crop from the full image and not from the scaled pixmap, so recognition gets the
// original pixels whatever the zoom.
void MangaPageView::readBubble(const QRectF& selection)
{
    if (m_image.isNull())
        return;
    const QRect pixels = mangaPages::cropRect(selection, pageSize(), m_image.size());
    if (pixels.isEmpty())
        return;
    QImage crop = m_image.copy(pixels);
    if (crop.isNull())
        return;
    m_region.start([this, crop = std::move(crop)](CancelToken token) { return recognizeBubble(crop, token); });
}

// The text read serves as both the chosen text and its snippet, as a bubble has no surrounding
// line. No text at all becomes a message asking for a larger selection or manual input.
QCoro::Task<void> MangaPageView::recognizeBubble(QImage crop, CancelToken token)
{
    const QPointer<MangaPageView> self(this);
    try {
        QCoro::Task<std::optional<QString>> reading = MangaTextRecognition::recognize(std::move(crop), std::nullopt, token);
        const std::optional<QString> text = co_await std::move(reading);
        if (token.isCancelled() || !self)
            co_return;
        if (text) {
            if (m_onSelect)
                m_onSelect(*text, *text);
        } else {
            setError(KorvanelLocalization::text(noBubbleText));
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (token.isCancelled() || !self || isCancellation(failure))
            co_return;
        setError(mangaFailureText(failure));
    }
}

// The worker has its own QImage handle, so replacing m_image meanwhile does not affect it. It
// returns a QImage because a QPixmap belongs to the GUI thread and is made only after the wait.
QCoro::Task<void> MangaPageView::scalePage(QImage image, QSize target, CancelToken token)
{
    const QPointer<MangaPageView> self(this);
    const auto scale = [image, target] { return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); };
    QCoro::Task<QImage> scaling = onThreadPool(scale);
    const QImage scaled = co_await std::move(scaling);
    if (token.isCancelled() || !self)
        co_return;
    m_scaled = QPixmap::fromImage(scaled);
    // The pixmap holds device pixels; the ratio makes it draw at the page's size in widget units.
    m_scaled.setDevicePixelRatio(devicePixelRatioF());
    m_scaledFor = target;
    m_scalingFor.reset();
    ++m_scaleCount;
    update();
}

// Draws from the bottom up: the page, the word boxes, the dragged selection, the recognition badge
// and the error. Without an image only the loading spinner is drawn, and nothing at all once there
// is an error, as the child panel covers that case.
void MangaPageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_image.isNull()) {
        if (!m_error)
            drawSpinner(painter, QRectF(rect()).center(), 12, Qt::white, m_spinPhase);
        return;
    }
    const QSizeF page = pageSize();
    const qreal ratio = devicePixelRatioF();
    // The target is in device pixels: a page of 400 × 600 at ratio 1.5 needs a pixmap of 600 ×
    // 900.
    const QSize target(std::max(1, int(std::lround(page.width() * ratio))), std::max(1, int(std::lround(page.height() * ratio))));
    if (!m_scaled.isNull() && m_scaledFor == target) {
        painter.drawPixmap(QPointF(0, 0), m_scaled);
    } else {
        // A smooth scale of a large page takes tens of milliseconds: it is
        // made away from the main thread, and the page shows meanwhile.
        if (m_scalingFor != target) {
            m_scalingFor = target;
            m_scale.start([this, target](CancelToken token) { return scalePage(m_image, target, token); });
        }
        // Scaled by the painter, so the page is at its right size while the smooth pixmap is being
        // made.
        painter.drawImage(QRectF(QPointF(0, 0), page), m_image);
    }
    // What follows belongs to mining, including the error text drawn over an image.
    if (!m_state.miningEnabled())
        return;
    const QColor accent = KorvanelEnvironment::of(this).korvanelAccent;
    QColor fill = accent;
    fill.setAlphaF(0.14);
    QColor stroke = accent;
    stroke.setAlphaF(0.65);
    for (const WordBox& box : wordBoxes()) {
        QPainterPath path;
        path.addRoundedRect(box.rect, 3, 3);
        painter.fillPath(path, fill);
        painter.setPen(QPen(stroke, 1));
        painter.drawPath(path);
    }
    if (m_selection) {
        QColor selectionFill = accent;
        selectionFill.setAlphaF(0.18);
        painter.fillRect(*m_selection, selectionFill);
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(*m_selection);
    }
    const QColor material = palette().color(QPalette::Window);
    if (m_isRecognizing) {
        QPainterPath badge;
        badge.addRoundedRect(QRectF(0, 0, 40, 40), 8, 8);
        painter.fillPath(badge, material);
        drawSpinner(painter, QPointF(20, 20), 10, palette().color(QPalette::WindowText), m_spinPhase);
    }
    if (m_error) {
        painter.setFont(KorvanelStyles::font(KorvanelFont::callout));
        const QRectF room(8, 8, std::max(40.0, page.width() - 16), page.height());
        // The text is measured first, so the background is just 8 wider than it on each side.
        const QRectF textRect = painter.boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, *m_error);
        painter.fillRect(QRectF(0, 0, textRect.width() + 16, textRect.height() + 16), material);
        painter.setPen(QColor(Qt::red));
        painter.drawText(QRectF(8, 8, textRect.width(), textRect.height()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                         *m_error);
    }
}

// Only a left press on a loaded page starts a gesture; m_pressAt being set is what marks one for
// the move and release handlers.
void MangaPageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_image.isNull()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressAt = event->position();
    m_dragging = false;
    event->accept();
}

void MangaPageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt)
        return;
    const QPointF at = event->position();
    // A press counts as a click until it has moved 8: an offset of (3, 4) is 5 and still a click,
    // (6, 8) is 10 and a drag. It stays a drag even if the pointer comes back.
    if (!m_dragging && QLineF(*m_pressAt, at).length() >= 8)
        m_dragging = true;
    // With mining off there is no selection, but the drag is still noted, so releasing it does not
    // turn the page.
    if (m_dragging && m_state.miningEnabled()) {
        m_selection = mangaPages::selectionRect(*m_pressAt, at, pageSize());
        update();
    }
    event->accept();
}

void MangaPageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressAt || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF start = *m_pressAt;
    m_pressAt.reset();
    event->accept();
    if (!m_dragging) {
        // The press position decides, so a small slip before the release cannot change the word or
        // zone.
        turnPage(start);
        return;
    }
    m_dragging = false;
    // Copied before the reset, so the rectangle disappears from the page while its contents are
    // being read.
    const std::optional<QRectF> selection = m_selection;
    m_selection.reset();
    update();
    // Selections of 8 or less in either direction are dropped without a message.
    if (selection && selection->width() > 8 && selection->height() > 8)
        readBubble(*selection);
}

// With mining on, a tooltip shows the word under the pointer. Giving QToolTip the word's rectangle
// hides the tip once the pointer leaves it.
bool MangaPageView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_state.miningEnabled()) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (const WordBox& box : wordBoxes()) {
            if (box.rect.contains(help->pos())) {
                // Converted because QToolTip would read recognised text that looks like markup as
                // rich text.
                QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(box.text), this, box.rect.toAlignedRect());
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

// The accessible name and the button's text are set once in the constructor, so a language change
// must set them again.
void MangaPageView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        setAccessibleName(KorvanelLocalization::text(QStringLiteral("Страница манги")));
        m_retry->setText(KorvanelLocalization::text(QStringLiteral("Повторить")));
    }
    QWidget::changeEvent(event);
}

} // namespace korvanel
