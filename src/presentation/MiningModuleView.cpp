/*
 * Builds the dictionary search screen and keeps its blocks in step with KorvanelModel, which holds
 * the query and all results. Typed text goes to the model, whose change signal leads to
 * followQuery and a search posted to the event loop. The results come back as signals that call
 * refresh, which derives the visible blocks anew from the model. Each refresh first parks a focus
 * that is about to lose its block, then shows and hides, and at the end settles the focus in the
 * block that replaced it. That order matters, since parking compares the widgets still shown with
 * the model's new state.
 */
#include "presentation/MiningModuleView.h"

#include "base/SettingsStore.h"
#include "base/UnicodeText.h"
#include "core/GlobalHotKey.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "model/RawValueEnum.h"
#include "presentation/DictionarySearchResultsView.h"
#include "presentation/GrammarResultsView.h"
#include "presentation/LookupResultCard.h"
#include "presentation/SearchFrequencySetting.h"
#include "presentation/SearchResultSectionsView.h"
#include "ui/KeyboardFocus.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"
#include "ui/SettingsSearchField.h"
#include "ui/StatusCard.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvanel {

namespace {

constexpr int screenPadding = 20;
constexpr int screenSpacing = 12;
constexpr int clipboardButtonHeight = 32;

const QString readyText = QStringLiteral("Готово.");

// The placeholders "%@" of `format` replaced in order by `values`, in one
// pass (a value that holds "%@" stays as it is).
QString formatted(const QString& format, const QStringList& values)
{
    // Worked example: "%@ + %@" with the single value "A" gives "A + %@". The first placeholder
    // takes values[0]; the second finds next = 1 equal to the size and is copied as it stands.
    // Surplus values are ignored.
    static const QString placeholder = QStringLiteral("%@");
    QString result;
    qsizetype from = 0;
    qsizetype next = 0;
    for (qsizetype at = format.indexOf(placeholder); at >= 0; at = format.indexOf(placeholder, from)) {
        result += QStringView(format).mid(from, at - from);
        result += next < values.size() ? values.at(next) : placeholder;
        ++next;
        // Searching resumes in the format, after the placeholder, and never in the result, which
        // is why an inserted "%@" is not replaced again.
        from = at + placeholder.size();
    }
    result += QStringView(format).mid(from);
    return result;
}

KorvanelLabel* styledLabel(const InterfaceText& text, KorvanelFont font, QFont::Weight weight,
                           std::optional<KorvanelTextStyle> style)
{
    // Made without a parent; the layout it is added to gives it one, and with that an owner.
    auto* label = new KorvanelLabel(text);
    label->setFont(KorvanelStyles::font(font, weight));
    label->setTextStyle(style);
    label->setWordWrap(true);
    return label;
}

QPushButton* borderedButton(int minimumHeight = 0)
{
    auto* button = new QPushButton;
    KorvanelFocusRing::attach(button, 4);
    if (minimumHeight > 0)
        button->setMinimumHeight(minimumHeight);
    // Fixed in both directions, so the button keeps its hint's size instead of stretching with the
    // row or column.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

void setButton(QPushButton* button, const QString& russian, const QString& symbol, const QColor& color)
{
    // Stores the text already translated, so it has to be called again after a language change;
    // the refresh methods do this.
    button->setText(KorvanelLocalization::text(russian));
    button->setIcon(KorvanelSymbol::icon(symbol, color, KorvanelSymbol::pixelSizeFor(13)));
}

} // namespace

MiningModuleView::MiningModuleView(KorvanelModel& model, SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_settings(settings)
    , m_scroll(new QScrollArea(this))
    , m_field(new SettingsSearchField(InterfaceText::key(QStringLiteral("Например, どの, saitei или слово по-русски"))))
    , m_clipboard(borderedButton(clipboardButtonHeight))
    , m_clipboardError(styledLabel({}, KorvanelFont::callout, QFont::Normal, KorvanelTextStyle::secondary))
    , m_hint(styledLabel({}, KorvanelFont::callout, QFont::Normal, KorvanelTextStyle::secondary))
    , m_grammar(new GrammarResultsView(model, settings))
    , m_hits(new DictionarySearchResultsView(model, settings))
    , m_dictionaryStatus(new StatusCard)
    , m_capturedRow(new QWidget)
    , m_capturedSymbol(new KorvanelSymbolView(QString(), KorvanelSymbol::pixelSizeFor(12)))
    , m_capturedLabel(new KorvanelLabel)
    , m_back(borderedButton())
    , m_lookupSections(new SearchResultSectionsView)
    , m_lookupStatus(new StatusCard)
{
    // The widgets created in the initializer list mostly have no parent yet. Adding them to the
    // layouts below hands them to the scrolled content, so a new member widget must be placed in a
    // layout too or it would be left without an owner.
    setObjectName(QStringLiteral("miningModule"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus); // the controls inside take the focus; the keys they leave scroll it
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto* content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(screenPadding, screenPadding, screenPadding, screenPadding);
    column->setSpacing(screenSpacing);
    m_scroll->setWidget(content);

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    header->addWidget(styledLabel(InterfaceText::key(QStringLiteral("Японско-русский словарь")), KorvanelFont::title2,
                                  QFont::Bold, KorvanelTextStyle::primary));
    header->addWidget(
        styledLabel(InterfaceText::key(QStringLiteral(
                        "Кандзи, кана, ромадзи или русское слово — найдите нужное слово и сразу добавьте его в повторения.")),
                    KorvanelFont::body, QFont::Normal, KorvanelTextStyle::secondary));
    column->addLayout(header);

    // Search block.
    auto* search = new QVBoxLayout;
    search->setSpacing(10);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(10);
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    searchRow->addWidget(m_field, 1, Qt::AlignVCenter);
    searchRow->addWidget(m_clipboard, 0, Qt::AlignVCenter);
    search->addLayout(searchRow);
    search->addWidget(m_clipboardError);
    auto* hintRow = new QHBoxLayout;
    hintRow->setSpacing(6);
    auto* bulb = new KorvanelSymbolView(QStringLiteral("lightbulb"), KorvanelSymbol::pixelSizeFor(12));
    bulb->setTextStyle(KorvanelTextStyle::secondary);
    hintRow->addWidget(bulb, 0, Qt::AlignTop);
    hintRow->addWidget(m_hint, 1);
    search->addLayout(hintRow);
    column->addLayout(search);

    // The blocks below the search block, in their order.
    column->addWidget(m_grammar);
    column->addWidget(m_hits);
    column->addWidget(m_dictionaryStatus);
    auto* capturedRow = new QHBoxLayout(m_capturedRow);
    capturedRow->setContentsMargins(0, 0, 0, 0);
    capturedRow->setSpacing(6);
    m_capturedSymbol->setTextStyle(KorvanelTextStyle::secondary);
    m_capturedLabel->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_capturedLabel->setTextStyle(KorvanelTextStyle::secondary);
    m_capturedLabel->setLineLimit(2);
    // Ignored keeps a long captured text from widening the content: with the horizontal scroll bar
    // off, anything past the edge could not be reached.
    m_capturedLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    capturedRow->addWidget(m_capturedSymbol, 0, Qt::AlignTop);
    capturedRow->addWidget(m_capturedLabel, 1);
    column->addWidget(m_capturedRow);
    column->addWidget(m_back, 0, Qt::AlignLeft);
    column->addWidget(m_lookupSections);
    column->addWidget(m_lookupStatus);
    // Takes the spare height when few blocks are visible, so they stay together at the top.
    column->addStretch(1);

    connect(m_clipboard, &QPushButton::clicked, this, &MiningModuleView::lookUpClipboard);
    connect(m_back, &QPushButton::clicked, this, [this] { m_model.returnToDictionaryResults(); });
    m_hits->setOnSelect([this](const DictionaryHit& hit) { openHit(hit); });

    // Typing hands the query to the model; the model's query (also set by
    // the clipboard lookup) is what the field shows.
    connect(m_field, &SettingsSearchField::textChanged, this, [this](const QString& text) {
        // Breaks the loop between field and model: followQuery writes the model's query into the
        // field, which can report the change here, and equal text is not sent back.
        if (text != m_model.manualQuery())
            m_model.setManualQuery(text);
    });
    connect(&m_model, &KorvanelModel::manualQueryChanged, this, &MiningModuleView::followQuery);

    // Each of these can change which block is visible, so they all run the full refresh. Several
    // may arrive for one lookup; refresh derives everything from the model, so repeated runs are
    // harmless to the result.
    for (const auto signal : {&KorvanelModel::grammarResultsChanged, &KorvanelModel::capturedTextChanged,
                              &KorvanelModel::lookupResultChanged, &KorvanelModel::lookupResultsChanged,
                              &KorvanelModel::lookupExactQueriesChanged, &KorvanelModel::canReturnToDictionaryResultsChanged,
                              &KorvanelModel::statusChanged, &KorvanelModel::frequencyByWordChanged})
        connect(&m_model, signal, this, &MiningModuleView::refresh);
    connect(&m_model, &KorvanelModel::dictionaryResultsChanged, this, [this] {
        parkFocusLeaving(); // before the rows it may be on are gone
        // Sets the rows before refresh makes the list visible, so settleFocus finds the new rows
        // when it looks for the word that was open.
        m_hits->setHits(m_model.dictionaryResults());
        refresh();
    });
    // These affect just the clipboard button, its error and the shortcut named in the hint, so the
    // result blocks are left alone.
    for (const auto signal : {&KorvanelModel::isWorkingChanged, &KorvanelModel::clipboardMiningErrorChanged,
                              &KorvanelModel::globalShortcutKeyCodeChanged, &KorvanelModel::globalShortcutModifiersChanged})
        connect(&m_model, signal, this, &MiningModuleView::refreshSearchBlock);
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (SearchFrequencySetting::isAffectedBy(key))
            refresh();
    });

    // Signals report later changes only, so the state the model already has is copied here once,
    // after the connections are made.
    m_field->setText(m_model.manualQuery());
    m_hits->setHits(m_model.dictionaryResults());
    refreshSearchBlock();
    refresh();
}

MiningModuleView::~MiningModuleView() = default;

// ---- what the screen shows ----

QString MiningModuleView::trimmedQuery() const
{
    return text::trimmed(m_model.manualQuery());
}

bool MiningModuleView::showsGrammarBlock() const
{
    return !trimmedQuery().isEmpty();
}

MiningModuleView::DictionaryBlock MiningModuleView::dictionaryBlock() const
{
    // A list of hits wins over any status. The status card stands in for it only when there is a
    // query, no captured text, no looked-up word and a status other than the idle one.
    if (!m_model.dictionaryResults().isEmpty())
        return DictionaryBlock::hitList;
    const bool hasLookupHit = m_model.lookupResult() && m_model.lookupResult()->hit;
    // The model's status is compared with the idle text in the current interface language, because
    // the status is a display string and not a code.
    const QString& status = m_model.status();
    if (!trimmedQuery().isEmpty() && !m_model.capturedText() && !hasLookupHit && !status.isEmpty()
        && status != KorvanelLocalization::text(readyText))
        return DictionaryBlock::statusCard;
    return DictionaryBlock::nothing;
}

SearchFrequencyFilter MiningModuleView::frequencyFilter() const
{
    return SearchFrequencySetting::filter(m_settings);
}

QList<SearchResultSection<LookupHit>> MiningModuleView::resultSections() const
{
    // The query comes from the finished lookup and not from the field, which may already hold
    // newer typing. Without a lookup result it is empty.
    const QString query = m_model.lookupResult() ? m_model.lookupResult()->query : QString();
    return m_model.searchResultSections(m_model.lookupResults(), query, frequencyFilter(), m_model.lookupExactQueries());
}

MiningModuleView::LookupBlock MiningModuleView::lookupBlock() const
{
    // Sections come first, then the single hit, then the status of a captured text. A hit that the
    // filter rejects falls through: under onlyFrequent, a hit without a frequency shows the status
    // card if text was captured and nothing otherwise.
    if (!resultSections().isEmpty())
        return LookupBlock::sections;
    if (m_model.lookupResult() && m_model.lookupResult()->hit) {
        const LookupHit& hit = *m_model.lookupResult()->hit;
        bool passes = true;
        // The single hit does not pass through searchResultSections, so the filter is applied to
        // it here. frequentFirst concerns order alone and cannot reject a lone word.
        switch (frequencyFilter()) {
        case SearchFrequencyFilter::all:
        case SearchFrequencyFilter::frequentFirst: passes = true; break;
        case SearchFrequencyFilter::onlyFrequent: passes = m_model.hasFrequency(hit); break;
        case SearchFrequencyFilter::hideFrequent: passes = !m_model.hasFrequency(hit); break;
        }
        if (passes)
            return LookupBlock::singleCard;
    }
    if (m_model.capturedText())
        return LookupBlock::statusCard;
    return LookupBlock::nothing;
}

QString MiningModuleView::sourceName(CapturedText::Source source)
{
    return rawValue(source); // the Russian name is the raw value
}

QString MiningModuleView::sourceSymbol(CapturedText::Source source)
{
    switch (source) {
    case CapturedText::Source::accessibility: return QStringLiteral("text.cursor");
    case CapturedText::Source::clipboard: return QStringLiteral("doc.on.clipboard");
    case CapturedText::Source::screenOCR: return QStringLiteral("viewfinder");
    case CapturedText::Source::manual: return QStringLiteral("keyboard");
    }
    return {};
}

std::optional<QString> MiningModuleView::capturedTextLine() const
{
    // The captured text is shown until a word is found for it; from then on the card takes its
    // place.
    const bool hasLookupHit = m_model.lookupResult() && m_model.lookupResult()->hit;
    const std::optional<CapturedText>& captured = m_model.capturedText();
    if (hasLookupHit || !captured)
        return std::nullopt;
    // "name: text" reads the same in every interface language.
    return KorvanelLocalization::text(sourceName(captured->source)) + QStringLiteral(": ") + captured->normalized();
}

bool MiningModuleView::showsBackButton() const
{
    return m_model.canReturnToDictionaryResults();
}

QString MiningModuleView::hintText() const
{
    // The shortcut is read from the model each time, so the hint follows a changed key as soon as
    // refreshSearchBlock runs.
    return formatted(
        KorvanelLocalization::text(QStringLiteral("Совет: выделите текст в любом приложении и нажмите %@ для быстрого поиска.")),
        {GlobalHotKey::displayString(m_model.globalShortcutKeyCode(), m_model.globalShortcutModifiers())});
}

QList<LookupResultCard*> MiningModuleView::lookupCards() const
{
    QList<LookupResultCard*> cards;
    // Visibility is asked relative to this screen, so the cards are listed even while the screen
    // itself is hidden, for example behind another page.
    if (m_lookupSections->isVisibleTo(this)) {
        // The cast holds because the row maker in refreshLookupBlock creates nothing but
        // LookupResultCard. Another row type there would have to be handled here as well.
        for (QWidget* row : m_lookupSections->allRows())
            cards.append(static_cast<LookupResultCard*>(row));
    }
    if (m_singleCard && m_singleCard->isVisibleTo(this))
        cards.append(m_singleCard);
    return cards;
}

// ---- actions ----

void MiningModuleView::lookUpClipboard()
{
    // Keeps a second lookup from starting during a running one, also when the call does not come
    // from the button, which is disabled meanwhile.
    if (m_model.isWorking())
        return;
    // The model is a parameter and not a capture: parameters are copied into the coroutine and
    // outlive a suspension, while captures belong to the lambda, which is gone once this method
    // returns.
    const auto run = [](QPointer<KorvanelModel> model) -> QCoro::Task<void> {
        if (!model)
            co_return;
        QCoro::Task<void> lookup = model->mineClipboard(QGuiApplication::clipboard());
        co_await std::move(lookup);
    };
    QCoro::Task<void> task = run(QPointer<KorvanelModel>(&m_model));
    Q_UNUSED(task); // runs on by itself; the model publishes what it finds
}

void MiningModuleView::openHit(const DictionaryHit& hit)
{
    // The hit is taken by value because the row that supplied the reference may be removed while
    // the lookup is still running.
    const auto run = [](QPointer<KorvanelModel> model, DictionaryHit chosen) -> QCoro::Task<void> {
        if (!model)
            co_return;
        // The token comes from the model and not from this widget, so closing the screen does not
        // by itself cancel the lookup.
        QCoro::Task<void> lookup = model->lookupDictionaryHit(std::move(chosen), model->lifetimeToken());
        co_await std::move(lookup);
    };
    QCoro::Task<void> task = run(QPointer<KorvanelModel>(&m_model), hit);
    Q_UNUSED(task);
}

// ---- typing ----

void MiningModuleView::followQuery()
{
    // After typing both are equal and the field is left alone; it is rewritten only when the query
    // came from elsewhere.
    if (m_field->text() != m_model.manualQuery())
        m_field->setText(m_model.manualQuery());
    // A hidden screen starts no search. The query stays in the model, and showEvent schedules the
    // search when the screen appears.
    if (isVisible())
        scheduleSearch();
    refresh();
}

void MiningModuleView::scheduleSearch()
{
    // Like a task keyed by the query: it runs after the change has settled
    // (the clipboard lookup sets the query, then marks it as searched), and
    // changes in one turn of the event loop make one run.
    if (m_searchPosted)
        return;
    m_searchPosted = true;
    // With this screen as the context object, Qt drops the queued call if the screen is destroyed
    // first, so the captured pointer is not used after its end.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the search is started, so a query change that the search itself
            // causes can post another run.
            m_searchPosted = false;
            // Asked again because the screen may have been hidden between posting and running.
            if (isVisible())
                m_model.scheduleManualSearch();
        },
        Qt::QueuedConnection);
}

