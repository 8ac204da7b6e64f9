/*
 * Shows a mining capture in one scrolling column: the phrase button, the grammar, the filter row,
 * one body and a closing stretch, an order the insert positions rely on. Signals of the model and
 * the settings drive the refresh methods. refreshBody() lets chooseBody() pick the body that fits
 * and rebuilds it only when its kind or content has changed; otherwise it updates the texts in
 * place. The cards in the body are tracked by guarded pointers, so grammar and status reach those
 * that still exist. Choosing a deck lays a MiningDeckChooser over the whole view.
 */
#include "mining/MiningHUDView.h"

#include "base/SettingsStore.h"
#include "core/KorvanelModel.h"
#include "core/LocalAppSettings.h"
#include "model/KorvanelLocalization.h"
#include "presentation/AddVocabularyToDeckSheet.h"
#include "presentation/GrammarResultsView.h"
#include "presentation/LookupResultCard.h"
#include "presentation/PhraseTranslation.h"
#include "presentation/SearchResultSectionsView.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/SettingsPickerMenu.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvanel {

namespace {

const QString filterKey = QStringLiteral("searchFrequencyFilter");
const QString noneForFilterText = QStringLiteral("Нет слов для выбранного фильтра.");
// refreshCount() replaces the placeholder as plain text after translation, so a translation has to
// keep %lld for the number to appear.
const QString recognisedText = QStringLiteral("Распознано слов: %lld");

constexpr int stackSpacing = 14;
constexpr int stackPadding = 18;
constexpr int statusLines = 4;
// A line limit no text reaches: the label wraps anywhere and never cuts.
constexpr int allLines = 1 << 20;

// Compares ids and items in order, so a mere change of order counts as different. A change in
// anything else a section carries does not.
bool sameSections(const QList<SearchResultSection<LookupHit>>& a, const QList<SearchResultSection<LookupHit>>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).id != b.at(i).id || a.at(i).items != b.at(i).items)
            return false;
    }
    return true;
}

} // namespace

MiningHUDView::MiningHUDView(KorvanelModel& model, SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_settings(settings)
    , m_scroll(new QScrollArea(this))
{
    setMinimumSize(minimumWidth, minimumHeight);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus); // the controls inside take the focus; the keys they leave scroll it
    // The content follows the width of the viewport, so long texts have to wrap, as there is no
    // horizontal bar to reach them with.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget; // unfilled: the view's canvas shows through
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(stackPadding, stackPadding, stackPadding, stackPadding);
    m_column->setSpacing(stackSpacing);
    // Takes the spare height, which keeps the content at the top. It has to stay the last item,
    // because refreshBody() inserts right before it.
    m_column->addStretch(1);
    // The scroll area takes ownership of the content. Qt wants the layout in place before this
    // call.
    m_scroll->setWidget(content);

    connect(&m_model, &KorvanelModel::miningCapturedTextChanged, this, [this] {
        refreshCapture();
        refreshBody();
    });
    connect(&m_model, &KorvanelModel::miningGrammarResultsChanged, this, &MiningHUDView::refreshGrammar);
    connect(&m_model, &KorvanelModel::miningLookupResultsChanged, this, [this] {
        refreshFilterRow();
        refreshBody();
    });
    connect(&m_model, &KorvanelModel::miningLookupResultChanged, this, &MiningHUDView::refreshBody);
    connect(&m_model, &KorvanelModel::miningExactQueriesChanged, this, &MiningHUDView::refreshBody);
    // Frequencies can arrive after the results and change which words pass the filter, so the body
    // is chosen again.
    connect(&m_model, &KorvanelModel::frequencyByWordChanged, this, &MiningHUDView::refreshBody);
    connect(&m_model, &KorvanelModel::miningStatusChanged, this, &MiningHUDView::refreshStatus);
    connect(&m_model, &KorvanelModel::miningOCRTokensChanged, this, &MiningHUDView::refreshCount);
    // The menu only writes the setting; the body follows from this signal, and so does a change of
    // the filter made elsewhere.
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (key != filterKey && key != QStringLiteral("showOnlyFrequentSearchResults"))
            return;
        if (m_filterMenu)
            m_filterMenu->setSelection(LocalAppSettings::text(m_settings, filterKey));
        refreshBody();
    });

    // The first fill goes in column order, as refreshFilterRow() works out its position from what
    // refreshCapture() has put in.
    refreshCapture();
    refreshFilterRow();
    refreshBody();
}

