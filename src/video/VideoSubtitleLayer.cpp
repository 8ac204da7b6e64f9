/*
 * Shows the current subtitle line as a draggable box of word widgets over the picture area.
 * setText() splits the line and reuses the widgets by position; place() then measures the flow,
 * confines the shared offset, sets the geometry and reports frames. Canvas resizes and settings
 * changes lead back to place() directly, while a drag writes to VideoScreenState and returns
 * through its signal, which also moves other layers on the same state. Hovers and clicks leave as
 * signals with the frame the word stored when it was last placed.
 */
#include "video/VideoSubtitleLayer.h"

#include "base/SettingsStore.h"
#include "model/KorvanelLocalization.h"
#include "presentation/PhraseTranslation.h"
#include "ui/KorvanelAppearance.h"
#include "ui/KorvanelEnvironment.h"
#include "video/SubtitleFlowLayout.h"
#include "video/VideoOverlayLayout.h"
#include "video/VideoScreenState.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace korvanel {

namespace {

const QString fontSizeKey = QStringLiteral("videoSubtitleFontSize");
const QString colorKey = QStringLiteral("videoSubtitleColorHex");
constexpr double defaultFontSize = 28;
constexpr double itemSpacing = 5;
constexpr int boxPaddingX = 12;
constexpr int boxPaddingY = 7;
constexpr int wordPaddingX = 2;
constexpr int wordPaddingY = 1;
constexpr double dragThreshold = 4;

// Six dots in two columns: where the box is taken to drag it.
class SubtitleDragHandle : public QWidget {
public:
    explicit SubtitleDragHandle(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(9, 12);
        retranslate();
    }
    void retranslate() { setToolTip(KorvanelLocalization::text(QStringLiteral("Перетащите субтитры в нужное место"))); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // 0.78 * 255 is 198.9, rounded to an alpha of 199.
        const QColor dot(255, 255, 255, int(std::lround(0.78 * 255)));
        // Three rows of 3-pixel dots with 3 between them, centred in the 12-pixel height.
        const double top = (height() - 15) / 2.0;
        // Columns start at x 0 and 6 and are 3 wide, which fills the 9-pixel width.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 2; ++column)
                painter.fillRect(QRectF(column * 6.0, top + row * 6.0, 3, 3), dot);
        }
    }
    void changeEvent(QEvent* event) override
    {
        // The tooltip holds finished text, so a language change has to fetch it again.
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QWidget::changeEvent(event);
    }
};

} // namespace

// The word handles no presses itself: QWidget passes them on to the parent layer, which tells
// clicks from drags.
SubtitleOverlayWord::SubtitleOverlayWord(QWidget* parent) : QWidget(parent)
{
    // Hover comes through mouse tracking: enter and leave as the pointer moves.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setLook(defaultFontSize, Qt::white);
}

void SubtitleOverlayWord::setWord(const QString& word)
{
    if (word == m_word)
        return;
    m_word = word;
    measure();
}

void SubtitleOverlayWord::measure()
{
    // Shaped once per word and look: the flow layout asks for the size on
    // every pass, and painting draws the glyphs without shaping them again.
    QTextLayout layout(m_word, m_font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e9); // one line, never wrapped
    layout.endLayout();
    m_glyphs = line.isValid() ? layout.glyphRuns() : QList<QGlyphRun>();
    const double width = line.isValid() ? line.naturalTextWidth() : 0;
    const QFontMetrics metrics(m_font);
    // The width is rounded up so the last glyph keeps its room: a natural width of 41.3 gives 42 +
    // 2 * 2 = 46.
    m_sizeHint = QSize(int(std::ceil(width)) + 2 * wordPaddingX, metrics.height() + 2 * wordPaddingY);
    updateGeometry();
    update();
}

void SubtitleOverlayWord::setLook(double fontSize, const QColor& textColor)
{
    QFont font;
    // QFont takes only pixel sizes above zero, so a stored 0 or negative size becomes 1; 28.6
    // becomes 29.
    font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    font.setWeight(QFont::Medium);
    if (font == m_font && textColor == m_textColor)
        return;
    m_font = font;
    m_textColor = textColor;
    measure();
}

void SubtitleOverlayWord::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The highlight lies inside the existing size, so a repaint is enough and nothing is measured.
    update();
}