void MiningModuleView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Covers a query set while the screen was hidden, and the first showing.
    scheduleSearch();
}

void MiningModuleView::changeEvent(QEvent* event)
{
    // Button texts, the tooltip, the hint and the captured line are stored as finished strings, so
    // they are composed again in the new language.
    if (event->type() == QEvent::LanguageChange) {
        refreshSearchBlock();
        refresh();
    }
    QWidget::changeEvent(event);
}

// ---- drawing ----

void MiningModuleView::refreshSearchBlock()
{
    const QColor tint = resolve(KorvanelTextStyle::primary, KorvanelEnvironment::of(this));
    setButton(m_clipboard, QStringLiteral("Из буфера обмена"), QStringLiteral("doc.on.clipboard"), tint);
    m_clipboard->setToolTip(KorvanelLocalization::text(QStringLiteral("Найти слова из скопированного текста.")));
    m_clipboard->setEnabled(!m_model.isWorking());
    const std::optional<QString>& error = m_model.clipboardMiningError();
    // Verbatim, as the message is shown as it comes and is not looked up as a translation key.
    // Without an error the text is emptied and the label takes no space.
    m_clipboardError->setInterfaceText(InterfaceText::verbatim(error.value_or(QString())));
    m_clipboardError->setVisible(error.has_value());
    m_hint->setInterfaceText(InterfaceText::verbatim(hintText()));
}