MiningHUDView::~MiningHUDView() = default;

// A stored text that names no filter falls back to frequentFirst.
SearchFrequencyFilter MiningHUDView::frequencyFilter() const
{
    return fromRawValue<SearchFrequencyFilter>(LocalAppSettings::text(m_settings, filterKey))
        .value_or(SearchFrequencyFilter::frequentFirst);
}

QList<SearchResultSection<LookupHit>> MiningHUDView::resultSections() const
{
    const std::optional<LookupResult>& result = m_model.miningLookupResult();
    return m_model.searchResultSections(m_model.miningLookupResults(), result ? result->query : QString(), frequencyFilter(),
                                        m_model.miningExactQueries());
}

bool MiningHUDView::isFrequencyMenuShown() const
{
    // isHidden() tells whether the row itself was hidden, so the answer also holds while the
    // window is not on screen.
    return m_filterRow && !m_filterRow->isHidden();
}

QList<LookupResultCard*> MiningHUDView::cards() const
{
    QList<LookupResultCard*> shown;
    for (const QPointer<LookupResultCard>& card : m_cards) {
        if (card)
            shown.append(card);
    }
    return shown;
}

QSize MiningHUDView::sizeHint() const
{
    return {idealWidth, idealHeight};
}

QSize MiningHUDView::minimumSizeHint() const
{
    return {minimumWidth, minimumHeight};
}

void MiningHUDView::refreshCapture()
{
    const std::optional<CapturedText>& captured = m_model.miningCapturedText();
    if (!captured) {
        // Deleting a widget also takes it out of the column, so the items below move up without
        // further work.
        delete m_phrase;
        m_phrase = nullptr;
        delete m_grammar;
        m_grammar = nullptr;
        return;
    }
    const QString line = captured->normalized();
    if (!m_phrase) {
        m_phrase = new PhraseTranslationButton(m_model, line, false);
        // Positions 0 here and 1 for the grammar hold whether or not the filter row and the body
        // exist yet: those are pushed down.
        m_column->insertWidget(0, m_phrase, 0, Qt::AlignLeft);
    } else {
        m_phrase->setText(line);
    }
    if (!m_grammar) {
        m_grammar = new GrammarResultsView(m_model, m_settings, m_model.miningGrammarResults());
        m_column->insertWidget(1, m_grammar);
    }
    refreshGrammar();
}

// Hands the same points to the view above the body and to each live card in it.
void MiningHUDView::refreshGrammar()
{
    if (m_grammar)
        m_grammar->setPoints(m_model.miningGrammarResults());
    for (const QPointer<LookupResultCard>& card : m_cards) {
        if (card)
            card->setGrammarResults(m_model.miningGrammarResults());
    }
}

