/*
 * Draws activity as a calendar grid, one column per week and Monday to Sunday downwards, with a
 * stronger accent for busier days and a tooltip for the day under the pointer. The static
 * functions work out weeks, labels, opacities and rectangles from their arguments, and the
 * widget's event handlers put them together. Records and the current UTC day become weeks and a
 * maximum in evaluation(), which painting and hovering share; setDays() drops that cache.
 * Painting, hit testing and the tooltip must agree on the first visible week and on the cell
 * geometry. The hover is kept as a date, not a cell, so the tooltip can be placed again after a
 * resize or new records.
 */
#include "shell/ActivityChart.h"

#include "base/Clock.h"
#include "model/KorvanelLocalization.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelStyles.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>
#include <vector>

namespace korvanel {

namespace {

constexpr qreal pitch = ActivityChart::cellSize + ActivityChart::gridGap;                        // 27, square and gap
constexpr qreal gridLeft = ActivityChart::weekdayLabelWidth + ActivityChart::weekdayGridSpacing; // 36
constexpr qreal gridTop = ActivityChart::monthLabelHeight + ActivityChart::gridGap;              // 21
constexpr qreal cornerRadius = 4;
// Measured from the cell's far edge, so a tooltip stands 6 away from its square both above and
// below.
constexpr qreal tooltipOffset = ActivityChart::cellSize + 6;

QString fromICU(const icu::UnicodeString& text)
{
    // Both sides hold UTF-16, so the buffer can be read as it is. It need not end in a null, hence
    // the explicit length; the QString makes its own copy.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The ICU formatters of one locale, made on first use and kept: the
// abbreviated month (from the "MMM" skeleton) and the medium date, both in
// UTC, and the short weekday names from Sunday.
struct LocaleTexts {
    // Either formatter may be null when ICU can't supply it; formatUTCDay() then returns an empty
    // text.
    std::unique_ptr<icu::DateFormat> month;
    std::unique_ptr<icu::DateFormat> medium;
    QStringList shortWeekdays; // Sunday first

    explicit LocaleTexts(const QLocale& locale)
    {
        const icu::Locale icuLocale(locale.name().toLatin1().constData());
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icuLocale, status));
        if (U_SUCCESS(status)) {
            const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"MMM"), status);
            if (U_SUCCESS(status))
                month = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
            // The SimpleDateFormat constructor reports failure through status but still leaves an
            // object behind, which must not be used.
            if (U_FAILURE(status))
                month.reset();
        }
        medium.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icuLocale));
        for (icu::DateFormat* format : {month.get(), medium.get()}) {
            // Days are formatted at midnight UTC. In a zone five hours behind, midnight on 2 March
            // is still 19:00 on 1 March, and the label would name the wrong day. adoptTimeZone()
            // takes ownership of the new zone.
            if (format)
                format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
        }
        // ICU calls do nothing when handed a status that already holds an error, so a failed month
        // pattern would otherwise cost the weekday names too.
        status = U_ZERO_ERROR;
        const icu::DateFormatSymbols symbols(icuLocale, status);
        int32_t count = 0;
        // The array belongs to the local symbols object, so the names are copied out before it
        // goes.
        const icu::UnicodeString* names = U_SUCCESS(status) ? symbols.getShortWeekdays(count) : nullptr;
        // ICU's list is indexed by its weekday numbers, 1 (Sunday) to 7.
        for (int32_t i = 1; names && i < count && i <= 7; ++i)
            shortWeekdays.append(fromICU(names[i]));
    }
};

// Main thread only, as every view.
const LocaleTexts& localeTexts(const QLocale& locale)
{
    // One entry for each locale name, kept until the program ends. The hash holds shared pointers,
    // so a returned reference stays good when a later insert moves the entries.
    static QHash<QString, std::shared_ptr<const LocaleTexts>> cache;
    const QString name = locale.name();
    auto it = cache.constFind(name);
    if (it == cache.constEnd())
        it = cache.insert(name, std::make_shared<const LocaleTexts>(locale));
    return **it;
}

QString formatUTCDay(const icu::DateFormat* format, QDate date)
{
    if (!format || !date.isValid())
        return {};
    icu::UnicodeString text;
    // ICU takes milliseconds since the epoch, here those of the day's start in UTC, to match the
    // zone set on the formatters.
    format->format(UDate(date.startOfDay(Qt::UTC).toMSecsSinceEpoch()), text);
    return fromICU(text);
}

