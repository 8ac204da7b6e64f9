/*
 * Keeps the text drafts in the members as the source of what the widgets show. User edits go into
 * a draft, from there through a static parser into the model's pending requests, and refresh()
 * then writes the drafts back into the widgets. Model signals take the other way: they may pick a
 * deck or load drafts from the model's records, and loading by itself queues nothing. Because
 * refresh() also moves the slider, m_updating marks that time so the move isn't taken for an edit.
 * Drafts are first loaded when the view is shown, after a statistics load if there is no user yet.
 */
#include "review/ServerStudySettingsView.h"

#include "base/Errors.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "model/IntegerText.h"
#include "model/KorvanelLocalization.h"
#include "review/ReviewSettingsView.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/SettingsSection.h"
#include "ui/SettingsSelectLabel.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace korvanel {

namespace {

// Inclusive. The account field's placeholder spells out the same range as plain text, so the two
// have to change together.
constexpr qint64 accountMaximum = 500;
// These two bound the slider's handle and nothing else: a draft outside them keeps its text, and
// whether it may be sent is decided by the request's isValid().
constexpr double retentionMinimum = 70;
constexpr double retentionMaximum = 99;
// Where the handle rests while the draft is empty. It is a position for display and isn't stored
// as a draft.
constexpr double retentionDefault = 80;
// The slider moves in hundredths, so a position between two whole numbers
// is reported as it is and rounded here.
constexpr int sliderScale = 100;

// A number field: borderless, right-aligned, on a rounded canvas.
class LimitField : public QLineEdit {
public:
    explicit LimitField(QWidget* parent) : QLineEdit(parent)
    {
        setFrame(false);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setTextMargins(10, 5, 10, 5);
        setFixedSize(100, 32);
        setAttribute(Qt::WA_MacShowFocusRect, false);
        // The transparent background lets the canvas painted first in paintEvent() show behind the
        // text.
        setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        KorvanelFocusRing::attach(this, 9);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner block ends this painter before the base class opens its own, since Qt
            // allows one active painter on a widget at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 9, 9);
            painter.setClipPath(path);
            KorvanelStyles::paintCanvas(painter, QRectF(rect()), KorvanelEnvironment::of(this));
        }
        QLineEdit::paintEvent(event);
    }
};

// The retention row answers a right click with its one action.
class RetentionRow : public QWidget {
public:
    RetentionRow(QMenu* menu, QWidget* parent) : QWidget(parent), m_menu(menu) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override { m_menu->popup(event->globalPos()); }

private:
    // Not owned here: the view creates the menu as its own child, and adds the action after this
    // row has been built.
    QMenu* m_menu;
};

QString deckTitle(const Deck& deck)
{
    return deck.path ? *deck.path : deck.name;
}

} // namespace

// Out-of-range values are refused, not clamped: "0" and "500" give a request, "501" and "-1" give
// none.
std::optional<AccountStudyLimitsRequest> ServerStudySettingsView::accountLimits(const QString& vocabPerDay)
{
    const std::optional<qint64> value = integerFromText(vocabPerDay);
    if (!value || *value < 0 || *value > accountMaximum)
        return std::nullopt;
    AccountStudyLimitsRequest request;
    request.vocabPerDay = *value;
    return request;
}

std::optional<DeckStudyLimitsRequest> ServerStudySettingsView::deckLimits(const QString& newPerDay, const QString& reviewsPerDay,
                                                                          const QString& retention)
{
    DeckStudyLimitsRequest request;
    // Returns whether the text is usable. An empty text is, and leaves its field in the request
    // untouched, which is how a limit is left to be inherited; a text that can't be read makes the
    // whole request fail.
    const auto read = [](const QString& text, std::optional<qint64>& into) {
        if (text.isEmpty())
            return true;
        into = integerFromText(text);
        return into.has_value();
    };
    if (!read(newPerDay, request.newPerDay) || !read(reviewsPerDay, request.reviewsPerDay)
        || !read(retention, request.desiredRetentionPercent))
        return std::nullopt;
    // No ranges are checked in this function; they are the record's own rule.
    if (!request.isValid())
        return std::nullopt;
    return request;
}

double ServerStudySettingsView::sliderPosition(const QString& retention)
{
    bool ok = false;
    const double value = retention.toDouble(&ok);
    return ok && std::isfinite(value) ? value : retentionDefault;
}

QString ServerStudySettingsView::retentionDraft(double position)
{
    return QString::number(qint64(std::round(position)));
}

QUrl ServerStudySettingsView::settingsPage()
{
    QUrl url = KorvanelAPIClient::baseUrl();
    // Replaces whatever path the base URL carries, so the page is addressed from the root of the
    // host.
    url.setPath(QStringLiteral("/settings"));
    return url;
}