void MiningHUDView::refreshFilterRow()
{
    // This looks at the unfiltered results: the row has to stay when the filter leaves no word to
    // show, or there would be no menu here to choose another filter.
    const bool shown = !m_model.miningLookupResults().isEmpty();
    // Built once; later calls only hide or show it.
    if (!m_filterRow) {
        m_filterRow = new QWidget;
        auto* row = new QHBoxLayout(m_filterRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        m_filterMenu = new SearchFrequencyMenu;
        m_filterMenu->setSelection(LocalAppSettings::text(m_settings, filterKey));
        connect(m_filterMenu, &SettingsPickerMenu::selectionChosen, this,
                [this](const QString& value) { m_settings.set(filterKey, value); });
        row->addWidget(m_filterMenu, 0, Qt::AlignVCenter);
        // Below the captured text's views, above the body.
        const int index = (m_phrase ? 1 : 0) + (m_grammar ? 1 : 0);
        m_column->insertWidget(index, m_filterRow);
    }
    m_filterRow->setHidden(!shown);
}

// Tries the bodies in a fixed order: sections, the filter message, a single hit, then what the
// capture itself offers. `sections` is written on each call, `single` only together with
// Body::singleCard.
MiningHUDView::Body MiningHUDView::chooseBody(QList<SearchResultSection<LookupHit>>* sections,
                                              std::optional<LookupHit>* single) const
{
    *sections = resultSections();
    if (!sections->isEmpty())
        return Body::sections;
    if (!m_model.miningLookupResults().isEmpty())
        return Body::noneForFilter;
    const std::optional<LookupResult>& result = m_model.miningLookupResult();
    if (result && result->hit) {
        const SearchFrequencyFilter filter = frequencyFilter();
        // The single hit obeys the filter too: onlyFrequent wants a known frequency, hideFrequent
        // wants none. A refused hit does not lead to the filter message but falls through to the
        // captured text or the status.
        const bool passes = filter == SearchFrequencyFilter::all || filter == SearchFrequencyFilter::frequentFirst
            || (filter == SearchFrequencyFilter::onlyFrequent && m_model.hasFrequency(*result->hit))
            || (filter == SearchFrequencyFilter::hideFrequent && !m_model.hasFrequency(*result->hit));
        if (passes) {
            *single = result->hit;
            return Body::singleCard;
        }
    }
    const std::optional<CapturedText>& captured = m_model.miningCapturedText();
    if (!captured)
        return Body::status;
    if (captured->source == CapturedText::Source::screenOCR)
        return Body::recognisedStatus;
    return Body::capturedText;
}

void MiningHUDView::clearBody()
{
    // The labels, the sections view and the cards are children of the body and go with it, so the
    // pointers to them are reset together. The remembered contents are cleared as well, or the
    // next refreshBody() could take a new, empty body for the old one.
    delete m_bodyWidget;
    m_bodyWidget = nullptr;
    m_sectionsView = nullptr;
    m_cards.clear();
    m_status = nullptr;
    m_count = nullptr;
    m_captured = nullptr;
    m_noneForFilter = nullptr;
    m_shownSections.clear();
    m_shownHit.reset();
    m_shownCapturedText.clear();
}

// The new card gets the current grammar and status at once, since the signals only report later
// changes. It has no parent yet; the layout or the sections view it is handed to takes it in.
LookupResultCard* MiningHUDView::makeCard(const LookupHit& hit)
{
    auto* card = new LookupResultCard(m_model, m_settings, hit, LookupResultCard::Options{true, true, true});
    card->setGrammarResults(m_model.miningGrammarResults());
    card->setStatusText(m_model.miningStatus());
    card->setOnSelectDeck([this](const LookupHit& word) { setDeckSelectionHit(word); });
    m_cards.append(card);
    return card;
}

void MiningHUDView::showSections(const QList<SearchResultSection<LookupHit>>& sections)
{
    // The result sections of the dictionary screen: each hit a lookup card.
    m_shownSections = sections;
    // The first function builds a row for a hit, the second gives an existing row another hit. The
    // cast holds because the rows of this view come from makeCard() alone.
    m_sectionsView->setSections<LookupHit>(
        sections, [this](const LookupHit& hit) { return makeCard(hit); },
        [](QWidget* row, const LookupHit& hit) { static_cast<LookupResultCard*>(row)->setHit(hit); });
    // Cards that have been deleted leave null pointers behind; without this the list would grow
    // with each new set of results.
    m_cards.removeAll(QPointer<LookupResultCard>());
}

void MiningHUDView::refreshBody()
{
    QList<SearchResultSection<LookupHit>> sections;
    std::optional<LookupHit> single;
    const Body body = chooseBody(&sections, &single);
    const std::optional<CapturedText>& captured = m_model.miningCapturedText();
    const QString capturedText = captured ? captured->normalized() : QString();
    // m_hasBody guards the first call, when m_body does not yet describe anything on screen.
    if (m_hasBody && body == m_body && body == Body::sections) {
        // The sections keep the cards of the words they still show.
        if (!sameSections(sections, m_shownSections))
            showSections(sections);
        refreshStatus();
        return;
    }
    if (m_hasBody && body == m_body) {
        // The same word (or texts): only the texts change.
        const bool same = (body == Body::singleCard && single == m_shownHit)
            || (body == Body::capturedText && capturedText == m_shownCapturedText) || body == Body::noneForFilter
            || body == Body::status || body == Body::recognisedStatus;
        // A new word or a new captured text is not the same and is rebuilt below. For the filter
        // message and the two status bodies the same kind is enough: they hold a fixed text or
        // labels that the two calls here refill.
        if (same) {
            refreshStatus();
            refreshCount();
            return;
        }
    }

    clearBody();
    m_body = body;
    m_hasBody = true;
    m_bodyWidget = new QWidget;
    auto* column = new QVBoxLayout(m_bodyWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(stackSpacing);

    // The labels are made without a parent; adding them to the column gives them one, so they go
    // with the body.
    const auto secondaryLabel = [](KorvanelFont font, int lines) {
        auto* label = new KorvanelLabel;
        label->setTextStyle(KorvanelTextStyle::secondary);
        label->setFont(KorvanelStyles::font(font));
        label->setLineLimit(lines);
        return label;
    };

    switch (body) {
    case Body::sections:
        m_sectionsView = new SearchResultSectionsView;
        column->addWidget(m_sectionsView);
        showSections(sections);
        break;
    case Body::noneForFilter:
        m_noneForFilter = secondaryLabel(KorvanelFont::callout, allLines);
        m_noneForFilter->setInterfaceText(InterfaceText::key(noneForFilterText));
        column->addWidget(m_noneForFilter);
        break;
    case Body::singleCard:
        // Remembered so that a later refresh with an equal hit keeps this card instead of building
        // another.
        m_shownHit = single;
        column->addWidget(makeCard(*single));
        break;
    case Body::status:
        m_status = secondaryLabel(KorvanelFont::body, statusLines);
        column->addWidget(m_status);
        break;
    case Body::recognisedStatus:
        m_status = secondaryLabel(KorvanelFont::body, statusLines);
        column->addWidget(m_status);
        m_count = secondaryLabel(KorvanelFont::callout, allLines);
        column->addWidget(m_count);
        break;
    case Body::capturedText:
        m_shownCapturedText = capturedText;
        m_captured = secondaryLabel(KorvanelFont::callout, allLines);
        m_captured->setInterfaceText(InterfaceText::verbatim(capturedText));
        column->addWidget(m_captured);
        m_status = secondaryLabel(KorvanelFont::body, allLines);
        column->addWidget(m_status);
        break;
    }
    // The body goes last, before the closing stretch.
    m_column->insertWidget(m_column->count() - 1, m_bodyWidget);
    // The new labels are still empty and get the model's present status and count here.
    refreshStatus();
    refreshCount();
}

void MiningHUDView::refreshStatus()
{
    const QString& status = m_model.miningStatus();
    if (m_status)
        m_status->setInterfaceText(InterfaceText::verbatim(status));
    for (const QPointer<LookupResultCard>& card : m_cards) {
        if (card)
            card->setStatusText(status);
    }
}

void MiningHUDView::refreshCount()
{
    if (!m_count)
        return;
    const qsizetype count = m_model.miningOCRTokens().size();
    // With no tokens the line disappears rather than showing a zero. Twelve tokens give
    // "Распознано слов: 12" when the text is not translated.
    m_count->setHidden(count == 0);
    m_count->setInterfaceText(InterfaceText::verbatim(
        KorvanelLocalization::text(recognisedText).replace(QStringLiteral("%lld"), QString::number(qlonglong(count)))));
}

// Opens the chooser for a hit, or closes it when given none. An open chooser is removed first, so
// there is at most one.
void MiningHUDView::setDeckSelectionHit(std::optional<LookupHit> hit)
{
    if (m_chooser) {
        m_chooser->hide();
        // The call may come from the chooser's own closeRequested signal, and deleting it outright
        // would destroy the sender while it is still emitting. hide() makes it vanish at once all
        // the same.
        m_chooser->deleteLater();
        m_chooser = nullptr;
    }
    m_deckSelectionHit = std::move(hit);
    if (!m_deckSelectionHit)
        return;
    m_chooser = new MiningDeckChooser(m_model, *m_deckSelectionHit, this);
    connect(m_chooser, &MiningDeckChooser::closeRequested, this, [this] { setDeckSelectionHit(std::nullopt); });
    m_chooser->setGeometry(rect());
    // A child added to a window already on screen stays hidden until it is shown explicitly.
    m_chooser->show();
    m_chooser->raise();
}

void MiningHUDView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The view has no layout of its own, so the scroll area and an open chooser are sized by hand.
    m_scroll->setGeometry(rect());
    if (m_chooser)
        m_chooser->setGeometry(rect());
}

void MiningHUDView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The count is put together from a translated text and a number and set as it stands, so a
    // change of language has to build it again.
    if (event->type() == QEvent::LanguageChange)
        refreshCount();
}