// The "yyyy-MM-dd" text of `date` (what QDate::toString gives for that
// format), written directly: it is made for every square of every paint.
QString dateKey(QDate date)
{
    const int year = date.year();
    // The digits below assume a four-figure year; others take the general route.
    if (year < 1000 || year > 9999)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    const int month = date.month();
    const int day = date.day();
    // For 7 March 2024 the year gives 2, then 20 % 10 = 0, 202 % 10 = 2 and 4, the month "03" and
    // the day "07".
    const char16_t text[10] = {
        char16_t(u'0' + year / 1000),
        char16_t(u'0' + year / 100 % 10),
        char16_t(u'0' + year / 10 % 10),
        char16_t(u'0' + year % 10),
        u'-',
        char16_t(u'0' + month / 10),
        char16_t(u'0' + month % 10),
        u'-',
        char16_t(u'0' + day / 10),
        char16_t(u'0' + day % 10),
    };
    // The array has no terminating null, so its length is passed.
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QString lookedUp(const char16_t* russian)
{
    return KorvanelLocalization::text(QString::fromUtf16(russian));
}

// The visible column and row of a point, if it is on a square (its rounded corners left out).
std::optional<std::pair<int, int>> squareAt(const QPointF& position, int visibleCount)
{
    const qreal x = position.x() - gridLeft;
    const qreal y = position.y() - gridTop;
    // Checked before the division, because converting to int rounds towards zero: a point just
    // left of the grid would otherwise count as column 0.
    if (x < 0 || y < 0)
        return std::nullopt;
    const int c = int(x / pitch);
    const int r = int(y / pitch);
    if (c >= visibleCount || r >= 7)
        return std::nullopt;
    const qreal lx = x - c * pitch;
    const qreal ly = y - r * pitch;
    const qreal size = ActivityChart::cellSize;
    // The rest of the pitch is the gap between squares, which belongs to no day.
    if (lx >= size || ly >= size)
        return std::nullopt;
    // How far the point lies beyond the centre of the nearest corner's arc, or 0 along the
    // straight part of a side. With radius 4, the point (1, 1) gives 3 and 3, and 18 > 16 puts it
    // outside; (2, 1) gives 2 and 3, and 13 is inside.
    const qreal dx = lx < cornerRadius ? cornerRadius - lx : lx > size - cornerRadius ? lx - (size - cornerRadius) : 0;
    const qreal dy = ly < cornerRadius ? cornerRadius - ly : ly > size - cornerRadius ? ly - (size - cornerRadius) : 0;
    if (dx * dx + dy * dy > cornerRadius * cornerRadius)
        return std::nullopt;
    return std::pair{c, r};
}

QFont labelFont()
{
    return KorvanelStyles::systemFont(10, QFont::Medium);
}

} // namespace

// ---- Pure parts ---------------------------------------------------------------

QDate ActivityChart::startOfWeek(QDate date)
{
    if (!date.isValid())
        return date;
    // Weekday 1 (Sunday) to 7 (Saturday), back (weekday + 5) mod 7 days.
    const int weekday = date.dayOfWeek() % 7 + 1;
    // Goes back to Monday: a Monday is 2 and moves 0 days, a Thursday is 5 and moves 3, a Sunday
    // is 1 and moves 6.
    return date.addDays(-((weekday + 5) % 7));
}

