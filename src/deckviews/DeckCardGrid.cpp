/*
 * Shows deck cards as a grid of tiles that a delegate paints, instead of one widget for each card.
 * DeckCardListModel holds the cards and a version that rises with setCards; the delegate compares
 * that version to decide whether a card's laid-out texts are still good. The static rectangle
 * functions serve both painting and hit testing, so a click lands on what was drawn.
 * DeckCardGridView fits the columns to its width, writes the cell size into the tile state, turns
 * clicks and keys into signals, and reports when the last tile is in view.
 */
#include "deckviews/DeckCardGrid.h"

#include "deckviews/DeckCardDeletion.h"
#include "presentation/FrequencyChart.h"
#include "presentation/PitchAccentGraph.h"
#include "ui/KeyboardFocus.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

namespace korvanel {

namespace {

const QColor systemRed(255, 59, 48);
constexpr int menuWidth = 24;
constexpr int rowSpacing = 12;
// The narrowest the pronunciation button gets: its symbol and some room
// either side.
constexpr int pronounceMinimumWidth = 40;
constexpr int narrowestRowGap = 4;

// The gap between the actions of a tile's row. Where a tile is too narrow
// for the full gaps beside a badge, the gaps give way before the
// pronunciation button does. It depends on the width alone, so the menu and
// the trash button stand in the same place on every tile of the grid.
int rowGap(int contentWidth)
{
    // The width that cannot give way; the rest is shared by three gaps: menu to trash, trash to
    // pronunciation, pronunciation to badge. With 24 pixels left each gap is 8; with 60 it would
    // be 20 and is cut to 12; with 6 it would be 2 and is raised to 4.
    const int fixed = menuWidth + DeckCardTileDelegate::rowHeight + pronounceMinimumWidth + FrequencyChart::barsWidth;
    return std::clamp((contentWidth - fixed) / 3, narrowestRowGap, rowSpacing);
}

// Text laid out once, drawn centred in `rect` (or at its top) as drawText
// would place it.
QStaticText laidOut(const QString& text, const QFont& font)
{
    // Plain text is set because QStaticText otherwise guesses the format, and a card text with
    // tags would be drawn as rich text. The layout is prepared for this font, so the painter must
    // have the same font set when drawing, or Qt lays the text out again.
    QStaticText prepared(text);
    prepared.setTextFormat(Qt::PlainText);
    prepared.setPerformanceHint(QStaticText::AggressiveCaching);
    prepared.prepare(QTransform(), font);
    return prepared;
}

void drawCentred(QPainter& painter, const QRect& rect, const QStaticText& text, const QFontMetrics& metrics, bool top = false)
{
    // drawStaticText takes the top left corner of the text, not its baseline, so no ascent is
    // added. The height comes from the font's metrics, which keeps texts of one font on the same
    // line whatever glyphs they hold.
    const qreal width = text.size().width();
    const qreal x = rect.left() + (rect.width() - width) / 2;
    const qreal y = top ? rect.top() : rect.top() + (rect.height() - metrics.height()) / 2.0;
    painter.drawStaticText(QPointF(x, y), text);
}

// Draws `picture` at `topLeft` in bands of rows: Qt's raster engine hands a
// blit of 96 device rows or more to its thread pool and waits for it, which
// costs more than the blit of a tile.
void blitInBands(QPainter& painter, const QPoint& topLeft, const QPixmap& picture)
{
    // Source rows are device pixels while target positions are logical ones, hence the division. A
    // picture of 150 rows at ratio 2 goes out as bands of 64, 64 and 22 rows, at 0, 32 and 64
    // below `topLeft`.
    const qreal ratio = picture.devicePixelRatio();
    const int bandRows = 64;
    for (int top = 0; top < picture.height(); top += bandRows) {
        const int rows = std::min(bandRows, picture.height() - top);
        painter.drawPixmap(QPointF(topLeft) + QPointF(0, top / ratio), picture, QRectF(0, top, picture.width(), rows));
    }
}

void fillButton(QPainter& painter, const QRect& rect, const QColor& color, qreal opacity)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), 9, 9);
    // Save and restore keep the opacity from reaching whatever the caller draws next.
    painter.save();
    painter.setOpacity(opacity);
    painter.fillPath(path, color);
    painter.restore();
}

