/*
 * Builds the daily review screen and keeps it in step with the model. One card widget is made once
 * and refilled from the first queue item: queue changes enter through `firstCardMayHaveChanged`,
 * status flags through `refresh`, and both end in parking and settling the keyboard focus.
 * `m_revealed` says which side of the card shows, `m_shownCardID` detects that another card came
 * first, and `m_cardContents` names the card the widgets were last filled with. Grades, undo and
 * loads run as coroutines on the model, whose signals bring the result back here. Review timing
 * runs while the screen is shown and the application is active.
 */
#include "review/ReviewModuleView.h"

#include "base/SettingsStore.h"
#include "core/KorvanelModel.h"
#include "model/JSONCodec.h"
#include "presentation/FrequencyChart.h"
#include "presentation/FuriganaText.h"
#include "presentation/PitchAccentGraph.h"
#include "review/ReviewAccessibility.h"
#include "review/ReviewAnswerView.h"
#include "review/ReviewQuotedBlock.h"
#include "review/SavedReviewContextView.h"
#include "ui/KeyboardFocus.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/StatusCard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

// Every texts that comes from the service or from an error is shown as
// plain text (KorvanelLabel, FuriganaText).
//
// Keyboard: every button takes Tab focus and presses with Space, as on any
// Linux desktop; Space that no focused control takes reaches the screen and
// reveals the answer. The focus never goes with a control that hides, is
// disabled or is replaced: it is parked on the screen first and then given
// to the card, so Space keeps working after every action.

namespace korvanel {

namespace {

const QString levelFilterKey = QStringLiteral("reviewLevelFilter");
const QString deckSelectionKey = QStringLiteral("reviewNewDeckID");
const QString furiganaModeKey = QStringLiteral("furiganaDisplayMode");

const QColor systemRed(255, 59, 48);

// The card: a rounded card frame whose top-trailing corner holds the
// word-audio row, 12 points in.
class ReviewCard : public KorvanelCardFrame {
public:
    explicit ReviewCard(QWidget* parent) : KorvanelCardFrame(16, 0.45, parent)
    {
        // The screen's keyboard home: Space here reveals, Tab goes on to the
        // card's buttons.
        setFocusPolicy(Qt::StrongFocus);
        KorvanelFocusRing::attach(this, 16);
    }

    // The overlay stands outside the card's layout, so it is placed by hand here and again after
    // each resize.
    void setOverlay(QWidget* overlay)
    {
        m_overlay = overlay;
        place();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        KorvanelCardFrame::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        if (!m_overlay)
            return;
        const QSize size = m_overlay->sizeHint();
        // Worked example: a card 600 wide with an overlay 96 wide puts it at 600 - 12 - 96 = 492;
        // in a right-to-left layout it stands at 12.
        const int x = layoutDirection() == Qt::RightToLeft ? 12 : width() - 12 - size.width();
        m_overlay->setGeometry(x, 12, size.width(), size.height());
        // Siblings made later would otherwise be painted over the overlay and take its clicks.
        m_overlay->raise();
    }