void MiningModuleView::parkFocusLeaving()
{
    // The focus inside a block that is about to go waits on the screen
    // itself (so that hiding the block never sends it along the window's
    // chain to the sidebar) until the block it belongs in is shown.
    const DictionaryBlock dictionaryNow = dictionaryBlock();
    QWidget* focused = QApplication::focusWidget();
    const auto holdsFocus = [focused](const QWidget* block) { return block && focused && block->isAncestorOf(focused); };
    // The button still shows the previous state while the model holds the new one, and that
    // difference marks the return. It is lost once refresh updates the button, so this has to run
    // before.
    const bool returning = m_back->isVisible() && !showsBackButton(); // back to the results
    FocusGoal goal = FocusGoal::none;
    if (holdsFocus(m_hits) && dictionaryNow != DictionaryBlock::hitList) {
        goal = FocusGoal::lookup;
        // Remembers the opened word by its two texts and not by its row, since the row may be
        // deleted before the learner comes back.
        if (const auto* row = qobject_cast<const DictionaryHitRow*>(focused))
            m_openedWord = {row->hit().jp, row->hit().kana};
    } else if (returning && (focused == m_back || holdsFocus(m_lookupSections) || holdsFocus(m_singleCard))) {
        goal = FocusGoal::results;
    }
    // With nothing to park, an earlier goal stays in place. This lets the method run twice for one
    // change, as on new dictionary results: the second run finds the focus already on the screen
    // and keeps the goal.
    if (goal != FocusGoal::none) {
        m_focusGoal = goal;
        // Read before setFocus below, because afterwards the old widget no longer has the focus
        // and its state could not be told.
        m_focusFromKeyboard = KeyboardFocus::showsKeyboardFocus(focused);
        setFocus(Qt::OtherFocusReason);
    }
}