// Members are initialised in the order the header declares them, so m_deckRows must stay declared
// before the two deck fields that take it as their parent. The retention row, its slider and its
// label are made in the body and must exist before refresh() runs at the end.
ServerStudySettingsView::ServerStudySettingsView(KorvanelModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_accountField(new LimitField(this))
    , m_deckButton(new ReviewSelectionButton(this))
    , m_deckRows(new QWidget(this))
    , m_deckNewField(new LimitField(m_deckRows))
    , m_deckReviewsField(new LimitField(m_deckRows))
    , m_retentionMenu(new QMenu(this))
    , m_saveError(new KorvanelLabel(InterfaceText(), this))
{
    setObjectName(QStringLiteral("serverStudySettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The title is a localisation key used twice, for the visible label and for the field's
    // accessible name. The returned layout has no parent until the caller adds it to a column.
    const auto limitRow = [](QWidget* owner, const QString& title, QLineEdit* field, const InterfaceText& placeholder) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 4, 0, 4);
        row->addWidget(new KorvanelLabel(InterfaceText::key(title), owner), 0, Qt::AlignVCenter);
        row->addStretch(1);
        field->setPlaceholderText(placeholder.shown());
        field->setAccessibleName(KorvanelLocalization::text(title));
        row->addWidget(field, 0, Qt::AlignVCenter);
        return row;
    };
    m_accountField->setObjectName(QStringLiteral("accountVocabPerDay"));
    // "0–500" reads the same in every language.
    column->addLayout(
        limitRow(this, QStringLiteral("Новых слов в день"), m_accountField, InterfaceText::verbatim(QStringLiteral("0–500"))));
    column->addWidget(new SettingsDivider(this));

    auto* deckRow = new QHBoxLayout;
    deckRow->setContentsMargins(0, 4, 0, 4);
    deckRow->addWidget(new KorvanelLabel(InterfaceText::key(QStringLiteral("Настройки колоды")), this), 0, Qt::AlignVCenter);
    deckRow->addStretch(1);
    m_deckButton->setObjectName(QStringLiteral("studyDeckMenu"));
    deckRow->addWidget(m_deckButton, 0, Qt::AlignVCenter);
    column->addLayout(deckRow);

    auto* deckColumn = new QVBoxLayout(m_deckRows);
    deckColumn->setContentsMargins(0, 0, 0, 0);
    deckColumn->setSpacing(0);
    const InterfaceText inherit = InterfaceText::key(QStringLiteral("Наследовать"));
    m_deckNewField->setObjectName(QStringLiteral("deckNewPerDay"));
    m_deckReviewsField->setObjectName(QStringLiteral("deckReviewsPerDay"));
    deckColumn->addLayout(limitRow(m_deckRows, QStringLiteral("Новых карточек в день"), m_deckNewField, inherit));
    deckColumn->addLayout(limitRow(m_deckRows, QStringLiteral("Повторений в день"), m_deckReviewsField, inherit));

    m_retentionRow = new RetentionRow(m_retentionMenu, m_deckRows);
    auto* retention = new QHBoxLayout(m_retentionRow);
    retention->setContentsMargins(0, 8, 0, 8);
    retention->setSpacing(12);
    retention->addWidget(new KorvanelLabel(InterfaceText::key(QStringLiteral("Желаемое усвоение, %")), m_retentionRow));
    retention->addStretch(1);
    m_slider = new QSlider(Qt::Horizontal, m_retentionRow);
    m_slider->setObjectName(QStringLiteral("deckRetentionSlider"));
    // 7000 to 9900 in slider units. Setting the range moves the value up from 0, and since
    // valueChanged is connected further down, that move doesn't become a draft.
    m_slider->setRange(int(retentionMinimum * sliderScale), int(retentionMaximum * sliderScale));
    m_slider->setFixedSize(180, 22);
    m_slider->setTracking(true);
    KorvanelFocusRing::attach(m_slider, 8);
    retention->addWidget(m_slider, 0, Qt::AlignVCenter);
    m_retentionValue = new KorvanelLabel(InterfaceText(), m_retentionRow);
    m_retentionValue->setObjectName(QStringLiteral("deckRetentionValue"));
    // Qt 6.4 sets no OpenType features; the system font's digits are tabular.
    m_retentionValue->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_retentionValue->setTextStyle(KorvanelTextStyle::secondary);
    // A fixed width keeps the slider in place while the text changes between a dash and a
    // percentage.
    m_retentionValue->setFixedWidth(52);
    m_retentionValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    retention->addWidget(m_retentionValue, 0, Qt::AlignVCenter);
    deckColumn->addWidget(m_retentionRow);
    column->addWidget(m_deckRows);

    auto* linkRow = new QHBoxLayout;
    linkRow->setContentsMargins(0, 4, 0, 4);
    auto* link = new QPushButton(KorvanelLocalization::text(QStringLiteral("Настройки SRS на сайте")), this);
    link->setObjectName(QStringLiteral("srsSettingsLink"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    KorvanelFocusRing::attach(link, 4);
    link->setFont(KorvanelStyles::font(KorvanelFont::callout));
    link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; color: %1; }")
                            .arg(KorvanelEnvironment::of(this).korvanelAccent.name()));
    connect(link, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(settingsPage()); });
    linkRow->addWidget(link);
    linkRow->addStretch(1);
    column->addLayout(linkRow);

    m_saveError->setObjectName(QStringLiteral("studySettingsSaveError"));
    m_saveError->setTextColor(QColor(255, 59, 48));
    m_saveError->setWordWrap(true);
    m_saveError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_saveError);

    connect(m_retentionMenu->addAction(KorvanelLocalization::text(QStringLiteral("Наследовать"))), &QAction::triggered, this,
            &ServerStudySettingsView::inheritRetention);

    // textEdited is emitted for the user's edits and not for setText(), so the fields need no
    // guard against refresh().
    connect(m_accountField, &QLineEdit::textEdited, this, &ServerStudySettingsView::setAccountDraft);
    connect(m_deckNewField, &QLineEdit::textEdited, this,
            [this](const QString& text) { setDeckDraft(DeckDraft::newPerDay, text); });
    connect(m_deckReviewsField, &QLineEdit::textEdited, this,
            [this](const QString& text) { setDeckDraft(DeckDraft::reviewsPerDay, text); });
    // valueChanged, unlike textEdited, also reports moves made by code. Without the guard,
    // refresh() placing the handle at 8000 for an inherited retention would store "80" as a draft
    // and queue it for saving.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_updating)
            moveRetention(double(value) / sliderScale);
    });

    connect(&m_model, &KorvanelModel::decksChanged, this, [this] {
        const QStringList ids = deckIDs();
        // The selection is looked at again when the ids or their order differ. New titles or
        // limits for the same decks leave the drafts as they are, so they don't replace what is
        // being typed.
        if (ids != m_knownDeckIDs) {
            m_knownDeckIDs = ids;
            selectAvailableDeck();
        }
        // Done on each signal, since titles can change while the ids stay the same.
        rebuildDeckMenu();
        refresh();
    });
    connect(&m_model, &KorvanelModel::userChanged, this, [this] {
        const std::optional<qint64> value = m_model.user() ? m_model.user()->vocabPerDay : std::nullopt;
        // An unchanged value stops here, so a field the user has just emptied isn't filled again
        // by an unrelated change to the profile.
        if (value == m_knownVocabPerDay)
            return;
        m_knownVocabPerDay = value;
        // Only an empty draft takes the new value: with "30" typed and 20 arriving, the field
        // keeps "30".
        if (m_vocabPerDay.isEmpty() && value) {
            m_vocabPerDay = QString::number(*value);
            refresh();
        }
    });
    connect(&m_model, &KorvanelModel::isAuthenticatedChanged, this, [this] {
        // Drops the selected deck and its drafts first, so they don't carry over from one session
        // to the next. With a user signed in, a deck is then chosen afresh.
        deckIDChanged(QString());
        if (m_model.isAuthenticated()) {
            loadAccountDraft();
            selectAvailableDeck();
        } else {
            m_vocabPerDay.clear();
        }
        refresh();
    });
    connect(&m_model, &KorvanelModel::studySettingsSaveErrorChanged, this, &ServerStudySettingsView::refresh);

    // Records the starting state, so that a later signal carrying the same ids or the same value
    // doesn't count as a change. The drafts stay empty until the view is shown.
    m_knownDeckIDs = deckIDs();
    m_knownVocabPerDay = m_model.user() ? m_model.user()->vocabPerDay : std::nullopt;
    rebuildDeckMenu();
    refresh();
}

