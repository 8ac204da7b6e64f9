/*
 * Shows Japanese text with optional readings, as a widget that can be measured, painted, selected
 * and copied. The raw value is cleaned of markup, cut into plain characters and base-with-reading
 * groups, measured into items, and then placed line by line for a given width. In the hidden mode
 * the items are bypassed for painting and hit testing, and a QTextLayout wraps the bare text
 * instead. Each stage is computed on demand and kept until the value, the mode or the font
 * changes, or another width is asked for. Selection is a pair of offsets into the displayed text,
 * which is the same in every mode, and glyph shaping is shared by all instances through a cache
 * for each font.
 */
#include "presentation/FuriganaText.h"

#include "base/SettingsStore.h"
#include "base/UnicodeText.h"
#include "model/KorvanelLocalization.h"
#include "presentation/PresentationAccessibility.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelStyles.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>
#include <limits>
#include <list>

using namespace Qt::Literals::StringLiterals;

namespace korvanel {

namespace {

const QString modeKey = u"furiganaDisplayMode"_s;

constexpr qreal readingPoints = 10;    // size of the readings
constexpr qreal inlineBaseDrop = 8;    // empty space above the base of an inline group
constexpr qreal aboveOverlap = 2;      // the reading overlaps the base's line box
constexpr qreal lineSpacingPoints = 4; // between the lines of the flow

// Every pattern is compiled once, with Unicode properties (so "\s" also
// takes U+3000 and the other Unicode spaces).
QRegularExpression unicodePattern(const QString& pattern)
{
    QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}

// The patterns `sanitized` applies. `filledBraces` and `anyBraces` exclude the bar, so a group
// such as {漢字|かんじ} passes both untouched and is left for `rubyPattern`.
struct Sanitizer {
    QRegularExpression lineBreakTag = unicodePattern(u"<br\\s*/?>"_s);
    QRegularExpression tag = unicodePattern(u"<[^>]+>"_s);
    QRegularExpression lenticular = unicodePattern(u"【([^】]+)】"_s);
    QRegularExpression filledBraces = unicodePattern(u"\\{([^|{}]+)\\}"_s);
    QRegularExpression anyBraces = unicodePattern(u"\\{([^|{}]*)\\}"_s);
};

const Sanitizer& sanitizer()
{
    static const Sanitizer instance;
    return instance;
}

// Matches a base and its reading. Only the base excludes the bar, so {a|b|c} gives the base "a"
// and the reading "b|c"; both parts need at least one character.
const QRegularExpression& rubyPattern()
{
    static const QRegularExpression pattern = unicodePattern(u"\\{([^|{}]+)\\|([^{}]+)\\}"_s);
    return pattern;
}

// Adds one segment for each grapheme cluster, so the flow may break between any two characters,
// while a letter with its combining marks stays in one item.
void appendPlain(QList<FuriganaText::Segment>& segments, QStringView text)
{
    for (const QString& character : text::graphemes(text))
        segments.append(FuriganaText::Segment::plain(character));
}

// Control characters (the line feed among them) are items like any other
// character, but they draw nothing and take no width.
bool isControl(const QString& character)
{
    // Every UTF-16 unit must be a control character, so the cluster "\r\n" counts as one. Halves
    // of a surrogate pair have another category and make the result false.
    for (const QChar c : character) {
        if (c.category() != QChar::Other_Control)
            return false;
    }
    return true;
}

QFont readingFont()
{
    return KorvanelStyles::systemFont(readingPoints, QFont::Medium);
}

// One character or ruby text in one font, measured and shaped once for every
// furigana text of the process (texts share most of their characters), so
// neither a new text nor a paint shapes what was shaped before.
struct ShapedPiece {
    qreal advance = 0;
    // Set on the first request for glyphs. Measuring leaves it false, so text that is measured but
    // never painted is never shaped.
    bool shaped = false;
    QList<QGlyphRun> runs; // as one line at (0, 0) places them
    qreal drop = 0;        // from the item's top to where the runs' origin goes
};

// The pieces of one font. The widgets live on the GUI thread only.
class ShapedPieces {
public:
    // The pieces of `font`; a few fonts are kept (the texts of a screen use
    // one or two), the least recently asked for goes first.
    static ShapedPieces& of(const QFont& font)
    {
        // The list is kept in order of use, newest first. List nodes do not move in memory, so a
        // reference returned earlier stays good until its own font is evicted; that lets a caller
        // hold the pieces of the base font while it asks for those of the reading font.
        std::list<std::pair<QFont, ShapedPieces>>& fonts = all();
        for (auto it = fonts.begin(); it != fonts.end(); ++it) {
            if (it->first == font) {
                // Splicing relinks the node at the front without copying the cache or invalidating
                // references to it.
                if (it != fonts.begin())
                    fonts.splice(fonts.begin(), fonts, it);
                return fonts.front().second;
            }
        }
        // Evicting before inserting keeps at most six fonts. The one dropped is at the back, so
        // the font asked for just before this call survives.
        if (fonts.size() >= 6)
            fonts.pop_back();
        fonts.emplace_front(font, ShapedPieces(font));
        return fonts.front().second;
    }