    // Turns null when the overlay is deleted, so a later resize places nothing.
    QPointer<QWidget> m_overlay;
};

KorvanelLabel* secondaryLabel(const InterfaceText& text, QWidget* parent)
{
    auto* label = new KorvanelLabel(text, parent);
    label->setTextStyle(KorvanelTextStyle::secondary);
    return label;
}

KorvanelLabel* wrappingLabel(const InterfaceText& text, KorvanelFont font, QWidget* parent)
{
    auto* label = new KorvanelLabel(text, parent);
    label->setFont(KorvanelStyles::font(font));
    label->setWordWrap(true);
    return label;
}

QString itemIdentity(const QList<QueueItem>& items)
{
    // An empty queue gives an empty identity, so running out of cards is noticed as a change from
    // a card whose id is not empty.
    return items.isEmpty() ? QString() : items.first().id();
}

} // namespace

// The order of the steps matters. `buildCard` links the error and undo buttons into the focus
// chain, so both must exist first; `refreshTexts` writes to the audio button that `buildCard`
// makes; and `updateCard` ends in `refresh`, which touches the header, the error block and the
// three main areas.
ReviewModuleView::ReviewModuleView(KorvanelModel& model, SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_settings(settings)
    , m_levelFilter(model.reviewLevelFilter())
    , m_deckSelection(settings.text(deckSelectionKey).value_or(QString()))
    , m_applicationState(QGuiApplication::applicationState())
{
    setObjectName(QStringLiteral("reviewModule"));
    installReviewAccessibility();
    // A click on the screen's background gives it the keys; Tab passes it by.
    setFocusPolicy(Qt::ClickFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // it scrolls with the keys its content leaves
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);
    scroll->setWidget(content);
    // The scroll area makes its content fill its background; the canvas
    // behind it is the same colour, so every paint would fill it twice.
    content->setAutoFillBackground(false);

    buildHeader(column);
    buildErrorBlock(column);

    m_cardHolder = new QWidget(content);
    m_cardHolderLayout = new QVBoxLayout(m_cardHolder);
    // Room for the card's focus ring, which stands outside it.
    m_cardHolderLayout->setContentsMargins(KorvanelFocusRing::outset, KorvanelFocusRing::outset, KorvanelFocusRing::outset,
                                           KorvanelFocusRing::outset);
    column->addWidget(m_cardHolder);

    m_progress = new QProgressBar(content);
    m_progress->setObjectName(QStringLiteral("reviewProgress"));
    // A range from 0 to 0 makes Qt draw a busy indicator, which claims no known amount of
    // progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(160);
    m_progressArea = new QWidget(content);
    m_progressArea->setMinimumHeight(160);
    auto* progressLayout = new QHBoxLayout(m_progressArea);
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    column->addWidget(m_progressArea);

    m_empty =
        new EmptyStateView(QStringLiteral("checkmark.circle"), InterfaceText::key(QStringLiteral("Повторений пока нет")),
                           InterfaceText::key(QStringLiteral("Нажмите обновить, чтобы проверить очередь на Korvanel.")), content);
    m_empty->setObjectName(QStringLiteral("reviewEmptyState"));
    column->addWidget(m_empty);

    m_undoButton = new QPushButton(content);
    m_undoButton->setObjectName(QStringLiteral("undoButton"));
    m_undoButton->setFlat(true);
    KorvanelFocusRing::attach(m_undoButton, 4);
    m_undoButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(m_undoButton, &QPushButton::clicked, this, [this] {
        // A QCoro task starts at once and goes on when its handle is destroyed, so dropping the
        // local variable does not cancel the undo. The other button handlers rely on the same.
        QCoro::Task<void> task = undo();
        Q_UNUSED(task);
    });
    column->addWidget(m_undoButton, 0, Qt::AlignLeading);
    column->addStretch(1);

    const auto refreshAll = [this] { refresh(); };
    // A queue change goes through the identity check that may turn the card back to its front. The
    // status flags need just `refresh`, which leaves the card's contents alone, and the counters
    // need just the header.
    connect(&m_model, &KorvanelModel::queueItemsChanged, this, [this] { firstCardMayHaveChanged(); });
    connect(&m_model, &KorvanelModel::reviewErrorChanged, this, refreshAll);
    connect(&m_model, &KorvanelModel::pendingReviewRequestChanged, this, refreshAll);
    connect(&m_model, &KorvanelModel::lastReviewUndoChanged, this, refreshAll);
    connect(&m_model, &KorvanelModel::isWorkingChanged, this, refreshAll);
    connect(&m_model, &KorvanelModel::isLoadingModuleChanged, this, refreshAll);
    connect(&m_model, &KorvanelModel::statsTodayChanged, this, [this] { refreshHeader(); });
    connect(&m_model, &KorvanelModel::reviewDueChanged, this, [this] { refreshHeader(); });
    connect(&m_model, &KorvanelModel::decksChanged, this, [this] { refreshHeader(); });
    connect(&m_model, &KorvanelModel::frequencyByWordChanged, this, [this] { updateCard(); });
    // The furigana mode decides whether the reading stands beside the word, so the card is
    // refilled; a filter or deck change may also need another queue.
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == furiganaModeKey)
            updateCard();
        else if (key == levelFilterKey || key == deckSelectionKey)
            selectionSettingChanged(key);
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { applicationStateChanged(state); });

    // Recorded before any queue change arrives, so a reload that keeps the same first card does
    // not count as a new one.
    m_shownCardID = itemIdentity(m_model.queueItems());
    buildCard();
    refreshTexts();
    updateCard();
}

ReviewModuleView::~ReviewModuleView() = default;

void ReviewModuleView::buildHeader(QVBoxLayout* column)
{
    auto* header = new QHBoxLayout;
    m_title = new KorvanelLabel(InterfaceText::key(QStringLiteral("Сегодня")), this);
    m_title->setFont(KorvanelStyles::font(KorvanelFont::title2, QFont::Bold));
    m_title->setTextStyle(KorvanelTextStyle::primary);
    header->addWidget(m_title);
    header->addStretch(1);

    // The two reference parameters receive the members that are updated later. The box is returned
    // so that a counter can be hidden together with its caption.
    const auto counter = [this](KorvanelLabel*& number, KorvanelLabel*& label, const QString& text) {
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        number = new KorvanelLabel(InterfaceText::verbatim(QString()), box);
        label = secondaryLabel(InterfaceText::key(text), box);
        row->addWidget(number);
        row->addWidget(label);
        return box;
    };
    QWidget* due = counter(m_dueCount, m_dueLabel, QStringLiteral("к повторению"));
    m_dueCount->setObjectName(QStringLiteral("dueCount"));
    header->addWidget(due);
    m_newCounter = counter(m_newCount, m_newLabel, QStringLiteral("новых"));
    m_newCount->setObjectName(QStringLiteral("newCount"));
    header->addWidget(m_newCounter);
    m_summary = secondaryLabel(InterfaceText::verbatim(QString()), this);
    m_summary->setObjectName(QStringLiteral("todaySummary"));
    header->addWidget(m_summary);
    column->addLayout(header);
}