QList<ActivityChartWeek> ActivityChart::calendarWeeks(const QList<ActivityDay>& days, QDate today)
{
    QList<ActivityChartWeek> weeks;
    if (!today.isValid())
        return weeks;
    // Whole weeks are built, from the Monday on or before the earliest day to the Sunday of the
    // current week. The last column can therefore hold days after today, which stay unfilled
    // unless a record names them.
    const QDate first = startOfWeek(today.addDays(-daysBack));
    const QDate lastMonday = startOfWeek(today);
    if (!first.isValid() || !lastMonday.isValid())
        return weeks;

    // Each day's key, then one pass over the records: only a text within
    // the first and last keys can name a day ("yyyy-MM-dd" texts order as
    // their dates), and it names one only by an exact match.
    const qsizetype dayCount = first.daysTo(lastMonday) + 7;
    QHash<QString, qsizetype> slotOfKey;
    slotOfKey.reserve(dayCount);
    QList<QString> keys(dayCount);
    for (qsizetype i = 0; i < dayCount; ++i) {
        keys[i] = dateKey(first.addDays(i));
        slotOfKey.insert(keys[i], i);
    }
    const QString& firstKey = keys.first();
    const QString& lastKey = keys.last();
    // Points into the caller's list, which outlives this function; the record is copied when its
    // day is filled in below.
    std::vector<const ActivityDay*> recordOfDay(std::size_t(dayCount), nullptr);
    for (const ActivityDay& day : days) {
        if (day.date.size() != firstKey.size() || day.date < firstKey || day.date > lastKey)
            continue;
        const auto slot = slotOfKey.constFind(day.date);
        if (slot != slotOfKey.constEnd())
            recordOfDay[std::size_t(*slot)] = &day; // the later record replaces the earlier
    }

    weeks.reserve(dayCount / 7);
    for (qsizetype start = 0; start + 7 <= dayCount; start += 7) {
        ActivityChartWeek week;
        week.startDate = first.addDays(start);
        for (int offset = 0; offset < 7; ++offset) {
            const QDate date = week.startDate.addDays(offset);
            ActivityChartDay& day = week.days[std::size_t(offset)];
            day.date = date;
            if (const ActivityDay* record = recordOfDay[std::size_t(start + offset)])
                day.activity = *record;
            // Seven consecutive days hold at most one first of a month, so a week carries one
            // label or none.
            if (!week.monthLabelDate && date.day() == 1)
                week.monthLabelDate = date;
        }
        weeks.append(std::move(week));
    }
    return weeks;
}

int ActivityChart::visibleWeekCount(qreal width)
{
    const qreal available = std::max<qreal>(0, width - weekdayLabelWidth - weekdayGridSpacing);
    // The last column has no gap after it, so one gap is added before dividing by the pitch: room
    // for ten columns is 270 less a gap, and adding it back gives exactly 10. A width too small
    // for one column still reports 1.
    return std::max(1, int(std::floor((available + gridGap) / (cellSize + gridGap))));
}

QList<ActivityChartWeek> ActivityChart::weeksThatFit(qreal width, const QList<ActivityChartWeek>& weeks)
{
    return weeks.mid(firstVisibleWeek(width, weeks));
}

qsizetype ActivityChart::firstVisibleWeek(qreal width, const QList<ActivityChartWeek>& weeks)
{
    // The oldest weeks are dropped first: with 53 weeks and room for 40, drawing starts at index
    // 13. When there is room to spare it starts at 0.
    return std::max<qsizetype>(0, weeks.size() - visibleWeekCount(width));
}

qint64 ActivityChart::maximumValue(const QList<ActivityChartWeek>& weeks)
{
    // Starts at 1, so a chart without activity still gives a usable divisor. evaluation() passes
    // in the hidden weeks as well, which keeps the colours steady while the widget is resized.
    qint64 maximum = 1;
    for (const ActivityChartWeek& week : weeks) {
        for (const ActivityChartDay& day : week.days) {
            if (day.activity)
                maximum = std::max(maximum, day.activity->value());
        }
    }
    return maximum;
}

// No result means the square gets the neutral colour, both for a missing record and for a value of
// zero or less.
std::optional<qreal> ActivityChart::accentOpacity(const std::optional<ActivityDay>& activity, qint64 maximum)
{
    if (!activity)
        return std::nullopt;
    const qint64 value = activity->value();
    if (value <= 0)
        return std::nullopt;
    const qreal share = std::min<qreal>(1, qreal(value) / qreal(std::max<qint64>(1, maximum)));
    // The square root lifts small values, and 0.25 is a floor that sets a little activity apart
    // from none. A day with 25 against a maximum of 100 has share 0.25, root 0.5 and opacity
    // 0.625; the busiest day gets 1.
    return 0.25 + 0.75 * std::sqrt(share);
}

QString ActivityChart::weekdayLabel(int row, const QLocale& locale)
{
    // Every other row is labelled: 0, 2, 4 and 6, which are Monday, Wednesday, Friday and Sunday.
    if (row < 0 || row > 6 || row % 2 != 0)
        return {};
    const QStringList& names = localeTexts(locale).shortWeekdays;
    // The names start at Sunday and the rows at Monday: row 0 reads index 1, row 6 wraps round to
    // index 0. The size check covers a list left empty by ICU.
    const int index = (row + 1) % 7;
    return index < names.size() ? names.at(index) : QString();
}

QString ActivityChart::monthLabel(QDate date, const QLocale& locale)
{
    return formatUTCDay(localeTexts(locale).month.get(), date);
}

QString ActivityChart::dateLabel(QDate date, const QLocale& locale)
{
    return formatUTCDay(localeTexts(locale).medium.get(), date);
}