    explicit ShapedPieces(const QFont& font) : m_font(font), m_metrics(font) {}

    // Measured only; valid until the next call.
    const ShapedPiece& measured(const QString& text)
    {
        // Plenty for the kana, the common kanji and their readings; a flood
        // of rare texts starts the cache afresh instead of growing it.
        if (m_pieces.size() > 20000)
            m_pieces.clear();
        // The reference handed out points into the hash, where a later insertion or the clearing
        // above can move or destroy the entry. Callers take what they need from it before they ask
        // for another text.
        auto found = m_pieces.find(text);
        if (found == m_pieces.end()) {
            ShapedPiece piece;
            piece.advance = m_metrics.horizontalAdvance(text);
            found = m_pieces.insert(text, piece);
        }
        return *found;
    }

    // Measured and shaped; valid until the next call.
    const ShapedPiece& shaped(const QString& text)
    {
        // Goes through `measured` so the entry exists and has its advance. The cast is sound
        // because the hash itself is not const; only the returned reference is.
        ShapedPiece& entry = const_cast<ShapedPiece&>(measured(text));
        if (!entry.shaped) {
            entry.shaped = true;
            QTextLayout layout(text, m_font);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            // An empty text may give no valid line; the runs then stay empty and drawing the piece
            // does nothing.
            if (line.isValid())
                line.setPosition(QPointF(0, 0));
            layout.endLayout();
            entry.runs = layout.glyphRuns();
            // The line's baseline lies below the tallest font its glyphs come
            // from (a CJK fallback font is taller than the primary one); the
            // items are measured with the primary font, so the runs are
            // lifted back onto that font's baseline.
            const qreal drawnBaseline = !entry.runs.isEmpty() && !entry.runs.first().positions().isEmpty()
                ? entry.runs.first().positions().first().y()
                : (line.isValid() ? line.ascent() : 0);
            // With a primary ascent of 14 and glyphs whose baseline came out at 17, the drop is -3
            // and the runs are drawn 3 higher, level with characters that needed no fallback font.
            entry.drop = m_metrics.ascent() - drawnBaseline;
        }
        return entry;
    }

private:
    static std::list<std::pair<QFont, ShapedPieces>>& all()
    {
        static std::list<std::pair<QFont, ShapedPieces>> fonts;
        // Glyph runs hold font engines: they go with the application, not
        // after it.
        static const bool clearedOnExit = [] {
            qAddPostRoutine([] { all().clear(); });
            return true;
        }();
        Q_UNUSED(clearedOnExit);
        return fonts;
    }

