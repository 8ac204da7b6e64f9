/*
 * Builds the dashboard page once and afterwards only refills it. One of six model signals or a
 * language change leads to refresh, which takes a fresh DashboardFigures and hands its lists to
 * the widgets by position, so the numbers of widgets made in the constructor must match the
 * lengths of those lists. In the other direction, a click on a metric card selects a module in the
 * model. The view's width decides the columns of the figure cards, and a queued pass after text
 * changes makes the cards report their new sizes.
 */
#include "shell/DashboardModuleView.h"

#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "shell/ActivityChart.h"
#include "shell/DashboardFigures.h"
#include "shell/SidebarView.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelLabel.h"
#include "ui/StatusCard.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextDocument>
#include <QtMath>
#include <QVBoxLayout>

namespace korvanel {

namespace {

constexpr qreal cardRadius = 12;
constexpr qreal cardFallbackOpacity = 0.45;
// The most a figure in a data card may claim as its minimum width: one that needs 90 gets 90, one
// that needs 300 gets 140 and may be cut.
constexpr int maximumWholeValueWidth = 140;

// For assistive technology the heat map is one element named after its card
// ("Активность"), its squares and tooltip not elements of their own; the
// level capsule is a text that reads as it shows.
class AccessibleActivityChart : public QAccessibleWidget {
public:
    explicit AccessibleActivityChart(QWidget* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}