void ReviewModuleView::buildErrorBlock(QVBoxLayout* column)
{
    m_errorBlock = new QWidget(this);
    m_errorBlock->setObjectName(QStringLiteral("reviewErrorBlock"));
    auto* block = new QVBoxLayout(m_errorBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(8);
    m_errorText = new KorvanelLabel(InterfaceText::verbatim(QString()), m_errorBlock);
    m_errorText->setObjectName(QStringLiteral("reviewErrorText"));
    m_errorText->setWordWrap(true);
    m_errorText->setTextColor(systemRed);
    block->addWidget(m_errorText);
    m_errorButton = new QPushButton(m_errorBlock);
    m_errorButton->setObjectName(QStringLiteral("reviewErrorButton"));
    KorvanelFocusRing::attach(m_errorButton, 4);
    m_errorButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(m_errorButton, &QPushButton::clicked, this, [this] {
        QCoro::Task<void> task = pressErrorButton();
        Q_UNUSED(task);
    });
    block->addWidget(m_errorButton, 0, Qt::AlignLeading);
    column->addWidget(m_errorBlock);
}

ReviewFigures::MainArea ReviewModuleView::mainArea() const
{
    return ReviewFigures::mainArea(!m_model.queueItems().isEmpty(), m_model.isLoadingModule(), m_model.reviewError().has_value());
}

// The button object exists from `buildCard` on, but callers get null unless a card is filled in
// and its answer is still hidden. The grade accessors want the opposite side of the card, and the
// audio accessor follows `m_showsAudio`, so callers must test each of these results.
QAbstractButton* ReviewModuleView::revealButton() const
{
    return m_cardContents && !m_revealed ? m_revealButton : nullptr;
}
QAbstractButton* ReviewModuleView::dontKnowButton() const
{
    return m_cardContents && m_revealed ? m_dontKnowButton : nullptr;
}
QAbstractButton* ReviewModuleView::knowButton() const
{
    return m_cardContents && m_revealed ? m_knowButton : nullptr;
}
QAbstractButton* ReviewModuleView::errorButton() const
{
    return m_errorButton;
}
QAbstractButton* ReviewModuleView::undoButton() const
{
    return m_undoButton;
}
QAbstractButton* ReviewModuleView::audioButton() const
{
    return m_cardContents && m_showsAudio ? m_audioButton : nullptr;
}
QWidget* ReviewModuleView::card() const
{
    return m_card;
}

// Brings visibility and enabled state in line with the model without refilling the card. It parks
// the focus of whatever is about to go, then changes the widgets, then settles the focus. If the
// widgets changed first, Qt would move the focus by itself, possibly to a button that the next
// Space would press.
void ReviewModuleView::refresh()
{
    refreshHeader();
    // Busy blocks all the buttons handled here. A pending grade blocks the grades and the undo but
    // not the error button, because that is the one that sends the grade again.
    const bool busy = m_model.isWorking() || m_model.isLoadingModule();
    const bool pending = m_model.pendingReviewRequest().has_value();
    const std::optional<QString>& error = m_model.reviewError();
    const ReviewFigures::MainArea area = mainArea();
    const bool showsUndo = m_model.lastReviewUndo().has_value();

    // What hides or is disabled gives up the focus first (see the top).
    const auto going = [this](QWidget* widget, bool goes) {
        if (widget && goes)
            parkFocusLeaving(widget);
    };
    // These conditions mirror the visibility and enabled states set further down; a change to one
    // side needs the same change on the other.
    going(m_errorBlock, !error.has_value());
    going(m_errorButton, busy);
    going(m_cardHolder, area != ReviewFigures::MainArea::card);
    going(m_empty, area != ReviewFigures::MainArea::empty);
    going(m_undoButton, !showsUndo || busy || pending);
    going(m_revealButton, busy);
    going(m_dontKnowButton, busy || pending);
    going(m_knowButton, busy || pending);

    m_errorBlock->setVisible(error.has_value());
    m_errorText->setInterfaceText(InterfaceText::verbatim(error.value_or(QString())));
    m_errorButton->setEnabled(!busy);

    // The `blank` area matches none of the three lines, so a failed load without a queue does not
    // show the text that there is nothing to review.
    m_cardHolder->setVisible(area == ReviewFigures::MainArea::card);
    m_progressArea->setVisible(area == ReviewFigures::MainArea::loading);
    m_empty->setVisible(area == ReviewFigures::MainArea::empty);

    m_undoButton->setVisible(showsUndo);
    m_undoButton->setEnabled(!busy && !pending);

    if (m_revealButton)
        m_revealButton->setEnabled(!busy);
    if (m_dontKnowButton)
        m_dontKnowButton->setEnabled(!busy && !pending);
    if (m_knowButton)
        m_knowButton->setEnabled(!busy && !pending);
    refreshTexts();
    // Comes last, since the card can take the focus only after its holder has been made visible.
    settleFocus();
}

// Moves the focus to the screen itself when `widget` or something inside it holds it, and
// remembers that it is owed to the card. Must be called before the widget is hidden or disabled;
// `settleFocus` completes the move.
void ReviewModuleView::parkFocusLeaving(QWidget* widget)
{
    QWidget* focused = QApplication::focusWidget();
    // `isAncestorOf` covers a focused child, such as a control within the answer area. Focus
    // already on the screen is left alone, so parking several widgets in a row keeps what the
    // first call recorded.
    if (!focused || focused == this || (focused != widget && !widget->isAncestorOf(focused)))
        return;
    m_focusParked = true;
    // Read before the focus moves, because afterwards the old control no longer shows how it was
    // reached.
    m_parkedFromKeyboard = KeyboardFocus::showsKeyboardFocus(focused);
    // Tells `focusInEvent` that this focus is the screen's own doing. Without the flag it would
    // pass the focus straight on to the card, which may be what is about to hide.
    m_parking = true;
    setFocus(Qt::OtherFocusReason);
    m_parking = false;
}

// Null while the card or anything around it is hidden, since `isVisible` takes the ancestors into
// account; the focus then stays parked.
QWidget* ReviewModuleView::focusHome() const
{
    if (m_card && m_card->isVisible() && m_card->isEnabled())
        return m_card;
    return nullptr;
}

void ReviewModuleView::settleFocus()
{
    if (!m_focusParked)
        return;
    // Parking put the focus on the screen, so any other holder means it has moved since, and
    // taking it back would interrupt the user.
    if (QApplication::focusWidget() != this) {
        m_focusParked = false; // the learner took it elsewhere meanwhile
        return;
    }
    // Without a card the screen keeps it, so that a Space never presses a
    // button nobody looks at; the next card takes it.
    QWidget* home = focusHome();
    // `m_focusParked` stays set, so a later `refresh` finishes the move once a card is visible.
    if (!home)
        return;
    m_focusParked = false;
    // The mouse reason is used when the parked control did not show keyboard focus, which carries
    // that distinction over to the card.
    home->setFocus(m_parkedFromKeyboard ? Qt::OtherFocusReason : Qt::MouseFocusReason);
}

void ReviewModuleView::orderFocusChain()
{
    // Parts made later (the saved context's) join the window's focus chain
    // at its end: put the card's controls between the error block and the
    // undo, the grades first after the card, so that Tab goes down the screen.
    QList<QWidget*> order{m_errorButton, m_card, m_revealButton, m_dontKnowButton, m_knowButton, m_audioButton};
    // Qt's focus chain is a ring, so the walk ends when it returns to the card. Widgets outside
    // the card are passed over, and those already listed are not added twice, which would pull
    // them out of their place.
    for (QWidget* w = m_card->nextInFocusChain(); w && w != m_card; w = w->nextInFocusChain()) {
        if (m_card->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !order.contains(w))
            order.append(w);
    }
    order.append(m_undoButton);
    // Each call puts the second widget right behind the first, so the pairs must be linked from
    // front to back: with A, B and C, A-B comes before B-C.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void ReviewModuleView::keyPressEvent(QKeyEvent* event)
{
    // Space that no control inside took: reveal, and nothing once revealed.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // A disabled button means the model is busy; Space then reveals nothing, just as a click
        // would not.
        if (m_revealButton && m_revealButton->isVisible() && m_revealButton->isEnabled())
            reveal();
        // Accepted even when there is nothing to reveal, so the key does not travel on to a parent
        // widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReviewModuleView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Focus given to the screen itself (the window's first focus, the sign-in,
    // the window coming back) goes on to the card; a click leaves it here.
    if (m_parking || event->reason() == Qt::MouseFocusReason)
        return;
    // Treats focus arriving on the screen as parked from the keyboard, so `settleFocus` hands it
    // to the card at once, or keeps it here until a card is visible.
    m_focusParked = true;
    m_parkedFromKeyboard = true;
    settleFocus();
}

void ReviewModuleView::refreshHeader()
{
    m_dueCount->setInterfaceText(InterfaceText::verbatim(QString::number(m_model.reviewQueueCount())));
    const qint64 fresh = m_model.newReviewCardCount();
    // At zero the counter for new cards disappears with its caption, whereas the due counter stays
    // and shows 0.
    m_newCounter->setVisible(fresh >= 1);
    m_newCount->setInterfaceText(InterfaceText::verbatim(QString::number(fresh)));
    const std::optional<QString> summary = ReviewFigures::todaySessionSummary(m_model.statsToday());
    m_summary->setVisible(summary.has_value());
    m_summary->setInterfaceText(InterfaceText::verbatim(summary.value_or(QString())));
}

// Sets the texts that are looked up as finished strings and so must be written again after a
// language change. Needs the audio button, so it may run only after `buildCard`.
void ReviewModuleView::refreshTexts()
{
    const bool pending = m_model.pendingReviewRequest().has_value();
    // One button has two jobs. The label follows the same test that `pressErrorButton` makes when
    // pressed, so the two must change together.
    m_errorButton->setText(
        KorvanelLocalization::text(pending ? QStringLiteral("Повторить отправку оценки") : QStringLiteral("Повторить загрузку")));
    m_undoButton->setText(KorvanelLocalization::text(QStringLiteral("Отменить последнюю оценку")));
    {
        const QString listen = KorvanelLocalization::text(QStringLiteral("Прослушать произношение"));
        m_audioButton->setToolTip(listen);
        m_audioButton->setAccessibleName(listen);
    }
}

// Makes the whole widget tree of the card once. `updateCard` and `showAnswer` refill, show and
// hide these parts, so the member pointers stay the same from card to card.
void ReviewModuleView::buildCard()
{
    auto* card = new ReviewCard(m_cardHolder);
    card->setObjectName(QStringLiteral("reviewCard"));
    m_card = card;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(18);

    auto* frontRow = new QHBoxLayout;
    frontRow->setSpacing(12);
    frontRow->addStretch(1);
    m_front = new FuriganaText(m_settings, QString(), card);
    m_front->setObjectName(QStringLiteral("reviewFront"));
    m_front->setFont(KorvanelStyles::systemFont(56, QFont::Medium));
    m_front->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    frontRow->addWidget(m_front, 0, Qt::AlignVCenter);
    // Placeholder arguments: the graph gets its pattern from `updateCard`, which also hides it for
    // items without a pitch accent.
    m_pitch = new PitchAccentGraph(QString(), 0, std::nullopt, false, std::nullopt, card);
    m_pitch->setObjectName(QStringLiteral("reviewPitch"));
    frontRow->addWidget(m_pitch, 0, Qt::AlignVCenter);
    m_separateReading = secondaryLabel(InterfaceText::verbatim(QString()), card);
    m_separateReading->setObjectName(QStringLiteral("reviewReading"));
    m_separateReading->setFont(KorvanelStyles::font(KorvanelFont::title3));
    frontRow->addWidget(m_separateReading, 0, Qt::AlignVCenter);
    m_frequency = new FrequencyChart(FrequencyInfo{}, std::nullopt, card);
    m_frequency->setObjectName(QStringLiteral("reviewFrequency"));
    frontRow->addWidget(m_frequency, 0, Qt::AlignVCenter);
    frontRow->addStretch(1);
    column->addLayout(frontRow);

    m_revealButton = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Показать ответ")), std::nullopt, 36, card);
    m_revealButton->setObjectName(QStringLiteral("revealButton"));
    connect(m_revealButton, &QAbstractButton::clicked, this, [this] { reveal(); });
    column->addWidget(m_revealButton, 0, Qt::AlignHCenter);

    m_divider = new KorvanelDivider(card);
    column->addWidget(m_divider);
    // Holds everything that belongs to the answer except the divider and the grades, so one hide
    // or show covers all of it.
    m_answerArea = new QWidget(card);
    m_answerArea->setObjectName(QStringLiteral("answerArea"));
    auto* area = new QVBoxLayout(m_answerArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(10);
    m_answer = new ReviewAnswerView(m_settings, QString(), m_answerArea);
    area->addWidget(m_answer);
    m_noTranslation = new KorvanelLabel(InterfaceText::key(QStringLiteral("Нет перевода")), m_answerArea);
    m_noTranslation->setObjectName(QStringLiteral("noTranslation"));
    m_noTranslation->setFont(KorvanelStyles::font(KorvanelFont::title2));
    area->addWidget(m_noTranslation);

    // Gives the example and the context block the same structure; the reference parameters receive
    // the members that `showAnswer` fills later.
    const auto quotedBlock = [&](const QString& name, FuriganaText*& sentence, KorvanelLabel*& translation) {
        auto* block = new ReviewQuotedBlock(4, m_answerArea);
        block->setObjectName(name);
        sentence = new FuriganaText(m_settings, QString(), block);
        sentence->setFont(KorvanelStyles::font(KorvanelFont::body));
        block->column()->addWidget(sentence);
        translation = wrappingLabel(InterfaceText::verbatim(QString()), KorvanelFont::callout, block);
        translation->setTextStyle(KorvanelTextStyle::secondary);
        block->column()->addWidget(translation);
        return block;
    };
    m_example = quotedBlock(QStringLiteral("exampleBlock"), m_exampleSentence, m_exampleTranslation);
    area->addWidget(m_example);
    m_savedContext = new SavedReviewContextView(m_model, m_settings, std::nullopt, std::nullopt, m_answerArea);
    area->addWidget(m_savedContext);
    m_context = quotedBlock(QStringLiteral("contextBlock"), m_contextSentence, m_contextTranslation);
    auto* heading = secondaryLabel(InterfaceText::key(QStringLiteral("Контекст")), m_context);
    heading->setFont(KorvanelStyles::font(KorvanelFont::callout, QFont::DemiBold));
    // Inserted at index 0 because `quotedBlock` has already added the sentence and the
    // translation, and the heading belongs above them.
    m_context->column()->insertWidget(0, heading);
    area->addWidget(m_context);
    column->addWidget(m_answerArea);

    auto* grades = new QHBoxLayout;
    grades->setSpacing(8);
    grades->addStretch(1);
    m_dontKnowButton = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Не знаю")), systemRed, 38, card);
    m_dontKnowButton->setObjectName(QStringLiteral("dontKnowButton"));
    m_knowButton = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Знаю")), std::nullopt, 38, card);
    m_knowButton->setObjectName(QStringLiteral("knowButton"));
    for (const auto& [button, rating] : {std::pair{m_dontKnowButton, 1}, std::pair{m_knowButton, 3}}) {
        // Each handler captures its own copy, as the loop's variable is gone by the time of a
        // click: `m_dontKnowButton` sends 1 and `m_knowButton` sends 3.
        const int value = rating;
        connect(button, &QAbstractButton::clicked, this, [this, value] {
            QCoro::Task<void> task = grade(value);
            Q_UNUSED(task);
        });
        grades->addWidget(button);
    }
    grades->addStretch(1);
    column->addLayout(grades);

    m_audioButton = new LookupHeaderButton(InterfaceText::verbatim(QString()), std::nullopt, 96, 36, card);
    m_audioButton->setObjectName(QStringLiteral("wordAudioButton"));
    m_audioButton->setSymbolName(QStringLiteral("speaker.wave.2.fill"));
    connect(m_audioButton, &QAbstractButton::clicked, this, [this] {
        // Reads the queue at the moment of the click, so the one connection serves whichever card
        // is first by then.
        const QList<QueueItem>& queue = m_model.queueItems();
        if (queue.isEmpty())
            return;
        QCoro::Task<void> task =
            m_model.playAudio(ReviewFigures::frontText(queue.first()), ReviewFigures::readingText(queue.first()),
                              m_model.lifetimeToken()); // the model may go while the clip loads
        Q_UNUSED(task);
    });
    card->setOverlay(m_audioButton);
    m_cardHolderLayout->addWidget(card);
    // Stays hidden until `updateCard` has filled it, so its empty parts are not seen.
    card->hide();
    orderFocusChain();
}

// Refills the card from the first queue item and applies `m_revealed`. Code that changes
// `m_revealed` must call this afterwards, because `refresh` alone does not switch between the
// question and the answer.
void ReviewModuleView::updateCard()
{
    const QList<QueueItem>& items = m_model.queueItems();
    if (items.isEmpty()) {
        // The focus leaves while the card is still visible; with no card to return to, it then
        // waits on the screen.
        parkFocusLeaving(m_card);
        m_card->hide();
        // With no contents the accessors for the card's buttons return null, and whichever card
        // comes next counts as new.
        m_cardContents.reset();
        refresh();
        return;
    }
    const QueueItem& item = items.first();
    // A control of the card that shows another card's part gives up the
    // focus to the card (see the top); the card itself keeps it.
    const QString identity = item.id();
    // A refill of the same card, for instance when its frequency arrives, skips this step and
    // leaves the focus on the button that has it.
    if (m_cardContents != identity) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && focused != m_card && m_card->isAncestorOf(focused))
            parkFocusLeaving(focused);
        m_cardContents = identity;
    }
    const QColor accent = KorvanelEnvironment::of(this).korvanelAccent;
    const QString front = ReviewFigures::frontText(item);
    const QString reading = ReviewFigures::readingText(item);

    m_card->setAccessibleName(front);
    m_front->setValue(ReviewFigures::furiganaValue(front, reading));
    // The pattern is set only when the item has an accent position; otherwise the graph keeps the
    // old one and is hidden.
    const std::optional<qint64> accentPosition = item.pitchAccent();
    if (accentPosition) {
        m_pitch->setPattern(reading, int(*accentPosition));
        m_pitch->setColor(accent);
    }
    m_pitch->setVisible(accentPosition.has_value());
    // The graph is built from the reading too, so the separate label appears only for an item
    // without a pitch accent, and then only in the "hidden" mode with a reading that is not empty.
    const bool separate = !accentPosition && ReviewFigures::showsSeparateReading(m_settings.text(furiganaModeKey), reading);
    if (separate)
        m_separateReading->setInterfaceText(InterfaceText::verbatim(reading));
    m_separateReading->setVisible(separate);
    // The lookup may find nothing yet. `frequencyByWordChanged` runs this method again, so the
    // chart can appear on a card that is already showing.
    const std::optional<FrequencyInfo> frequency = m_model.frequency(QStringList{front, reading});
    if (frequency) {
        m_frequency->setFrequency(*frequency);
        m_frequency->setColor(accent);
    }
    m_frequency->setVisible(frequency.has_value());

    // What goes gives up the focus before it hides.
    if (m_revealed) {
        parkFocusLeaving(m_revealButton);
        m_revealButton->hide();
        showAnswer(item);
    } else {
        // All three go together when the card shows its front. Each is asked separately because
        // the grade buttons are not inside the answer area.
        for (QWidget* going :
             {static_cast<QWidget*>(m_answerArea), static_cast<QWidget*>(m_dontKnowButton), static_cast<QWidget*>(m_knowButton)})
            parkFocusLeaving(going);
        m_divider->hide();
        m_answerArea->hide();
        m_dontKnowButton->hide();
        m_knowButton->hide();
        m_revealButton->show();
    }
    // Kept as a member because `audioButton` answers from it instead of from the widget's
    // visibility.
    m_showsAudio = ReviewFigures::showsAudioButton(item);
    if (!m_showsAudio)
        parkFocusLeaving(m_audioButton);
    m_audioButton->setVisible(m_showsAudio);
    // Shown now rather than by the layout's queued show, so the card is
    // there for the next key press.
    m_card->show();
    // Repeated on each refill, because filling the answer may have added controls that sit at the
    // end of the window's chain.
    orderFocusChain();
    // Last, because it enables the buttons for the current state and gives any parked focus to a
    // card that is visible by now.
    refresh();
}

// Fills the answer side and then shows it. Every part is either set or hidden on each call,
// because the widgets still hold what the previous card left in them.
void ReviewModuleView::showAnswer(const QueueItem& item)
{
    const QString answerText = ReviewFigures::answerText(item);
    m_answer->setValue(answerText);
    // Exactly one of the two is visible. The test is on the untrimmed text, so an answer of blanks
    // alone does not bring up the "Нет перевода" label.
    m_answer->setVisible(!answerText.isEmpty());
    m_noTranslation->setVisible(answerText.isEmpty());

    const bool example = ReviewFigures::showsExample(item);
    // `showsExample` is true only for a text that is present, which is what allows the optional to
    // be dereferenced inside the branch.
    if (example) {
        m_exampleSentence->setValue(*item.exampleJp);
        const bool translated = ReviewFigures::showsExampleTranslation(item);
        // An empty string replaces the translation of the previous card when this one has none.
        m_exampleTranslation->setInterfaceText(InterfaceText::verbatim(translated ? *item.exampleRu : QString()));
        m_exampleTranslation->setVisible(translated);
    }
    m_example->setVisible(example);

    // Passed on even when both values are absent, so that the view is told this card has no saved
    // context.
    m_savedContext->setContext(item.textContext, item.video);

    const bool context = ReviewFigures::showsContext(item);
    if (context) {
        // Both optionals are known to be present here, because `showsContext` tests the context
        // and its sentence.
        m_contextSentence->setValue(*item.context->jp);
        const bool translated = ReviewFigures::showsContextTranslation(item);
        m_contextTranslation->setInterfaceText(InterfaceText::verbatim(translated ? *item.context->ru : QString()));
        m_contextTranslation->setVisible(translated);
    }
    m_context->setVisible(context);

    m_divider->show();
    // Comes after the filling, so the answer area appears with the texts of this card.
    m_answerArea->show();
    m_dontKnowButton->show();
    m_knowButton->show();
}

void ReviewModuleView::reveal()
{
    // A second call changes nothing, so a click and a Space in close succession reveal once.
    if (m_revealed)
        return;
    m_revealed = true;
    updateCard();
}

void ReviewModuleView::firstCardMayHaveChanged()
{
    const QString identity = itemIdentity(m_model.queueItems());
    // A reload that adds cards behind the first one keeps the identity, so an open answer stays
    // open. Another first card turns the screen back to the question.
    if (identity != m_shownCardID) {
        m_shownCardID = identity;
        m_revealed = false;
        // Timing starts here only for a card that can be seen; otherwise `sceneBecameVisible`
        // starts it when the screen or the application comes forward.
        if (m_isShown && isSceneActive())
            m_model.beginReviewTiming();
    }
    // Runs even for the same identity, because the item may have come back with other fields.
    updateCard();
}

void ReviewModuleView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // `m_isShown` marks a visit to the screen, so a repeated show event within the same visit
    // neither turns the card over nor restarts the timing.
    if (m_isShown)
        return;
    m_isShown = true;
    // The keys come here when nothing visible has them; a sidebar being
    // walked with the arrows keeps them.
    const QWidget* focused = QApplication::focusWidget();
    // The focus given here reaches `focusInEvent`, which passes it on to the card.
    if (!focused || !focused->isVisible())
        setFocus(Qt::OtherFocusReason);
    // Read again, so that the next settings signal is compared with the selection in force at this
    // visit.
    m_levelFilter = m_model.reviewLevelFilter();
    m_deckSelection = m_settings.text(deckSelectionKey).value_or(QString());
    // A return to the screen starts at the question, even if the answer was open when it was left.
    if (m_revealed) {
        m_revealed = false;
        updateCard();
    }
    if (isSceneActive())
        sceneBecameVisible();
}

