/*
 * Lays out result rows in up to three headed blocks and reuses row widgets between lists. An
 * update runs in a fixed order: beginSections() gathers the present rows by id, beginSection()
 * picks the block, takeRow() and placeRow() handle each item, and endSections() applies it all.
 * Until that last step the layouts stay untouched and only m_available, m_newOrder and m_placing
 * change. The query methods answer from m_order, so a block that is kept but hidden doesn't appear
 * in them.
 */
#include "presentation/SearchResultSectionsView.h"

#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"

#include <QVBoxLayout>

namespace korvanel {

namespace {

constexpr int blockSpacing = 18;
constexpr int rowSpacing = 8;

// The enum value doubles as the index into m_blocks and m_placing, so the kinds must stay within 0
// to 2.
int indexOf(SearchResultSectionKind kind)
{
    return int(kind);
}

} // namespace

SearchResultSectionsView::SearchResultSectionsView(QWidget* parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(blockSpacing);
}

QString SearchResultSectionsView::heading(SearchResultSectionKind kind)
{
    switch (kind) {
    case SearchResultSectionKind::exact: return QStringLiteral("Точные совпадения");
    case SearchResultSectionKind::frequent: return QStringLiteral("Частотные");
    case SearchResultSectionKind::other: return QStringLiteral("Остальные");
    }
    return {};
}

// Builds the block at its first use and keeps it for later lists. It starts hidden because it
// isn't in the column yet; endSections() places and shows it. The heading takes layout index 0, so
// rows begin at 1.
SearchResultSectionsView::Block& SearchResultSectionsView::block(SearchResultSectionKind kind)
{
    Block& block = m_blocks[indexOf(kind)];
    if (!block.widget) {
        block.widget = new QWidget(this);
        block.layout = new QVBoxLayout(block.widget);
        block.layout->setContentsMargins(0, 0, 0, 0);
        block.layout->setSpacing(rowSpacing);
        block.heading = new KorvanelLabel(InterfaceText::key(heading(kind)));
        block.heading->setFont(KorvanelStyles::font(KorvanelFont::callout, QFont::DemiBold));
        block.heading->setTextStyle(KorvanelTextStyle::secondary);
        block.layout->addWidget(block.heading);
        block.widget->hide();
    }
    return block;
}

// The multi hash keeps every row even when an id repeats. Clearing the placing lists matters
// because placeRow() only appends.
void SearchResultSectionsView::beginSections()
{
    m_available.clear();
    for (Block& block : m_blocks) {
        for (const Placed& placed : block.rows)
            m_available.insert(placed.id, placed.widget);
    }
    m_newOrder.clear();
    for (QList<Placed>& placing : m_placing)
        placing.clear();
}

// A kind that comes twice keeps its first position, and the items of both sections end up in one
// block.
void SearchResultSectionsView::beginSection(SearchResultSectionKind kind)
{
    m_current = kind;
    if (!m_newOrder.contains(kind))
        m_newOrder.append(kind);
}

// Erasing the entry hands a row out at most once, and what remains at the end is what
// endSections() deletes. Null tells the caller to make a new row.
QWidget* SearchResultSectionsView::takeRow(const QString& id)
{
    const auto found = m_available.find(id);
    if (found == m_available.end())
        return nullptr;
    QWidget* row = found.value();
    m_available.erase(found);
    return row;
}

void SearchResultSectionsView::placeRow(const QString& id, QWidget* row)
{
    m_placing[indexOf(m_current)].append({id, row});
}

void SearchResultSectionsView::endSections()
{
    // Rows that no item holds any more leave at once; they are deleted on
    // the next turn of the event loop, since the click of such a row may be
    // what changed the list.
    for (QWidget* gone : std::as_const(m_available)) {
        gone->hide();
        // The widget lives on until the event loop deletes it, so it has to leave the layout now
        // or it would still take up an index there.
        if (QLayout* holder = gone->parentWidget() ? gone->parentWidget()->layout() : nullptr)
            holder->removeWidget(gone);
        gone->deleteLater();
    }
    m_available.clear();

    for (const SearchResultSectionKind kind : allSearchResultSectionKinds) {
        QList<Placed>& placing = m_placing[indexOf(kind)];
        // A section given without items still counts as shown and keeps its heading; only a kind
        // that wasn't given is emptied and hidden here.
        if (placing.isEmpty() && !m_newOrder.contains(kind)) {
            if (Block& shown = m_blocks[indexOf(kind)]; shown.widget) {
                shown.rows.clear();
                shown.widget->hide();
            }
            continue;
        }
        Block& target = block(kind);
        // The layout is left alone when the same widgets already stand in the same order. Row 0 is
        // expected at layout index 1, after the heading.
        bool same = target.rows.size() == placing.size();
        for (qsizetype i = 0; same && i < placing.size(); ++i)
            same = target.rows.at(i).widget == placing.at(i).widget && target.layout->indexOf(placing.at(i).widget) == i + 1;
        if (!same) {
            // Take every row out (from the end: cheap), then put them back in order.
            for (int i = target.layout->count() - 1; i >= 1; --i)
                delete target.layout->takeAt(i);
            // Deleting the layout items left the row widgets alive, so they can be added again.
            // For a row coming from another block, addWidget() also changes its parent.
            for (const Placed& placed : std::as_const(placing)) {
                target.layout->addWidget(placed.widget);
                if (placed.widget->isHidden())
                    placed.widget->show(); // a widget that changed its parent is hidden
            }
        }
        // The swap leaves the old list in the placing slot, where it is cleared along with its
        // pointers to rows that are about to be deleted.
        target.rows.swap(placing);
        placing.clear();
    }

    // The blocks in the order of the sections.
    if (m_newOrder != m_order) {
        // Runs only when the order of headings changed, so a list with the same sections leaves
        // the column as it is.
        for (const SearchResultSectionKind kind : std::as_const(m_order)) {
            if (QWidget* widget = m_blocks[indexOf(kind)].widget)
                m_column->removeWidget(widget);
        }
        for (const SearchResultSectionKind kind : std::as_const(m_newOrder))
            m_column->addWidget(block(kind).widget);
        m_order = m_newOrder;
    }
    for (const SearchResultSectionKind kind : std::as_const(m_order))
        m_blocks[indexOf(kind)].widget->show();
    for (const SearchResultSectionKind kind : allSearchResultSectionKinds) {
        if (!m_order.contains(kind) && m_blocks[indexOf(kind)].widget)
            m_blocks[indexOf(kind)].widget->hide();
    }
}

QList<SearchResultSectionKind> SearchResultSectionsView::kinds() const
{
    return m_order;
}

// The label outlives its section, so m_order decides whether it counts as shown; otherwise the
// result is null.
KorvanelLabel* SearchResultSectionsView::headingLabel(SearchResultSectionKind kind) const
{
    return m_order.contains(kind) ? m_blocks[indexOf(kind)].heading : nullptr;
}

QList<QWidget*> SearchResultSectionsView::rows(SearchResultSectionKind kind) const
{
    QList<QWidget*> widgets;
    if (!m_order.contains(kind))
        return widgets;
    for (const Placed& placed : m_blocks[indexOf(kind)].rows)
        widgets.append(placed.widget);
    return widgets;
}

QList<QWidget*> SearchResultSectionsView::allRows() const
{
    QList<QWidget*> widgets;
    for (const SearchResultSectionKind kind : m_order)
        widgets.append(rows(kind));
    return widgets;
}

QWidget* SearchResultSectionsView::row(const QString& id) const
{
    for (const SearchResultSectionKind kind : m_order) {
        for (const Placed& placed : m_blocks[indexOf(kind)].rows) {
            if (placed.id == id)
                return placed.widget;
        }
    }
    return nullptr;
}

} // namespace korvanel