    QFont m_font;
    QFontMetricsF m_metrics;
    QHash<QString, ShapedPiece> m_pieces;
};

// `topLeft` is the corner of the text's box as measured with the primary font, not its baseline;
// the drop makes up the difference.
void drawPiece(QPainter& painter, const QPointF& topLeft, const ShapedPiece& piece)
{
    for (const QGlyphRun& run : piece.runs)
        painter.drawGlyphRun(topLeft + QPointF(0, piece.drop), run);
}

} // namespace

// ---------------------------------------------------------------------------
// Flow layout

FuriganaFlowLayout::Layout FuriganaFlowLayout::makeLayout(const QList<QSizeF>& sizes, std::optional<qreal> availableWidth) const
{
    const qreal maximum = availableWidth.value_or(std::numeric_limits<qreal>::max());
    Layout result;
    Line current;
    for (qsizetype index = 0; index < sizes.size(); ++index) {
        const QSizeF size = sizes[index];
        // The check for an empty line lets an item wider than the limit stand alone on its line.
        // Without it an empty line would be added before such an item.
        if (!current.items.isEmpty() && current.width + spacing + size.width() > maximum) {
            result.lines.append(std::move(current));
            // The moved-from line has to be replaced by a fresh one before its width, height and
            // items are used again.
            current = Line();
        }
        current.width = current.items.isEmpty() ? size.width() : current.width + spacing + size.width();
        current.height = std::max(current.height, size.height());
        current.items.append(Item{index, size});
    }
    // The loop stores a line only when the next one begins, so the last is added here. No line is
    // ever stored empty, which `offsetAt` relies on when it takes a line's last item.
    if (!current.items.isEmpty())
        result.lines.append(std::move(current));
    for (const Line& line : result.lines) {
        result.width = std::max(result.width, line.width);
        result.height += line.height;
    }
    // The gap goes between lines only: two lines of 20 with a gap of 4 make 44, and a single line
    // has no gap at all.
    if (result.lines.size() > 1)
        result.height += lineSpacing * qreal(result.lines.size() - 1);
    return result;
}

// Turns lines into the top-left corner of each item, stored under the item's own index so that
// callers can pair origins with items directly.
QList<QPointF> FuriganaFlowLayout::place(const Layout& layout, const QRectF& bounds) const
{
    qsizetype count = 0;
    for (const Line& line : layout.lines)
        count += line.items.size();
    QList<QPointF> origins(count);
    qreal y = bounds.top();
    for (const Line& line : layout.lines) {
        qreal x = bounds.left();
        for (const Item& item : line.items) {
            if (item.index >= 0 && item.index < count)
                origins[item.index] = QPointF(x, y + line.height - item.size.height());
            x += item.size.width() + spacing;
        }
        y += line.height + lineSpacing;
    }
    return origins;
}

// ---------------------------------------------------------------------------
// Markup

QString FuriganaText::sanitized(const QString& input)
{
    const Sanitizer& patterns = sanitizer();
    QString text = input;
    // Must come before the general tag pattern, which would also match these tags and remove them
    // without leaving a line feed.
    text.replace(patterns.lineBreakTag, u"\n"_s);
    text.replace(patterns.tag, QString());
    // Entities are decoded after the tags are gone, so an escaped "&lt;b&gt;" ends up as the
    // visible text "<b>" and is not stripped.
    text.replace(u"&nbsp;"_s, u" "_s);
    text.replace(u"&amp;"_s, u"&"_s);
    text.replace(u"&quot;"_s, u"\""_s);
    text.replace(u"&#39;"_s, u"'"_s);
    text.replace(u"&lt;"_s, u"<"_s);
    text.replace(u"&gt;"_s, u">"_s);
    text.replace(u"//"_s, u" — "_s);
    text.remove(QChar(0x203B));
    text.replace(patterns.lenticular, u"\\1"_s);
    text.remove(QChar(0x25C7));
    // Unwraps braces that hold no bar: {x} becomes x. The second pass also removes empty pairs and
    // unwraps what the first one exposed, so {{x}} ends as x.
    text.replace(patterns.filledBraces, u"\\1"_s);
    text.replace(patterns.anyBraces, u"\\1"_s);
    return text;
}

// Walks the ruby matches from left to right, with `cursor` at the end of the last one taken. For
// a{漢字|かんじ}b it yields a plain "a", one ruby segment and a plain "b". The text between matches
// goes through `appendPlain`, so nothing outside the groups is lost.
QList<FuriganaText::Segment> FuriganaText::segments(const QString& text)
{
    QList<Segment> result;
    if (text.isEmpty())
        return result;
    const QRegularExpression& pattern = rubyPattern();
    if (!pattern.isValid()) {
        appendPlain(result, text);
        return result;
    }
    qsizetype cursor = 0;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart(0) < 0 || match.capturedStart(1) < 0 || match.capturedStart(2) < 0)
            continue;
        if (cursor < match.capturedStart(0))
            appendPlain(result, QStringView(text).sliced(cursor, match.capturedStart(0) - cursor));
        result.append(Segment::ruby(match.captured(1), match.captured(2)));
        cursor = match.capturedEnd(0);
    }
    if (cursor < text.size())
        appendPlain(result, QStringView(text).sliced(cursor));
    return result;
}