void MiningModuleView::refresh()
{
    // Has to precede every setVisible below: hiding a block that holds the focus makes Qt move the
    // focus on at once.
    parkFocusLeaving();
    m_grammar->setVisible(showsGrammarBlock());
    m_grammar->setPoints(m_model.grammarResults());

    const DictionaryBlock dictionary = dictionaryBlock();
    m_hits->setVisible(dictionary == DictionaryBlock::hitList);
    m_dictionaryStatus->setVisible(dictionary == DictionaryBlock::statusCard);
    if (dictionary == DictionaryBlock::statusCard)
        m_dictionaryStatus->setText(m_model.status());

    const std::optional<QString> line = capturedTextLine();
    m_capturedRow->setVisible(line.has_value());
    if (line) {
        m_capturedLabel->setInterfaceText(InterfaceText::verbatim(*line));
        // Reading the captured text without a check is fine here, as capturedTextLine returns a
        // line only when there is one.
        m_capturedSymbol->setSymbolName(sourceSymbol(m_model.capturedText()->source));
    }

    m_back->setVisible(showsBackButton());
    setButton(m_back, QStringLiteral("Вернуться к результатам поиска"), QStringLiteral("chevron.left"),
              resolve(KorvanelTextStyle::primary, KorvanelEnvironment::of(this)));

    refreshLookupBlock();
}