QSize SubtitleOverlayWord::sizeHint() const
{
    return m_sizeHint;
}

// Called by the layer after its layout has run. `canvas` must be an ancestor of the word, as
// mapTo() requires.
void SubtitleOverlayWord::updateFrame(const QWidget* canvas)
{
    if (!canvas)
        return;
    const QRectF frame(QRectF(mapTo(canvas, QPoint(0, 0)), QSizeF(size())));
    if (frame == m_wordFrame)
        return;
    m_wordFrame = frame;
    // Keeps a listener's frame in step when the box moves under a resting pointer, where no new
    // enter event need come. Words not hovered just store the frame for later.
    if (m_hovering)
        Q_EMIT hovered(m_word, true, m_wordFrame);
}

void SubtitleOverlayWord::setHovering(bool hovering)
{
    m_hovering = hovering;
    // A null rectangle means the word was not placed yet; it is reported as no frame rather than
    // as one at the origin.
    const std::optional<QRectF> frame = m_wordFrame.isNull() ? std::nullopt : std::optional<QRectF>(m_wordFrame);
    Q_EMIT hovered(m_word, hovering, frame);
}

void SubtitleOverlayWord::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void SubtitleOverlayWord::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void SubtitleOverlayWord::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        QColor fill = KorvanelEnvironment::of(this).korvanelAccent;
        fill.setAlphaF(0.38);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(shape, fill);
    }
    // Glyph positions count from the top left of the text layout, baseline included, so the
    // padding measure() reserved is the whole offset.
    const QPointF origin(wordPaddingX, wordPaddingY);
    // The shadow: black at 0.8, one pixel down; then the word.
    QColor shadow(0, 0, 0);
    shadow.setAlphaF(0.8);
    painter.setPen(shadow);
    for (const QGlyphRun& run : std::as_const(m_glyphs))
        painter.drawGlyphRun(origin + QPointF(0, 1), run);
    painter.setPen(m_textColor);
    for (const QGlyphRun& run : std::as_const(m_glyphs))
        painter.drawGlyphRun(origin, run);
}

VideoSubtitleLayer::VideoSubtitleLayer(VideoScreenState& state, KorvanelModel& model, SettingsStore& settings, QWidget* canvas)
    : QWidget(canvas)
    , m_state(state)
    , m_model(model)
    , m_settings(settings)
    , m_canvas(canvas)
    , m_flow(new SubtitleFlowLayout(itemSpacing, this))
    , m_handle(new SubtitleDragHandle(this))
{
    setContentsMargins(boxPaddingX, boxPaddingY, boxPaddingX, boxPaddingY);
    // The layout must not impose a minimum or fixed size on the layer: place() alone decides its
    // geometry.
    m_flow->setSizeConstraint(QLayout::SetNoConstraint);
    // The handle is added before any word, so it stays the first item of the flow.
    m_flow->addWidget(m_handle);
    readSettings();
    if (m_canvas)
        m_canvas->installEventFilter(this);
    connect(&m_state, &VideoScreenState::subtitleOffsetChanged, this, &VideoSubtitleLayer::place);
    connect(&m_state, &VideoScreenState::selectedWordChanged, this, &VideoSubtitleLayer::refreshSelection);
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (key != fontSizeKey && key != colorKey)
            return;
        // The looks change first, because place() measures the size hints they produce.
        readSettings();
        place();
    });
    hide();
}

VideoSubtitleLayer::~VideoSubtitleLayer() = default;

// There can be more views than words: after a line of 7 words, a line of 4 leaves 7 views, and the
// first 4 are returned. Without a line the result is empty.
QList<SubtitleOverlayWord*> VideoSubtitleLayer::wordViews() const
{
    return m_wordViews.first(std::min(m_wordViews.size(), m_words.size()));
}

void VideoSubtitleLayer::readSettings()
{
    const double size = m_settings.number(fontSizeKey).value_or(defaultFontSize);
    // A stored value that is infinite or not a number would spoil the measuring, so it falls back
    // to 28.
    m_fontSize = std::isfinite(size) ? size : defaultFontSize;
    m_textColor = colorFromHex(m_settings.text(colorKey).value_or(QStringLiteral("#FFFFFF"))).value_or(QColor(Qt::white));
    for (SubtitleOverlayWord* view : std::as_const(m_wordViews))
        view->setLook(m_fontSize, m_textColor);
}

