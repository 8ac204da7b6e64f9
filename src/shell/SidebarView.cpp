/*
 * Shows a list of modules and keeps its current row in step with the model's selected module. A
 * row change is passed to the model, whose change signal leads back to showSelection(); that does
 * nothing when the row already matches, which ends the round trip. Items store just a raw module
 * value and a translated title, while a fixed table supplies the symbol and colour that the
 * delegate paints. Language and environment events refresh the titles and the palette in place,
 * without rebuilding rows.
 */
#include "shell/SidebarView.h"

#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace korvanel {

namespace {

// Plain pointers and a QRgb let the table below be constexpr; the QString and QColor objects are
// made on request.
struct ModuleLook {
    KorvanelModule module;
    const char16_t* title;
    const char16_t* symbol;
    QRgb color;
};

// The system's named colours: blue, orange, purple, green, red, indigo, pink, gray.
constexpr ModuleLook looks[] = {
    {KorvanelModule::dashboard, u"Дашборд", u"rectangle.3.group.fill", 0x007AFF},
    {KorvanelModule::mining, u"Словарь", u"character.book.closed", 0xFF9500},
    {KorvanelModule::decks, u"Колоды", u"square.stack.3d.up", 0xAF52DE},
    {KorvanelModule::review, u"Повторения", u"repeat", 0x34C759},
    {KorvanelModule::video, u"Видео", u"play.rectangle", 0xFF3B30},
    {KorvanelModule::books, u"Книги", u"books.vertical", 0x5856D6},
    {KorvanelModule::manga, u"Манга", u"book.pages", 0xFF2D55},
    {KorvanelModule::appSettings, u"Настройки", u"gearshape", 0x8E8E93},
};

// A linear search. A module without an entry gets the first one, the dashboard's, so the returned
// reference is valid for any value.
const ModuleLook& lookOf(KorvanelModule module)
{
    for (const ModuleLook& look : looks) {
        if (look.module == module)
            return look;
    }
    return looks[0];
}

// Draws a row as the sidebar shows it: the module's icon in its own colours
// whether the row is selected or not (the style would tint a selected icon),
// then the title 11 points after it, on a rounded selection. While the list
// has the keyboard focus the current row also wears the focus ring: the
// accent line around it, the selection a little inside.
class SidebarRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state & QStyle::State_Selected;
        // Null when the delegate serves another kind of widget, which then gets no ring. The
        // style's focus state alone is not enough, since it is also set after a mouse click.
        const auto* sidebar = qobject_cast<const SidebarView*>(option.widget);
        const bool focused = (option.state & QStyle::State_HasFocus) && sidebar && sidebar->showsFocusRing();
        const QRectF rowShape = QRectF(option.rect).adjusted(4, 0, -4, 0);
        const qreal inset = focused ? KorvanelFocusRing::outset : 0;
        if (selected) {
            // In an inactive window the selection takes the palette's inactive highlight.
            const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
            painter->setPen(Qt::NoPen);
            painter->setBrush(option.palette.color(group, QPalette::Highlight));
            // The corner radius shrinks by half the inset so that the selection follows the ring's
            // curve: 6 without a ring, 5 for an inset of 2.
            painter->drawRoundedRect(rowShape.adjusted(inset, inset, -inset, -inset), 6 - inset / 2, 6 - inset / 2);
        }
        if (focused) {
            // A stroke is centred on its path; without this shift half of it would fall outside
            // the row's shape.
            const qreal middle = KorvanelFocusRing::lineWidth / 2;
            painter->setPen(QPen(KorvanelEnvironment::of(option.widget).korvanelAccent, KorvanelFocusRing::lineWidth));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(rowShape.adjusted(middle, middle, -middle, -middle), 6, 6);
        }
        // A row whose data is not a known module value is drawn with its title only.
        const auto module = fromRawValue<KorvanelModule>(index.data(Qt::UserRole).toString());
        if (module) {
            // The icon is rendered at the target's own pixel ratio, so it is not scaled up and
            // blurred on a high-density screen.
            const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            painter->drawPixmap(SidebarView::iconRect(option.rect), SidebarModuleIcon::pixmap(*module, ratio));
        }
        painter->setFont(option.font);
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect title = SidebarView::titleRect(option.rect);
        painter->drawText(
            title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetrics(option.font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, title.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The taller of icon and text sets the height: with a 24-point icon and 17-point text the
        // row is 24 + 2 * 4 = 32. The zero width leaves the row's width to the view.
        const int text = QFontMetrics(option.font).height();
        return QSize(0, std::max(SidebarModuleIcon::size, text) + 2 * SidebarView::rowPadding);
    }
};

} // namespace

QRect SidebarView::iconRect(const QRect& rowRect)
{
    // QRect::center() rounds down for an even height, which the + 1 makes up for. A 32-point row
    // at top 0 has its centre at 15, so the icon starts at 15 - 12 + 1 = 4 and leaves 4 points
    // above and below.
    return QRect(rowRect.left() + leadingMargin, rowRect.center().y() - SidebarModuleIcon::size / 2 + 1, SidebarModuleIcon::size,
                 SidebarModuleIcon::size);
}

QRect SidebarView::titleRect(const QRect& rowRect)
{
    // QRect::right() is the last column inside the rectangle, hence the + 1. In a row from 0 with
    // width 245 the icon spans 10 to 33, the title starts at 34 + 11 = 45 and is 244 - 8 - 45 =
    // 191 wide. A row too narrow for any text gives width 0, not a negative one.
    const int left = iconRect(rowRect).right() + 1 + iconTitleSpacing;
    return QRect(left, rowRect.top(), std::max(0, rowRect.right() - 8 - left), rowRect.height());
}