// A missing setting and a value that names no mode both fall back to readings above the base.
FuriganaDisplayMode FuriganaText::displayMode(const std::optional<QString>& rawValue)
{
    if (!rawValue)
        return FuriganaDisplayMode::above;
    return fromRawValue<FuriganaDisplayMode>(*rawValue).value_or(FuriganaDisplayMode::above);
}

// ---------------------------------------------------------------------------
// Measuring and placing

struct FuriganaText::Measured {
    struct ItemInfo {
        QSizeF size;
        qsizetype start = 0; // offsets in `displayed`
        qsizetype end = 0;
        bool ruby = false;
        bool control = false;
        QString text; // the character or the base
        QString reading;
        QPointF basePosition;    // top-left of the base inside the item
        QPointF readingPosition; // top-left of the reading inside the item
    };
    QList<Segment> segments;
    QString displayed;
    QList<ItemInfo> items;
    QList<QSizeF> sizes;
    qreal widestItem = 0;
    qreal lineHeight = 0;
    std::optional<qreal> idealWidth; // all items on one line
    QHash<int, int> hiddenHeights;   // height for width in the hidden mode
};

// The flow for one particular width. Only the latest width is kept, so a reference to it lasts
// until `placed` is called with another width or the caches are dropped.
struct FuriganaText::Placed {
    qreal width = -1;
    FuriganaFlowLayout::Layout layout;
    QList<QPointF> origins;
};

FuriganaText::FuriganaText(SettingsStore& settings, const QString& value, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_value(value)
{
    installPresentationAccessibility();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    readMode();
    // With the widget as context object the connection ends when the widget is destroyed, so the
    // handler cannot run on a dead object.
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == modeKey)
            readMode();
    });
}

// Defaulted here because Measured and Placed are complete types only in this file, and destroying
// what the widget owns of them needs their definitions.
FuriganaText::~FuriganaText() = default;

void FuriganaText::setValue(const QString& value)
{
    if (value == m_value)
        return;
    m_value = value;
    // Offsets into the old text mean nothing in the new one. A change of mode keeps the selection,
    // since the displayed text does not depend on the mode.
    m_anchor = m_position = -1;
    invalidate();
}

void FuriganaText::readMode()
{
    const FuriganaDisplayMode mode = displayMode(m_settings.text(modeKey));
    // An unchanged mode is ignored only if something has been measured with it. On the call from
    // the constructor nothing has, so the caches are set to their empty state there.
    if (mode == m_mode && m_measured)
        return;
    m_mode = mode;
    invalidate();
}

// Drops every cached stage at once, since each is derived from the one before it. The layout is
// then told that the size hints may differ, and a repaint is requested.
void FuriganaText::invalidate()
{
    m_measured.reset();
    m_placed.reset();
    m_hidden.reset();
    m_hiddenWidth = -1;
    updateGeometry();
    update();
}

FuriganaFlowLayout FuriganaText::flow() const
{
    return FuriganaFlowLayout{m_mode == FuriganaDisplayMode::inline_ ? 0.0 : 1.0, lineSpacingPoints};
}