QString ActivityChart::activityDetails(const std::optional<ActivityDay>& activity)
{
    if (!activity || activity->value() <= 0)
        return lookedUp(u"Нет активности");
    const ActivityDay& day = *activity;
    // The first field that is present wins, even when it is 0: reviewsDone = 0 with reviews = 5
    // gives 0, and the reviews part is left out.
    const qint64 reviews = day.reviewsDone ? *day.reviewsDone : day.reviews ? *day.reviews : day.count.value_or(0);
    QStringList parts;
    if (reviews >= 1)
        parts.append(QString::number(reviews) + QLatin1Char(' ') + lookedUp(u"Повторения"));
    if (day.newVocab.value_or(0) > 0)
        parts.append(QString::number(*day.newVocab) + QLatin1Char(' ') + lookedUp(u"Новые слова"));
    if (day.newGrammar.value_or(0) > 0)
        parts.append(QString::number(*day.newGrammar) + QLatin1Char(' ') + lookedUp(u"Новая грамматика"));
    return parts.join(QStringLiteral(" · "));
}

ActivityChart::TooltipPlacement ActivityChart::tooltipPlacement(int row, int column, int visibleCount)
{
    // The lower three rows open upwards and the last four columns grow to the left, away from the
    // nearest edge. With 40 visible columns that begins at column 36.
    return TooltipPlacement{row >= 4, column >= visibleCount - 4};
}

QRectF ActivityChart::tooltipRect(const QRectF& cell, const QSizeF& size, TooltipPlacement placement)
{
    const qreal left = placement.opensToLeading ? cell.right() - size.width() : cell.left();
    const qreal top = placement.opensAbove ? cell.bottom() - tooltipOffset - size.height() : cell.top() + tooltipOffset;
    return QRectF(QPointF(left, top), size);
}

// The left and top corrections come last, so a rectangle larger than the bounds keeps its start
// visible: 120 wide at 50 within 0 to 100 moves first to -20 and then to 0.
QRectF ActivityChart::keptInside(const QRectF& rect, const QRectF& bounds)
{
    QRectF moved = rect;
    if (moved.right() > bounds.right())
        moved.moveRight(bounds.right());
    if (moved.left() < bounds.left())
        moved.moveLeft(bounds.left());
    if (moved.bottom() > bounds.bottom())
        moved.moveBottom(bounds.bottom());
    if (moved.top() < bounds.top())
        moved.moveTop(bounds.top());
    return moved;
}

// The column counts from the first visible week, not from the start of the list. squareAt() does
// the reverse sum, so a change to the geometry has to be made in both.
QRectF ActivityChart::cellRect(int column, int row)
{
    return QRectF(gridLeft + column * pitch, gridTop + row * pitch, cellSize, cellSize);
}

// ---- The widget ---------------------------------------------------------------