void MiningHUDView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    KorvanelStyles::paintCanvas(painter, rect(), KorvanelEnvironment::of(this));
}

// ---- MiningDeckChooser ----

namespace {

// The card behind the sheet: the canvas in a rounded rectangle; it takes
// every click, so none reaches the dimmed layer.
class ChooserCard : public QWidget {
public:
    ChooserCard() = default;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(KorvanelCanvasStyle{}.resolve(KorvanelEnvironment::of(this)));
        painter.drawRoundedRect(QRectF(rect()), MiningDeckChooser::cornerRadius, MiningDeckChooser::cornerRadius);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};

// Inside the card, clear of its rounded corners.
constexpr int cardInset = 6;
// The shadow: black at 20 %, 18 wide, 8 down.
constexpr qreal shadowOpacity = 0.2;
constexpr int shadowRadius = 18;
constexpr int shadowOffsetY = 8;

} // namespace

// Puts the sheet into the card and the card over this layer. The sheet's wish to close becomes
// closeRequested, which leaves the removal to the owner. The event filter on the sheet lets the
// card follow its size.
MiningDeckChooser::MiningDeckChooser(KorvanelModel& model, const LookupHit& hit, QWidget* parent)
    : QWidget(parent)
    , m_card(new ChooserCard)
    , m_sheet(nullptr)
{
    m_card->setParent(this);
    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(cardInset, cardInset, cardInset, cardInset);
    auto* sheet = new AddVocabularyToDeckSheet(model, hit, [this] { Q_EMIT closeRequested(); });
    m_sheet = sheet;
    layout->addWidget(sheet);
    sheet->installEventFilter(this);
    // The layer may not have its final geometry yet; resizeEvent() places the card again when it
    // gets it.
    placeCard();
}