// Without a text, place() returns at once, so resizes and offset changes leave the hidden layer
// alone. The shared offset is not reset, and the next line appears where the box was dragged.
void VideoSubtitleLayer::setText(const std::optional<QString>& text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (!m_text) {
        // The layer goes: what it measured starts again when it comes back.
        hide();
        m_subtitleSize = QSizeF(0, 0);
        m_words.clear();
        // The loss is reported once, and only if a frame had been reported before.
        if (m_boxFrame) {
            m_boxFrame.reset();
            Q_EMIT frameChanged(std::nullopt);
        }
        return;
    }
    rebuildWords();
}

// Needs m_text to be set; setText() calls it only then.
void VideoSubtitleLayer::rebuildWords()
{
    m_words = VideoOverlayLayout::subtitleWords(*m_text);
    // Views are kept by position: the view at each place shows the new word.
    // Views past the line's words are hidden, kept for a longer line.
    while (m_wordViews.size() < m_words.size()) {
        auto* view = new SubtitleOverlayWord(this);
        // readSettings() reaches only views that exist already, so a new one gets the current look
        // here.
        view->setLook(m_fontSize, m_textColor);
        connect(view, &SubtitleOverlayWord::hovered, this, &VideoSubtitleLayer::wordHovered);
        m_flow->addWidget(view);
        m_wordViews.append(view);
    }
    for (qsizetype i = 0; i < m_wordViews.size(); ++i) {
        SubtitleOverlayWord* view = m_wordViews[i];
        if (i < m_words.size()) {
            view->setWord(m_words[i]);
            view->show();
        } else {
            view->hide();
        }
    }
    // A reused view may still carry the highlight of the word it showed before, so the selection
    // is matched again after the words are set.
    refreshSelection();
    m_flow->invalidate();
    place();
}

// Words are matched by their text, not their place: if the selected word occurs twice in the line,
// both are highlighted.
void VideoSubtitleLayer::refreshSelection()
{
    const std::optional<QString>& selected = m_state.selectedWord();
    for (SubtitleOverlayWord* view : std::as_const(m_wordViews))
        view->setSelected(selected && *selected == view->word());
}

void VideoSubtitleLayer::place()
{
    // m_placing stops the nested call that comes when this method itself writes the offset and the
    // state signals back.
    if (!m_text || !m_canvas || m_placing)
        return;
    m_placing = true;
    const QSizeF area = m_canvas->size();
    const double maxBoxWidth = std::max(0.0, area.width() - 2 * VideoOverlayLayout::subtitleInset);
    const SubtitleFlowLayout::Arrangement arranged = m_flow->arrangement(maxBoxWidth - 2 * boxPaddingX);
    // The flow gets the width left between the paddings, and the paddings are added back here:
    // words measuring 300.2 by 41.5 give a box of 301 + 24 = 325 by 42 + 14 = 56. A word wider
    // than the area cannot push the box past maxBoxWidth.
    const QSizeF box(std::min(std::ceil(arranged.size.width()) + 2 * boxPaddingX, maxBoxWidth),
                     std::ceil(arranged.size.height()) + 2 * boxPaddingY);
    m_subtitleSize = box;
    // The stored displacement is held inside the area on every size, layer
    // and offset change; the box is drawn at the held value at once.
    const QSizeF confined = VideoOverlayLayout::confinedOffset(m_state.subtitleOffset(), box, area);
    // Written back so that the next drag starts from where the box really stands, not from a point
    // outside the area.
    if (confined != m_state.subtitleOffset())
        m_state.setSubtitleOffset(confined);
    // Offset zero is centred horizontally and stands the inset above the bottom edge; positive
    // values go right and down. In an 800-pixel area a 325-pixel box with offset 10 gets x 237.5 +
    // 10 = 247.5, rounded to 248.
    const double x = (area.width() - box.width()) / 2 + confined.width();
    const double y = area.height() - VideoOverlayLayout::subtitleInset - box.height() + confined.height();
    setGeometry(QRect(int(std::lround(x)), int(std::lround(y)), int(std::lround(box.width())), int(std::lround(box.height()))));
    // Done by hand because new words in a box of unchanged size bring no resize event, and
    // updateFrame() below needs the words in their final places.
    m_flow->setGeometry(contentsRect());
    if (!isVisible()) {
        show();
        raise();
    }
    // Cleared before the reports, so a slot that changes the offset gets a full pass of its own.
    m_placing = false;
    const QRectF frame(geometry());
    if (frame != m_boxFrame) {
        m_boxFrame = frame;
        Q_EMIT frameChanged(frame);
    }
    for (SubtitleOverlayWord* view : wordViews())
        view->updateFrame(m_canvas);
}