// Builds the items once and keeps them until `invalidate`. Offsets count UTF-16 units of
// `displayed`, which holds the bases but not the readings; copying therefore yields the text
// without furigana.
const FuriganaText::Measured& FuriganaText::measured() const
{
    if (m_measured)
        return *m_measured;
    auto result = std::make_unique<Measured>();
    result->segments = segments(sanitized(m_value));
    const QFontMetricsF baseMetrics(font());
    const QFontMetricsF readingMetrics(readingFont());
    result->lineHeight = baseMetrics.height();
    const qreal baseHeight = baseMetrics.height();
    const qreal readingHeight = readingMetrics.height();
    const bool showsReadings = m_mode != FuriganaDisplayMode::hidden;

    // A long gloss repeats its characters, and texts share them: each one is
    // measured once.
    ShapedPieces& basePieces = ShapedPieces::of(font());
    ShapedPieces& readingPieces = ShapedPieces::of(readingFont());
    const auto advance = [&](const QString& text) { return basePieces.measured(text).advance; };

    result->items.reserve(result->segments.size());
    result->sizes.reserve(result->segments.size());
    for (const Segment& segment : std::as_const(result->segments)) {
        Measured::ItemInfo item;
        item.start = result->displayed.size();
        result->displayed += segment.text;
        item.end = result->displayed.size();
        item.text = segment.text;
        if (segment.kind == Segment::Kind::plain) {
            item.control = isControl(segment.text);
            // A control character keeps the height of a base and its place in the offsets, but no
            // width.
            item.size = QSizeF(item.control ? 0.0 : advance(segment.text), baseHeight);
        } else if (showsReadings) {
            item.ruby = true;
            item.reading = segment.reading;
            const qreal baseWidth = advance(segment.text);
            const qreal readingWidth = readingPieces.measured(segment.reading).advance;
            if (m_mode == FuriganaDisplayMode::inline_) {
                // A row aligned at the top: the reading, then the base
                // lowered by the drop, whose bottom meets the line's.
                item.readingPosition = QPointF(0, 0);
                item.basePosition = QPointF(readingWidth, inlineBaseDrop);
                // With a reading 12 high and a base 20 high the item is 28 high, and the base,
                // lowered by 8, ends exactly at its bottom.
                item.size = QSizeF(readingWidth + baseWidth, std::max(readingHeight, baseHeight + inlineBaseDrop));
            } else {
                // A centred column: the reading over the base, overlapping it.
                const qreal width = std::max(readingWidth, baseWidth);
                item.readingPosition = QPointF((width - readingWidth) / 2, 0);
                item.basePosition = QPointF((width - baseWidth) / 2, readingHeight - aboveOverlap);
                item.size = QSizeF(width, readingHeight + baseHeight - aboveOverlap);
            }
        }
        result->widestItem = std::max(result->widestItem, item.size.width());
        result->sizes.append(item.size);
        result->items.append(std::move(item));
    }
    m_measured = std::move(result);
    return *m_measured;
}

// Breaks and places the items for one width. An exact comparison is enough, because callers pass
// whole widget widths, and repeated paints at the same size reuse the result.
const FuriganaText::Placed& FuriganaText::placed(qreal width) const
{
    if (m_placed && m_placed->width == width)
        return *m_placed;
    const Measured& items = measured();
    auto result = std::make_unique<Placed>();
    result->width = width;
    const FuriganaFlowLayout layout = flow();
    result->layout = layout.makeLayout(items.sizes, width);
    result->origins = layout.place(result->layout, QRectF(0, 0, width, result->layout.height));
    m_placed = std::move(result);
    return *m_placed;
}