// Centres the card at its preferred size, shrunk to the room inside outerPadding; a negative room
// counts as 0.
void MiningDeckChooser::placeCard()
{
    const QSize wanted = m_card->sizeHint();
    const QRect room = rect().adjusted(outerPadding, outerPadding, -outerPadding, -outerPadding);
    QSize size(std::min(wanted.width(), std::max(0, room.width())), std::min(wanted.height(), std::max(0, room.height())));
    // Raises the size to the card's minimum, itself limited to the room. In a room 400 wide a wish
    // for 500 gives 400, while a wish for 200 with a minimum of 300 gives 300.
    size = size.expandedTo(m_card->minimumSizeHint().boundedTo(room.size()));
    QRect frame(QPoint(), size);
    frame.moveCenter(rect().center());
    m_card->setGeometry(frame);
}

void MiningDeckChooser::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, dimOpacity));
    // The card's soft shadow: rings of falling strength around its shape.
    const QRectF card = QRectF(m_card->geometry()).translated(0, shadowOffsetY);
    painter.setPen(Qt::NoPen);
    // The rings are filled shapes laid over one another, the widest first, so the darkness adds up
    // towards the card.
    for (int ring = shadowRadius; ring > 0; --ring) {
        // The factor 2 / radius makes the strengths of the 18 rings add up to 0.2, the full
        // opacity. The outermost ring has about 0.001 and the innermost about 0.021.
        const qreal strength = shadowOpacity * 2.0 / shadowRadius * (1.0 - qreal(ring) / (shadowRadius + 1));
        painter.setBrush(QColor::fromRgbF(0, 0, 0, std::clamp(strength, 0.0, 1.0)));
        // Half a pixel a ring: the shadow reaches from 9 pixels outside the card's shape down to
        // 0.5.
        const qreal grow = ring * 0.5;
        painter.drawRoundedRect(card.adjusted(-grow, -grow, grow, grow), cornerRadius + grow, cornerRadius + grow);
    }
}

void MiningDeckChooser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

void MiningDeckChooser::mousePressEvent(QMouseEvent* event)
{
    // Accepting the event keeps the click from going on to the view underneath.
    event->accept();
    // Press and release both have to fall outside the card, with the left button. A drag that
    // starts on the layer and ends over the card therefore closes nothing.
    m_pressedOnLayer = event->button() == Qt::LeftButton && !m_card->geometry().contains(event->position().toPoint());
}

void MiningDeckChooser::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool onLayer =
        m_pressedOnLayer && event->button() == Qt::LeftButton && !m_card->geometry().contains(event->position().toPoint());
    // Reset before the signal, so one press can close the chooser once at most.
    m_pressedOnLayer = false;
    if (onLayer)
        Q_EMIT closeRequested();
}

bool MiningDeckChooser::eventFilter(QObject* watched, QEvent* event)
{
    // The sheet's rows arrive with the decks: the card follows its size.
    if (watched == m_sheet && event->type() == QEvent::LayoutRequest)
        placeCard();
    // The event is not swallowed: the sheet still has to handle its own layout request.
    return QWidget::eventFilter(watched, event);
}

} // namespace korvanel