QString SidebarModuleIcon::title(KorvanelModule module)
{
    return QString::fromUtf16(lookOf(module).title);
}

QString SidebarModuleIcon::symbolName(KorvanelModule module)
{
    return QString::fromUtf16(lookOf(module).symbol);
}

QColor SidebarModuleIcon::color(KorvanelModule module)
{
    // The table's values have no alpha bits. fromRgb() ignores alpha and returns an opaque colour;
    // fromRgba() would make it fully transparent.
    return QColor::fromRgb(lookOf(module).color);
}

QPixmap SidebarModuleIcon::pixmap(KorvanelModule module, qreal devicePixelRatio)
{
    // Allocated in device pixels, then drawn in logical points: a ratio of 2 gives 48 by 48 pixels
    // while the painting code below still works in a 24-point square.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined; without the fill the corners outside the rounded square
    // could show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, size, size);
    // The single colour's gradient: a little lighter at the top, the colour at the bottom.
    const QColor base = color(module);
    QLinearGradient gradient(square.topLeft(), square.bottomLeft());
    // lighter(118) raises the HSV value by 18 percent; a colour already at full value, such as
    // 0x007AFF, loses saturation instead.
    gradient.setColorAt(0, base.lighter(118));
    gradient.setColorAt(1, base);
    QPainterPath path;
    path.addRoundedRect(square, 6, 6);
    painter.fillPath(path, gradient);
    KorvanelSymbol::paint(painter, square, symbolName(module), Qt::white, KorvanelSymbol::pixelSizeFor(13));
    return pixmap;
}

QList<KorvanelModule> SidebarView::mainModules()
{
    // A module listed here also needs an entry in `looks`, or its row shows the dashboard's title
    // and icon.
    return {KorvanelModule::dashboard, KorvanelModule::mining, KorvanelModule::decks, KorvanelModule::review,
            KorvanelModule::video,     KorvanelModule::books,  KorvanelModule::manga, KorvanelModule::appSettings};
}

SidebarView::SidebarView(KorvanelModel& model, QList<KorvanelModule> modules, QWidget* parent)
    : QListWidget(parent)
    , m_model(model)
    , m_modules(std::move(modules))
{
    setMinimumWidth(minimumSidebarWidth);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(SidebarModuleIcon::size, SidebarModuleIcon::size));
    setSpacing(2);
    setFont(KorvanelStyles::font(KorvanelFont::body));
    // The view does not take ownership of a delegate; the parent given here does.
    setItemDelegate(new SidebarRowDelegate(this));
    for (const KorvanelModule module : m_modules) {
        // Passing the list as parent appends the item and gives the list ownership, so rows follow
        // the order of `m_modules`.
        auto* item = new QListWidgetItem(this);
        item->setData(Qt::UserRole, rawValue(module));
    }
    refreshTitles();
    showSelection();
    refreshEnvironment();

    // Connected after the first showSelection(), so setting up the initial row does not write back
    // to the model.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the model's module is not in this list; the model then keeps its
        // selection and `m_modules` is not indexed out of range.
        if (row >= 0 && row < m_modules.size())
            m_model.setSelectedModule(m_modules[row]);
    });
    connect(&m_model, &KorvanelModel::selectedModuleChanged, this, &SidebarView::showSelection);
}

void SidebarView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refreshTitles();
    QListWidget::changeEvent(event);
}

bool SidebarView::event(QEvent* event)
{
    if (event->type() == KorvanelEnvironment::changeEventType())
        refreshEnvironment();
    return QListWidget::event(event);
}

void SidebarView::focusInEvent(QFocusEvent* event)
{
    // Stored before the base class handles the event, so the repaint that follows reads the new
    // value.
    m_keyboardFocus = event->reason() != Qt::MouseFocusReason;
    QListWidget::focusInEvent(event);
}

void SidebarView::keyPressEvent(QKeyEvent* event)
{
    // The first key press after a click brings up the ring. The repaint is requested here because
    // the key may not move the current row.
    if (!m_keyboardFocus) {
        m_keyboardFocus = true;
        // Rows are painted on the viewport; update() on the view itself would not redraw them.
        viewport()->update();
    }
    QListWidget::keyPressEvent(event);
}

void SidebarView::refreshTitles()
{
    setAccessibleName(KorvanelLocalization::text(QStringLiteral("Разделы")));
    // Each title is looked up again from its Russian key, not from the text on display, so
    // repeated language changes work.
    for (int row = 0; row < count() && row < m_modules.size(); ++row)
        item(row)->setText(KorvanelLocalization::text(SidebarModuleIcon::title(m_modules[row])));
}

void SidebarView::refreshEnvironment()
{
    // On the palette's surface colour while one is active; the system's own otherwise.
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    QPalette colors = palette();
    const QColor surface = surfaceColor(environment);
    colors.setColor(QPalette::Base, surface);
    colors.setColor(QPalette::Window, surface);
    colors.setColor(QPalette::Text, resolve(KorvanelTextStyle::primary, environment));
    // Setting an equal palette would only cause another palette change event and repaint.
    if (colors != palette())
        setPalette(colors);
}

void SidebarView::showSelection()
{
    const int row = rowOf(m_model.selectedModule());
    if (row != currentRow())
        setCurrentRow(row);
}

} // namespace korvanel