// Wraps the displayed text without readings, for one width at a time. The loop stacks the lines
// itself, as QTextLayout leaves their positions to the caller; `y` ends up as the total height.
QTextLayout& FuriganaText::hiddenLayout(qreal width) const
{
    if (m_hidden && m_hiddenWidth == width)
        return *m_hidden;
    // The separators are replaced in a copy, so `displayed` and whatever is copied from it keep
    // their line feeds.
    QString text = measured().displayed;
    // A text view breaks its lines at line feeds.
    text.replace(u"\r\n"_s, QString(QChar::LineSeparator));
    text.replace(QChar(u'\n'), QChar::LineSeparator);
    text.replace(QChar(u'\r'), QChar::LineSeparator);
    m_hidden = std::make_unique<QTextLayout>(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_hidden->setTextOption(option);
    m_hidden->setCacheEnabled(true);
    m_hidden->beginLayout();
    qreal y = 0;
    for (QTextLine line = m_hidden->createLine(); line.isValid(); line = m_hidden->createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_hidden->endLayout();
    m_hiddenWidth = width;
    return *m_hidden;
}

QString FuriganaText::displayedText() const
{
    return measured().displayed;
}

// The rectangles of the items at the given width, in the order of the segments. The hidden mode
// has no placed items, so the list is empty there.
QList<QRectF> FuriganaText::itemRects(qreal width) const
{
    QList<QRectF> rects;
    if (m_mode == FuriganaDisplayMode::hidden)
        return rects;
    const Measured& items = measured();
    const Placed& layout = placed(width);
    rects.reserve(items.items.size());
    for (qsizetype i = 0; i < items.items.size(); ++i)
        rects.append(QRectF(layout.origins.value(i), items.items[i].size));
    return rects;
}

bool FuriganaText::hasHeightForWidth() const
{
    return true;
}

// Rounds up so that a fractional last line is not cut off: 40.2 gives 41. An empty text takes no
// height.
int FuriganaText::heightForWidth(int width) const
{
    if (measured().items.isEmpty())
        return 0;
    if (m_mode == FuriganaDisplayMode::hidden) {
        // Layouts ask for a few widths in turn: keep each answer, so the
        // text is not wrapped anew for every question.
        QHash<int, int>& heights = m_measured->hiddenHeights;
        const auto known = heights.constFind(width);
        if (known != heights.constEnd())
            return *known;
        const int height = int(std::ceil(hiddenLayout(width).boundingRect().height()));
        if (heights.size() > 16)
            heights.clear();
        heights.insert(width, height);
        return height;
    }
    return int(std::ceil(placed(width).layout.height));
}

QSize FuriganaText::sizeHint() const
{
    const Measured& items = measured();
    if (items.items.isEmpty())
        return QSize(0, 0);
    // The text on one line, but no wider than about forty lines' height:
    // a long gloss asks for a reasonable width and wraps within it.
    if (!items.idealWidth) {
        m_measured->idealWidth = m_mode == FuriganaDisplayMode::hidden ? QFontMetricsF(font()).horizontalAdvance(items.displayed)
                                                                       : flow().makeLayout(items.sizes, std::nullopt).width;
    }
    // With a line height of 20 the cap is 800: an ideal width of 1200 becomes 800 and the height
    // follows from wrapping there. Rounding up keeps a short text from wrapping for want of a
    // fraction of a pixel.
    const int width = int(std::ceil(std::min(*items.idealWidth, items.lineHeight * 40)));
    return QSize(width, heightForWidth(width));
}

QSize FuriganaText::minimumSizeHint() const
{
    // One line of the narrowest useful width: the real height comes from
    // heightForWidth, so a long text never makes its window tall.
    const Measured& items = measured();
    if (items.items.isEmpty())
        return QSize(0, 0);
    qreal tallest = 0;
    for (const QSizeF& size : items.sizes)
        tallest = std::max(tallest, size.height());
    if (m_mode == FuriganaDisplayMode::hidden)
        tallest = items.lineHeight;
    // The widest item has to fit, but never asks for more than four line heights: with lines of
    // 20, a group 100 wide still gives a minimum of 80.
    return QSize(int(std::ceil(std::min(items.widestItem, items.lineHeight * 4))), int(std::ceil(tallest)));
}

// ---------------------------------------------------------------------------
// Painting

void FuriganaText::paintEvent(QPaintEvent* event)
{
    const Measured& items = measured();
    if (items.items.isEmpty())
        return;
    QPainter painter(this);
    const QColor textColor = palette().color(QPalette::WindowText);
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor highlightedText = palette().color(QPalette::HighlightedText);
    // The anchor may lie after the position when the user drags backwards, so the ends are sorted
    // first. With no selection both are -1 and the start fails the test below.
    const qsizetype selectionStart = std::min(m_anchor, m_position);
    const qsizetype selectionEnd = std::max(m_anchor, m_position);
    const bool hasSelection = m_selectable && selectionStart >= 0 && selectionEnd > selectionStart;

    if (m_mode == FuriganaDisplayMode::hidden) {
        QTextLayout& layout = hiddenLayout(width());
        QList<QTextLayout::FormatRange> selections;
        if (hasSelection) {
            QTextLayout::FormatRange range;
            range.start = int(selectionStart);
            range.length = int(selectionEnd - selectionStart);
            range.format.setBackground(highlight);
            range.format.setForeground(highlightedText);
            selections.append(range);
        }
        painter.setPen(textColor);
        layout.draw(&painter, QPointF(0, 0), selections, event->rect());
        return;
    }

    const Placed& layout = placed(width());
    // Both references stay good through the loop, because nothing inside it asks for another font
    // and so nothing can be evicted.
    ShapedPieces& basePieces = ShapedPieces::of(font());
    ShapedPieces& readingPieces = ShapedPieces::of(readingFont());
    const QColor secondary = resolve(KorvanelTextStyle::secondary, KorvanelEnvironment::of(this));
    const QRectF exposed = QRectF(event->rect()).adjusted(-1, -1, 1, 1);
    for (qsizetype i = 0; i < items.items.size(); ++i) {
        const Measured::ItemInfo& item = items.items[i];
        if (item.control)
            continue;
        const QRectF rect(layout.origins.value(i), item.size);
        if (!rect.intersects(exposed))
            continue;
        // An item is highlighted only when it lies wholly inside the selection. Offsets chosen in
        // the hidden mode can fall in the middle of a base, and such a group is then drawn
        // unselected.
        const bool selected = hasSelection && item.start >= selectionStart && item.end <= selectionEnd;
        if (selected)
            painter.fillRect(rect, highlight);
        if (item.ruby) {
            painter.setPen(selected ? highlightedText : secondary);
            // The reading is drawn before the base is fetched: a shaped piece is valid only until
            // the next request, and both fonts may share one cache if they are equal.
            drawPiece(painter, rect.topLeft() + item.readingPosition, readingPieces.shaped(item.reading));
        }
        painter.setPen(selected ? highlightedText : textColor);
        drawPiece(painter, rect.topLeft() + item.basePosition, basePieces.shaped(item.text));
    }
}

// The colour of the readings is resolved at paint time, so a changed environment needs a repaint
// but no new measuring.
bool FuriganaText::event(QEvent* event)
{
    if (event->type() == KorvanelEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}

void FuriganaText::changeEvent(QEvent* event)
{
    switch (event->type()) {
    // Every width and height comes from the font, so all caches go. Other changes reach only the
    // base class.
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange: invalidate(); break;
    default: break;
    }
    QWidget::changeEvent(event);
}

void FuriganaText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Nothing is invalidated: the cached layouts carry the width they were made for and are
    // rebuilt when it differs.
    update();
}

// ---------------------------------------------------------------------------
// Selection

void FuriganaText::setSelectable(bool selectable)
{
    m_selectable = selectable;
    // Focus on click is what brings the copy and select-all keys to this widget.
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    if (!selectable)
        m_anchor = m_position = -1;
    update();
}

// Empty when selection is off, when nothing was selected (both offsets -1) or when the two offsets
// meet. The end is limited to the length of the text.
QString FuriganaText::selectedText() const
{
    const qsizetype start = std::min(m_anchor, m_position);
    const qsizetype end = std::max(m_anchor, m_position);
    if (!m_selectable || start < 0 || end <= start)
        return {};
    return measured().displayed.sliced(start, std::min(end, measured().displayed.size()) - start);
}

void FuriganaText::selectAll()
{
    if (m_selectable)
        setSelection(0, measured().displayed.size());
}

void FuriganaText::copySelection() const
{
    const QString text = selectedText();
    // An empty selection leaves the clipboard as it was.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// Keeps the offsets in the order given: a drag from 8 back to 3 stores 8 and 3, so the anchor
// stays put while the position follows the mouse. Readers sort the two themselves.
void FuriganaText::setSelection(qsizetype anchor, qsizetype position)
{
    if (anchor == m_anchor && position == m_position)
        return;
    m_anchor = anchor;
    m_position = position;
    update();
}

// The offset of `displayedText()` nearest to `point`: a boundary between
// items (a ruby group is never cut) or, in the hidden mode, between
// grapheme clusters.
qsizetype FuriganaText::offsetAt(const QPointF& point) const
{
    const Measured& items = measured();
    if (items.items.isEmpty())
        return 0;
    if (m_mode == FuriganaDisplayMode::hidden) {
        QTextLayout& layout = hiddenLayout(width());
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // The first line whose bottom lies below the point is taken, so a point above the text
            // falls to the first line and one below it to the last.
            if (point.y() < line.y() + line.height() || i == layout.lineCount() - 1) {
                // Qt's own cursor stops can fall inside an emoji sequence:
                // step back to the cluster's start as ICU counts it.
                qsizetype offset = line.xToCursor(point.x());
                const text::GraphemeBoundaries boundaries(items.displayed);
                while (offset > 0 && !boundaries.isBoundary(offset))
                    --offset;
                return offset;
            }
        }
        return 0;
    }
    const Placed& layout = placed(width());
    qreal top = 0;
    for (qsizetype l = 0; l < layout.layout.lines.size(); ++l) {
        const FuriganaFlowLayout::Line& line = layout.layout.lines[l];
        const bool last = l == layout.layout.lines.size() - 1;
        if (point.y() < top + line.height + flow().lineSpacing / 2 || last) {
            for (const FuriganaFlowLayout::Item& item : line.items) {
                // The middle of an item decides its side. For one that starts at 20 and is 16
                // wide, x = 27 gives the offset before it, while x = 28 moves on to the next item
                // or, after the last, to the end of the line.
                if (point.x() < layout.origins.value(item.index).x() + item.size.width() / 2)
                    return items.items[item.index].start;
            }
            return items.items[line.items.last().index].end;
        }
        top += line.height + flow().lineSpacing;
    }
    return items.displayed.size();
}

void FuriganaText::mousePressEvent(QMouseEvent* event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const qsizetype offset = offsetAt(event->position());
    m_selecting = true;
    // A press sets both ends to the same offset, which clears any earlier selection and fixes the
    // anchor for the drag.
    setSelection(offset, offset);
    event->accept();
}

void FuriganaText::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_selecting) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    setSelection(m_anchor, offsetAt(event->position()));
    event->accept();
}