// An empty stored frame differs from any placed one, so place() reports the box even if it did not
// move. Without a line nothing is reported.
void VideoSubtitleLayer::reportFrameAgain()
{
    m_boxFrame.reset();
    place();
}

bool VideoSubtitleLayer::eventFilter(QObject* watched, QEvent* event)
{
    // The canvas already has its new size when its resize event arrives. The event is not
    // consumed, so the canvas still handles it.
    if (watched == m_canvas && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void VideoSubtitleLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, QColor(0, 0, 0, int(std::lround(0.72 * 255))));
}

void VideoSubtitleLayer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The whole box takes the press: the picture under it does not toggle playback.
    m_pressAt = event->globalPosition();
    // The handle and the gaps between words give null here: a press there can start a drag but
    // never a click on a word.
    m_pressedWord = qobject_cast<SubtitleOverlayWord*>(childAt(event->position().toPoint()));
    m_isDragging = false;
    event->accept();
}

void VideoSubtitleLayer::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Global positions are used because the box moves with the pointer; local ones would shift
    // with each step of the drag.
    const QPointF moved = event->globalPosition() - *m_pressAt;
    if (!m_isDragging) {
        // A move of (2, 3) is 3.6 pixels long and still a click; (3, 3) is 4.2 and starts the
        // drag.
        if (std::hypot(moved.x(), moved.y()) < dragThreshold)
            return;
        m_isDragging = true;
        m_state.setSubtitleDragStart(m_state.subtitleOffset());
    }
    const QSizeF start = m_state.subtitleDragStart();
    // Counted from the drag's start rather than added step by step: start (10, 0) and movement
    // (30, -5) give (40, -5). place() may hold the box at an edge meanwhile, and it still meets
    // the pointer again on the way back.
    m_state.setSubtitleOffset(QSizeF(start.width() + moved.x(), start.height() + moved.y()));
    event->accept();
}

void VideoSubtitleLayer::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool wasDragging = m_isDragging;
    // The press is copied and cleared before the signal below, so a slot finds the layer ready for
    // a new press.
    const QPointer<SubtitleOverlayWord> pressed = m_pressedWord;
    m_pressAt.reset();
    m_pressedWord = nullptr;
    m_isDragging = false;
    event->accept();
    // A click needs press and release on the same word, without a drag between them.
    if (wasDragging || !pressed || childAt(event->position().toPoint()) != pressed)
        return;
    // A click acts like entering the word, with the frame as it was stored.
    Q_EMIT wordSelected(pressed->word(), pressed->wordFrame());
}

void VideoSubtitleLayer::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_text)
        return;
    QMenu menu(this);
    menu.addAction(KorvanelLocalization::text(QStringLiteral("Перевести реплику")), this, &VideoSubtitleLayer::translateLine);
    menu.exec(event->globalPos());
    event->accept();
}

void VideoSubtitleLayer::translateLine()
{
    // Checked again because the menu runs its own event loop, during which setText() may drop or
    // replace the line. The text current at this moment is translated.
    if (!m_text)
        return;
    // One sheet at a time: an earlier one still open is deleted before the new one is kept.
    if (m_translation)
        m_translation->deleteLater();
    auto* sheet = new PhraseTranslationSheet(m_model, *m_text);
    m_translation = sheet;
    // The sheet is made without a parent, so its dismissal has to delete it; the QPointer then
    // becomes null by itself.
    connect(sheet, &KorvanelSheet::dismissed, sheet, &QObject::deleteLater);
    sheet->present(window());
}

} // namespace korvanel