void ReviewModuleView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Qt also sends a hide event when the window is minimised, while `isVisible` stays true. That
    // does not end the visit, and the matching show event is then ignored by `m_isShown`.
    if (!m_isShown || isVisible())
        return;
    m_isShown = false;
    m_model.endReviewTiming();
}

void ReviewModuleView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The button texts are stored already translated, and so is the summary in the header, so
        // both are looked up again in the new language.
        refreshTexts();
        refreshHeader();
    }
}

// The common entry for a screen that comes into view and an application that becomes active while
// the screen is shown.
void ReviewModuleView::sceneBecameVisible()
{
    m_model.beginReviewTiming();
    // A load cancelled when the screen went away is loaded again, so an
    // empty screen never claims there is nothing to review.
    if (!m_model.hasLoadedReviewQueue() && !m_model.pendingReviewRequest() && !m_model.isLoadingModule()) {
        // Not reached while a grade is pending or a load is running, so neither gets a second load
        // on top of it. Both arguments are false: nothing is forced here.
        QCoro::Task<void> task = loadQueue(false, false);
        Q_UNUSED(task);
    }
}

void ReviewModuleView::selectionSettingChanged(const QString& key)
{
    const QString value =
        key == levelFilterKey ? m_model.reviewLevelFilter() : m_settings.text(deckSelectionKey).value_or(QString());
    QString& seen = key == levelFilterKey ? m_levelFilter : m_deckSelection;
    // A signal can arrive without a real change of value; stopping here spares the card from
    // turning over and the queue from being loaded again.
    if (value == seen)
        return;
    // Recorded even while the screen is hidden; in that case no load is started from here.
    seen = value;
    refreshHeader();
    if (!m_isShown)
        return;
    // Turned back before the load starts, so the wait does not show an open answer from the old
    // selection.
    m_revealed = false;
    updateCard();
    // Forced, because the queue at hand was loaded for the old selection.
    QCoro::Task<void> task = loadQueue(true, false);
    Q_UNUSED(task);
}