ActivityChart::ActivityChart(Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_tooltip(new ActivityTooltip(this))
{
    // Without tracking, Qt sends move events only while a button is pressed.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_tooltip->hide();
}

ActivityChart::~ActivityChart() = default;

void ActivityChart::setDays(QList<ActivityDay> days)
{
    m_days = std::move(days);
    // Has to precede refreshTooltip(), which reads the evaluation and would otherwise show details
    // of the old records. The hovered day is kept, so an open tooltip takes on the new figures.
    m_evaluation.reset();
    refreshTooltip();
    update();
}

QSize ActivityChart::sizeHint() const
{
    // Room for 53 columns with no gap after the last: 36 + 53 × 27 = 1467, less one gap, the width
    // at which visibleWeekCount() gives 53.
    return QSize(int(gridLeft + 53 * pitch - gridGap), int(chartHeight));
}

QSize ActivityChart::minimumSizeHint() const
{
    return QSize(int(gridLeft + cellSize), int(chartHeight));
}

QDate ActivityChart::today() const
{
    // UTC, like the formatters, so the last column and its labels agree on what day it is.
    return m_clock.now().toUTC().date();
}

const ActivityChart::Evaluation& ActivityChart::evaluation() const
{
    // Made again for new records and whenever the UTC day has moved on.
    const QDate now = today();
    // No timer watches for midnight; the change is noticed at the next paint or hover. A rebuild
    // replaces the weeks, so callers keep the returned reference no longer than the event they are
    // handling.
    if (!m_evaluation || m_evaluation->today != now) {
        QList<ActivityChartWeek> weeks = calendarWeeks(m_days, now);
        const qint64 maximum = maximumValue(weeks);
        m_evaluation = Evaluation{now, std::move(weeks), maximum};
    }
    return *m_evaluation;
}

void ActivityChart::paintEvent(QPaintEvent*)
{
    const Evaluation& evaluated = evaluation();
    const QList<ActivityChartWeek>& weeks = evaluated.weeks;
    const qint64 maximum = evaluated.maximum;
    const qsizetype first = firstVisibleWeek(width(), weeks);
    const QLocale locale;
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    KorvanelEnvironment system = environment;
    // Without the custom palette the empty squares take the system's secondary colour, while the
    // labels keep the palette's.
    system.korvanelPalette.reset();
    QColor empty = resolve(KorvanelTextStyle::secondary, system);
    empty.setAlphaF(empty.alphaF() * 0.12f);
    const QColor labels = resolve(KorvanelTextStyle::secondary, environment);

    QPainter painter(this);
    painter.setFont(labelFont());
    painter.setPen(labels);
    for (int row = 0; row < 7; row += 2) {
        const QRectF box(0, gridTop + row * pitch, weekdayLabelWidth, cellSize);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, weekdayLabel(row, locale));
    }

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Here c is the column on screen and first + c the index in the list; cellRect() takes the
    // former.
    for (qsizetype c = 0; first + c < weeks.size(); ++c) {
        const ActivityChartWeek& week = weeks.at(first + c);
        const qreal x = gridLeft + qreal(c) * pitch;
        if (week.monthLabelDate) {
            // Kept on one line at its full width, over the following columns.
            painter.setPen(labels);
            painter.drawText(QRectF(x, 0, 4 * pitch, monthLabelHeight),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                             monthLabel(*week.monthLabelDate, locale));
            // The pen is needed for the label alone; left on, it would outline the squares that
            // follow.
            painter.setPen(Qt::NoPen);
        }
        for (int row = 0; row < 7; ++row) {
            const ActivityChartDay& day = week.days[std::size_t(row)];
            QColor fill = empty;
            if (const std::optional<qreal> opacity = accentOpacity(day.activity, maximum)) {
                fill = environment.korvanelAccent;
                // Scales the accent's own alpha, so an accent that is already translucent stays so
                // in proportion.
                fill.setAlphaF(float(fill.alphaF() * *opacity));
            }
            painter.setBrush(fill);
            painter.drawRoundedRect(cellRect(int(c), row), cornerRadius, cornerRadius);
        }
    }
}

void ActivityChart::hover(const QPointF& position)
{
    const QList<ActivityChartWeek>& weeks = evaluation().weeks;
    const qsizetype first = firstVisibleWeek(width(), weeks);
    const std::optional<std::pair<int, int>> square = squareAt(position, int(weeks.size() - first));
    // Leaving a square clears the hovered day; entering one sets it.
    const std::optional<QDate> day =
        square ? std::optional<QDate>(weeks.at(first + square->first).days[std::size_t(square->second)].date) : std::nullopt;
    // Moving about within one square ends here, without laying the tooltip out again.
    if (day == m_hoveredDay)
        return;
    m_hoveredDay = day;
    // Passes on the weeks the square was looked up in, so the day and its tooltip come from the
    // same evaluation even if the date changes in between.
    refreshTooltip(weeks);
}

void ActivityChart::setHoveredDay(std::optional<QDate> day)
{
    if (day == m_hoveredDay)
        return;
    m_hoveredDay = day;
    refreshTooltip();
}

void ActivityChart::refreshTooltip()
{
    // Checked before evaluation(), so new records or a resize don't build the weeks for a tooltip
    // that isn't wanted.
    if (!m_hoveredDay) {
        m_tooltip->hide();
        return;
    }
    refreshTooltip(evaluation().weeks);
}

