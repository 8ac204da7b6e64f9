/*
 * Shows the hits of a dictionary query as clickable rows below a heading and a frequency menu. New
 * hits, a stored filter change, arriving frequencies and a new query all end in the same redraw,
 * which gets sections from the model and hands them to the sections view together with one
 * function that makes a row and one that gives a row another hit. A row keeps its own copy of the
 * hit and takes the badge from it or, failing that, from the model. A click goes from the row
 * through the view to the caller's callback.
 */
#include "presentation/DictionarySearchResultsView.h"

#include "base/SettingsStore.h"
#include "core/KorvanelModel.h"
#include "model/RawValueEnum.h"
#include "presentation/FrequencyChart.h"
#include "presentation/SearchFrequencySetting.h"
#include "presentation/SearchResultSectionsView.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KeyboardFocus.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSymbol.h"
#include "ui/SettingsPickerMenu.h"

#include <QKeyEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace korvanel {

namespace {

// The focus ring and the painted card share this radius, so the ring follows the card's corners.
constexpr qreal rowRadius = 10;
constexpr qreal rowFallbackOpacity = 0.45;

// A child widget would otherwise be the one under the mouse. With this attribute the press reaches
// the row's button, so labels, badge and arrow are all part of the click area.
void passClicks(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace

DictionaryHitRow::DictionaryHitRow(const KorvanelModel& model, const DictionaryHit& hit, QWidget* parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_hit(hit)
    , m_headword(new KorvanelLabel)
    , m_reading(new KorvanelLabel)
    , m_translation(new KorvanelLabel)
    , m_badge(new FrequencyChart(FrequencyInfo{}, QColor()))
    , m_chevron(new KorvanelSymbolView(QStringLiteral("chevron.right"),
                                       KorvanelSymbol::pixelSizeFor(KorvanelStyles::interfacePoints(KorvanelFont::caption))))
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the row, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    KorvanelFocusRing::attach(this, rowRadius);

    m_headword->setFont(KorvanelStyles::font(KorvanelFont::title3, QFont::DemiBold));
    m_reading->setTextStyle(KorvanelTextStyle::secondary);
    m_translation->setTextStyle(KorvanelTextStyle::secondary);
    m_translation->setLineLimit(2);
    m_translation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The width hint of a long translation is ignored, so it cannot force the row wider than the
    // list.
    m_translation->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (QWidget* part : {static_cast<QWidget*>(m_headword), static_cast<QWidget*>(m_reading),
                          static_cast<QWidget*>(m_translation), static_cast<QWidget*>(m_badge), static_cast<QWidget*>(m_chevron)})
        passClicks(part);

    auto* words = new QHBoxLayout;
    words->setContentsMargins(0, 0, 0, 0);
    words->setSpacing(8);
    words->addWidget(m_headword, 0, Qt::AlignBaseline);
    words->addWidget(m_reading, 0, Qt::AlignBaseline);
    words->addStretch(1);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    texts->addLayout(words);
    texts->addWidget(m_translation);

    // The parts were made without a parent; joining the inner layouts to this one, which belongs
    // to the row, makes them the row's children.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 11, 14, 11);
    row->setSpacing(12);
    row->addLayout(texts, 1); // the row's spacing is the spacer of at least 8 before the badge
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);

    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Both calls need the labels, badge and arrow to exist. The colours read here may be
    // provisional, as the list makes its rows without a parent; event() reads them again once the
    // row is placed.
    showTexts();
    refreshColors();
}

void DictionaryHitRow::setHit(const DictionaryHit& hit)
{
    m_hit = hit;
    showTexts();
}

void DictionaryHitRow::showTexts()
{
    m_headword->setInterfaceText(InterfaceText::verbatim(m_hit.jp));
    // The reading appears only when it adds something: 猫 with ねこ shows both and is announced as "猫
    // ねこ", while a headword ねこ with the reading ねこ shows and announces it once.
    const bool showsReading = !m_hit.kana.isEmpty() && m_hit.kana != m_hit.jp;
    m_reading->setInterfaceText(InterfaceText::verbatim(showsReading ? m_hit.kana : QString()));
    m_reading->setVisible(showsReading);
    m_translation->setInterfaceText(InterfaceText::verbatim(m_hit.displayTranslation()));
    setAccessibleName(showsReading ? m_hit.jp + u' ' + m_hit.kana : m_hit.jp);
    refreshBadge();
}

// The hit's own frequency wins; the model is asked by headword and reading only when the hit has
// none. If neither knows one, the badge is hidden rather than drawn with no filled bars.
void DictionaryHitRow::refreshBadge()
{
    std::optional<FrequencyInfo> info = m_hit.frequencyInfo();
    if (!info)
        info = m_model.frequency(QStringList{m_hit.jp, m_hit.kana});
    if (info)
        m_badge->setFrequency(*info);
    m_badge->setVisible(info.has_value());
}

void DictionaryHitRow::refreshColors()
{
    const QColor accent = KorvanelEnvironment::of(this).korvanelAccent;
    m_badge->setColor(accent);
    m_chevron->setColor(accent);
}

void DictionaryHitRow::keyPressEvent(QKeyEvent* event)
{
    // Return opens the focused row, as Space does.
    if (KeyboardFocus::isReturn(*event)) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Both size hints come from the layout, so the row is sized by its labels, badge and margins.
QSize DictionaryHitRow::sizeHint() const
{
    return layout()->sizeHint();
}

QSize DictionaryHitRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

bool DictionaryHitRow::hasHeightForWidth() const
{
    return true;
}

int DictionaryHitRow::heightForWidth(int width) const
{
    // When the layout's height does not depend on its width, the height of its hint serves for
    // every width.
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->sizeHint().height();
}

bool DictionaryHitRow::event(QEvent* event)
{
    // The accent depends on the environment the row sits in, so it is read again when that
    // changes, when the row gets another parent and when it is shown. The event still goes on to
    // the button.
    if (event->type() == KorvanelEnvironment::changeEventType() || event->type() == QEvent::Show
        || event->type() == QEvent::ParentChange)
        refreshColors();
    return QAbstractButton::event(event);
}

// The card is the whole of the button's own drawing; the labels, badge and arrow are child widgets
// and paint themselves over it.
void DictionaryHitRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KorvanelStyles::paintCard(painter, QRectF(rect()), rowRadius, rowFallbackOpacity, KorvanelEnvironment::of(this));
}

DictionarySearchResultsView::DictionarySearchResultsView(KorvanelModel& model, SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_settings(settings)
    , m_heading(new KorvanelLabel(InterfaceText::key(QStringLiteral("Результаты поиска"))))
    , m_menu(new SearchFrequencyMenu)
    , m_emptyFilter(new KorvanelLabel(InterfaceText::key(QStringLiteral("Нет слов для выбранного фильтра."))))
    , m_sections(new SearchResultSectionsView)
{
    m_heading->setFont(KorvanelStyles::font(KorvanelFont::callout, QFont::DemiBold));
    m_heading->setTextStyle(KorvanelTextStyle::secondary);
    m_emptyFilter->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_emptyFilter->setTextStyle(KorvanelTextStyle::secondary);
    m_emptyFilter->setWordWrap(true);

    auto* headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->addWidget(m_heading, 0, Qt::AlignVCenter);
    headingRow->addStretch(1);
    headingRow->addWidget(m_menu, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addLayout(headingRow);
    column->addWidget(m_emptyFilter);
    column->addWidget(m_sections);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // A choice in the menu only writes to the store. The store's change signal then brings the
    // redraw, so a change of the setting made elsewhere takes the same path.
    connect(m_menu, &SettingsPickerMenu::selectionChosen, this,
            [this](const QString& value) { m_settings.set(SearchFrequencySetting::key(), value); });
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        // Changes to unrelated settings must not lay the list out again.
        if (SearchFrequencySetting::isAffectedBy(key))
            redraw();
    });
    connect(&m_model, &KorvanelModel::frequencyByWordChanged, this, &DictionarySearchResultsView::redraw);
    connect(&m_model, &KorvanelModel::dictionaryResultQueryChanged, this, &DictionarySearchResultsView::redraw);
    redraw();
}

void DictionarySearchResultsView::setHits(const QList<DictionaryHit>& hits)
{
    m_hits = hits;
    redraw();
}

SearchFrequencyFilter DictionarySearchResultsView::frequencyFilter() const
{
    return SearchFrequencySetting::filter(m_settings);
}

// Although const, this may replace the mutable m_prepared. The filter is not part of that cache:
// it is applied afresh at each call, so switching it reuses the prepared hits.
QList<SearchResultSection<DictionaryHit>> DictionarySearchResultsView::resultSections() const
{
    // The merge and the exact tests are redone only for new hits or a new
    // query; a redraw for arriving frequencies reads the ranks alone.
    const QString query = m_model.dictionaryResultQuery();
    if (!m_prepared.isFor(m_hits, query))
        m_prepared = m_model.prepareResultSections(m_hits, query);
    return m_model.searchResultSections(m_prepared, frequencyFilter());
}

QList<DictionaryHitRow*> DictionarySearchResultsView::rows() const
{
    QList<DictionaryHitRow*> rows;
    // The cast holds because redraw() gives the sections view a maker that creates
    // DictionaryHitRow and nothing else.
    for (QWidget* widget : m_sections->allRows())
        rows.append(static_cast<DictionaryHitRow*>(widget));
    return rows;
}

void DictionarySearchResultsView::redraw()
{
    ++m_redraws;
    // The menu is set from the store and not from the last click, so it also follows changes made
    // elsewhere.
    m_menu->setSelection(SearchFrequencySetting::rawValue(m_settings));
    const QList<SearchResultSection<DictionaryHit>> sections = resultSections();
    // The note is for hits that the filter removed entirely: four hits and no sections show it,
    // while an empty hit list shows neither note nor sections.
    m_emptyFilter->setVisible(sections.isEmpty() && !m_hits.isEmpty());
    const SearchResultSectionsView::RowMaker<DictionaryHit> make = [this](const DictionaryHit& hit) -> QWidget* {
        auto* row = new DictionaryHitRow(m_model, hit);
        // The handler asks the row for its hit at click time instead of capturing the one it was
        // made with, because setHit() may have given the row another since.
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            if (m_onSelect) {
                const DictionaryHit chosen = row->hit(); // the row may go while the caller runs
                m_onSelect(chosen);
            }
        });
        return row;
    };
    // Used for rows that already exist; the cast relies on the maker above.
    const SearchResultSectionsView::RowUpdater<DictionaryHit> update = [](QWidget* widget, const DictionaryHit& hit) {
        static_cast<DictionaryHitRow*>(widget)->setHit(hit);
    };
    m_sections->setSections(sections, make, update);
    m_sections->setVisible(!sections.isEmpty());
}

} // namespace korvanel