void ReviewModuleView::applicationStateChanged(Qt::ApplicationState state)
{
    const bool wasActive = m_applicationState == Qt::ApplicationActive;
    // Stored before the early return, so `isSceneActive` is right when the screen is shown later.
    m_applicationState = state;
    const bool isActive = state == Qt::ApplicationActive;
    // Only crossing the active state counts: a step from inactive to hidden ends here, as does any
    // change while the screen is not shown.
    if (wasActive == isActive || !m_isShown)
        return;
    if (isActive)
        sceneBecameVisible();
    else
        m_model.endReviewTiming();
}

bool ReviewModuleView::isSceneActive() const
{
    return m_applicationState == Qt::ApplicationActive;
}

// Sends a grade for the current card and, if it succeeds, returns the screen to the question. The
// card is turned over only after the answer, so a failed grade leaves it open for another try.
QCoro::Task<void> ReviewModuleView::grade(int rating)
{
    // The view may be destroyed while the coroutine waits, so the members are used again only
    // after this pointer has been tested.
    const QPointer<ReviewModuleView> self(this);
    KorvanelModel& model = m_model;
    // The task runs up to its first wait right here. It is kept and awaited further down so that
    // the preparation of the next card can be queued in between.
    QCoro::Task<void> sent = model.rateCurrentCard(rating);
    // Once the grade is on its way: the wait for its answer has room for it.
    if (model.pendingReviewRequest())
        QTimer::singleShot(0, this, [this] { prepareNextCard(); });
    co_await std::move(sent);
    // The pointer is tested first, so the model is not asked when the view is gone.
    if (!self || model.reviewError())
        co_return;
    // When another card came first, `firstCardMayHaveChanged` has already done this. The step
    // matters when the identity stays the same, as when the graded card is again the first in the
    // queue.
    if (m_revealed) {
        m_revealed = false;
        updateCard();
    }
}

