/*
 * Shows a list of grammar points as a card of clickable rows and opens the detail sheet of the row
 * clicked. setPoints() replaces the rows, unless the new list would look the same, and connects
 * each new row to select(), which puts one sheet over the window and remembers its point. The view
 * owns that sheet although the sheet does not live inside it: it is deleted after its dismissed
 * signal, or by the view's destructor if still open. Replacing the list does not touch an open
 * sheet.
 */
#include "presentation/GrammarResultsView.h"

#include "presentation/GrammarDetailSheet.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KeyboardFocus.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelLabel.h"

#include <QKeyEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvanel {

namespace {

constexpr qreal cardRadius = 14;
constexpr qreal cardFallbackOpacity = 0.45;
constexpr int cardPadding = 16;
constexpr int cardSpacing = 10;
constexpr int rowSpacing = 9;
// Also the corner radius of the focus ring round a row.
constexpr qreal badgeRadius = 5;
constexpr qreal badgeFillOpacity = 0.12;

// A missing text and an empty one count alike, so neither leaves a blank label in the row.
bool present(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// The level: caption, semibold, in the accent, on a rounded fill of the
// accent at 12 %.
class LevelBadge : public KorvanelLabel {
public:
    explicit LevelBadge(const QString& level) : KorvanelLabel(InterfaceText::verbatim(level))
    {
        setFont(KorvanelStyles::font(KorvanelFont::caption, QFont::DemiBold));
        setContentsMargins(7, 3, 7, 3);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Clicks pass through the label to the row button beneath, which is what makes the whole
        // row clickable.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        refreshColor();
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == KorvanelEnvironment::changeEventType())
            refreshColor();
        return KorvanelLabel::event(event);
    }
    void showEvent(QShowEvent* event) override
    {
        refreshColor(); // the environment of the window it now lives in
        KorvanelLabel::showEvent(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = KorvanelEnvironment::of(this).korvanelAccent;
        // Scales the accent's own alpha: an opaque accent gives 0.12, one at 0.5 gives 0.06.
        fill.setAlphaF(fill.alphaF() * badgeFillOpacity);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), badgeRadius, badgeRadius);
        painter.fillPath(path, fill);
        // Ended by hand because the label paints next on the same widget, and Qt allows one active
        // painter per widget.
        painter.end();
        KorvanelLabel::paintEvent(event);
    }

private:
    void refreshColor() { setTextColor(KorvanelEnvironment::of(this).korvanelAccent); }
};

} // namespace

QString GrammarResultRow::meaningText(const QString& meaning)
{
    // The same in every interface language, so not a text of the tables
    // (they hold only texts that a translation changes).
    return QStringLiteral("— ") + meaning;
}