    // Must agree with child() below; the base class would list the chart's child widgets.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        // Looked up on each request, so the name follows the interface language without being
        // stored.
        if (t == QAccessible::Name)
            return KorvanelLocalization::text(QStringLiteral("Активность"));
        return QAccessibleWidget::text(t);
    }
};

class AccessibleLevelCapsule : public QAccessibleWidget {
public:
    explicit AccessibleLevelCapsule(DashboardLevelCapsule* capsule) : QAccessibleWidget(capsule, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        // The cast holds because the constructor accepts nothing but a capsule.
        if (t == QAccessible::Name)
            return static_cast<DashboardLevelCapsule*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// Qt calls this when it needs an accessible interface for an object. Null means the object is not
// handled here and leaves it to the other factories; a returned interface belongs to Qt.
QAccessibleInterface* dashboardAccessibility(const QString&, QObject* object)
{
    if (auto* chart = qobject_cast<ActivityChart*>(object))
        return new AccessibleActivityChart(chart);
    if (auto* capsule = qobject_cast<DashboardLevelCapsule*>(object))
        return new AccessibleLevelCapsule(capsule);
    return nullptr;
}

void installDashboardAccessibility()
{
    // The initialiser of a local static runs once per process, so further dashboards do not
    // install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(dashboardAccessibility);
        return true;
    }();
    Q_UNUSED(installed);
}

// The label is made without a parent; it gets one when the layout it is added to belongs to a
// widget.
KorvanelLabel* label(const QFont& font, KorvanelTextStyle style, const InterfaceText& text = {})
{
    auto* label = new KorvanelLabel(text);
    label->setFont(font);
    label->setTextStyle(style);
    return label;
}

} // namespace

// ---- MetricCard -----------------------------------------------------------------

MetricCard::MetricCard(QWidget* parent)
    : KorvanelCardFrame(cardRadius, cardFallbackOpacity, parent)
    , m_title(label(KorvanelStyles::font(KorvanelFont::callout), KorvanelTextStyle::secondary))
    , m_value(label(KorvanelStyles::font(KorvanelFont::title, QFont::DemiBold), KorvanelTextStyle::primary))
    , m_caption(label(KorvanelStyles::font(KorvanelFont::callout), KorvanelTextStyle::secondary))
{
    // Figures from the service can be long: cut them rather than widen the grid.
    for (KorvanelLabel* text : {m_title, m_value, m_caption})
        text->setElideMode(Qt::ElideRight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(7);
    column->addWidget(m_title);
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    // The value takes the width it needs and the caption the rest. Both must stay aligned to the
    // bottom, as alignCaption computes its lift from there.
    row->addWidget(m_value, 0, Qt::AlignBottom);
    row->addWidget(m_caption, 1, Qt::AlignBottom);
    column->addLayout(row);
    alignCaption();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void MetricCard::setTexts(const InterfaceText& title, const QString& value, const InterfaceText& caption)
{
    // The texts are kept beside the labels so that spokenText can compose its phrase from them
    // later.
    m_titleText = title;
    m_valueText = value;
    m_captionText = caption;
    m_title->setInterfaceText(title);
    // A value is data, so it is set verbatim and not looked up as a translation key.
    m_value->setInterfaceText(InterfaceText::verbatim(value));
    m_caption->setInterfaceText(caption);
}

// Joins the three texts into one phrase, such as "Серия: 5 дней". Without a caption the phrase
// ends at the value, with no trailing space.
QString MetricCard::spokenText() const
{
    const QString caption = m_captionText.shown();
    const QString figure = caption.isEmpty() ? m_valueText : m_valueText + u' ' + caption;
    // Composed from the shown texts, like the figures themselves: not a text of the tables.
    return m_titleText.shown() + QStringLiteral(": ") + figure;
}

void MetricCard::alignCaption()
{
    // Both sit on the row's bottom; lifting the smaller text by the
    // difference of the descents puts the two on one baseline.
    const qreal lift = QFontMetricsF(m_value->font()).descent() - QFontMetricsF(m_caption->font()).descent();
    // With descents of 6 and 4 the caption gets a bottom margin of 2. If the caption's descent is
    // the larger one the margin stays 0 rather than going negative.
    m_caption->setContentsMargins(0, 0, 0, std::max(0, qRound(lift)));
}

void MetricCard::changeEvent(QEvent* event)
{
    KorvanelCardFrame::changeEvent(event);
    // The lift comes from the fonts' descents, so another font needs another lift.
    if (event->type() == QEvent::FontChange)
        alignCaption();
}

// ---- DashboardMetricCard ----------------------------------------------------------

DashboardMetricCard::DashboardMetricCard(KorvanelModel& model, KorvanelModule destination, QWidget* parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_destination(destination)
    , m_card(new MetricCard)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    // The card can be reached with the Tab key, but a click on it does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    KorvanelFocusRing::attach(this, cardRadius);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    refreshTexts();
    // The destination is read at the moment of the click, so setDestination needs no new
    // connection.
    connect(this, &QAbstractButton::clicked, this, [this] { m_model.setSelectedModule(m_destination); });
}

void DashboardMetricCard::setDestination(KorvanelModule destination)
{
    m_destination = destination;
    refreshTexts();
}

void DashboardMetricCard::setTexts(const InterfaceText& title, const QString& value, const InterfaceText& caption)
{
    m_card->setTexts(title, value, caption);
    refreshTexts();
}

// The one place where the tooltip and the accessible texts are derived; both setters and a
// language change end here, which keeps them in step with what the card shows.
void DashboardMetricCard::refreshTexts()
{
    const QString tooltip = tooltipText(m_destination);
    // Qt guesses whether a tooltip is rich text. Converting it first escapes characters such as
    // "<" and lets long text wrap; the accessible description takes the plain form.
    setToolTip(Qt::convertFromPlainText(tooltip));
    setAccessibleName(m_card->spokenText());
    setAccessibleDescription(tooltip);
}

QString DashboardMetricCard::tooltipText(KorvanelModule destination)
{
    // The module's title is translated by itself and then inserted into the translated phrase.
    return DashboardFigures::formatted(KorvanelLocalization::text(QStringLiteral("Открыть %@")),
                                       {KorvanelLocalization::text(SidebarModuleIcon::title(destination))});
}

void DashboardMetricCard::paintEvent(QPaintEvent*)
{
    // No chrome of its own: the card is the button, and its focus ring
    // (the shared one, outside it) shows the keyboard focus.
}

void DashboardMetricCard::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // The tooltip and the accessible texts were composed in the old language and would stay in it.
    if (event->type() == QEvent::LanguageChange)
        refreshTexts();
}

// ---- DashboardValue -----------------------------------------------------------------

DashboardValue::DashboardValue(QWidget* parent)
    : QWidget(parent)
    , m_title(label(KorvanelStyles::font(KorvanelFont::callout), KorvanelTextStyle::secondary))
    , m_value(label(KorvanelStyles::font(KorvanelFont::headline, QFont::DemiBold), KorvanelTextStyle::primary))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(m_title);
    column->addWidget(m_value);
    m_value->setElideMode(Qt::ElideRight);
}

void DashboardValue::setFigure(const DashboardFigure& figure)
{
    m_title->setInterfaceText(figure.label);
    // Set verbatim like a metric's value; the label above it remains a translatable text.
    m_value->setInterfaceText(InterfaceText::verbatim(figure.value));
}

// ---- DashboardDataCard --------------------------------------------------------------

DashboardDataCard::DashboardDataCard(QWidget* parent)
    : KorvanelCardFrame(cardRadius, cardFallbackOpacity, parent)
    , m_title(label(KorvanelStyles::font(KorvanelFont::title3, QFont::DemiBold), KorvanelTextStyle::primary))
    , m_rows(new QGridLayout)
{
    m_title->setElideMode(Qt::ElideRight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(m_title);
    m_rows->setHorizontalSpacing(8);
    m_rows->setVerticalSpacing(12);
    // The label column takes the spare width, which pushes the figures to the right edge.
    m_rows->setColumnStretch(0, 1);
    column->addLayout(m_rows);
    // Takes up the spare height when a neighbour in the same grid row is taller, so that the rows
    // stay together at the top.
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Rows are added as needed and not removed: a surplus row is hidden and used again later. After
// four figures, a call with three hides the fourth row. m_labels and m_values grow together, so
// one index serves both.
void DashboardDataCard::setFigures(const DashboardCardFigures& figures)
{
    m_title->setInterfaceText(figures.title);
    while (m_labels.size() < figures.rows.size()) {
        // The number of rows made so far is the grid row of the next one.
        const int row = int(m_labels.size());
        KorvanelLabel* name = label(KorvanelStyles::font(KorvanelFont::body), KorvanelTextStyle::secondary);
        name->setWordWrap(true);
        KorvanelLabel* value = label(KorvanelStyles::font(KorvanelFont::body, QFont::DemiBold), KorvanelTextStyle::primary);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setElideMode(Qt::ElideRight);
        m_rows->addWidget(name, row, 0);
        // Aligned to the top so that the figure stays beside the first line of a label that wraps.
        m_rows->addWidget(value, row, 1, Qt::AlignRight | Qt::AlignTop);
        m_labels.append(name);
        m_values.append(value);
    }
    for (qsizetype row = 0; row < m_labels.size(); ++row) {
        const bool shown = row < figures.rows.size();
        m_labels[row]->setVisible(shown);
        m_values[row]->setVisible(shown);
        if (shown) {
            m_labels[row]->setInterfaceText(figures.rows[row].label);
            m_values[row]->setInterfaceText(InterfaceText::verbatim(figures.rows[row].value));
            // A figure is shown whole up to a width where the label beside it
            // would have no room left; only a longer one is cut.
            m_values[row]->setMinimumWidth(std::min(m_values[row]->sizeHint().width(), maximumWholeValueWidth));
        }
    }
}

// ---- DashboardProgressBar -----------------------------------------------------------

DashboardProgressBar::DashboardProgressBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DashboardProgressBar::setProgress(double value, double total)
{
    // Refreshes often bring the same figures; these need no repaint.
    if (value == m_value && total == m_total)
        return;
    m_value = value;
    m_total = total;
    update();
}

double DashboardProgressBar::fraction() const
{
    // Written as "not greater than zero" so that a NaN also gives 0; a test for "less than or
    // equal" would let it through to the division.
    if (!(m_total > 0) || !(m_value > 0))
        return 0;
    // 12 of 42 gives about 0.29; a value above the total fills the bar and no more.
    return std::min(1.0, m_value / m_total);
}

QSize DashboardProgressBar::sizeHint() const
{
    return QSize(160, 6);
}

void DashboardProgressBar::paintEvent(QPaintEvent*)
{
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The track is 6 high and centred in whatever height the widget has: at a height of 10 it
    // starts at 2.
    const QRectF track(0, (height() - 6) / 2.0, width(), 6);
    painter.setBrush(quaternaryColor(environment));
    painter.drawRoundedRect(track, 3, 3);
    const double share = fraction();
    if (share > 0) {
        painter.setBrush(environment.korvanelAccent);
        // A filled part narrower than 6 could not hold its two round ends of radius 3. One percent
        // of a 160-wide track would be 1.6 and is drawn as 6.
        painter.drawRoundedRect(QRectF(track.left(), track.top(), std::max(6.0, track.width() * share), 6), 3, 3);
    }
}

// ---- DashboardLevelCapsule ----------------------------------------------------------

namespace {

// The size hint and the painting share these paddings and the font below; if one side used other
// values, the text would be cut or sit in too wide a capsule.
constexpr int capsulePaddingX = 10;
constexpr int capsulePaddingY = 6;

QFont capsuleFont()
{
    return KorvanelStyles::font(KorvanelFont::headline, QFont::DemiBold);
}

} // namespace

DashboardLevelCapsule::DashboardLevelCapsule(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DashboardLevelCapsule::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The hint depends on the text, so the header's layout must ask for it again; the repaint is
    // still needed when the new text has the same width.
    updateGeometry();
    update();
}

QSize DashboardLevelCapsule::sizeHint() const
{
    const QFontMetricsF metrics(capsuleFont());
    // Rounded up so that a fraction of a pixel does not cost the last letter: an advance of 21.3
    // gives 22 + 20 = 42.
    return QSize(qCeil(metrics.horizontalAdvance(m_text)) + 2 * capsulePaddingX, qCeil(metrics.height()) + 2 * capsulePaddingY);
}

QSize DashboardLevelCapsule::minimumSizeHint() const
{
    const QFontMetricsF metrics(capsuleFont());
    const QSize full = sizeHint();
    // The capsule may shrink until the ellipsis is left. The smaller of the two widths is taken
    // because a very short or empty text has a hint below that, and a minimum should not exceed
    // the hint.
    return QSize(std::min(full.width(), qCeil(metrics.horizontalAdvance(QStringLiteral("…"))) + 2 * capsulePaddingX),
                 full.height());
}

void DashboardLevelCapsule::paintEvent(QPaintEvent*)
{
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(rect());
    QPainterPath path;
    // A radius of half the height makes both ends half circles.
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, environment.korvanelAccent);
    painter.setFont(capsuleFont());
    painter.setPen(KorvanelAccentForegroundStyle{}.resolve(environment));
    const QRectF text = capsule.adjusted(capsulePaddingX, 0, -capsulePaddingX, 0);
    // At the hinted width the text fits whole; it is shortened when the header leaves the capsule
    // less.
    const QString shown = QFontMetricsF(capsuleFont()).elidedText(m_text, Qt::ElideRight, text.width());
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

// ---- DashboardModuleView ------------------------------------------------------------

DashboardModuleView::DashboardModuleView(KorvanelModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_scroll(new QScrollArea)
    , m_greeting(label(KorvanelStyles::font(KorvanelFont::title2, QFont::Bold), KorvanelTextStyle::primary))
    , m_subtitle(label(KorvanelStyles::font(KorvanelFont::body), KorvanelTextStyle::secondary))
    , m_level(new DashboardLevelCapsule)
    , m_retentionNote(label(KorvanelStyles::font(KorvanelFont::callout), KorvanelTextStyle::secondary))
    , m_planHeader(label(KorvanelStyles::font(KorvanelFont::body), KorvanelTextStyle::secondary))
    , m_progress(new DashboardProgressBar)
    , m_figureGrid(new QGridLayout)
    , m_chart(new ActivityChart(model.clock()))
    , m_emptyState(new EmptyStateView(QStringLiteral("chart.bar.xaxis"),
                                      InterfaceText::key(QStringLiteral("Статистика ещё не загружена")),
                                      InterfaceText::key(QStringLiteral("Проверьте подключение в разделе «Настройки»."))))
{
    installDashboardAccessibility();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);

    // Header: greeting and subtitle, and the target level at the trailing edge.
    m_greeting->setWordWrap(true);
    m_subtitle->setWordWrap(true);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(m_greeting);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    // Without an alignment the capsule would be centred beside a greeting that wraps; this keeps
    // it at the first line.
    header->addWidget(m_level, 0, Qt::AlignTop);
    column->addLayout(header);

    // Metric cards: always four columns.
    auto* metrics = new QGridLayout;
    metrics->setHorizontalSpacing(12);
    metrics->setVerticalSpacing(12);
    // Starting values in the order of DashboardFigures::metrics(), which supplies the destinations
    // again on each refresh.
    const KorvanelModule destinations[] = {KorvanelModule::appSettings, KorvanelModule::review, KorvanelModule::review,
                                           KorvanelModule::review};
    for (int i = 0; i < 4; ++i) {
        auto* card = new DashboardMetricCard(model, destinations[i]);
        metrics->addWidget(card, 0, i);
        metrics->setColumnStretch(i, 1);
        // With equal stretch and a small common minimum the four columns share the width evenly as
        // far as their contents allow.
        metrics->setColumnMinimumWidth(i, 10);
        m_metrics.append(card);
    }
    column->addLayout(metrics);

    m_retentionNote->setWordWrap(true);
    column->addWidget(m_retentionNote);

    // The day's plan.
    auto* plan = new KorvanelCardFrame(cardRadius, cardFallbackOpacity);
    auto* planColumn = new QVBoxLayout(plan);
    planColumn->setContentsMargins(18, 18, 18, 18);
    planColumn->setSpacing(14);
    auto* planTitleRow = new QHBoxLayout;
    planTitleRow->addWidget(label(KorvanelStyles::font(KorvanelFont::title3, QFont::DemiBold), KorvanelTextStyle::primary,
                                  InterfaceText::key(QStringLiteral("План на сегодня"))));
    planTitleRow->addStretch(1);
    planTitleRow->addWidget(m_planHeader);
    planColumn->addLayout(planTitleRow);
    planColumn->addWidget(m_progress);
    auto* planValues = new QHBoxLayout;
    planValues->setSpacing(18);
    // One widget for each of the three entries of planFigures().
    for (int i = 0; i < 3; ++i) {
        auto* value = new DashboardValue;
        planValues->addWidget(value);
        m_planValues.append(value);
    }
    // Collects the three values at the left instead of spreading them over the card.
    planValues->addStretch(1);
    planColumn->addLayout(planValues);
    column->addWidget(plan);

    // Figure cards: two or four columns by the width.
    m_figureGrid->setHorizontalSpacing(12);
    m_figureGrid->setVerticalSpacing(12);
    for (int i = 0; i < 4; ++i)
        m_figureCards.append(new DashboardDataCard);
    // Two columns serve until resizeEvent knows the width. The cards still have no parent here;
    // they get it when the grid joins the column on the next line.
    layOutFigureCards(2);
    column->addLayout(m_figureGrid);

    // Activity: the heat map, or the empty state without activity days.
    auto* activity = new KorvanelCardFrame(cardRadius, cardFallbackOpacity);
    auto* activityColumn = new QVBoxLayout(activity);
    activityColumn->setContentsMargins(18, 18, 18, 18);
    activityColumn->setSpacing(16);
    activityColumn->addWidget(label(KorvanelStyles::font(KorvanelFont::title3, QFont::DemiBold), KorvanelTextStyle::primary,
                                    InterfaceText::key(QStringLiteral("Активность"))));
    // The chart and the empty state share this place, and refresh shows exactly one of them.
    activityColumn->addWidget(m_chart);
    activityColumn->addWidget(m_emptyState);
    column->addWidget(activity);
    // Keeps the cards at the top when the window is taller than the content.
    column->addStretch(1);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus); // the controls inside take the focus; the keys they leave scroll it
    m_scroll->setWidgetResizable(true);
    // The content follows the width of the viewport, and what does not fit cannot be scrolled to.
    // That is why texts inside wrap or are cut and the column minimums are small.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    // The container's canvas shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which turns this property on for the widget it is given.
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    // These are the signals of the six values that DashboardFigures::of copies; a further value
    // read there needs its signal here, or the page goes stale.
    for (const auto changed : {&KorvanelModel::userChanged, &KorvanelModel::overviewChanged, &KorvanelModel::statsChanged,
                               &KorvanelModel::statsTodayChanged, &KorvanelModel::dueChanged, &KorvanelModel::decksChanged})
        connect(&m_model, changed, this, &DashboardModuleView::refresh);
    // Comes last because it fills widgets made throughout the constructor.
    refresh();
}

void DashboardModuleView::refresh()
{
    // One snapshot serves the whole pass, so the cards cannot show figures from different moments.
    const DashboardFigures figures = DashboardFigures::of(m_model);
    // The greeting arrives already translated and composed, so it is set verbatim; the subtitle
    // stays an interface text.
    m_greeting->setInterfaceText(InterfaceText::verbatim(figures.greeting()));
    m_subtitle->setInterfaceText(figures.subtitle());

    const std::optional<QString> level = figures.targetLevel();
    m_level->setText(level.value_or(QString()));
    // A hidden capsule takes no room in the header, so the titles get its width.
    m_level->setVisible(level.has_value());

    const QList<DashboardMetric> metrics = figures.metrics();
    // Bounded by both lists, so a difference in length leaves entries or cards over instead of
    // reading past an end.
    for (qsizetype i = 0; i < metrics.size() && i < m_metrics.size(); ++i) {
        m_metrics[i]->setDestination(metrics[i].destination);
        m_metrics[i]->setTexts(metrics[i].title, metrics[i].value, metrics[i].caption);
    }

    const std::optional<QString> note = figures.retentionNote();
    m_retentionNote->setInterfaceText(InterfaceText::verbatim(note.value_or(QString())));
    // An empty label that stayed visible would still add its spacing to the column.
    m_retentionNote->setVisible(note.has_value());

    m_planHeader->setInterfaceText(InterfaceText::verbatim(figures.planHeader()));
    m_progress->setProgress(figures.progressValue(), figures.progressTotal());
    const QList<DashboardFigure> plan = figures.planFigures();
    for (qsizetype i = 0; i < plan.size() && i < m_planValues.size(); ++i)
        m_planValues[i]->setFigure(plan[i]);

    const QList<DashboardCardFigures> cards = figures.figureCards();
    for (qsizetype i = 0; i < cards.size() && i < m_figureCards.size(); ++i)
        m_figureCards[i]->setFigures(cards[i]);

    QList<ActivityDay> days = figures.days();
    // Must be read before the list is moved into the chart, after which its contents can no longer
    // be relied on.
    const bool hasDays = !days.isEmpty();
    m_chart->setDays(std::move(days));
    m_chart->setVisible(hasDays);
    m_emptyState->setVisible(!hasDays);
    scheduleRelayout();
}

void DashboardModuleView::layOutFigureCards(int columns)
{
    // A resize brings many calls with the same count; the grid is rebuilt when the count changes.
    if (columns == m_figureColumns)
        return;
    m_figureColumns = columns;
    // Taken out first so that no card ends up in two cells. Removal leaves the card's parent and
    // visibility as they are.
    for (DashboardDataCard* card : m_figureCards)
        m_figureGrid->removeWidget(card);
    // Fills row by row: card 3 goes to row 1, column 1 with two columns and to row 0, column 3
    // with four.
    for (int i = 0; i < int(m_figureCards.size()); ++i)
        m_figureGrid->addWidget(m_figureCards[i], i / columns, i % columns);
    // Goes over all four columns because a grid remembers its settings. After a change from four
    // to two, columns 2 and 3 would otherwise hold on to their share of the width while empty.
    for (int c = 0; c < 4; ++c) {
        m_figureGrid->setColumnStretch(c, c < columns ? 1 : 0);
        m_figureGrid->setColumnMinimumWidth(c, c < columns ? 10 : 0);
    }
    for (int r = 0; r < 4; ++r)
        m_figureGrid->setRowStretch(r, 0);
}

void DashboardModuleView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Uses the width of the view, not of the scrolled content, so a vertical scroll bar coming or
    // going cannot change the number of columns.
    layOutFigureCards(DashboardFigures::figureColumns(width()));
}

void DashboardModuleView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Composed texts (greeting, units, note) are made again in the new language.
    if (event->type() == QEvent::LanguageChange) {
        refresh();
        scheduleRelayout();
    }
}

void DashboardModuleView::scheduleRelayout()
{
    // A text of another height inside a card changes the card's own layout,
    // but the column above keeps the card's old size until the card says
    // its geometry changed. Once every label has its new text (they are
    // told of the language after this view), every card says so.
    if (m_relayoutPending)
        return;
    // Merges requests: several signals handled before the event loop runs again lead to a single
    // pass.
    m_relayoutPending = true;
    // Naming this view as the context object drops the queued call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so that a request made during the pass queues another one.
            m_relayoutPending = false;
            // The search is recursive and reaches nested cards. Widgets without a layout are
            // passed over, as the stale sizes belong to those that arrange others.
            for (QWidget* widget : m_scroll->widget()->findChildren<QWidget*>()) {
                if (widget->layout())
                    widget->updateGeometry();
            }
        },
        Qt::QueuedConnection);
}

} // namespace korvanel
