/*
 * Draws symbols as text: a symbol name is looked up in a table, and the resulting ligature name,
 * set in the icon font, is shaped into a single icon. Loading is shared between threads:
 * startFontconfig begins the slow part, prepareInBackground waits for it and then fills the font
 * database, and family() loads the icon font once for whichever thread asks first. Pixmaps, icons
 * and the symbol view all end in KorvanelSymbol::paint, which draws nothing when the name or the
 * font is missing.
 */
#include "ui/KorvanelSymbol.h"

#include "ui/KorvanelStyles.h"

#include <QFontDatabase>
#include <QThreadPool>
#include <QFontInfo>
#include <QHash>
#include <QPainter>

#include <cmath>
#include <future>

#include <fontconfig/fontconfig.h>

namespace korvanel {

namespace {

// If no font can be loaded from this path, family() stays empty and no symbol is drawn. The names
// on the right of the table are ligatures of this font, so another font would need to know the
// same ones.
const QString fontPath = QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

const QHash<QString, QString>& table()
{
    static const QHash<QString, QString> symbols{
        {QStringLiteral("arrow.clockwise"), QStringLiteral("refresh")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("replay")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("sync")},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("fullscreen")},
        {QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("fullscreen_exit")},
        {QStringLiteral("arrow.up.right.square"), QStringLiteral("open_in_new")},
        {QStringLiteral("backward.end.fill"), QStringLiteral("skip_previous")},
        {QStringLiteral("book.pages"), QStringLiteral("auto_stories")},
        {QStringLiteral("books.vertical"), QStringLiteral("library_books")},
        {QStringLiteral("captions.bubble"), QStringLiteral("closed_caption")},
        {QStringLiteral("character.book.closed"), QStringLiteral("translate")},
        {QStringLiteral("character.bubble"), QStringLiteral("chat_bubble_outline")},
        {QStringLiteral("chart.bar.xaxis"), QStringLiteral("bar_chart")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("check_circle_outline")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check_circle")},
        {QStringLiteral("circle"), QStringLiteral("radio_button_unchecked")},
        {QStringLiteral("chevron.down"), QStringLiteral("expand_more")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron_left")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron_right")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("unfold_more")},
        {QStringLiteral("clock"), QStringLiteral("schedule")},
        {QStringLiteral("ellipsis"), QStringLiteral("more_horiz")},
        {QStringLiteral("eye"), QStringLiteral("visibility")},
        {QStringLiteral("eye.slash"), QStringLiteral("visibility_off")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("content_paste")},
        {QStringLiteral("forward.end.fill"), QStringLiteral("skip_next")},
        {QStringLiteral("gearshape"), QStringLiteral("settings")},
        {QStringLiteral("globe"), QStringLiteral("language")},
        {QStringLiteral("info.circle"), QStringLiteral("info_outline")},
        {QStringLiteral("key.horizontal"), QStringLiteral("vpn_key")},
        {QStringLiteral("keyboard"), QStringLiteral("keyboard")},
        {QStringLiteral("lightbulb"), QStringLiteral("lightbulb_outline")},
        {QStringLiteral("line.3.horizontal.decrease.circle"), QStringLiteral("filter_list")},
        {QStringLiteral("lock.shield"), QStringLiteral("security")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("minus"), QStringLiteral("remove")},
        {QStringLiteral("paintbrush"), QStringLiteral("brush")},
        {QStringLiteral("pause.fill"), QStringLiteral("pause")},
        {QStringLiteral("pencil"), QStringLiteral("edit")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("account_circle")},
        {QStringLiteral("play.fill"), QStringLiteral("play_arrow")},
        {QStringLiteral("play.rectangle"), QStringLiteral("smart_display")},
        {QStringLiteral("plus"), QStringLiteral("add")},
        {QStringLiteral("record.circle"), QStringLiteral("radio_button_checked")},
        {QStringLiteral("rectangle.3.group.fill"), QStringLiteral("dashboard")},
        {QStringLiteral("repeat"), QStringLiteral("repeat")},
        {QStringLiteral("speaker.slash.fill"), QStringLiteral("volume_off")},
        {QStringLiteral("speaker.wave.2"), QStringLiteral("volume_up")},
        {QStringLiteral("speaker.wave.2.fill"), QStringLiteral("volume_up")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("file_download")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("ios_share")},
        {QStringLiteral("square.stack.3d.up"), QStringLiteral("layers")},
        {QStringLiteral("square.stack.3d.up.fill"), QStringLiteral("layers")},
        {QStringLiteral("star.fill"), QStringLiteral("star")},
        {QStringLiteral("text.cursor"), QStringLiteral("text_fields")},
        {QStringLiteral("textformat"), QStringLiteral("text_format")},
        {QStringLiteral("trash"), QStringLiteral("delete")},
        {QStringLiteral("viewfinder"), QStringLiteral("center_focus_weak")},
        {QStringLiteral("text.viewfinder"), QStringLiteral("center_focus_strong")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("tune")},
        {QStringLiteral("sidebar.right"), QStringLiteral("vertical_split")},
        {QStringLiteral("list.bullet"), QStringLiteral("format_list_bulleted")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("warning")},
        {QStringLiteral("bookmark.fill"), QStringLiteral("bookmark")},
        {QStringLiteral("bookmark"), QStringLiteral("bookmark_border")},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("fullscreen")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("cancel")},
        {QStringLiteral("xmark"), QStringLiteral("close")},
    };
    return symbols;
}