void MiningModuleView::refreshLookupBlock()
{
    // Computed once and used both for the rows and for choosing the block; lookupBlock, which
    // computes them again, is called only when they are empty.
    const QList<SearchResultSection<LookupHit>> sections = resultSections();
    const QList<GrammarPoint>& grammar = m_model.grammarResults();
    const SearchResultSectionsView::RowMaker<LookupHit> make = [this, &grammar](const LookupHit& hit) -> QWidget* {
        auto* card = new LookupResultCard(m_model, m_settings, hit, LookupResultCard::Options{true, true, true});
        card->setGrammarResults(grammar);
        return card;
    };
    // A row that is kept gets the new hit and grammar in place, so whatever the maker sets from
    // changing data must be set here too.
    const SearchResultSectionsView::RowUpdater<LookupHit> update = [&grammar](QWidget* row, const LookupHit& hit) {
        auto* card = static_cast<LookupResultCard*>(row);
        card->setHit(hit);
        card->setGrammarResults(grammar);
    };
    // Called for an empty list as well, so rows of an earlier lookup do not remain in the hidden
    // view.
    m_lookupSections->setSections(sections, make, update);

    const LookupBlock block = sections.isEmpty() ? lookupBlock() : LookupBlock::sections;
    m_lookupSections->setVisible(block == LookupBlock::sections);
    if (block == LookupBlock::singleCard) {
        const LookupHit& hit = *m_model.lookupResult()->hit;
        // The single card is created on first need and afterwards hidden and reused, with its hit
        // replaced, instead of being built anew for each lookup.
        if (!m_singleCard) {
            m_singleCard = new LookupResultCard(m_model, m_settings, hit, LookupResultCard::Options{true, true, true});
            auto* column = static_cast<QVBoxLayout*>(m_scroll->widget()->layout());
            // Inserted by the position of the status card, not at the end, where it would land
            // below the stretch.
            column->insertWidget(column->indexOf(m_lookupStatus), m_singleCard);
        } else {
            m_singleCard->setHit(hit);
        }
        m_singleCard->setGrammarResults(grammar);
        // Shown explicitly, both to undo an earlier hide and because a widget just added to a
        // layout may not be visible yet when settleFocus checks it a few lines on.
        m_singleCard->show();
    } else if (m_singleCard) {
        m_singleCard->hide();
    }
    m_lookupStatus->setVisible(block == LookupBlock::statusCard);
    if (block == LookupBlock::statusCard)
        m_lookupStatus->setText(m_model.status());
    // Last, because it looks for blocks that are visible, and their visibility is final only now.
    settleFocus();
}