QStringList ServerStudySettingsView::deckIDs() const
{
    QStringList ids;
    for (const Deck& deck : m_model.decks())
        ids.append(deck.id);
    return ids;
}

void ServerStudySettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Reloading then would overwrite edited drafts.
    if (!event->spontaneous())
        appeared();
}

void ServerStudySettingsView::appeared()
{
    // With a user at hand the drafts can be loaded at once; otherwise the statistics load has to
    // finish first.
    if (m_model.user()) {
        loadAccountDraft();
        selectAvailableDeck();
        refresh();
        return;
    }
    // Not kept: the view checks it is still there when the load ends.
    QCoro::Task<void> task = appearTask();
    Q_UNUSED(task);
}

// QCoro tasks start running at once and go on after their Task object is destroyed, which lets
// appeared() drop it.
QCoro::Task<void> ServerStudySettingsView::appearTask()
{
    const QPointer<ServerStudySettingsView> self(this);
    KorvanelModel* model = &m_model;
    // Copied into the coroutine before the wait, so it can be asked afterwards without going
    // through the view.
    const CancelToken lifetime = model->lifetimeToken();
    try {
        co_await model->loadStatistics(lifetime);
    } catch (...) {
        // A failed load leaves the drafts to the profile that arrives later.
    }
    // Must come before any use of a member: the view may be destroyed, or the model's lifetime
    // ended, while the load is suspended, and the steps below read both.
    if (!self || lifetime.isCancelled())
        co_return;
    self->loadAccountDraft();
    self->selectAvailableDeck();
    self->refresh();
}

