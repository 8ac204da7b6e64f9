#pragma once
// The blocks of a result list under their headings ("Точные совпадения",
// "Частотные", "Остальные"), in the order given, each row made by the
// caller's row maker; the view neither sorts nor filters. Rows are kept by
// their item's id: a list that holds an item again keeps its row (moved into
// place and handed the new item), so a row's own state (an open disclosure,
// a running load) lives through a redraw, and only new items cost a row.

#include "model/SearchResultSection.h"

#include <QList>
#include <QMultiHash>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QVBoxLayout;

namespace korvanel {

class KorvanelLabel;

class SearchResultSectionsView : public QWidget {
    Q_OBJECT
public:
    template<typename Item>
    using RowMaker = std::function<QWidget*(const Item&)>;
    // Hands a kept row the item it now stands for.
    template<typename Item>
    using RowUpdater = std::function<void(QWidget*, const Item&)>;

    explicit SearchResultSectionsView(QWidget* parent = nullptr);

    template<typename Item>
    SearchResultSectionsView(const QList<SearchResultSection<Item>>& sections, const RowMaker<Item>& content,
                             QWidget* parent = nullptr)
        : SearchResultSectionsView(parent)
    {
        setSections(sections, content);
    }

    // Shows `sections` in their order, every item's row in the order of its
    // section; rows of items no longer shown are deleted.
    template<typename Item>
    void setSections(const QList<SearchResultSection<Item>>& sections, const RowMaker<Item>& content,
                     const RowUpdater<Item>& update = {})
    {
        beginSections();
        for (const SearchResultSection<Item>& section : sections) {
            beginSection(section.id);
            for (const Item& item : section.items) {
                const QString id = item.id();
                QWidget* row = takeRow(id);
                if (row) {
                    if (update)
                        update(row, item);
                } else {
                    row = content(item);
                    ++m_rowsMade;
                }
                placeRow(id, row);
            }
        }
        endSections();
    }

    // The heading of a kind, as its interface-text key.
    static QString heading(SearchResultSectionKind kind);

    // What is shown, for the tests and the screens that hold rows.
    QList<SearchResultSectionKind> kinds() const;
    KorvanelLabel* headingLabel(SearchResultSectionKind kind) const;
    QList<QWidget*> rows(SearchResultSectionKind kind) const;
    QList<QWidget*> allRows() const;
    // The row of the item with `id` (the first, should an id repeat).
    QWidget* row(const QString& id) const;
    // How many rows the row maker has made so far.
    int rowsMade() const { return m_rowsMade; }

private:
    struct Placed {
        QString id;
        QWidget* widget;
    };
    struct Block {
        QWidget* widget = nullptr;
        QVBoxLayout* layout = nullptr;
        KorvanelLabel* heading = nullptr;
        QList<Placed> rows;
    };

    void beginSections();
    void beginSection(SearchResultSectionKind kind);
    QWidget* takeRow(const QString& id);
    void placeRow(const QString& id, QWidget* row);
    void endSections();
    Block& block(SearchResultSectionKind kind);

    QVBoxLayout* m_column;
    std::array<Block, 3> m_blocks; // by kind
    QList<SearchResultSectionKind> m_order;
    // While sections are being set: the rows that may be kept, and what is placed.
    QMultiHash<QString, QWidget*> m_available;
    QList<SearchResultSectionKind> m_newOrder;
    std::array<QList<Placed>, 3> m_placing; // by kind
    SearchResultSectionKind m_current = SearchResultSectionKind::exact;
    int m_rowsMade = 0;
};

} // namespace korvanel