// Up to `lines` lines of `text` in `metrics`' font, wrapped at words to
// `width`; the last one elided.
QStringList wrappedLines(const QFont& font, const QFontMetrics& metrics, int width, const QString& text, int lines)
{
    QStringList shown;
    QTextLayout layout(text, font);
    QTextOption wrap(Qt::AlignHCenter);
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        // No valid line means the text has ended, so a short text gives fewer lines than allowed
        // and an empty list is possible.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Trimming removes the space at which the line was broken; left in, it would push the
        // centred line off its middle.
        QString part = text.mid(line.textStart(), line.textLength()).trimmed();
        // When text remains after the last allowed line, everything from that line's start is
        // elided as one piece, so the ellipsis shows that more follows. simplified() turns line
        // breaks in the rest into spaces, because the result has to be a single line.
        if (i == lines - 1 && line.textStart() + line.textLength() < text.size())
            part = metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
        shown.append(part);
    }
    layout.endLayout();
    return shown;
}

} // namespace

int DeckCardListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a card, and cards have no children.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant DeckCardListModel::data(const QModelIndex& index, int role) const
{
    // An invalid or out-of-range index gives an empty value for whatever role is asked.
    const DeckCard* shown = card(index);
    if (!shown)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return shown->displayFront();
    case Qt::ToolTipRole: return shown->displayBack();
    case Qt::UserRole: return shown->id();
    default: return {};
    }
}

const DeckCard* DeckCardListModel::card(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_cards.size())
        return nullptr;
    // The pointer leads into m_cards and is good until the next setCards, so callers should use it
    // at once and not keep it. As the method is const, the access does not detach the shared list.
    return &m_cards[index.row()];
}

void DeckCardListModel::setCards(const QList<DeckCard>& cards)
{
    // Compares the first `count` ids of both lists; the caller makes sure that both are at least
    // that long.
    const auto sameIDs = [&](qsizetype count) {
        for (qsizetype i = 0; i < count; ++i) {
            if (m_cards[i].id() != cards[i].id())
                return false;
        }
        return true;
    };
    // When the present cards are the start of the new list, they are updated in place and the rest
    // is appended, so the view keeps its current tile. With 50 cards shown and 80 arriving whose
    // first 50 ids agree, rows 0 to 49 are reported as changed and 50 to 79 as inserted. A shorter
    // list, a different order or an empty model leads to the reset below.
    if (!m_cards.isEmpty() && cards.size() >= m_cards.size() && sameIDs(m_cards.size())) {
        const qsizetype kept = m_cards.size();
        // Raised before the views hear of the change, so a repaint finds the cached looks out of
        // date even though the ids are the same.
        ++m_version;
        for (qsizetype i = 0; i < kept; ++i)
            m_cards[i] = cards[i];
        Q_EMIT dataChanged(index(0), index(int(kept) - 1));
        if (cards.size() > kept) {
            // The rows have to be announced before m_cards grows; the view relies on the row count
            // changing between the begin and end calls.
            beginInsertRows(QModelIndex(), int(kept), int(cards.size()) - 1);
            m_cards.append(cards.mid(kept));
            endInsertRows();
        }
        return;
    }
    beginResetModel();
    m_cards = cards;
    ++m_version;
    endResetModel();
}

DeckCardTileDelegate::DeckCardTileDelegate(const DeckCardTileState& state, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_state(state)
{
}

DeckCardTileDelegate::~DeckCardTileDelegate() = default;

QSize DeckCardTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // One size for all tiles, as the view's uniform item sizes require.
    return m_state.cellSize;
}

