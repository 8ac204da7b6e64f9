/*
 * Shows the cues as a scrolling list, each row a start time beside its wrapped text. The model
 * keeps the cues and the current row, the delegate measures and paints rows from the model's
 * roles, and the view scrolls to a new current row and reports clicks as cueSelected. Cues have to
 * be set before the current index, since setting them clears it and an index is checked against
 * the cues present. The delegate's measuring and painting share the padding constants and must
 * stay in step.
 */
#include "video/SubtitleTranscriptView.h"

#include "model/KorvanelLocalization.h"
#include "presentation/PhraseTranslation.h"
#include "ui/KorvanelStyles.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>

#include <cmath>

namespace korvanel {

namespace {

constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 7;
constexpr int listPadding = 8;
constexpr int timeWidth = 42;
constexpr int columnGap = 8;

QFont timeFont()
{
    QFont font = KorvanelStyles::font(KorvanelFont::caption);
    return font;
}

} // namespace

void SubtitleTranscriptModel::setCues(const VideoSubtitleTrack& cues)
{
    beginResetModel();
    m_cues = cues;
    // The old index pointed into the replaced list. Clearing it also lets the same number count as
    // a change for the new cues.
    m_current.reset();
    endResetModel();
}

void SubtitleTranscriptModel::setCurrentIndex(std::optional<qsizetype> index)
{
    // An index outside the cues counts as no current row.
    if (index && (*index < 0 || *index >= m_cues.size()))
        index.reset();
    if (index == m_current)
        return;
    const std::optional<qsizetype> old = m_current;
    m_current = index;
    // Both rows need a repaint: the old one loses its highlight and the new one gains it.
    for (const std::optional<qsizetype>& row : {old, index}) {
        if (row)
            Q_EMIT dataChanged(this->index(int(*row)), this->index(int(*row)), {isCurrentRole});
    }
}

int SubtitleTranscriptModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_cues.size());
}

QVariant SubtitleTranscriptModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_cues.size())
        return {};
    const VideoSubtitleCue& cue = m_cues[index.row()];
    switch (role) {
    case Qt::DisplayRole: return cue.text;
    case startTextRole: return formatTime(cue.start);
    case cueIdRole: return cue.id;
    case isCurrentRole: return m_current == index.row();
    default: return {};
    }
}

QString SubtitleTranscriptModel::formatTime(double seconds)
{
    // A time too large for whole seconds reads as its largest whole value.
    double whole = std::isfinite(seconds) ? std::floor(seconds) : 0;
    // Negative times read as 00:00, and the upper bound keeps the cast to qint64 in range.
    whole = std::clamp(whole, 0.0, 9e15);
    const qint64 s = qint64(whole);
    // Minutes do not roll over into hours: 3725 seconds read as 62:05.
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

SubtitleTranscriptDelegate::SubtitleTranscriptDelegate(QListView* view) : QStyledItemDelegate(view), m_view(view) {}

QRect SubtitleTranscriptDelegate::textRect(int rowWidth, const QString& text, const QFontMetrics& metrics) const
{
    // The same width that paint leaves for the text: a row of 300 gives 300 - 16 - 42 - 8 = 234.
    // If the two differed, lines would wrap differently from the measured height.
    const int width = std::max(1, rowWidth - 2 * horizontalPadding - timeWidth - columnGap);
    // The huge height lets the text wrap to as many lines as it needs; the caller uses only the
    // resulting height.
    return metrics.boundingRect(QRect(0, 0, width, 1'000'000), Qt::TextWordWrap | Qt::AlignLeft, text);
}

QSize SubtitleTranscriptDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int rowWidth = m_view->viewport()->width() - 2 * listPadding;
    const QFontMetrics metrics(KorvanelStyles::font(KorvanelFont::callout));
    const QRect text = textRect(rowWidth, index.data(Qt::DisplayRole).toString(), metrics);
    // The taller of text and time decides, so a row whose text is empty still has room for its
    // time.
    const int height = std::max(text.height(), QFontMetrics(timeFont()).height()) + 2 * verticalPadding;
    return QSize(rowWidth, height);
}

void SubtitleTranscriptDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const KorvanelEnvironment environment = KorvanelEnvironment::of(m_view);
    // The view passes one painter from row to row, so font, pen and render hint are put back at
    // the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    if (index.data(SubtitleTranscriptModel::isCurrentRole).toBool()) {
        QColor fill = environment.korvanelAccent;
        fill.setAlphaF(0.16);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(row), 6, 6);
        painter->fillPath(shape, fill);
    }
    const QRect inner = row.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    painter->setFont(timeFont());
    painter->setPen(resolve(KorvanelTextStyle::secondary, environment));
    painter->drawText(QRect(inner.left(), inner.top(), timeWidth, inner.height()), Qt::AlignLeft | Qt::AlignTop,
                      index.data(SubtitleTranscriptModel::startTextRole).toString());
    // Plain text: the line is drawn as it is, never read as markup.
    painter->setFont(KorvanelStyles::font(KorvanelFont::callout));
    painter->setPen(resolve(KorvanelTextStyle::primary, environment));
    painter->drawText(
        QRect(inner.left() + timeWidth + columnGap, inner.top(), inner.width() - timeWidth - columnGap, inner.height()),
        Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
    painter->restore();
}

SubtitleTranscriptView::SubtitleTranscriptView(KorvanelModel& model, QWidget* parent)
    : QListView(parent)
    , m_korvanel(model)
    , m_model(new SubtitleTranscriptModel(this))
    , m_scroll(new QPropertyAnimation(verticalScrollBar(), "value", this))
{
    setModel(m_model);
    setItemDelegate(new SubtitleTranscriptDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The scroll animation moves the bar's value, which has to mean pixels for the movement to be
    // smooth.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went would change the viewport's width, and with it the wrapping and the
    // row heights.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setResizeMode(QListView::Adjust);
    setSpacing(0);
    setViewportMargins(0, 0, 0, 0);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // sizeHint takes the same listPadding off both sides of the viewport, so the two change
    // together.
    setStyleSheet(QStringLiteral("QListView { background: transparent; padding: %1px; }").arg(listPadding));
    m_scroll->setDuration(150);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() < m_model->cues().size())
            Q_EMIT cueSelected(m_model->cues()[index.row()]);
    });
}

void SubtitleTranscriptView::setCues(const VideoSubtitleTrack& cues)
{
    m_model->setCues(cues);
}

void SubtitleTranscriptView::setCurrentCueIndex(std::optional<qsizetype> index)
{
    // The model may turn the index into none, so its own values before and after are compared. A
    // repeated index does not scroll again, which leaves the user's own scrolling alone until the
    // cue changes.
    const std::optional<qsizetype> old = m_model->currentIndex();
    m_model->setCurrentIndex(index);
    const std::optional<qsizetype> now = m_model->currentIndex();
    if (m_hasAppeared && now && now != old)
        scrollToCentre(int(*now));
}

void SubtitleTranscriptView::scrollToCentre(int row)
{
    QScrollBar* bar = verticalScrollBar();
    const int from = bar->value();
    // scrollTo is used only to find the target: it jumps there, the bar's value is read, and the
    // bar goes back to `from` for the animation to cover the way. A running animation is stopped
    // first, or it would go on moving the bar towards its old target.
    m_scroll->stop();
    scrollTo(m_model->index(row), QAbstractItemView::PositionAtCenter);
    const int to = bar->value();
    if (to == from)
        return;
    bar->setValue(from);
    m_scroll->setStartValue(from);
    m_scroll->setEndValue(to);
    m_scroll->start();
}

void SubtitleTranscriptView::translateRow(int row)
{
    // The menu runs its own event loop, so the cues may have been replaced since the row was
    // picked.
    if (row < 0 || row >= m_model->cues().size())
        return;
    auto* sheet = new PhraseTranslationSheet(m_korvanel, m_model->cues()[row].text);
    // The sheet removes itself once dismissed; deleteLater waits until its signal has been
    // handled.
    connect(sheet, &KorvanelSheet::dismissed, sheet, &QObject::deleteLater);
    sheet->present(window());
}

void SubtitleTranscriptView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    QMenu menu(this);
    // The plain row number is kept for the menu action, since a model reset while the menu is open
    // would make the index invalid.
    const int row = index.row();
    menu.addAction(KorvanelLocalization::text(QStringLiteral("Перевести реплику")), this, [this, row] { translateRow(row); });
    menu.exec(event->globalPos());
}

void SubtitleTranscriptView::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    // Stays set after the first show; until then a new current row is only marked, not scrolled
    // to.
    m_hasAppeared = true;
}

void SubtitleTranscriptView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Row heights follow the width.
    scheduleDelayedItemsLayout();
}

void SubtitleTranscriptView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    // The hint is drawn over the list's own painting, and only while there are no cues.
    if (m_model->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setFont(KorvanelStyles::font(KorvanelFont::callout));
    painter.setPen(resolve(KorvanelTextStyle::secondary, KorvanelEnvironment::of(this)));
    painter.drawText(viewport()->rect(), Qt::AlignCenter, KorvanelLocalization::text(QStringLiteral("Загрузите SRT или VTT")));
}

} // namespace korvanel
