#pragma once
// The deck detail screen's tiles: one list model of the shown cards, one
// delegate that paints every tile (front, reading or pitch graph, meaning,
// selection mark, and the actions row: card menu, delete, pronunciation,
// frequency badge), and the icon-mode list view that lays them out in
// columns of at least 200 pixels, tells which part of a tile was clicked,
// and reports when the last tile is in sight (after scrolling, resizing,
// layout and model changes). No widget is made per card. Tab reaches the
// grid; its current tile then wears the focus ring and answers the keys.

#include "model/DeckCard.h"

#include <QAbstractListModel>
#include <QFontMetrics>
#include <QHash>
#include <QPixmap>
#include <QListView>
#include <QSet>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>

namespace korvanel {

class FrequencyChart;
class PitchAccentGraph;

class DeckCardListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const QList<DeckCard>& cards() const { return m_cards; }
    const DeckCard* card(const QModelIndex& index) const;
    // Replaces the cards: appended pages are inserted, unchanged ids keep
    // their rows (their data changes), anything else resets the model.
    void setCards(const QList<DeckCard>& cards);

    // Counts every replacement, so painted looks of older copies are known stale.
    quint64 version() const { return m_version; }

private:
    QList<DeckCard> m_cards;
    quint64 m_version = 0;
};

// What a tile shows beyond its card: selection and running deletions.
struct DeckCardTileState {
    bool selecting = false;
    QSet<QString> selectedIDs;
    QSet<QString> deletingIDs;
    bool menusEnabled = true;
    // The grid cell every tile fills, set by the view from its width.
    QSize cellSize{200 + 10, 224 + 10};
};

class DeckCardTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int minimumTileWidth = 200;
    static constexpr int tileHeight = 224;
    static constexpr int spacing = 10;
    static constexpr int inset = 14;
    static constexpr int rowHeight = 44;

    enum class Zone { none, card, menu, remove, pronounce };

    explicit DeckCardTileDelegate(const DeckCardTileState& state, QObject* parent = nullptr);
    ~DeckCardTileDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The tile's rectangle inside its grid cell, and its parts.
    static QRect tileRect(const QRect& cell);
    static QRect menuRect(const QRect& cell);
    static QRect removeRect(const QRect& cell);
    static QRect pronounceRect(const QRect& cell, const DeckCard& card);
    static QRect badgeRect(const QRect& cell);
    static Zone zoneAt(const QRect& cell, const QPoint& point, const DeckCard& card);

private:
    // What a tile's painting derives from its card, made once per copy of
    // the card and width of the tile: the texts as drawn, the stamps' keys.
    struct Look {
        quint64 version = 0;
        int width = -1;
        int sideRoom = -1;
        QString front;
        QStaticText shownFront;
        QString reading;
        QStaticText shownReading;
        QList<QStaticText> backLines;
        std::optional<qint64> accent;
        std::optional<FrequencyInfo> frequency;
        bool canDelete = false;
    };
    // The fonts a tile is painted with, made once.
    struct Fonts {
        QFont front;
        QFontMetrics frontMetrics;
        QFont callout;
        QFontMetrics calloutMetrics;
        QFont symbol22;
        QFont symbol20;
    };
    const Fonts& fonts() const;
    // A symbol's glyph laid out once per name and size.
    const QStaticText& symbolText(const QString& name, int pixelSize) const;
    void drawSymbol(QPainter& painter, const QRect& rect, const QString& name, const QColor& color, int pixelSize) const;
    const Look& lookOf(const DeckCard& card, quint64 version, int width, int sideRoom) const;
    QPixmap stamp(const QString& key, qreal ratio, const std::function<std::unique_ptr<QWidget>()>& make) const;
    // What every tile of one cell size draws the same: the card and, in the
    // actions row, the menu symbol and the trash button (unless its card is
    // being deleted), drawn once per look and kept.
    QPixmap chrome(const QRect& cell, const QColor& card, const QColor& accent, qreal ratio, bool menuEnabled,
                   std::optional<bool> removeEnabled) const;
    // The pronunciation button of a tile, kept per size.
    QPixmap pronounceButton(const QSize& size, const QColor& accent, qreal ratio) const;

    const DeckCardTileState& m_state;
    // Pitch graphs and frequency badges drawn once per look and kept.
    mutable QHash<QString, QPixmap> m_stamps;
    mutable QHash<QString, Look> m_looks;
    mutable std::unique_ptr<Fonts> m_fonts;
    mutable QHash<QString, QStaticText> m_symbols;
    mutable QHash<QString, QPixmap> m_chrome;
};

class DeckCardGridView : public QListView {
    Q_OBJECT
public:
    // `state` is the delegate's; the view sets its cell size.
    explicit DeckCardGridView(DeckCardTileState& state, QWidget* parent = nullptr);

    // The rectangle a row's tile takes in the viewport.
    QRect tileRectOf(int row) const;
    // Room for two rows of tiles: a sheet that holds the grid grows to it
    // where the window allows.
    QSize sizeHint() const override;

Q_SIGNALS:
    void cardClicked(int row);
    void menuClicked(int row, QPoint globalBottomLeft);
    void removeClicked(int row);
    void pronounceClicked(int row);
    // The last tile is in the viewport.
    void lastTileVisible();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void reset() override;
    void updateGeometries() override;

private:
    void placeGrid();
    void scheduleCheck();
    void checkLastTile();

    DeckCardTileState& m_state;
    bool m_checkScheduled = false;
};

} // namespace korvanel