void ReviewModuleView::prepareNextCard()
{
    const QList<QueueItem>& items = m_model.queueItems();
    // Checked again because this runs on a later turn of the event loop: the grade may be settled
    // by then, and index 1 would no longer be the card that comes next.
    if (items.size() < 2 || !m_model.pendingReviewRequest())
        return;
    const QueueItem& next = items.at(1);
    // Uses the same reading and position that `updateCard` will pass to `setPattern` when this
    // card becomes the first.
    if (const std::optional<qint64> accent = next.pitchAccent())
        m_pitch->prepare(ReviewFigures::readingText(next), int(*accent));
}

QCoro::Task<void> ReviewModuleView::pressErrorButton()
{
    const QPointer<ReviewModuleView> self(this);
    KorvanelModel& model = m_model;
    // Without a grade waiting, the error came from elsewhere and the queue is loaded anew. With
    // one waiting, the grade goes first, and the queue is not reloaded from here.
    if (!model.pendingReviewRequest()) {
        co_await model.loadQueue(true, true);
        co_return;
    }
    co_await model.retryPendingReview();
    // Ends like `grade`: after another failure the answer stays open and the button can be pressed
    // again.
    if (!self || model.reviewError())
        co_return;
    if (m_revealed) {
        m_revealed = false;
        updateCard();
    }
}

QCoro::Task<void> ReviewModuleView::undo()
{
    // Nothing of the view is used after the wait, so no guard is needed; a card that returns to
    // the front of the queue arrives through `queueItemsChanged`.
    co_await m_model.undoLastReview();
}

QCoro::Task<void> ReviewModuleView::loadQueue(bool force, bool refreshServer)
{
    // Wraps the model's call without using the view afterwards; the result reaches the screen
    // through the model's signals.
    co_await m_model.loadQueue(force, refreshServer);
}

} // namespace korvanel