QRect DeckCardTileDelegate::tileRect(const QRect& cell)
{
    // The gap lies inside the cell, at its right and bottom edge, which is why the view's own
    // spacing is 0.
    return cell.adjusted(0, 0, -spacing, -spacing);
}

QRect DeckCardTileDelegate::menuRect(const QRect& cell)
{
    const QRect tile = tileRect(cell);
    // QRect::bottom() is the last row inside the rectangle, so 1 is added back: for a tile
    // covering rows 0 to 99 the menu's last row is 99 - inset.
    return QRect(tile.left() + inset, tile.bottom() - inset - rowHeight + 1, menuWidth, rowHeight);
}

QRect DeckCardTileDelegate::removeRect(const QRect& cell)
{
    const QRect menu = menuRect(cell);
    // Has to be the same content width as in pronounceRect, or the gaps on the two sides of the
    // trash button would differ.
    const int gap = rowGap(tileRect(cell).width() - 2 * inset);
    return QRect(menu.right() + 1 + gap, menu.top(), rowHeight, rowHeight);
}

QRect DeckCardTileDelegate::badgeRect(const QRect& cell)
{
    const QRect tile = tileRect(cell);
    const QRect menu = menuRect(cell);
    // The bars end at the inner margin; the badge's empty rest lies in it.
    return QRect(tile.right() - inset - FrequencyChart::barsWidth + 1, menu.center().y() - FrequencyChart::badgeHeight / 2,
                 FrequencyChart::badgeWidth, FrequencyChart::badgeHeight);
}

QRect DeckCardTileDelegate::pronounceRect(const QRect& cell, const DeckCard& card)
{
    const QRect remove = removeRect(cell);
    const int gap = rowGap(tileRect(cell).width() - 2 * inset);
    // The first column past the button: a gap before the badge if the card has one, otherwise the
    // tile's inner margin, so the button grows into the badge's place.
    const int right = card.frequencyInfo() ? badgeRect(cell).left() - gap : tileRect(cell).right() - inset + 1;
    // On a very narrow tile the width would turn negative and is held at 0. paint skips such a
    // button, and an empty rectangle contains no point, so it cannot be clicked either.
    return QRect(remove.right() + 1 + gap, remove.top(), std::max(0, right - remove.right() - 1 - gap), rowHeight);
}

DeckCardTileDelegate::Zone DeckCardTileDelegate::zoneAt(const QRect& cell, const QPoint& point, const DeckCard& card)
{
    // The gap between tiles belongs to no zone, though it is part of the cell.
    const QRect tile = tileRect(cell);
    if (!tile.contains(point))
        return Zone::none;
    if (menuRect(cell).contains(point))
        return Zone::menu;
    if (removeRect(cell).contains(point))
        return Zone::remove;
    // Follows paint, which draws no pronunciation button for an empty front; a click at its place
    // then ends as Zone::none.
    if (!card.displayFront().isEmpty() && pronounceRect(cell, card).contains(point))
        return Zone::pronounce;
    // The card zone stops 6 pixels above the buttons, half of rowSpacing, so a click that just
    // misses a button does not count as a click on the card.
    if (point.y() < menuRect(cell).top() - rowSpacing / 2)
        return Zone::card;
    return Zone::none;
}