// Replaces the draft whatever it holds, unlike the userChanged handler. No user or no value gives
// an empty draft.
void ServerStudySettingsView::loadAccountDraft()
{
    const std::optional<qint64> value = m_model.user() ? m_model.user()->vocabPerDay : std::nullopt;
    m_knownVocabPerDay = value;
    m_vocabPerDay = value ? QString::number(*value) : QString();
}

// Keeps the current deck as long as it is in the list. Otherwise it takes the default deck, then
// the first one, then an empty id, which hides the deck rows. When signed out it changes nothing.
void ServerStudySettingsView::selectAvailableDeck()
{
    if (!m_model.isAuthenticated())
        return;
    const QList<Deck>& decks = m_model.decks();
    for (const Deck& deck : decks) {
        if (deck.id == m_deckID)
            return;
    }
    QString id;
    if (const std::optional<Deck> fallback = m_model.defaultDeck())
        id = fallback->id;
    else if (!decks.isEmpty())
        id = decks.first().id;
    deckIDChanged(id);
    // The draft is loaded again even when the id stays the same.
    loadDeckDraft();
}

// The same id is ignored, so picking the deck that is already checked keeps its edited drafts.
void ServerStudySettingsView::deckIDChanged(const QString& id)
{
    if (id == m_deckID)
        return;
    m_deckID = id;
    loadDeckDraft();
}

void ServerStudySettingsView::loadDeckDraft()
{
    // Cleared before the search, so a deck without limits, or an id not in the list, ends with
    // empty drafts. A limit that isn't set also gives an empty text, while a stored 0 gives "0".
    m_deckNew.clear();
    m_deckReviews.clear();
    m_deckRetention.clear();
    for (const Deck& deck : m_model.decks()) {
        if (deck.id != m_deckID || !deck.limits)
            continue;
        const auto text = [](const std::optional<qint64>& value) { return value ? QString::number(*value) : QString(); };
        m_deckNew = text(deck.limits->newPerDay);
        m_deckReviews = text(deck.limits->reviewsPerDay);
        m_deckRetention = text(deck.limits->desiredRetentionPercent);
        break;
    }
    refresh();
}

void ServerStudySettingsView::chooseDeck(const QString& id)
{
    deckIDChanged(id);
    // Moves the check mark to the chosen deck.
    rebuildDeckMenu();
    refresh();
}

void ServerStudySettingsView::setAccountDraft(const QString& text)
{
    m_vocabPerDay = text;
    // An unusable text assigns an empty optional. Typing "6", "60", "600" queues 6, then 60, and
    // the last digit withdraws the 60 if it is still waiting.
    m_model.pendingStudyLimits() = accountLimits(m_vocabPerDay);
    m_model.scheduleStudySettingsAutosave();
    refresh();
}

void ServerStudySettingsView::setDeckDraft(DeckDraft draft, const QString& text)
{
    switch (draft) {
    case DeckDraft::newPerDay: m_deckNew = text; break;
    case DeckDraft::reviewsPerDay: m_deckReviews = text; break;
    case DeckDraft::retention: m_deckRetention = text; break;
    }
    // Pending deck requests are keyed by deck id, so without one the draft is shown but not
    // queued.
    if (m_deckID.isEmpty()) {
        refresh();
        return;
    }
    sendDeck();
    refresh();
}