void FuriganaText::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_selecting) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_selecting = false;
    setSelection(m_anchor, offsetAt(event->position()));
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = selectedText();
    // Only platforms with a separate mouse selection, such as X11, receive the text here; the
    // ordinary clipboard changes on an explicit copy alone.
    if (clipboard->supportsSelection() && !text.isEmpty())
        clipboard->setText(text, QClipboard::Selection);
    event->accept();
}

void FuriganaText::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // `m_selecting` is not set here, so the release that follows a double click goes to the base
    // class and does not collapse the selection to the mouse position.
    selectAll();
    event->accept();
}

void FuriganaText::keyPressEvent(QKeyEvent* event)
{
    if (m_selectable && event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    if (m_selectable && event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    // Keys not handled above go to the base class, which by default ignores them so that they can
    // reach the parent.
    QWidget::keyPressEvent(event);
}

void FuriganaText::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_selectable || measured().items.isEmpty()) {
        QWidget::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction* copy = menu.addAction(KorvanelLocalization::text(u"Копировать"_s));
    copy->setEnabled(!selectedText().isEmpty());
    QAction* all = menu.addAction(KorvanelLocalization::text(u"Выделить всё"_s));
    // Blocks until the menu closes. If it is dismissed the result is null, which matches neither
    // action, and nothing happens.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == copy)
        copySelection();
    else if (chosen == all)
        selectAll();
    event->accept();
}

} // namespace korvanel