QPixmap DeckCardTileDelegate::stamp(const QString& key, qreal ratio, const std::function<std::unique_ptr<QWidget>()>& make) const
{
    // The key has to name everything that changes the picture, the pixel ratio included, because a
    // hit is returned without looking at `make`.
    const auto found = m_stamps.constFind(key);
    if (found != m_stamps.constEnd())
        return *found;
    // Emptying the whole cache keeps its size bounded; later paints fill it again. Pictures
    // already handed out stay good, since QPixmap shares its data.
    if (m_stamps.size() > 512)
        m_stamps.clear();
    // The widget is made only for a look not drawn before.
    const std::unique_ptr<QWidget> widget = make();
    widget->resize(widget->sizeHint());
    // Sized in device pixels: a widget of 40 by 20 at ratio 2 gives a picture of 80 by 40, which
    // the ratio set next makes draw as 40 by 20 again.
    QPixmap picture(widget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the transparent fill in place, so the
    // tile's colour shows through around the widget's drawing.
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    m_stamps.insert(key, picture);
    return picture;
}

QPixmap DeckCardTileDelegate::chrome(const QRect& cell, const QColor& card, const QColor& accent, qreal ratio, bool menuEnabled,
                                     std::optional<bool> removeEnabled) const
{
    // Tiles of equal size, colours and button states share one picture. The last part tells three
    // cases apart: 1 for an enabled trash button, 0 for a faded one and -1 for none, which paint
    // asks for while a card is being deleted.
    const QString key = QStringLiteral("%1x%2|%3|%4|%5|%6|%7")
                            .arg(cell.width())
                            .arg(cell.height())
                            .arg(card.rgba())
                            .arg(accent.rgba())
                            .arg(ratio)
                            .arg(menuEnabled)
                            .arg(removeEnabled ? int(*removeEnabled) : -1);
    const auto found = m_chrome.constFind(key);
    if (found != m_chrome.constEnd())
        return *found;
    // Old sizes and colours pile up as the window is resized or the theme changes, so the cache is
    // emptied past 16 entries. pronounceButton keeps its pictures in the same cache and under the
    // same limit.
    if (m_chrome.size() > 16)
        m_chrome.clear();
    QPixmap picture(cell.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The picture starts at 0,0 whatever the cell's place in the grid, which lets one picture
    // serve many tiles. It covers the whole cell, and the gap stays transparent.
    const QRect local(QPoint(0, 0), cell.size());
    painter.setPen(Qt::NoPen);
    painter.setBrush(card);
    KorvanelStyles::paintInBands(painter, tileRect(local), [&] { painter.drawRoundedRect(QRectF(tileRect(local)), 10, 10); });
    painter.save();
    painter.setOpacity(menuEnabled ? 1.0 : 0.45);
    drawSymbol(painter, menuRect(local), QStringLiteral("ellipsis"), accent, 22);
    painter.restore();
    if (removeEnabled) {
        const QRect remove = removeRect(local);
        fillButton(painter, remove, systemRed, *removeEnabled ? 1.0 : 0.45);
        drawSymbol(painter, remove, QStringLiteral("trash"), Qt::white, 20);
    }
    painter.end();
    m_chrome.insert(key, picture);
    return picture;
}

QPixmap DeckCardTileDelegate::pronounceButton(const QSize& size, const QColor& accent, qreal ratio) const
{
    // The prefix keeps these keys apart from those of chrome, which begin with the cell's width.
    // The size is part of the key because the button is wider on cards without a badge.
    const QString key =
        QStringLiteral("pronounce|%1x%2|%3|%4").arg(size.width()).arg(size.height()).arg(accent.rgba()).arg(ratio);
    const auto found = m_chrome.constFind(key);
    if (found != m_chrome.constEnd())
        return *found;
    if (m_chrome.size() > 16)
        m_chrome.clear();
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect local(QPoint(0, 0), size);
    fillButton(painter, local, accent, 1.0);
    drawSymbol(painter, local, QStringLiteral("speaker.wave.2.fill"), Qt::white, 20);
    painter.end();
    m_chrome.insert(key, picture);
    return picture;
}

const DeckCardTileDelegate::Fonts& DeckCardTileDelegate::fonts() const
{
    // Built at first use and kept, so that fonts and their metrics are not made again for each
    // tile painted.
    if (!m_fonts) {
        const QFont front = KorvanelStyles::systemFont(32, QFont::DemiBold);
        const QFont callout = KorvanelStyles::font(KorvanelFont::callout);
        m_fonts.reset(new Fonts{front, QFontMetrics(front), callout, QFontMetrics(callout), KorvanelSymbol::font(22),
                                KorvanelSymbol::font(20)});
    }
    return *m_fonts;
}

const QStaticText& DeckCardTileDelegate::symbolText(const QString& name, int pixelSize) const
{
    // The same symbol is kept once for each size, because the prepared glyph belongs to one font.
    // A size other than 22 gets the 20-pixel font.
    const QString key = name + QLatin1Char('|') + QString::number(pixelSize);
    auto found = m_symbols.find(key);
    if (found == m_symbols.end()) {
        const Fonts& font = fonts();
        found = m_symbols.insert(key, laidOut(KorvanelSymbol::iconName(name), pixelSize == 22 ? font.symbol22 : font.symbol20));
    }
    return *found;
}

void DeckCardTileDelegate::drawSymbol(QPainter& painter, const QRect& rect, const QString& name, const QColor& color,
                                      int pixelSize) const
{
    const Fonts& font = fonts();
    // Must choose the font by the same rule as symbolText, or the prepared glyph would be laid out
    // again while drawing. The painter's font and pen stay changed afterwards, so callers set
    // their own before drawing text.
    const QFont& symbolFont = pixelSize == 22 ? font.symbol22 : font.symbol20;
    painter.setFont(symbolFont);
    painter.setPen(color);
    const QStaticText& glyph = symbolText(name, pixelSize);
    const QSizeF size = glyph.size();
    painter.drawStaticText(
        QPointF(rect.left() + (rect.width() - size.width()) / 2, rect.top() + (rect.height() - size.height()) / 2), glyph);
}

const DeckCardTileDelegate::Look& DeckCardTileDelegate::lookOf(const DeckCard& card, quint64 version, int width,
                                                               int sideRoom) const
{
    // Creates an entry for an id not seen before. An entry counts as ready if version, width and
    // side room all agree and the width is not negative; otherwise it is filled again in place.
    Look& look = m_looks[card.id()];
    if (look.version == version && look.width == width && look.sideRoom == sideRoom && look.width >= 0)
        return look;
    // Clearing destroys the entry that `look` refers to, so the method starts over instead of
    // going on with it. The second call finds a nearly empty cache and cannot come back here.
    if (m_looks.size() > 4096) {
        m_looks.clear();
        return lookOf(card, version, width, sideRoom);
    }
    const Fonts& font = fonts();
    look.version = version;
    look.width = width;
    look.sideRoom = sideRoom;
    look.front = card.displayFront();
    // The side room is taken off both sides so the front stays centred: with 26 pixels for the
    // selection mark, the text gets 52 pixels less.
    look.shownFront = laidOut(font.frontMetrics.elidedText(look.front, Qt::ElideRight, width - 2 * sideRoom), font.front);
    look.reading = card.displayReading();
    look.shownReading = laidOut(font.calloutMetrics.elidedText(look.reading, Qt::ElideRight, width), font.callout);
    const QString back = card.displayBack();
    look.backLines.clear();
    // An empty back leaves no lines, and paint then reserves no height for it.
    if (!back.isEmpty()) {
        for (const QString& line : wrappedLines(font.callout, font.calloutMetrics, width, back, 2))
            look.backLines.append(laidOut(line, font.callout));
    }
    // These facts are kept with the texts, so a change to the card shows here once setCards has
    // raised the version.
    look.accent = card.pitchAccent();
    look.frequency = card.frequencyInfo();
    look.canDelete = DeckCardDeletion::canDelete(card);
    return look;
}

void DeckCardTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // With a model of another type, or an index without a card, nothing is painted.
    const auto* cards = qobject_cast<const DeckCardListModel*>(index.model());
    const DeckCard* card = cards ? cards->card(index) : nullptr;
    if (!card)
        return;
    const KorvanelEnvironment environment = KorvanelEnvironment::of(option.widget);
    const QColor accent = environment.korvanelAccent;
    const QColor primary = resolve(KorvanelTextStyle::primary, environment);
    const QColor secondary = resolve(KorvanelTextStyle::secondary, environment);
    const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
    const Fonts& font = fonts();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QRect tile = tileRect(option.rect);
    // The reference stays good for the whole paint, as the calls below fill the other caches and
    // leave m_looks alone.
    const Look& look0 = lookOf(*card, cards->version(), tile.width() - 2 * inset, m_state.selecting ? 26 : 0);
    // Both have to agree: the state enables menus for the whole grid, the look tells whether this
    // card can be deleted.
    const bool menuEnabled = m_state.menusEnabled && look0.canDelete;
    // A card without a cardId cannot be in the set, so it is never shown as being deleted.
    const bool deleting = card->cardId && m_state.deletingIDs.contains(*card->cardId);
    const QColor cardColor = KorvanelCardStyle{0.35}.resolve(environment);
    // Drawn first, because it holds the tile's background and would cover everything else. For a
    // card being deleted the trash button is left out here and painted further down with its dots.
    blitInBands(*painter, option.rect.topLeft(),
                chrome(option.rect, cardColor, accent, ratio, menuEnabled,
                       deleting ? std::nullopt : std::optional<bool>(look0.canDelete)));

    const QRect area(tile.left() + inset, tile.top() + inset, tile.width() - 2 * inset,
                     menuRect(option.rect).top() - rowSpacing - tile.top() - inset);
    const int sideRoom = m_state.selecting ? 26 : 0;
    const Look& look = look0;
    // Runs down the tile: a part that is drawn moves it on by its own height, and one that is
    // missing takes no room, so the parts below move up.
    int y = area.top();
    painter->setFont(font.front);
    painter->setPen(primary);
    drawCentred(*painter, QRect(area.left() + sideRoom, y, area.width() - 2 * sideRoom, font.frontMetrics.height()),
                look.shownFront, font.frontMetrics);
    y += font.frontMetrics.height() + 6;

    if (look.accent) {
        // Reading, accent, colour and ratio are what vary between graphs, so words that share them
        // share one picture. The graph replaces the plain reading, which is drawn when there is no
        // accent.
        const QString key = QStringLiteral("pitch|%1|%2|%3|%4").arg(look.reading).arg(*look.accent).arg(accent.name()).arg(ratio);
        const QPixmap picture = stamp(
            key, ratio, [&] { return std::make_unique<PitchAccentGraph>(look.reading, int(*look.accent), accent, true, 14); });
        const QSize size = picture.deviceIndependentSize().toSize();
        painter->drawPixmap(QPoint(area.center().x() - size.width() / 2, y), picture);
        y += size.height() + 6;
    } else if (!look.reading.isEmpty()) {
        painter->setFont(font.callout);
        painter->setPen(secondary);
        drawCentred(*painter, QRect(area.left(), y, area.width(), font.calloutMetrics.height()), look.shownReading,
                    font.calloutMetrics);
        y += font.calloutMetrics.height() + 6;
    }
    if (!look.backLines.isEmpty()) {
        painter->setFont(font.callout);
        painter->setPen(secondary);
        const int lineHeight = font.calloutMetrics.height();
        for (const QStaticText& line : look.backLines) {
            // Drawn from the top rather than centred, so the lines follow one another at exactly
            // one line height.
            drawCentred(*painter, QRect(area.left(), y, area.width(), lineHeight), line, font.calloutMetrics, true);
            y += lineHeight;
        }
    }

    if (m_state.selecting) {
        // A card without a cardId cannot be selected and keeps the empty circle.
        const bool selected = card->cardId && m_state.selectedIDs.contains(*card->cardId);
        drawSymbol(*painter, QRect(tile.right() - 8 - 24, tile.top() + 8, 24, 24),
                   selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), accent, 22);
    }

    // The actions row: the menu and the trash button are in the chrome,
    // but for a card being deleted.
    if (deleting) {
        // A faded button with three dots, at 8 pixels left of the middle, in the middle and 8
        // right of it, marks the deletion under way.
        const QRect remove = removeRect(option.rect);
        fillButton(*painter, remove, systemRed, 0.45);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        for (int dot = -1; dot <= 1; ++dot)
            painter->drawEllipse(QPointF(remove.center().x() + dot * 8, remove.center().y()), 2.5, 2.5);
    }
    // The same test as in zoneAt, so the button is drawn where it can be clicked.
    if (!look.front.isEmpty()) {
        const QRect pronounce = pronounceRect(option.rect, *card);
        if (pronounce.width() > 0)
            painter->drawPixmap(pronounce.topLeft(), pronounceButton(pronounce.size(), accent, ratio));
    }
    if (const std::optional<FrequencyInfo>& frequency = look.frequency) {
        // The badge draws only its filled bars: one picture for each count.
        const int filled = FrequencyChart::filledBars(frequency->isCommon, frequency->value);
        // Keyed by the number of filled bars rather than the rank, so cards with different ranks
        // but equal counts share a picture. The chart is built just when that picture is not in
        // the cache.
        const QString key = QStringLiteral("badge|%1|%2|%3").arg(filled).arg(accent.rgba()).arg(ratio);
        const QPalette palette = option.palette;
        painter->drawPixmap(badgeRect(option.rect).topLeft(), stamp(key, ratio, [&] {
                                auto chart = std::make_unique<FrequencyChart>(*frequency, accent);
                                chart->setPalette(palette);
                                return chart;
                            }));
    }
    // The current tile of the grid focused from the keyboard wears the focus
    // ring along its edge, inside the tile (its own area is all it repaints).
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        // A pen draws half its width to each side of the path, so the path is moved in by that
        // half: a 2-pixel line would go in by 1. Without it the ring would reach outside the tile
        // and leave traces there.
        const qreal middle = KorvanelFocusRing::lineWidth / 2;
        painter->setPen(QPen(accent, KorvanelFocusRing::lineWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(tile).adjusted(middle, middle, -middle, -middle), 10, 10);
    }
    painter->restore();
}