void ActivityChart::refreshTooltip(const QList<ActivityChartWeek>& weeks)
{
    if (!m_hoveredDay) {
        m_tooltip->hide();
        return;
    }
    const qsizetype first = firstVisibleWeek(width(), weeks);
    const int visibleCount = int(weeks.size() - first);
    for (int c = 0; c < visibleCount; ++c) {
        const ActivityChartWeek& week = weeks.at(first + c);
        // Days from that week's Monday, which is also the row: a Wednesday gives 2 in its own week
        // and falls outside 0 to 6 in the others. If no visible week matches, the tooltip is
        // hidden but the day is remembered, so widening the chart can bring it back.
        const qint64 row = week.startDate.daysTo(*m_hoveredDay);
        if (row < 0 || row > 6)
            continue;
        const ActivityChartDay& day = week.days[std::size_t(row)];
        const QLocale locale;
        // The texts go in first, because the size hint used for placing depends on them.
        m_tooltip->setTexts(dateLabel(day.date, locale), activityDetails(day.activity));
        const TooltipPlacement placement = tooltipPlacement(int(row), c, visibleCount);
        const QRectF placed = tooltipRect(cellRect(c, int(row)), m_tooltip->sizeHint(), placement);
        // The aligned rectangle rounds outwards to whole pixels, so rounding doesn't cut into the
        // text.
        m_tooltip->setGeometry(keptInside(placed, rect()).toAlignedRect());
        m_tooltip->raise();
        m_tooltip->show();
        return;
    }
    m_tooltip->hide(); // the day is no longer shown
}

void ActivityChart::mouseMoveEvent(QMouseEvent* event)
{
    hover(event->position());
    QWidget::mouseMoveEvent(event);
}

void ActivityChart::enterEvent(QEnterEvent* event)
{
    // Shows the tooltip as soon as the pointer arrives, without waiting for a move inside the
    // chart.
    hover(event->position());
    QWidget::enterEvent(event);
}

void ActivityChart::leaveEvent(QEvent* event)
{
    setHoveredDay(std::nullopt);
    QWidget::leaveEvent(event);
}

void ActivityChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width can change which weeks are visible and so move or hide the hovered day's square.
    refreshTooltip();
}

void ActivityChart::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
        // The tooltip stores finished texts and needs them made again; the painted labels are
        // looked up at each paint. The evaluation holds no text and is kept.
        refreshTooltip();
        update();
    }
}

// ---- The tooltip --------------------------------------------------------------

namespace {

// sizeHint() and paintEvent() both build on these three values and the two fonts below, and have
// to go on using the same ones for the text to fit.
constexpr qreal tooltipPaddingX = 10;
constexpr qreal tooltipPaddingY = 8;
constexpr qreal tooltipSpacing = 4;

QFont tooltipDateFont()
{
    return KorvanelStyles::font(KorvanelFont::callout, QFont::DemiBold);
}

QFont tooltipDetailsFont()
{
    return KorvanelStyles::font(KorvanelFont::callout);
}

} // namespace

ActivityTooltip::ActivityTooltip(QWidget* parent) : QWidget(parent)
{
    // The pointer passes through to the squares below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 31)); // 0.12
    setGraphicsEffect(shadow);
}

void ActivityTooltip::setTexts(const QString& date, const QString& details)
{
    // The same texts need neither a new size nor a repaint.
    if (date == m_date && details == m_details)
        return;
    m_date = date;
    m_details = details;
    updateGeometry();
    update();
}

QSize ActivityTooltip::sizeHint() const
{
    const QFontMetricsF date(tooltipDateFont());
    const QFontMetricsF details(tooltipDetailsFont());
    const qreal width = std::max(date.horizontalAdvance(m_date), details.horizontalAdvance(m_details));
    const qreal height = date.height() + tooltipSpacing + details.height();
    // toSize() rounds to the nearest pixel, so 100.4 would become 100 and clip the text; the extra
    // pixel makes it 101.
    return QSizeF(width + 2 * tooltipPaddingX, height + 2 * tooltipPaddingY).toSize() + QSize(1, 1);
}

void ActivityTooltip::paintEvent(QPaintEvent*)
{
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(rect()), 8, 8);
    // The active colour group is named outright, so the bubble looks the same in a window without
    // focus.
    painter.fillPath(bubble, environment.systemColors.color(QPalette::Active, QPalette::Base));

    const QFont dateFont = tooltipDateFont();
    const qreal dateHeight = QFontMetricsF(dateFont).height();
    const QRectF content = QRectF(rect()).adjusted(tooltipPaddingX, tooltipPaddingY, -tooltipPaddingX, -tooltipPaddingY);
    painter.setFont(dateFont);
    painter.setPen(resolve(KorvanelTextStyle::primary, environment));
    painter.drawText(QRectF(content.left(), content.top(), content.width(), dateHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_date);
    painter.setFont(tooltipDetailsFont());
    painter.setPen(resolve(KorvanelTextStyle::secondary, environment));
    // The details get what the date line and the spacing leave of the padded area.
    painter.drawText(QRectF(content.left(), content.top() + dateHeight + tooltipSpacing, content.width(),
                            content.height() - dateHeight - tooltipSpacing),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_details);
}

} // namespace korvanel