// The badge and the meaning are made only when the point has them, so their pointers may stay
// null; the title is there even when it is empty.
GrammarResultRow::GrammarResultRow(const GrammarPoint& point, QWidget* parent)
    : QAbstractButton(parent)
    , m_point(point)
    , m_title(new KorvanelLabel(InterfaceText::verbatim(point.title)))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    KorvanelFocusRing::attach(this, badgeRadius);
    setAccessibleName(point.title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rowSpacing);
    if (present(point.level)) {
        m_badge = new LevelBadge(*point.level);
        row->addWidget(m_badge, 0, Qt::AlignTop);
    }
    m_title->setFont(KorvanelStyles::font(KorvanelFont::body, QFont::DemiBold));
    m_title->setWordWrap(true);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_title, 0, Qt::AlignTop);
    if (present(point.meaningRu)) {
        m_meaning = new KorvanelLabel(InterfaceText::verbatim(meaningText(*point.meaningRu)));
        m_meaning->setTextStyle(KorvanelTextStyle::secondary);
        m_meaning->setLineLimit(2);
        m_meaning->setAttribute(Qt::WA_TransparentForMouseEvents);
        // With its width hint ignored and a stretch of 1, the meaning takes whatever the badge and
        // the title leave, so a long meaning does not widen the row.
        m_meaning->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(m_meaning, 1, Qt::AlignTop);
    } else {
        // Without a meaning an empty stretch takes the remaining width and keeps the title at the
        // leading edge.
        row->addStretch(1);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void GrammarResultRow::keyPressEvent(QKeyEvent* event)
{
    // Return opens the focused row, as Space does.
    if (KeyboardFocus::isReturn(*event)) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QSize GrammarResultRow::sizeHint() const
{
    return layout()->sizeHint();
}

QSize GrammarResultRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

bool GrammarResultRow::hasHeightForWidth() const
{
    return true;
}

// The title and the meaning may wrap, so the height depends on the width; the plain hint serves
// when the layout has no such dependence.
int GrammarResultRow::heightForWidth(int width) const
{
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->sizeHint().height();
}

// QAbstractButton leaves paintEvent() pure virtual, so this override has to exist.
void GrammarResultRow::paintEvent(QPaintEvent*)
{
    // Plain: the labels draw everything.
}

GrammarResultsView::GrammarResultsView(KorvanelModel& model, SettingsStore& settings, const QList<GrammarPoint>& points,
                                       QWidget* parent)
    : KorvanelCardFrame(cardRadius, cardFallbackOpacity, parent)
    , m_model(model)
    , m_settings(settings)
    , m_column(new QVBoxLayout(this))
    , m_heading(new KorvanelLabel(InterfaceText::key(QStringLiteral("Грамматика по этому запросу"))))
    , m_empty(new KorvanelLabel(InterfaceText::key(QStringLiteral("Подходящая грамматика не найдена."))))
{
    m_column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    m_column->setSpacing(cardSpacing);
    m_heading->setFont(KorvanelStyles::font(KorvanelFont::callout, QFont::DemiBold));
    m_empty->setTextStyle(KorvanelTextStyle::secondary);
    m_empty->setWordWrap(true);
    m_column->addWidget(m_heading);
    m_column->addWidget(m_empty);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setPoints(points);
}

// The pointer is cleared and the signal disconnected before dismiss(), so the handler from
// select() does not run on a view that is being destroyed. The sheet is then deleted here, since
// that handler would have done it. If the sheet is already gone, the QPointer is null and nothing
// happens.
GrammarResultsView::~GrammarResultsView()
{
    // The sheet lives in the window, not in this view: it closes with it.
    if (m_sheet) {
        GrammarDetailSheet* sheet = m_sheet;
        m_sheet = nullptr;
        disconnect(sheet, nullptr, this, nullptr);
        sheet->dismiss();
        delete sheet;
    }
}

void GrammarResultsView::setPoints(const QList<GrammarPoint>& points)
{
    // Compares what a row shows and the slug its sheet loads by. When all of these match in the
    // same order, the rows stay, and with them the keyboard focus. With no rows the test is
    // skipped, so an empty list always goes on to set the empty text.
    if (!m_rows.isEmpty() && m_points.size() == points.size()) {
        bool same = true;
        for (qsizetype i = 0; same && i < points.size(); ++i) {
            const GrammarPoint& a = m_points.at(i);
            const GrammarPoint& b = points.at(i);
            same = a.slug == b.slug && a.level == b.level && a.title == b.title && a.meaningRu == b.meaningRu;
        }
        if (same)
            return;
    }
    m_points = points;
    for (GrammarResultRow* row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    m_empty->setVisible(points.isEmpty());
    for (const GrammarPoint& point : points) {
        auto* row = new GrammarResultRow(point);
        // The point is captured by value, so the handler does not depend on m_points.
        connect(row, &QAbstractButton::clicked, this, [this, point] { select(point); });
        m_column->addWidget(row);
        row->show(); // at once, not on the layout's next turn
        m_rows.append(row);
    }
}

void GrammarResultsView::select(const GrammarPoint& point)
{
    if (m_sheet)
        return; // one sheet at a time; the open one holds the window
    m_selectedPoint = point;
    auto* sheet = new GrammarDetailSheet(m_model, m_settings, point);
    m_sheet = sheet;
    // The sheet is compared with m_sheet so that only the current one clears the state. It is
    // deleted later because the signal comes from the sheet itself, which is still running its own
    // code.
    connect(sheet, &KorvanelSheet::dismissed, this, [this, sheet] {
        if (m_sheet == sheet) {
            m_sheet = nullptr;
            m_selectedPoint.reset();
        }
        sheet->deleteLater();
    });
    sheet->present(window());
}

} // namespace korvanel