DeckCardGridView::DeckCardGridView(DeckCardTileState& state, QWidget* parent) : QListView(parent), m_state(state)
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    // Icon mode would otherwise let the tiles be dragged out of their places.
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    // The view's own selection is off; the marks on the tiles come from selectedIDs in the state.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Reached by Tab only: a click acts on the tile and leaves the focus
    // where it was, so the ring shows only for the keyboard.
    setFocusPolicy(Qt::TabFocus);
    setSpacing(0);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
}

QSize DeckCardGridView::sizeHint() const
{
    // Asks for a height of two rows of cells; the width is left to QListView.
    const int rows = 2;
    return QSize(QListView::sizeHint().width(),
                 rows * (DeckCardTileDelegate::tileHeight + DeckCardTileDelegate::spacing) + 2 * frameWidth());
}

QRect DeckCardGridView::tileRectOf(int row) const
{
    // In viewport coordinates, so it changes with scrolling; without a model it is an empty
    // rectangle.
    return model() ? DeckCardTileDelegate::tileRect(visualRect(model()->index(row, 0))) : QRect();
}

void DeckCardGridView::placeGrid()
{
    const int width = viewport()->width();
    const int step = DeckCardTileDelegate::minimumTileWidth + DeckCardTileDelegate::spacing;
    // As many columns as fit at the minimum width, but at least one. If a step were 300, a width
    // of 1000 would give 3 columns with cells of 333, and the one pixel over stays unused at the
    // right.
    const int columns = std::max(1, width / step);
    // The cells fill the width; each holds its tile and the gap after it.
    const QSize cell(std::max(1, width / columns), DeckCardTileDelegate::tileHeight + DeckCardTileDelegate::spacing);
    // Setting the grid size starts a new layout, so it is skipped when nothing changed. The state
    // is written first, because the layout may ask the delegate for its size.
    if (cell != m_state.cellSize || gridSize() != cell) {
        m_state.cellSize = cell;
        setGridSize(cell);
    }
}

