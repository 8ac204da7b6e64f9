/*
 * Lays manga pages out inside a scroll area and keeps the page views they need. A new item or a
 * change of the page list, page index or mining setting goes through rebuild, which picks the
 * views of a paged layout, and on to relayout, which sizes and places them. In the column,
 * relayout computes m_tops, restores the scroll position and lets refreshContinuousViews create
 * and delete views. A view whose image or error changes asks for relayout again, so real sizes
 * replace reserved ones. Nothing is laid out before setItem.
 */
#include "manga/MangaPageCanvas.h"

#include "manga/MangaPageLogic.h"
#include "manga/MangaPageView.h"
#include "manga/MangaReaderState.h"
#include "manga/MangaZoomInput.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace korvanel {
namespace {

constexpr int pagedSpacing = 4;
constexpr int continuousSpacing = 6;

} // namespace

MangaPageCanvas::MangaPageCanvas(MangaReaderState& state, std::shared_ptr<TextRecognition> recognition, QString archivePath,
                                 Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_recognition(std::move(recognition))
    , m_archivePath(std::move(archivePath))
    , m_callbacks(std::move(callbacks))
    , m_scroll(new QScrollArea(this))
    , m_content(new QWidget)
{
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The layouts set the content's size themselves; a resizable scroll area would override it.
    m_scroll->setWidgetResizable(false);
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    m_zoomInput = new MangaZoomInput(m_scroll->viewport(), [this](double factor) {
        if (m_callbacks.zoomBy)
            m_callbacks.zoomBy(factor);
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &MangaPageCanvas::scrolled);
    connect(&m_state, &MangaReaderState::pagePathsChanged, this, &MangaPageCanvas::rebuild);
    connect(&m_state, &MangaReaderState::pageIndexChanged, this, &MangaPageCanvas::rebuild);
    connect(&m_state, &MangaReaderState::miningEnabledChanged, this, &MangaPageCanvas::rebuild);
    // Recorded ratios feed only the reserved heights of the column; a paged layout takes its sizes
    // from the views.
    connect(&m_state, &MangaReaderState::aspectRatiosChanged, this, [this] {
        if (isContinuous())
            relayout();
    });
}

MangaPageCanvas::~MangaPageCanvas() = default;

void MangaPageCanvas::setItem(const LocalMediaItem& item)
{
    m_item = item;
    m_hasItem = true;
    rebuild();
}

// Only sizes depend on the zoom, so the views stay and a relayout is enough.
void MangaPageCanvas::setZoom(double zoom)
{
    if (m_zoom == zoom)
        return;
    m_zoom = zoom;
    relayout();
}

// Needs a `page` within the current path list. The callbacks hold the page's number, not its path,
// so a view speaks for the index it was made for.
MangaPageView* MangaPageCanvas::makeView(qint64 page)
{
    auto* view = new MangaPageView(m_state, m_recognition, m_archivePath, m_state.pagePaths().at(page), m_content);
    view->setOnSelect([this, page](const QString& text, const QString& snippet) {
        if (m_callbacks.selectText)
            m_callbacks.selectText(text, snippet, page);
    });
    view->setOnPageTurn([this, page](bool forward) {
        if (!m_callbacks.movePage)
            return;
        // The column names the tapped page, which need not be the current one; a paged layout
        // passes no page.
        if (isContinuous()) {
            m_callbacks.movePage(forward, page);
            return;
        }
        // In a spread only the outer zones turn: the left one of the left
        // page and the right one of the right page.
        if (m_displayed.isEmpty())
            return;
        if ((forward && page == m_displayed.last()) || (!forward && page == m_displayed.first()))
            m_callbacks.movePage(forward, std::nullopt);
    });
    connect(view, &MangaPageView::imageChanged, this, &MangaPageCanvas::relayout);
    connect(view, &MangaPageView::errorChanged, this, &MangaPageCanvas::relayout);
    // A child added to a parent that is already visible stays hidden until it is shown.
    view->show();
    return view;
}

// Brings the views in line with the item and the state. The column gets its views from relayout; a
// paged layout gets them here, and they are replaced only when the list of shown pages differs, so
// a mere mining toggle keeps the loaded images.
void MangaPageCanvas::rebuild()
{
    if (!m_hasItem)
        return;
    const qint64 count = m_state.pagePaths().size();
    // m_builtMode starts empty, so the first call comes through here too. Positions remembered for
    // one mode mean nothing in another and are dropped with the views.
    if (m_builtMode != m_item.mangaMode) {
        qDeleteAll(m_views);
        m_views.clear();
        m_displayed.clear();
        m_reportedTop.reset();
        m_wantedTop.reset();
        m_builtMode = m_item.mangaMode;
        m_scroll->horizontalScrollBar()->setValue(0);
        m_scroll->verticalScrollBar()->setValue(0);
    }
    if (isContinuous()) {
        // In the column only the current page is recognised, although its neighbours have views as
        // well.
        for (auto it = m_views.begin(); it != m_views.end(); ++it)
            it.value()->setOCRActive(m_state.miningEnabled() && it.key() == m_state.pageIndex());
        relayout();
        return;
    }
    const QList<qint64> displayed =
        mangaPages::displayedPages(m_state.pageIndex(), count, m_item.mangaMode, m_item.mangaCoverAlone, m_item.mangaRightToLeft);
    // The size check also catches a matching list whose views are not all there.
    if (displayed != m_displayed || m_views.size() != displayed.size()) {
        // A new list of pages is a new scroll view: fresh page views, back at the top.
        qDeleteAll(m_views);
        m_views.clear();
        m_displayed = displayed;
        for (const qint64 page : displayed)
            m_views.insert(page, makeView(page));
        m_scroll->horizontalScrollBar()->setValue(0);
        m_scroll->verticalScrollBar()->setValue(0);
    }
    for (MangaPageView* view : std::as_const(m_views))
        view->setOCRActive(m_state.miningEnabled());
    relayout();
}

void MangaPageCanvas::relayout()
{
    if (!m_hasItem)
        return;
    if (isContinuous())
        layoutContinuous();
    else
        layoutPaged();
}

// Sizes the views first, then centres the row. With two pages 400 wide in a viewport of 1000,
// total is 804, so the first starts at 98 and the second at 98 + 400 + 4 = 502. A row larger than
// the viewport enlarges the content and can be scrolled.
void MangaPageCanvas::layoutPaged()
{
    const QSize room = m_scroll->viewport()->size();
    const QSizeF each = mangaPages::pagedRoom(QSizeF(room), int(m_displayed.size()));
    int total = 0;
    int tallest = 0;
    for (const qint64 page : m_displayed) {
        MangaPageView* view = m_views.value(page);
        view->setAvailableSize(each);
        view->setFitWidth(m_item.mangaFitWidth);
        view->setZoom(m_zoom);
        const QSize size = view->sizeHint();
        total += size.width();
        tallest = std::max(tallest, size.height());
    }
    total += pagedSpacing * std::max<int>(0, int(m_displayed.size()) - 1);
    const int width = std::max(total, room.width());
    const int height = std::max(tallest, room.height());
    m_content->resize(width, height);
    int x = (width - total) / 2;
    for (const qint64 page : m_displayed) {
        MangaPageView* view = m_views.value(page);
        const QSize size = view->sizeHint();
        view->setGeometry(x, (height - size.height()) / 2, size.width(), size.height());
        x += size.width() + pagedSpacing;
    }
}

// A page with a view answers with its real or placeholder height; the others are estimated from
// the ratio of width to height. At width 700, zoom 1 and ratio 0.7 that is 1000. At least 1, so
// that page tops keep rising.
qint64 MangaPageCanvas::reservedHeight(qint64 page, int width) const
{
    if (MangaPageView* view = m_views.value(page))
        return view->sizeHint().height();
    const double pageWidth = width * m_zoom;
    return std::max<qint64>(1, qint64(std::lround(pageWidth / m_state.expectedRatio(m_state.pagePaths().at(page)))));
}

// Recomputes the column without moving what the reader sees. The anchor and its offset must be
// taken from the old m_tops before they are cleared, and the content must be resized before the
// scroll bar is set, because its range follows the content's size.
void MangaPageCanvas::layoutContinuous()
{
    const QStringList& paths = m_state.pagePaths();
    const int width = m_scroll->viewport()->width();
    // The page at the top stays where it is while heights above it change.
    const std::optional<qint64> anchor = m_wantedTop ? m_wantedTop : topPage();
    // How far the view had scrolled into the anchor page: at scroll value 1300 with the page's top
    // at 1006 it is 294, which is added to the new top. A wanted page is put exactly at the top
    // instead.
    const int anchorOffset = anchor && !m_wantedTop ? m_scroll->verticalScrollBar()->value() - int(m_tops.value(*anchor)) : 0;
    m_columnWidth = width;
    m_tops.clear();
    qint64 y = 0;
    for (qint64 i = 0; i < paths.size(); ++i) {
        m_tops.append(y);
        // The gap belongs to the page above it, and the last page has none. Two pages 1000 high
        // give the tops 0, 1006 and 2006.
        y += reservedHeight(i, width) + (i + 1 < paths.size() ? continuousSpacing : 0);
    }
    m_tops.append(y);
    const int pageWidth = int(std::lround(width * m_zoom));
    m_content->resize(std::max(width, pageWidth), int(std::max<qint64>(y, 1)));
    if (anchor && *anchor < paths.size()) {
        // setValue calls scrolled at once, and that may lead to another layout. Restoring the
        // earlier value rather than false keeps an outer call's flag intact.
        const bool was = m_scrollingByCode;
        m_scrollingByCode = true;
        m_scroll->verticalScrollBar()->setValue(int(m_tops.at(*anchor)) + anchorOffset);
        m_scrollingByCode = was;
    }
    refreshContinuousViews();
}

// Makes the views near the visible area, deletes the rest and places them by m_tops. A view that
// turns out taller or shorter than the space kept for it leads to one more layout.
void MangaPageCanvas::refreshContinuousViews()
{
    const QStringList& paths = m_state.pagePaths();
    // The page list has changed since the last layout, so the tops don't belong to it; indexing
    // them could run past the end.
    if (m_tops.size() != paths.size() + 1)
        return;
    const int width = m_columnWidth;
    const int visibleTop = m_scroll->verticalScrollBar()->value();
    const int visibleHeight = m_scroll->viewport()->height();
    // Pages within one screen above and below the visible area.
    const qint64 from = visibleTop - visibleHeight;
    // With the visible top at 2000 and a height of 800, pages touching 1200 to 3600 get views.
    const qint64 to = visibleTop + 2 * qint64(visibleHeight);
    QList<qint64> near;
    for (qint64 i = 0; i < paths.size(); ++i) {
        if (m_tops.at(i + 1) >= from && m_tops.at(i) <= to)
            near.append(i);
    }
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (!near.contains(it.key())) {
            delete it.value();
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    bool heightsChanged = false;
    for (const qint64 page : near) {
        MangaPageView* view = m_views.value(page);
        if (!view) {
            view = makeView(page);
            m_views.insert(page, view);
        }
        view->setFitWidth(true);
        // Height 0 tells the view to size itself by the width alone.
        view->setAvailableSize(QSizeF(width, 0));
        view->setZoom(m_zoom);
        view->setOCRActive(m_state.miningEnabled() && page == m_state.pageIndex());
        const QSize size = view->sizeHint();
        // The distance between tops includes the gap, so the gap is added to the view's height
        // before comparing.
        if (size.height() + (page + 1 < paths.size() ? continuousSpacing : 0) != m_tops.at(page + 1) - m_tops.at(page))
            heightsChanged = true;
        view->setGeometry((m_content->width() - size.width()) / 2, int(m_tops.at(page)), size.width(), size.height());
    }
    // Queued, because relayout ends in this very method and a direct call would nest.
    if (heightsChanged)
        QMetaObject::invokeMethod(this, &MangaPageCanvas::relayout, Qt::QueuedConnection);
}

// The frame's height runs to the next page's top, so it includes the gap for all but the last
// page. An unknown page, or a column not laid out yet, gives an empty rectangle.
QRect MangaPageCanvas::continuousFrame(qint64 page) const
{
    if (page < 0 || page + 1 >= m_tops.size())
        return {};
    const int pageWidth = int(std::lround(m_columnWidth * m_zoom));
    return {(m_content->width() - pageWidth) / 2, int(m_tops.at(page)), pageWidth, int(m_tops.at(page + 1) - m_tops.at(page))};
}

// A page's range includes its top and excludes the next one's: with tops 0, 1006 and 2006, value
// 1005 is page 0 and 1006 is page 1. A position outside all ranges counts as the last page.
std::optional<qint64> MangaPageCanvas::topPage() const
{
    if (m_tops.size() < 2)
        return std::nullopt;
    const qint64 top = m_scroll->verticalScrollBar()->value();
    for (qint64 i = 0; i + 1 < m_tops.size(); ++i) {
        if (top >= m_tops.at(i) && top < m_tops.at(i + 1))
            return i;
    }
    return m_tops.size() - 2;
}

void MangaPageCanvas::setContinuousPosition(std::optional<qint64> page)
{
    if (!page || !isContinuous())
        return;
    // The tops must match the current page list and width before the page is looked up in them.
    relayout();
    if (*page < 0 || *page + 1 >= m_tops.size())
        return;
    m_wantedTop = *page;
    m_scrollingByCode = true;
    m_scroll->verticalScrollBar()->setValue(int(m_tops.at(*page)));
    m_scrollingByCode = false;
    // Recorded here because scrolled stops early for moves made by code; otherwise the user's
    // first small scroll would report this page as new.
    m_reportedTop = *page;
    // setValue emits nothing when the value stays the same, so the views are refreshed in any
    // case.
    refreshContinuousViews();
}

// Runs for every change of the vertical scroll bar, and reports the top page only when the user's
// scrolling has changed it.
void MangaPageCanvas::scrolled()
{
    if (!isContinuous())
        return;
    // A scroll of the user's ends the wish to keep the opened page at the
    // top before any view is made: a page the cache already holds lays the
    // column out again at once, which would otherwise scroll back to it.
    if (!m_scrollingByCode)
        m_wantedTop.reset();
    refreshContinuousViews();
    if (m_scrollingByCode)
        return;
    const std::optional<qint64> top = topPage();
    if (!top || top == m_reportedTop)
        return;
    m_reportedTop = top;
    if (m_callbacks.setPage)
        m_callbacks.setPage(*top);
}

void MangaPageCanvas::resizeEvent(QResizeEvent* event)
{
    m_scroll->setGeometry(rect());
    QWidget::resizeEvent(event);
    relayout();
}

// The viewport can change size without the canvas doing so, for instance when a scroll bar
// appears. The layout is queued so that it runs after the viewport has handled the resize.
bool MangaPageCanvas::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &MangaPageCanvas::relayout, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void MangaPageCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.94));
}

} // namespace korvanel