void MiningModuleView::settleFocus()
{
    if (m_focusGoal == FocusGoal::none)
        return;
    if (QApplication::focusWidget() != this) {
        m_focusGoal = FocusGoal::none; // the learner moved it meanwhile
        return;
    }
    // Passes on how the focus was held before parking: a focus shown as keyboard focus returns
    // with the neutral reason, any other with the mouse reason.
    const Qt::FocusReason reason = m_focusFromKeyboard ? Qt::OtherFocusReason : Qt::MouseFocusReason;
    if (m_focusGoal == FocusGoal::lookup) {
        // The card's first control, once the card is there.
        for (const QWidget* area : {static_cast<QWidget*>(m_lookupSections), static_cast<QWidget*>(m_singleCard)}) {
            if (area && area->isVisible() && KeyboardFocus::focusFirstTabStop(area, reason)) {
                m_focusGoal = FocusGoal::none;
                return;
            }
        }
        // No card can take the focus yet, so the goal is kept and the next refresh tries again,
        // for example when the lookup result arrives after the list was cleared.
        return;
    }
    if (!m_hits->isVisible())
        return;
    // Cleared before the search for a row, since one of the fallbacks below ends the move even
    // when the word is no longer in the list.
    m_focusGoal = FocusGoal::none;
    // The row of the word that was open (the list may have been made anew).
    for (DictionaryHitRow* row : m_hits->findChildren<DictionaryHitRow*>()) {
        // Both texts must match: 辛い read からい and 辛い read つらい are separate rows, and the headword
        // alone could pick the wrong one.
        if (row->isVisible() && QStringList{row->hit().jp, row->hit().kana} == m_openedWord) {
            row->setFocus(reason);
            return;
        }
    }
    // Without the opened word the first control of the list takes the focus, and if the list has
    // none, the search field does, so the focus is not left on the screen itself.
    if (!KeyboardFocus::focusFirstTabStop(m_hits, reason))
        m_field->setFocus(reason);
}

} // namespace korvanel