void ServerStudySettingsView::sendDeck()
{
    // The three drafts travel as one request: a single unreadable field withdraws the deck's
    // waiting request, including the values that could be read.
    if (const std::optional<DeckStudyLimitsRequest> request = deckLimits(m_deckNew, m_deckReviews, m_deckRetention))
        m_model.pendingDeckStudyLimits().insert(m_deckID, *request);
    else
        m_model.pendingDeckStudyLimits().remove(m_deckID);
    m_model.scheduleStudySettingsAutosave();
}

void ServerStudySettingsView::moveRetention(double position)
{
    // The handle ends on whole percents: at 8449 the position is 84.49, the draft becomes "84",
    // and refresh() sets the handle to 8400.
    setDeckDraft(DeckDraft::retention, retentionDraft(position));
}

void ServerStudySettingsView::inheritRetention()
{
    // The empty draft leaves retention out of the request, shows a dash and puts the handle at 80.
    setDeckDraft(DeckDraft::retention, QString());
}

void ServerStudySettingsView::rebuildDeckMenu()
{
    QMenu* menu = m_deckButton->menu();
    menu->clear();
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    const QList<Deck>& decks = m_model.decks();
    // Without decks the menu holds a single entry that stands for no choice and passes an empty
    // id.
    if (decks.isEmpty()) {
        QAction* none = menu->addAction(KorvanelLocalization::text(QStringLiteral("Выберите колоду")));
        none->setCheckable(true);
        none->setChecked(m_deckID.isEmpty());
        group->addAction(none);
        connect(none, &QAction::triggered, this, [this] { chooseDeck(QString()); });
        return;
    }
    for (const Deck& deck : decks) {
        // Deck titles are the learner's own text: no mnemonic, no markup.
        QString title = deckTitle(deck);
        // Qt reads a single ampersand in a menu text as a mnemonic marker; "A&&B" is displayed as
        // "A&B".
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = menu->addAction(title);
        action->setCheckable(true);
        action->setChecked(deck.id == m_deckID);
        group->addAction(action);
        // Copied for the lambda, because the deck belongs to the model's list, which may have
        // changed by the time the action is triggered.
        const QString id = deck.id;
        connect(action, &QAction::triggered, this, [this, id] { chooseDeck(id); });
    }
}

// Goes from drafts to widgets and changes no draft, so it can follow any change of state.
void ServerStudySettingsView::refresh()
{
    m_updating = true;
    // setText() moves the cursor to the end, so a field that already holds the draft is left
    // alone; otherwise typing in the middle of a number would lose its place.
    if (m_accountField->text() != m_vocabPerDay)
        m_accountField->setText(m_vocabPerDay);
    if (m_deckNewField->text() != m_deckNew)
        m_deckNewField->setText(m_deckNew);
    if (m_deckReviewsField->text() != m_deckReviews)
        m_deckReviewsField->setText(m_deckReviews);
    const double position = sliderPosition(m_deckRetention);
    // The clamp affects the handle alone: a draft of "65" puts it at 7000 while the label still
    // reads "65%".
    m_slider->setValue(int(std::lround(std::clamp(position, retentionMinimum, retentionMaximum) * sliderScale)));
    m_updating = false;

    // Stays as the summary when no deck matches the selected id.
    QString summary = KorvanelLocalization::text(QStringLiteral("Выберите колоду"));
    for (const Deck& deck : m_model.decks()) {
        if (deck.id == m_deckID)
            summary = deckTitle(deck);
    }
    m_deckButton->setSummary(summary);
    m_deckRows->setVisible(!m_deckID.isEmpty());

    const QString shown = m_deckRetention.isEmpty() ? QStringLiteral("—") : m_deckRetention + QLatin1Char('%');
    // The visible dash says little to a screen reader or in a tooltip, so these get the word for
    // inheriting instead.
    const QString spoken = m_deckRetention.isEmpty() ? KorvanelLocalization::text(QStringLiteral("Наследовать"))
                                                     : m_deckRetention + QLatin1Char('%');
    m_retentionValue->setInterfaceText(InterfaceText::verbatim(shown));
    m_retentionValue->setToolTip(spoken);
    m_slider->setAccessibleName(KorvanelLocalization::text(QStringLiteral("Желаемое усвоение, %")));
    m_slider->setAccessibleDescription(spoken);

    const std::optional<QString>& error = m_model.studySettingsSaveError();
    m_saveError->setInterfaceText(InterfaceText::verbatim(error.value_or(QString())));
    m_saveError->setVisible(error.has_value());
}

void ServerStudySettingsView::changeEvent(QEvent* event)
{
    // Menu entries and the texts set in refresh() are looked up when they are built, so both run
    // again for the new language.
    if (event->type() == QEvent::LanguageChange) {
        rebuildDeckMenu();
        refresh();
    }
    QWidget::changeEvent(event);
}

} // namespace korvanel