void DeckCardGridView::resizeEvent(QResizeEvent* event)
{
    // Comes before the base class, so that its layout already works with the new cell size.
    placeGrid();
    QListView::resizeEvent(event);
    scheduleCheck();
}

void DeckCardGridView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !model())
        return;
    const QPoint point = event->position().toPoint();
    // Beside the tiles the index is invalid, the card comes back null and the click is dropped.
    const QModelIndex index = indexAt(point);
    const auto* cards = qobject_cast<const DeckCardListModel*>(model());
    const DeckCard* card = cards ? cards->card(index) : nullptr;
    if (!card)
        return;
    const QRect cell = visualRect(index);
    switch (DeckCardTileDelegate::zoneAt(cell, point, *card)) {
    case DeckCardTileDelegate::Zone::card: Q_EMIT cardClicked(index.row()); break;
    case DeckCardTileDelegate::Zone::menu:
        // Global coordinates, at the lower left of the menu button, so that a menu can open right
        // below it.
        Q_EMIT menuClicked(index.row(), viewport()->mapToGlobal(DeckCardTileDelegate::menuRect(cell).bottomLeft()));
        break;
    case DeckCardTileDelegate::Zone::remove: Q_EMIT removeClicked(index.row()); break;
    case DeckCardTileDelegate::Zone::pronounce: Q_EMIT pronounceClicked(index.row()); break;
    case DeckCardTileDelegate::Zone::none: break;
    }
}