// The family of the icon font, loaded once; empty when it cannot be loaded.
const QString& family()
{
    // A static initialiser runs once even when threads race: a second caller waits until the first
    // has finished. A failure is kept as well, so the load is not tried again. The first call must
    // therefore come after the application object exists, which Qt's font database needs.
    static const QString loaded = [] {
        const int id = QFontDatabase::addApplicationFont(fontPath);
        // The id is negative when the font is refused, and value(0) gives an empty string when it
        // holds no family, so both failures end as an empty name.
        return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    return loaded;
}

} // namespace

QString KorvanelSymbol::iconName(const QString& symbolName)
{
    return table().value(symbolName);
}

QStringList KorvanelSymbol::symbolNames()
{
    QStringList names = table().keys();
    // A hash returns its keys in no fixed order; sorting makes the list the same from run to run.
    names.sort();
    return names;
}

namespace {

// Holds the one set-up shared by startFontconfig and prepareInBackground; it is not valid() until
// a set-up has been started. A future from std::async waits for its thread when destroyed, so the
// program's exit does not overtake a set-up still running.
std::future<void>& fontconfigSetUp()
{
    static std::future<void> setUp;
    return setUp;
}

} // namespace

void KorvanelSymbol::startFontconfig()
{
    // A second call does nothing. The check and the assignment take no lock, so this must have
    // returned before prepareInBackground queues its task, which reads the same future. FcInit's
    // result is dropped.
    if (!fontconfigSetUp().valid())
        fontconfigSetUp() = std::async(std::launch::async, [] { FcInit(); });
}

void KorvanelSymbol::prepareInBackground()
{
    // If startFontconfig was never called the future is not valid, and listing the families does
    // the set-up itself. wait() is used rather than get() because get() would leave the future
    // invalid. Both results are dropped: the calls are made only to fill the caches. A view that
    // needs the icon font before this task reaches it loads it on its own thread, and the task
    // then finds it ready.
    QThreadPool::globalInstance()->start([] {
        // Two set-ups at once would each read every file; the second is thrown away.
        if (fontconfigSetUp().valid())
            fontconfigSetUp().wait();
        (void)QFontDatabase::families();
        (void)family();
    });
}

bool KorvanelSymbol::isAvailable()
{
    // Loads the font if nothing has asked for it yet, so an early call can be slow.
    return !family().isEmpty();
}