void DeckCardGridView::keyPressEvent(QKeyEvent* event)
{
    // The arrows move the current tile; Return, Enter and Space act as a
    // click on its card, the menu key and Shift+F10 open its card menu.
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        // A handled key is not passed on, so QListView does not act on it a second time. Space
        // with a modifier still goes to the base class, as does any key while there is no current
        // tile.
        if (KeyboardFocus::isReturn(*event) || (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier)) {
            Q_EMIT cardClicked(current.row());
            return;
        }
        if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
            // The menu opens at the tile's menu button, as it does for a click.
            const QRect menu = DeckCardTileDelegate::menuRect(visualRect(current));
            Q_EMIT menuClicked(current.row(), viewport()->mapToGlobal(menu.bottomLeft()));
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void DeckCardGridView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    scheduleCheck();
}

void DeckCardGridView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    scheduleCheck();
}

void DeckCardGridView::reset()
{
    QListView::reset();
    scheduleCheck();
}

void DeckCardGridView::updateGeometries()
{
    QListView::updateGeometries();
    scheduleCheck();
}

void DeckCardGridView::scheduleCheck()
{
    // One resize can lead here several times, through resizeEvent, updateGeometries and scrolling;
    // the flag merges them into a single check.
    if (m_checkScheduled)
        return;
    m_checkScheduled = true;
    // After the layout the change starts: the tiles stand where they are drawn.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the check, because a receiver of lastTileVisible may add rows at once,
        // and the check those rows ask for would otherwise be dropped.
        m_checkScheduled = false;
        checkLastTile();
    });
}

void DeckCardGridView::checkLastTile()
{
    // An empty or hidden grid reports nothing; a later scroll, resize or change of rows asks
    // again.
    if (!model() || model()->rowCount() == 0 || !isVisible())
        return;
    // The signal comes with each check that finds the last tile at least partly in view, not just
    // once, so a receiver must cope with repeats. If it adds rows that still do not fill the view,
    // rowsInserted starts another check, and this goes on until the last tile is out of sight or
    // no rows are added.
    const QRect last = visualRect(model()->index(model()->rowCount() - 1, 0));
    if (last.isValid() && viewport()->rect().intersects(last))
        Q_EMIT lastTileVisible();
}

} // namespace korvanel