QFont KorvanelSymbol::font(qreal pixelSize)
{
    QFont font(family());
    // Qt takes only whole pixel sizes above zero: 15.6 becomes 16, and 0.3 is raised to 1.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    // Keeps Qt from taking a glyph this font lacks out of another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

// Goes through QFontInfo because systemFont is sized in points and only the resolved font knows
// its pixels. With a 10-point application font at 96 dpi, 13 points are about 13 pixels, giving 13
// * 1.2 = 15.6.
qreal KorvanelSymbol::pixelSizeFor(qreal points)
{
    // An icon of the font fills its em square with some margin, so it is
    // drawn a little larger than the text it stands beside.
    return QFontInfo(KorvanelStyles::systemFont(points)).pixelSize() * 1.2;
}

void KorvanelSymbol::paint(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& color, qreal pixelSize)
{
    const QString icon = iconName(symbolName);
    // Without the font the ligature name would appear as plain letters, "settings" instead of the
    // gear, so nothing is drawn.
    if (icon.isEmpty() || !isAvailable())
        return;
    painter.save();
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, icon);
    painter.restore();
}

QPixmap KorvanelSymbol::pixmap(const QString& symbolName, const QColor& color, qreal pixelSize, qreal devicePixelRatio)
{
    // The size in device pixels, rounded up so that the icon is not cut: 15.6 at a ratio of 2 is
    // 31.2, so 32.
    const int side = int(std::ceil(pixelSize * devicePixelRatio));
    QPixmap pixmap(side, side);
    // Set before the painter is opened, so that painting below is in logical pixels. The fill is
    // needed because a new pixmap's contents are undefined; for an unknown name the result is just
    // transparent.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(0, 0, pixelSize, pixelSize), symbolName, color, pixelSize);
    return pixmap;
}

QIcon KorvanelSymbol::icon(const QString& symbolName, const QColor& color, qreal pixelSize)
{
    QIcon icon;
    // One pixmap for ordinary and one for double-density screens, from which QIcon picks. An
    // unknown name gives a blank icon, not a null one.
    icon.addPixmap(pixmap(symbolName, color, pixelSize, 1.0));
    icon.addPixmap(pixmap(symbolName, color, pixelSize, 2.0));
    return icon;
}

// The colour starts invalid and the style unset, so a new view draws in the widget's text colour.
KorvanelSymbolView::KorvanelSymbolView(const QString& symbolName, qreal pixelSize, QWidget* parent)
    : QWidget(parent)
    , m_symbolName(symbolName)
    , m_pixelSize(pixelSize)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KorvanelSymbolView::setSymbolName(const QString& symbolName)
{
    if (m_symbolName == symbolName)
        return;
    m_symbolName = symbolName;
    // Every symbol takes the same square, so a repaint is enough and the layout is left alone.
    update();
}

// Passing an invalid colour removes the fixed one, and the text style or the widget's text colour
// applies again.
void KorvanelSymbolView::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void KorvanelSymbolView::setTextStyle(std::optional<KorvanelTextStyle> style)
{
    // Has no visible effect while a valid colour is set, as color() prefers that.
    m_style = style;
    update();
}

QColor KorvanelSymbolView::color() const
{
    if (m_color.isValid())
        return m_color;
    // Resolved at each call rather than stored, so a repaint after a change of appearance picks up
    // the new colour.
    if (m_style)
        return resolve(*m_style, KorvanelEnvironment::of(this));
    return palette().color(QPalette::WindowText);
}

void KorvanelSymbolView::setPixelSize(qreal pixelSize)
{
    if (qFuzzyCompare(m_pixelSize, pixelSize))
        return;
    m_pixelSize = pixelSize;
    // The policy is fixed to the size hint, so the layout has to ask for it again or the view
    // would keep its old square.
    updateGeometry();
    update();
}

QSize KorvanelSymbolView::sizeHint() const
{
    // Rounded up so that a fractional size still fits: 15.6 asks for a square of 16.
    const int side = int(std::ceil(m_pixelSize));
    return QSize(side, side);
}

void KorvanelSymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The symbol keeps its pixel size and is centred if the view is given more room than it asked
    // for.
    KorvanelSymbol::paint(painter, QRectF(rect()), m_symbolName, color(), m_pixelSize);
}

} // namespace korvanel
