/*
 * Shows one dictionary hit as a column: save error, header, senses, reading table, other matches
 * and actions. build() makes all parts anew for a new hit, language or environment, while signals
 * of the model and the settings refresh just the parts they concern. The cards of the other
 * matches are made when first needed and then reordered or hidden; rebuildOtherMatches() suspends
 * the layouts for this and the next LayoutRequest resumes them, so the change costs one pass. The
 * arrange functions switch between one row and several by the width available. Membership and
 * frequency loads run only while the card is shown, and their results arrive through the model.
 */
#include "presentation/LookupResultCard.h"

#include "base/SettingsStore.h"
#include "core/KorvanelModel.h"
#include "core/LocalAppSettings.h"
#include "model/DictionaryTextCleaner.h"
#include "model/KorvanelLocalization.h"
#include "model/RawValueEnum.h"
#include "presentation/FrequencyChart.h"
#include "presentation/FuriganaText.h"
#include "presentation/PartOfSpeechLabels.h"
#include "presentation/PitchAccentGraph.h"
#include "presentation/WordDeckActions.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"
#include "ui/SettingsPickerMenu.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QVBoxLayout>

#include <limits>

namespace korvanel {

namespace {

// Here the filter is read and written under the first key; a change of either key rebuilds the
// other matches.
const QString filterKey = QStringLiteral("searchFrequencyFilter");
const QString legacyFilterKey = QStringLiteral("showOnlyFrequentSearchResults");

constexpr int containerPadding = 20;
// How much wider than it needs the header must become before a two-row
// header goes back to one row, so a scroll bar that comes and goes with the
// height cannot make it switch back and forth.
constexpr int arrangementHysteresis = 24;

// Ranks 1 to 100000 count, both ends included. A missing rank, 0 and 100001 do not.
bool rankCounts(const std::optional<qint64>& rank)
{
    return rank && *rank >= 1 && *rank <= 100000;
}

// The colour for text drawn on `fill`, worked out from the environment of the widget that draws
// it.
QColor onAccent(const QWidget* widget, const QColor& fill)
{
    return KorvanelAccentForegroundStyle{fill}.resolve(KorvanelEnvironment::of(widget));
}

// For words and numbers that are shown as they are; keyLabel() is its counterpart for interface
// texts passed by key.
KorvanelLabel* plainLabel(const QString& text, KorvanelFont font, QFont::Weight weight = QFont::Normal)
{
    auto* label = new KorvanelLabel(InterfaceText::verbatim(text));
    label->setFont(KorvanelStyles::font(font, weight));
    return label;
}

KorvanelLabel* keyLabel(const QString& russian, KorvanelFont font, QFont::Weight weight = QFont::Normal)
{
    auto* label = new KorvanelLabel(InterfaceText::key(russian));
    label->setFont(KorvanelStyles::font(font, weight));
    return label;
}

// Dictionary text may be long and worth copying, so this label wraps and can be selected with the
// mouse.
KorvanelLabel* wrappingText(const QString& text, const QFont& font)
{
    auto* label = new KorvanelLabel(InterfaceText::verbatim(text));
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The sense number in a filled circle.
class NumberBadge : public QWidget {
public:
    explicit NumberBadge(int number) : m_text(QString::number(number))
    {
        setFixedSize(22, 22);
        setFont(KorvanelStyles::font(KorvanelFont::callout, QFont::DemiBold));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The accent is read at each paint and not stored, so a repaint is enough to follow a
        // changed environment.
        const QColor accent = KorvanelEnvironment::of(this).korvanelAccent;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(onAccent(this, accent));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// One part-of-speech label on an accent fill.
class WordChip : public QWidget {
public:
    explicit WordChip(const QString& text) : m_text(text)
    {
        setFont(KorvanelStyles::font(KorvanelFont::caption, QFont::Medium));
        setAccessibleName(text);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        // Leaves 8 pixels on each side of the text: a label 40 wide in a font 14 high gives a chip
        // of 56 by 30.
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(m_text) + 16, metrics.height() + 16};
    }
    // The chip must not shrink below its hint, since the text is drawn on a single line and is not
    // shortened.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor accent = KorvanelEnvironment::of(this).korvanelAccent;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        painter.setPen(onAccent(this, accent));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
};

// A column with a thin accent bar along its leading edge (examples).
class QuotedBlock : public QWidget {
public:
    QuotedBlock() { setAttribute(Qt::WA_OpaquePaintEvent, false); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QColor bar = KorvanelEnvironment::of(this).korvanelAccent;
        bar.setAlphaF(0.34f);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(bar);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The bar is 3 wide and stops 2 short of the top and the bottom: in a block 50 high it
        // runs from 2 to 48. In a right-to-left layout it moves to the right edge. The lower bound
        // of 0 covers blocks less than 4 high.
        const QRectF strip(rtl ? width() - 3 : 0, 2, 3, std::max(0, height() - 4));
        painter.drawRoundedRect(strip, 1.5, 1.5);
    }
};

// The number of other matches on a faint accent capsule.
class CapsuleLabel : public KorvanelLabel {
public:
    CapsuleLabel()
    {
        setFont(KorvanelStyles::font(KorvanelFont::caption, QFont::DemiBold));
        setContentsMargins(7, 3, 7, 3);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QColor accent = KorvanelEnvironment::of(this).korvanelAccent;
        setTextColor(accent);
        QColor fill = accent;
        fill.setAlphaF(0.12f);
        {
            // The inner scope ends this painter before the label paints its text on the same
            // widget; Qt allows one active painter per widget.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            // Half the height as the radius makes both ends round, whatever the font gives as
            // height.
            const qreal radius = height() / 2.0;
            painter.drawRoundedRect(QRectF(rect()), radius, radius);
        }
        KorvanelLabel::paintEvent(event);
    }
};

// A flat button over its whole rectangle, labelled by the widgets it holds.
class PlainButton : public QAbstractButton {
public:
    PlainButton()
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    // Without a layout there is nothing to measure, and an invalid size says that there is no
    // preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {}
};

// Text and icon colour are fixed when the button is made, so a new language or accent needs a new
// button; event() rebuilds the card for that.
QPushButton* borderedButton(const QString& russian, const QString& symbol, const QColor& color)
{
    auto* button = new QPushButton(KorvanelLocalization::text(russian));
    KorvanelFocusRing::attach(button, 4);
    button->setIcon(KorvanelSymbol::icon(symbol, color, KorvanelSymbol::pixelSizeFor(13)));
    return button;
}

// A box layout that keeps its heights for the last few widths asked, as
// long as nothing inside it changed: a scroll area and the layouts above
// ask for several widths a pass, and a box layout itself keeps only one.
template<typename Box>
class HeightKeepingBox : public Box {
public:
    using Box::Box;
    int heightForWidth(int width) const override
    {
        // While heightsFor() measures, the box's own functions may call these overrides again. The
        // flag sends such calls straight to the base, so they do not start another measurement
        // inside the first.
        if (m_measuring)
            return Box::heightForWidth(width);
        return heightsFor(width).height;
    }
    int minimumHeightForWidth(int width) const override
    {
        if (m_measuring)
            return Box::minimumHeightForWidth(width);
        return heightsFor(width).minimum;
    }
    // Kept heights hold only for unchanged contents, so they are dropped as soon as the layout is
    // told of a change. A change that did not come through here would leave old heights in use.
    void invalidate() override
    {
        m_kept.clear();
        Box::invalidate();
    }

private:
    struct Kept {
        int width;
        int height;
        int minimum;
    };
    // Height and minimum are measured together, so a question for either one fills the entry for
    // both. Four widths are kept and the oldest goes first: after 300, 310, 320, 330 and 340 the
    // entry for 300 is gone. The reference points into the list and holds only until the next
    // call, so callers read their value at once.
    const Kept& heightsFor(int width) const
    {
        for (const Kept& kept : m_kept) {
            if (kept.width == width)
                return kept;
        }
        m_measuring = true;
        const int height = Box::heightForWidth(width);
        const int minimum = Box::minimumHeightForWidth(width);
        m_measuring = false;
        constexpr qsizetype keptWidths = 4;
        if (m_kept.size() == keptWidths)
            m_kept.removeFirst();
        m_kept.append({width, height, minimum});
        return m_kept.last();
    }
    mutable bool m_measuring = false;
    mutable QList<Kept> m_kept;
};
using KeepingColumn = HeightKeepingBox<QVBoxLayout>;
using KeepingRow = HeightKeepingBox<QHBoxLayout>;

// The card's column; it counts the passes that lay the card out.
class CardColumn final : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    // Counts the passes for layoutPassCount(), which shows whether a change was laid out once or
    // several times.
    void setGeometry(const QRect& rect) override
    {
        ++passes;
        QVBoxLayout::setGeometry(rect);
    }
    int passes = 0;
};

// A group's card: its head row (the word, reading and badge; the audio and
// add buttons) takes two rows where one does not fit, so the card fits a
// reader's narrow panel.
class GroupCardFrame final : public KorvanelCardFrame {
public:
    GroupCardFrame() : KorvanelCardFrame(10, 0.45) {}
    // Keeps plain pointers and takes no ownership. The three have to live as long as the card,
    // which they do as parts of its own layout.
    void setHead(QBoxLayout* head, QWidget* words, QWidget* buttons)
    {
        m_head = head;
        m_words = words;
        m_buttons = buttons;
    }
    bool isHeadOneRow() const { return m_head && m_head->direction() == QBoxLayout::LeftToRight; }
    // Arranges the head row for a card `width` wide.
    void arrange(int width)
    {
        if (!m_head || !layout())
            return;
        // The head gets the card's width less its margins: with margins of 12, a card 324 wide
        // leaves 300. This is compared with the natural widths of both parts and the gap between
        // them.
        const QMargins margins = layout()->contentsMargins();
        const int available = width - margins.left() - margins.right();
        const int needed = m_words->sizeHint().width() + m_head->spacing() + m_buttons->sizeHint().width();
        // If both parts need 300, the head goes to two rows below 300 and returns to one only from
        // 324. Between these widths it stays as it is, so a small change of width cannot flip it
        // to and fro.
        if (isHeadOneRow() && available < needed) {
            m_head->setDirection(QBoxLayout::TopToBottom);
            m_head->setAlignment(m_buttons, Qt::AlignTrailing);
        } else if (!isHeadOneRow() && available >= needed + arrangementHysteresis) {
            m_head->setDirection(QBoxLayout::LeftToRight);
            m_head->setAlignment(m_buttons, Qt::AlignVCenter);
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        KorvanelCardFrame::resizeEvent(event);
        // The direction depends on the new width alone, so it is settled again after each resize.
        arrange(width());
    }

private:
    QBoxLayout* m_head = nullptr;
    QWidget* m_words = nullptr;
    QWidget* m_buttons = nullptr;
};

} // namespace

// Sets up what lives as long as the card: the column, the save-error label, the connections and
// the Return shortcut. The other parts come from build(), called last, when everything it reads is
// in place. No load starts yet, because restartLoads() does nothing until the card is shown.
LookupResultCard::LookupResultCard(KorvanelModel& model, SettingsStore& settings, const LookupHit& hit, Options options,
                                   QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_settings(settings)
    , m_hit(hit)
    , m_options(options)
    , m_column(new CardColumn(this))
    , m_saveError(new KorvanelLabel)
{
    // A click on the card itself brings the focus here, which the Return shortcut needs in order
    // to act.
    setFocusPolicy(Qt::ClickFocus);
    const int padding = options.showsContainer ? containerPadding : 0;
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(14);

    m_saveError->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_saveError->setTextColor(QColor(255, 59, 48));
    m_saveError->setWordWrap(true);
    m_saveError->setTextInteractionFlags(Qt::TextSelectableByMouse);

    connect(&m_model, &KorvanelModel::statusChanged, this, &LookupResultCard::refreshStatus);
    connect(&m_model, &KorvanelModel::miningSaveErrorChanged, this, &LookupResultCard::refreshSaveError);
    connect(&m_model, &KorvanelModel::isWorkingChanged, this, &LookupResultCard::refreshActions);
    connect(&m_model, &KorvanelModel::vocabularyDeckIDsByHitIDChanged, this, &LookupResultCard::refreshActions);
    // Another default deck changes the answer to whether the word is already in it. The load is
    // not forced, so it runs again only if the deck's id really differs.
    connect(&m_model, &KorvanelModel::decksChanged, this, [this] {
        refreshActions();
        restartLoads(false);
    });
    // Frequencies arrive after the card is built. The header's badge is updated in place, but the
    // group cards take their badge when they are made, so they are dropped and made anew.
    connect(&m_model, &KorvanelModel::frequencyByWordChanged, this, [this] {
        refreshHeaderBadge();
        if (m_otherBody) {
            dropGroupCards(); // their badges and the order may change
            rebuildOtherMatches();
        }
    });
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == filterKey || key == legacyFilterKey)
            rebuildOtherMatches();
    });

    // Return adds the word, but only while the focus is inside this card.
    auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    returnKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(returnKey, &QShortcut::activated, this, [this] {
        // Goes through the button's click, so Return obeys the same enabled state as the mouse.
        // Without an actions part there is no button and the key does nothing.
        if (m_addButton && m_addButton->isEnabled() && m_addButton->isVisibleTo(this))
            m_addButton->click();
    });

    build();
}

LookupResultCard::~LookupResultCard() = default;

void LookupResultCard::setHit(const LookupHit& hit)
{
    // An equal hit leaves the widgets, the group cards and running loads alone. Whether the other
    // matches are unfolded is not reset by a new hit either.
    if (hit == m_hit)
        return;
    m_hit = hit;
    build();
    restartLoads(false);
}

void LookupResultCard::setGrammarResults(const QList<GrammarPoint>& points)
{
    m_grammarResults = points;
}

void LookupResultCard::setStatusText(const std::optional<QString>& text)
{
    // A given text takes the place of the model's status; nullopt brings the model's status back.
    m_statusText = text;
    refreshStatus();
}

// The handler serves the main add button and those of the group cards. An empty one gives the
// choice of deck back to WordDeckActions.
void LookupResultCard::setOnSelectDeck(std::function<void(const LookupHit&)> handler)
{
    m_onSelectDeck = std::move(handler);
}

// The draft is read when a word is added and is not displayed here, so nothing needs a refresh.
void LookupResultCard::setMiningDraft(std::shared_ptr<MiningContextDraft> draft)
{
    m_miningDraft = std::move(draft);
}

// ---- Derived values ----

QList<DictionaryEntry> LookupResultCard::primaryEntries() const
{
    // A hit without a primary group gives no entries, and buildSenses() then says that there is no
    // translation.
    const std::optional<LookupGroup> primary = m_hit.primaryHeadwordGroup();
    return DictionaryEntry::make(primary ? primary->senses : QList<LookupSense>());
}

QList<LookupGroup> LookupResultCard::otherHeadwordGroups() const
{
    const std::optional<LookupGroup> primary = m_hit.primaryHeadwordGroup();
    QList<LookupGroup> others;
    for (const LookupGroup& group : m_hit.headwordGroups()) {
        // Groups are compared by value, so a second group equal to the primary one is left out as
        // well. Without a primary group all of them count as other matches.
        if (!primary || !(group == *primary))
            others.append(group);
    }
    return others;
}

SearchFrequencyFilter LookupResultCard::frequencyFilter() const
{
    // A stored value that is not one of the known filters falls back to frequentFirst.
    return fromRawValue<SearchFrequencyFilter>(LocalAppSettings::text(m_settings, filterKey))
        .value_or(SearchFrequencyFilter::frequentFirst);
}

bool LookupResultCard::isFrequent(const LookupGroup& group) const
{
    // Either source is enough: a frequency the model knows for the word or its reading, or a rank
    // of the group's own between 1 and 100000.
    return m_model.frequency(QStringList{group.jp, group.kana}).has_value() || rankCounts(group.jitenRank);
}

QList<LookupGroup> LookupResultCard::otherGroups() const
{
    const QList<LookupGroup> heads = otherHeadwordGroups();
    QList<LookupGroup> groups;
    for (const int index : otherGroupIndices(heads))
        groups.append(heads.at(index));
    return groups;
}

// Gives positions in `heads` and not groups, because the cards are stored by these positions. With
// heads A, B, C of which only B is frequent, onlyFrequent gives 1 and hideFrequent gives 0, 2. If
// frequentFirst puts B in front of A and C, the result is 1, 0, 2.
QList<int> LookupResultCard::otherGroupIndices(const QList<LookupGroup>& heads) const
{
    const SearchFrequencyFilter filter = frequencyFilter();
    QList<int> kept;
    QList<LookupGroup> keptGroups;
    for (int i = 0; i < heads.size(); ++i) {
        const bool frequent = isFrequent(heads.at(i));
        if ((filter == SearchFrequencyFilter::onlyFrequent && !frequent)
            || (filter == SearchFrequencyFilter::hideFrequent && frequent))
            continue;
        kept.append(i);
        keptGroups.append(heads.at(i));
    }
    if (filter != SearchFrequencyFilter::frequentFirst)
        return kept;
    // The model's order, mapped back to the positions (equal groups keep
    // their relative order: the sort is stable).
    const QList<LookupGroup> sorted = m_model.prioritizedForMining(keptGroups);
    QList<int> order;
    // Marks positions already given out, so two equal groups get two different positions instead
    // of the first one twice.
    QList<bool> used(kept.size(), false);
    for (const LookupGroup& group : sorted) {
        for (int k = 0; k < kept.size(); ++k) {
            if (!used.at(k) && keptGroups.at(k) == group) {
                used[k] = true;
                order.append(kept.at(k));
                break;
            }
        }
    }
    return order;
}

std::optional<QString> LookupResultCard::displayedStatusText() const
{
    const QString text = m_statusText.value_or(m_model.status());
    // The message that the result is ready says nothing beyond the card itself, so it is not
    // shown. The comparison uses the text of the current interface language.
    if (text == KorvanelLocalization::text(QStringLiteral("Результат готов.")))
        return std::nullopt;
    return text;
}

// Turns one group into a hit of its own, so adding it works like adding the main word. The cleaned
// meanings are joined into one text: "дом" and "семья" become "дом; семья".
LookupHit LookupResultCard::lookupHit(const LookupGroup& group) const
{
    LookupHit word;
    word.jp = group.jp;
    word.kana = group.kana;
    QStringList meanings;
    for (const LookupSense& sense : group.senses)
        meanings.append(DictionaryTextCleaner::clean(sense.ru, DictionaryTextCleaner::noLimit));
    word.ru = meanings.join(QStringLiteral("; "));
    word.groups = {group};
    // A group with the same word and reading as the card's hit takes the rank of that hit; others
    // keep their own.
    word.jitenRank = group.jp == m_hit.jp && group.kana == m_hit.kana ? m_hit.jitenRank : group.jitenRank;
    return word;
}

QString LookupResultCard::frequencyKey() const
{
    // Word, reading and translation joined by bars, such as "猫|ねこ|кошка". restartLoads() compares
    // this with the last key to see whether a load is still the right one.
    return m_hit.jp + u'|' + m_hit.kana + u'|' + m_hit.ru;
}

QString LookupResultCard::membershipKey() const
{
    // Adds the default deck to the key, so a change of deck renews the membership load but leaves
    // the frequency load alone. Without a default deck the part after the hyphen is empty.
    return frequencyKey() + u'-' + defaultDeckID().value_or(QString());
}

// Splits the note at spaces, commas and semicolons, looks up each word and joins the results with
// spaces. A note "a, b;c" is looked up as three words, and the empty piece between the comma and
// the space is skipped. A missing or empty note gives a dash.
QString LookupResultCard::localizedReadingNote(const std::optional<QString>& note)
{
    if (!note || note->isEmpty())
        return QStringLiteral("—");
    static const QRegularExpression separators(QStringLiteral("[ ,;]"));
    QStringList words;
    for (const QString& word : note->split(separators, Qt::SkipEmptyParts))
        words.append(KorvanelLocalization::text(word));
    return words.join(u' ');
}

std::optional<QString> LookupResultCard::defaultDeckID() const
{
    const std::optional<Deck> deck = m_model.defaultDeck();
    return deck ? std::optional(deck->id) : std::nullopt;
}

QColor LookupResultCard::accent() const
{
    // Colours given to icons when they are made stay as they were; they follow a new accent
    // because event() rebuilds the card.
    return KorvanelEnvironment::of(this).korvanelAccent;
}

// ---- Building ----

void LookupResultCard::build()
{
    ++m_buildCount;
    // A build may come while a change of the other matches still waits for its layout. The two
    // inner layouts go away with their widgets, but the column stays, so it has to be enabled
    // again here. The request already posted then finds nothing suspended and returns.
    if (m_layoutSuspended) {
        m_layoutSuspended = false;
        m_column->setEnabled(true);
    }
    m_membershipTask.cancel(); // restarted below when shown
    // takeAt() hands over the layout item, which is deleted here, while its widget is deleted
    // later, once control is back in the event loop. The save-error label belongs to the card for
    // good and is put back below.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && widget != m_saveError)
            widget->deleteLater();
        delete item;
    }
    // Deletion is deferred, so without hiding them the old parts would still be seen beside the
    // new ones for a moment.
    for (QWidget* widget : {m_header, m_senses, m_readings, m_otherMatches, m_actions}) {
        if (widget)
            widget->hide();
    }
    // The pointers to the old parts are dropped before the new ones are made. Which parts come
    // back depends on the options and the hit, and the refresh and arrange functions take null to
    // mean that a part is absent.
    m_header = m_senses = m_readings = m_otherMatches = m_actions = nullptr;
    m_otherBody = nullptr;
    m_noneLabel = nullptr;
    m_groupCards.clear();
    m_groupCardButtons.clear();
    m_otherHeaderLayout = nullptr;
    m_disclosure = nullptr;
    m_otherCount = nullptr;
    m_filterMenu = nullptr;
    m_groupAddButtons.clear();
    m_statusLabel = nullptr;
    m_defaultDeckButton = nullptr;
    m_defaultDeckBusy = nullptr;
    m_addButton = nullptr;
    m_actionsLayout = nullptr;
    m_actionsSpace = nullptr;

    m_column->addWidget(m_saveError);
    refreshSaveError();
    if (m_options.showsHeader)
        m_column->addWidget(buildHeader());
    m_column->addWidget(buildSenses());
    // Hits without reading variants or other groups get no empty block; the pointers of these
    // parts stay null.
    if (!m_hit.readingVariants().isEmpty())
        m_column->addWidget(buildReadingBlock());
    if (!otherHeadwordGroups().isEmpty())
        m_column->addWidget(buildOtherMatches());
    if (m_options.showsActions)
        m_column->addWidget(buildActions());
    // Takes the spare height, so the parts stay together at the top of a card taller than they
    // need.
    m_column->addStretch(1);
    // Runs after all parts exist, since buttons and status take their state from the model here.
    // The loads are forced because the membership load was cancelled above.
    refreshActions();
    refreshStatus();
    restartLoads(true);
}

// Prefers the pitch graph when the group has an accent. Otherwise the kana are shown, unless they
// are empty or repeat the word: 猫 with ねこ gives a label, ねこ with ねこ gives none. A null result
// means that there is nothing to show, so callers test it before adding it.
QWidget* LookupResultCard::readingView(const LookupGroup* group, const QString& jp, const QString& kana, bool header)
{
    if (group && group->accent)
        return new PitchAccentGraph(group->kana, int(*group->accent), std::nullopt, true);
    if (!kana.isEmpty() && kana != jp) {
        auto* label = new KorvanelLabel(InterfaceText::verbatim(kana));
        label->setFont(KorvanelStyles::font(header ? KorvanelFont::title3 : KorvanelFont::body));
        label->setTextStyle(KorvanelTextStyle::secondary);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    }
    return nullptr;
}

QWidget* LookupResultCard::audioButton(const QString& jp, const QString& kana)
{
    auto* button = new LookupHeaderButton(InterfaceText(), std::nullopt, 96, 36);
    button->setSymbolName(QStringLiteral("speaker.wave.2.fill"));
    const QString help = KorvanelLocalization::text(QStringLiteral("Прослушать произношение"));
    button->setToolTip(Qt::convertFromPlainText(help, Qt::WhiteSpaceNormal));
    button->setAccessibleName(help);
    button->setAccessibleDescription(help); // the tooltip's text, without its markup
    // The model may be destroyed before the card, so the handler holds it through a QPointer. Word
    // and reading are copied, which lets the same function serve the header and the group cards.
    QPointer<KorvanelModel> model(&m_model);
    connect(button, &QAbstractButton::clicked, this, [model, jp, kana] {
        if (model)
            // Reports in the model's status; ends with the model, which may go first.
            (void)model->playAudio(jp, kana, model->lifetimeToken());
    });
    return button;
}

// Makes the pieces first, as children of the header without a layout, and then lets
// arrangeHeader() place them. This split allows a switch between one and two rows without making
// them again. It starts with one row, and resizeEvent() corrects that once the width is known.
QWidget* LookupResultCard::buildHeader()
{
    m_header = new QWidget;
    // Narrower than one row is allowed: the header then takes two rows.
    m_header->setMinimumWidth(1);
    auto* word = new KorvanelLabel(InterfaceText::verbatim(m_hit.jp));
    word->setFont(KorvanelStyles::systemFont(42, QFont::Medium));
    word->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_headerWord = word;
    const std::optional<LookupGroup> primary = m_hit.primaryHeadwordGroup();
    m_headerReading = readingView(primary ? &*primary : nullptr, m_hit.jp, m_hit.kana, true);
    if (m_headerReading)
        m_headerReading->setParent(m_header);
    // A fixed place for the frequency badge, so the chart can come and go later without a new
    // arrangement of the header.
    m_headerBadgeSlot = new QWidget(m_header);
    auto* slot = new QHBoxLayout(m_headerBadgeSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    m_headerAudio = audioButton(m_hit.jp, m_hit.kana);
    m_headerAudio->setParent(m_header);
    word->setParent(m_header);
    refreshHeaderBadge();
    arrangeHeader(true);
    return m_header;
}

void LookupResultCard::refreshHeaderBadge()
{
    if (!m_headerBadgeSlot)
        return;
    QLayout* slot = m_headerBadgeSlot->layout();
    std::optional<FrequencyInfo> info = FrequencyInfo::fromJitenRank(m_hit.jitenRank);
    // The hit's own rank comes first. Outside 1 to 100000 it does not count, and what the model
    // knows for the word or its reading is used instead, which may be nothing.
    if (!rankCounts(m_hit.jitenRank))
        info = m_model.frequency(QStringList{m_hit.jp, m_hit.kana});
    // The slot holds at most one chart. It is updated if present, made if missing and deleted when
    // no frequency is left; the empty slot is then hidden, and resizeEvent() leaves its width out.
    auto* chart = slot->count() ? qobject_cast<FrequencyChart*>(slot->itemAt(0)->widget()) : nullptr;
    if (!info) {
        if (chart)
            delete chart;
        m_headerBadgeSlot->hide();
        return;
    }
    if (chart) {
        chart->setFrequency(*info);
    } else {
        slot->addWidget(new FrequencyChart(*info, std::nullopt));
    }
    m_headerBadgeSlot->show();
}

void LookupResultCard::arrangeHeader(bool oneRow)
{
    if (!m_header)
        return;
    // A header just built has no layout yet, so it must be arranged even if the flag already has
    // the wanted value.
    if (m_header->layout() && oneRow == m_headerOneRow)
        return;
    m_headerOneRow = oneRow;
    // Qt accepts a new layout only on a widget that has none, so the old one goes first.
    delete m_header->layout(); // the pieces stay, children of the header
    auto* word = static_cast<KorvanelLabel*>(m_headerWord);
    // In one row the word keeps to one line, as resizeEvent() has made sure that it fits. In two
    // rows it may wrap, so a long word still fits a narrow card.
    word->setWordWrap(!oneRow);
    if (oneRow) {
        auto* row = new QHBoxLayout(m_header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(word, 0, Qt::AlignVCenter);
        if (m_headerReading)
            row->addWidget(m_headerReading, 0, Qt::AlignVCenter);
        row->addWidget(m_headerBadgeSlot, 0, Qt::AlignVCenter);
        // The stretch pushes the audio button to the trailing edge.
        row->addStretch(1);
        row->addWidget(m_headerAudio, 0, Qt::AlignVCenter);
        return;
    }
    auto* rows = new QVBoxLayout(m_header);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    // The word takes all the width that the audio button leaves, which gives it the most room
    // before it wraps.
    top->addWidget(word, 1, Qt::AlignTop);
    top->addSpacing(8);
    top->addWidget(m_headerAudio, 0, Qt::AlignTop);
    rows->addLayout(top);
    auto* second = new QHBoxLayout;
    second->setSpacing(14);
    if (m_headerReading)
        second->addWidget(m_headerReading, 0, Qt::AlignVCenter);
    second->addWidget(m_headerBadgeSlot, 0, Qt::AlignVCenter);
    second->addStretch(1);
    rows->addLayout(second);
}

QWidget* LookupResultCard::buildSenses()
{
    m_senses = new QWidget;
    auto* column = new KeepingColumn(m_senses);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QList<DictionaryEntry> entries = primaryEntries();
    // Without entries a single line takes the place of both the heading and the list.
    if (entries.isEmpty()) {
        KorvanelLabel* none = keyLabel(QStringLiteral("Нет перевода"), KorvanelFont::body);
        none->setTextStyle(KorvanelTextStyle::secondary);
        column->addWidget(none);
        return m_senses;
    }
    KorvanelLabel* title = keyLabel(QStringLiteral("Значения и примеры"), KorvanelFont::callout, QFont::DemiBold);
    title->setTextStyle(KorvanelTextStyle::secondary);
    column->addWidget(title);
    for (const DictionaryEntry& entry : entries)
        column->addWidget(entryView(entry, false));
    return m_senses;
}

// Makes the widget for one dictionary entry, for the main senses and, with `compact`, for the
// group cards, where examples and related words use smaller fonts. The caller gets a widget
// without a parent and adds it to its layout.
QWidget* LookupResultCard::entryView(const DictionaryEntry& entry, bool compact)
{
    switch (entry.kind) {
    case DictionaryEntry::Kind::meaning: {
        auto* row = new QWidget;
        auto* layout = new KeepingRow(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(new NumberBadge(entry.number), 0, Qt::AlignTop);
        layout->addWidget(wrappingText(entry.text, KorvanelStyles::font(KorvanelFont::body)), 1, Qt::AlignTop);
        return row;
    }
    case DictionaryEntry::Kind::partOfSpeech: {
        auto* row = new QWidget;
        auto* layout = new KeepingRow(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        // The codes are turned into labels first, and each label becomes a chip, so the number of
        // chips need not match the number of codes.
        for (const QString& label : metadataDisplayLabels(entry.codes))
            layout->addWidget(new WordChip(label), 0, Qt::AlignVCenter);
        layout->addStretch(1);
        return row;
    }
    case DictionaryEntry::Kind::example: {
        auto* block = new QuotedBlock;
        auto* layout = new KeepingColumn(block);
        // The left margin matches the text of a meaning row: a badge 22 wide and a gap of 10 make
        // 32. The related words below use the same margin, so examples and references line up
        // under the meaning. Changing the badge or the gap means changing both.
        layout->setContentsMargins(32, 5, 0, 5);
        layout->setSpacing(4);
        auto* sentence = new FuriganaText(m_settings, entry.japanese);
        sentence->setFont(compact ? KorvanelStyles::font(KorvanelFont::callout) : KorvanelStyles::systemFont(19));
        sentence->setSelectable(true);
        layout->addWidget(sentence);
        if (!entry.translation.isEmpty()) {
            KorvanelLabel* translation =
                wrappingText(entry.translation, KorvanelStyles::font(compact ? KorvanelFont::caption : KorvanelFont::callout));
            translation->setTextStyle(KorvanelTextStyle::secondary);
            layout->addWidget(translation);
        }
        return block;
    }
    case DictionaryEntry::Kind::related: {
        KorvanelLabel* label =
            wrappingText(entry.text, KorvanelStyles::font(compact ? KorvanelFont::caption : KorvanelFont::callout));
        label->setTextStyle(KorvanelTextStyle::secondary);
        label->setContentsMargins(32, 0, 0, 0);
        return label;
    }
    }
    return new QWidget;
}

QWidget* LookupResultCard::buildReadingBlock()
{
    m_readings = new QWidget;
    auto* grid = new QGridLayout(m_readings);
    grid->setContentsMargins(0, 2, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(7);
    const QList<LookupReadingVariant> variants = m_hit.readingVariants();
    std::optional<QString> headword;
    // The third column is headed by the first headword found; the headwords of later variants are
    // not shown.
    for (const LookupReadingVariant& variant : variants) {
        if (variant.headword) {
            headword = variant.headword;
            break;
        }
    }
    grid->setColumnMinimumWidth(0, 110);
    grid->setColumnMinimumWidth(1, 125);
    for (const auto& [column, key] : {std::pair{0, QStringLiteral("Чтение")}, std::pair{1, QStringLiteral("Только кана")}}) {
        KorvanelLabel* label = keyLabel(key, KorvanelFont::caption);
        label->setTextStyle(KorvanelTextStyle::secondary);
        grid->addWidget(label, 0, column, Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (headword) {
        KorvanelLabel* label = plainLabel(*headword, KorvanelFont::caption, QFont::DemiBold);
        label->setTextStyle(KorvanelTextStyle::secondary);
        grid->addWidget(label, 0, 2, Qt::AlignLeft | Qt::AlignVCenter);
    }
    int row = 1;
    for (const LookupReadingVariant& variant : variants) {
        KorvanelLabel* reading = plainLabel(variant.reading, KorvanelFont::callout);
        reading->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(reading, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        auto* mark = new KorvanelSymbolView(variant.isKanaOnly ? QStringLiteral("checkmark") : QStringLiteral("minus"),
                                            KorvanelSymbol::pixelSizeFor(KorvanelStyles::interfacePoints(KorvanelFont::callout)));
        if (variant.isKanaOnly)
            mark->setColor(accent());
        else
            mark->setTextStyle(KorvanelTextStyle::secondary);
        grid->addWidget(mark, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        if (headword) {
            KorvanelLabel* note = plainLabel(localizedReadingNote(variant.note), KorvanelFont::callout);
            note->setTextStyle(KorvanelTextStyle::secondary);
            grid->addWidget(note, row, 2, Qt::AlignLeft | Qt::AlignVCenter);
        }
        ++row;
    }
    // The last column in use takes the spare width: 2 with a headword, 1 without. The columns
    // before it keep their minimum widths and stay close together.
    grid->setColumnStretch(headword ? 2 : 1, 1);
    return m_readings;
}

// Makes the frame, the header row with disclosure and filter menu, and the empty body. The cards
// come from rebuildOtherMatches(), called last because it uses the count label, the menu and the
// body.
QWidget* LookupResultCard::buildOtherMatches()
{
    auto* frame = new KorvanelCardFrame(12, 0.45);
    m_otherMatches = frame;
    // The header row keeps room for the focus rings of its controls (drawn
    // outside them); the frame's margins give that room back.
    constexpr int ring = KorvanelFocusRing::outset;
    auto* column = new KeepingColumn(frame);
    column->setContentsMargins(12 - ring, 12 - ring, 12 - ring, 12);
    column->setSpacing(12 - ring);

    auto* disclosure = new PlainButton;
    m_disclosure = disclosure;
    auto* label = new QHBoxLayout(disclosure);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(8);
    auto* chevron =
        new KorvanelSymbolView(QString(), KorvanelSymbol::pixelSizeFor(KorvanelStyles::interfacePoints(KorvanelFont::caption)));
    chevron->setTextStyle(KorvanelTextStyle::primary);
    chevron->setObjectName(QStringLiteral("chevron"));
    label->addWidget(chevron, 0, Qt::AlignVCenter);
    KorvanelLabel* title = keyLabel(QStringLiteral("Другие совпадения"), KorvanelFont::callout, QFont::DemiBold);
    title->setTextStyle(KorvanelTextStyle::primary);
    label->addWidget(title, 0, Qt::AlignVCenter);
    m_otherCount = new CapsuleLabel;
    label->addWidget(m_otherCount, 0, Qt::AlignVCenter);
    connect(disclosure, &QAbstractButton::clicked, this, [this] { setShowingOtherMatches(!m_showingOtherMatches); });

    m_filterMenu = new SearchFrequencyMenu;
    // The choice is only stored here. The list follows through the handler for
    // SettingsStore::changed, so a change made elsewhere takes the same path.
    connect(m_filterMenu, &SettingsPickerMenu::selectionChosen, this,
            [this](const QString& value) { m_settings.set(filterKey, value); });

    auto* headerBox = new QWidget;
    headerBox->setMinimumWidth(1); // narrower: the menu goes below the disclosure
    auto* headerRow = new QBoxLayout(QBoxLayout::LeftToRight, headerBox);
    headerRow->setContentsMargins(ring, ring, ring, ring);
    headerRow->setSpacing(8);
    headerRow->addWidget(disclosure, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    headerRow->addWidget(m_filterMenu, 0, Qt::AlignVCenter);
    m_otherHeaderLayout = headerRow;
    column->addWidget(headerBox);

    m_otherBody = new QWidget;
    auto* body = new KeepingColumn(m_otherBody);
    body->setContentsMargins(ring, 0, ring, 0);
    body->setSpacing(10);
    column->addWidget(m_otherBody);
    rebuildOtherMatches();
    return frame;
}

int LookupResultCard::layoutPassCount() const
{
    // The cast relies on the constructor, which makes m_column a CardColumn.
    return static_cast<const CardColumn*>(m_column)->passes;
}

void LookupResultCard::setShowingOtherMatches(bool shown)
{
    // Folding hides the body but keeps the cards, so unfolding again does not have to make them.
    if (m_showingOtherMatches == shown)
        return;
    m_showingOtherMatches = shown;
    rebuildOtherMatches();
}

// Brings count, menu, chevron and cards in line with the filter and the folded state. It may be
// called at any time: without other matches it returns at once, and while folded it updates the
// header but makes no cards. Suspension, order, visibility and the request for a new size follow
// in that order.
void LookupResultCard::rebuildOtherMatches()
{
    if (!m_otherBody)
        return;
    ++m_otherBuildCount;
    const QList<LookupGroup> heads = otherHeadwordGroups();
    const QList<int> shown = otherGroupIndices(heads);
    m_filterMenu->setSelection(rawValue(frequencyFilter()));
    m_otherCount->setInterfaceText(InterfaceText::verbatim(QString::number(shown.size())));
    if (auto* chevron = m_disclosure->findChild<KorvanelSymbolView*>(QStringLiteral("chevron")))
        chevron->setSymbolName(m_showingOtherMatches ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));

    // The group cards are made once per hit and kept (hidden while filtered
    // out), so a change of the filter only orders and shows them again.
    // The group cards are made once per hit and stay in the body (hidden
    // while filtered out); a change of the filter moves only the cards whose
    // place changes and shows or hides only those whose state changes.
    auto* body = static_cast<QVBoxLayout*>(m_otherBody->layout());
    // After a build or dropGroupCards() the list is empty, so it is filled with null entries, one
    // per head. A card is made when its position is first shown, so groups that the filter leaves
    // out cost nothing.
    if (m_groupCards.size() != heads.size()) {
        m_groupCards = QList<QPointer<QWidget>>(heads.size());
        m_groupCardButtons = QList<QAbstractButton*>(heads.size(), nullptr);
    }
    // Collected again for the cards shown, in their order; refreshActions() then enables or
    // disables exactly these.
    m_groupAddButtons.clear();
    if (!m_showingOtherMatches) {
        m_otherBody->hide();
        refreshActions();
        return;
    }
    if (!m_noneLabel) {
        m_noneLabel = keyLabel(QStringLiteral("Нет слов для выбранного фильтра."), KorvanelFont::callout);
        m_noneLabel->setTextStyle(KorvanelTextStyle::secondary);
        body->insertWidget(0, m_noneLabel);
    }
    // A child shown in a shown parent lays out every layout above it at
    // once: the layouts wait until the whole change is made (see event()).
    suspendLayout();
    m_noneLabel->setVisible(shown.isEmpty());
    QList<bool> wanted(heads.size(), false);
    const QWidget* above = m_noneLabel; // the empty-list label comes first
    for (qsizetype place = 0; place < shown.size(); ++place) {
        const int index = shown.at(place);
        wanted[index] = true;
        if (!m_groupCards.at(index)) {
            m_groupCards[index] = groupCard(heads.at(index), &m_groupCardButtons[index]);
            // A new card stays hidden until the loop below shows it, so all cards become visible
            // at the same step.
            m_groupCards.at(index)->hide();
        }
        // Only the order of the cards shown counts: one is moved only when
        // it stands before the card shown above it. The cards hidden keep
        // their places, so a filter that keeps the order moves none.
        QWidget* card = m_groupCards.at(index);
        const int at = body->indexOf(card);
        // Take label, A, B, C in the layout and the wanted order C, A, B. C already stands after
        // the label and stays; A stands before C and moves behind it; B then stands before A and
        // moves too. The result is label, C, A, B with two moves. A new card has position -1 and
        // is just inserted.
        if (at < 0 || at < body->indexOf(above)) {
            if (at >= 0)
                body->removeWidget(card);
            // The position is asked for after the removal, because taking out an earlier card
            // shifts the one above by one place.
            body->insertWidget(body->indexOf(above) + 1, card);
        }
        above = card;
        m_groupAddButtons.append(m_groupCardButtons.at(index));
    }
    // Equal values mean a mismatch: hidden but wanted, or visible but not wanted. Other cards are
    // left alone, as each show or hide would bring events of its own. Null entries are groups that
    // were not needed so far.
    for (qsizetype index = 0; index < m_groupCards.size(); ++index) {
        if (QWidget* card = m_groupCards.at(index); card && card->isHidden() == wanted.at(index))
            card->setVisible(wanted.at(index));
    }
    m_otherBody->setVisible(m_showingOtherMatches);
    // The card's holder sizes it before the pass (see event()).
    m_otherBody->updateGeometry();
    m_otherMatches->updateGeometry();
    updateGeometry();
    // Cards just made or shown again may have buttons whose state is older than the model's.
    refreshActions();
}

// Stops the layouts of the body, the frame and the card until resumeLayout() runs. The posted
// request guarantees that it does run, even if the change itself asks for no layout. A second
// change before then finds the flag set and joins the first. The body and the frame must exist.
void LookupResultCard::suspendLayout()
{
    if (m_layoutSuspended)
        return;
    m_layoutSuspended = true;
    for (QLayout* layout : {m_otherBody->layout(), m_otherMatches->layout(), static_cast<QLayout*>(m_column)})
        layout->setEnabled(false);
    // Compressed with the requests the change itself posts.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void LookupResultCard::resumeLayout()
{
    if (!m_layoutSuspended)
        return;
    // Cleared before anything else, because the events sent below may bring another LayoutRequest
    // to this card; that inner call then returns at once.
    m_layoutSuspended = false;
    if (m_otherBody && m_otherMatches) {
        for (QLayout* layout : {m_otherBody->layout(), m_otherMatches->layout()})
            layout->setEnabled(true);
    }
    // The card's holder sizes the card for its new size hint first, while
    // the card's own layout still waits.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Then every layout inside the card that a change left waiting, the
    // innermost first, at the size its widget has: one left for the card's
    // pass would run from its widget's resize and tell the layouts above it
    // again, which lays the card out once more. The card's one pass then
    // places them all at its size; the others have nothing to do.
    const QList<QWidget*> parts = findChildren<QWidget*>();
    // findChildren() lists a parent before its children, so walking the list backwards reaches the
    // innermost widgets first.
    for (auto part = parts.crbegin(); part != parts.crend(); ++part) {
        if (QLayout* layout = (*part)->layout())
            layout->activate();
    }
    // The card's own layout comes last, when the card has its new size and the parts inside know
    // theirs, so one pass is enough.
    m_column->setEnabled(true);
    m_column->activate();
}

void LookupResultCard::dropGroupCards()
{
    for (const QPointer<QWidget>& card : std::as_const(m_groupCards)) {
        if (card) {
            card->hide();
            card->deleteLater(); // a click inside it may still be on its way out
        }
    }
    // Emptying the lists makes the next rebuildOtherMatches() see a different size and start with
    // new cards. The caller has to run it, as nothing is shown in the body until then.
    m_groupCards.clear();
    m_groupCardButtons.clear();
    m_groupAddButtons.clear();
}

// Makes the full card of one group and hands its add button back through `addButton`, so that the
// caller can store it beside the card. The card has no parent yet; the caller inserts it into the
// body.
QWidget* LookupResultCard::groupCard(const LookupGroup& group, QAbstractButton** addButton)
{
    auto* card = new GroupCardFrame;
    auto* column = new KeepingColumn(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    // The head row: the word's part and the buttons' part, side by side or
    // (narrower than both need) one above the other.
    auto* head = new QWidget;
    head->setMinimumWidth(1); // narrower: the buttons go below the word
    auto* headRow = new HeightKeepingBox<QBoxLayout>(QBoxLayout::LeftToRight, head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(8);
    auto* words = new QWidget;
    auto* row = new KeepingRow(words);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(plainLabel(group.jp, KorvanelFont::title3, QFont::DemiBold), 0, Qt::AlignVCenter);
    if (QWidget* reading = readingView(&group, group.jp, group.kana, false))
        row->addWidget(reading, 0, Qt::AlignVCenter);
    // The group's own frequency comes first, then the one the model has loaded. The badge is fixed
    // from here on, which is why new frequencies lead to new cards.
    std::optional<FrequencyInfo> info = group.frequencyInfo();
    if (!info)
        info = m_model.frequency(QStringList{group.jp, group.kana});
    if (info)
        row->addWidget(new FrequencyChart(*info, std::nullopt), 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto* buttons = new QWidget;
    auto* buttonRow = new KeepingRow(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    buttonRow->addWidget(audioButton(group.jp, group.kana), 0, Qt::AlignVCenter);
    QPushButton* add = borderedButton(QStringLiteral("Добавить в колоду"), QStringLiteral("plus"), accent());
    // Captured by value, so the button adds this group's word whatever happens to the list it came
    // from.
    const LookupHit word = lookupHit(group);
    connect(add, &QAbstractButton::clicked, this, [this, word] { selectDeck(word); });
    *addButton = add;
    buttonRow->addWidget(add, 0, Qt::AlignVCenter);
    headRow->addWidget(words, 1);
    headRow->addWidget(buttons, 0, Qt::AlignVCenter);
    card->setHead(headRow, words, buttons);
    column->addWidget(head);
    column->addWidget(new KorvanelDivider);
    for (const DictionaryEntry& entry : DictionaryEntry::make(group.senses))
        column->addWidget(entryView(entry, true));
    // Arranged for the width the other matches have now, before it shows.
    if (m_otherBody && m_otherBody->width() > 0) {
        // The body's width less its side margins is the width the card will get. Arranging now
        // avoids a first pass with one row and a second after the resize.
        const QMargins body = m_otherBody->layout()->contentsMargins();
        card->arrange(m_otherBody->width() - body.left() - body.right());
    }
    return card;
}

// Builds the divider and the row with status, spacer, default-deck button and main add button.
// Texts, icons and enabled states of the default-deck button are left to refreshActions(), which
// build() calls afterwards.
QWidget* LookupResultCard::buildActions()
{
    m_actions = new QWidget;
    auto* column = new QVBoxLayout(m_actions);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new KorvanelDivider);
    // The status and the two buttons in a row, or one above the other where
    // the row does not fit (see arrangeActions()).
    auto* rowBox = new QWidget;
    rowBox->setMinimumWidth(1);
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight, rowBox);
    row->setContentsMargins(0, 0, 0, 0);
    m_actionsLayout = row;
    column->addWidget(rowBox);
    m_statusLabel = new KorvanelLabel;
    m_statusLabel->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_statusLabel->setTextStyle(KorvanelTextStyle::secondary);
    m_statusLabel->setLineLimit(2);
    row->addWidget(m_statusLabel, 1, Qt::AlignVCenter);
    // The flexible space: it takes the room only while the status is hidden,
    // so the buttons keep their natural widths at the trailing edge.
    row->addStretch(0);
    // The stretch just added is the last item of the row. Its spacer is kept because
    // arrangeActions() has to resize it when the direction changes.
    m_actionsSpace = row->itemAt(row->count() - 1)->spacerItem();

    m_defaultDeckButton = new QPushButton;
    KorvanelFocusRing::attach(m_defaultDeckButton, 4);
    // A fixed width policy keeps the button at its natural width, so spare room goes to the status
    // or the spacer.
    m_defaultDeckButton->setSizePolicy(QSizePolicy::Fixed, m_defaultDeckButton->sizePolicy().verticalPolicy());
    const QString defaultDeckHelp = KorvanelLocalization::text(QStringLiteral("Добавить в колоду по умолчанию"));
    m_defaultDeckButton->setToolTip(Qt::convertFromPlainText(defaultDeckHelp, Qt::WhiteSpaceNormal));
    m_defaultDeckButton->setAccessibleDescription(defaultDeckHelp);
    // The busy bar sits inside the button, in a layout of its own. It is 48 wide and has margins
    // of 8 on both sides, 64 together, which fits the minimum width of 72 that refreshActions()
    // sets while adding.
    auto* busyLayout = new QHBoxLayout(m_defaultDeckButton);
    busyLayout->setContentsMargins(8, 4, 8, 4);
    auto* busy = new QProgressBar;
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(48, 8);
    busyLayout->addWidget(busy, 0, Qt::AlignCenter);
    m_defaultDeckBusy = busy;
    connect(m_defaultDeckButton, &QAbstractButton::clicked, this, &LookupResultCard::addToDefaultDeck);
    row->addWidget(m_defaultDeckButton, 0, Qt::AlignVCenter);

    m_addButton = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("В повторения")), std::nullopt, 28);
    m_addButton->setSymbolName(QStringLiteral("plus"));
    m_addButton->setSizePolicy(QSizePolicy::Fixed, m_addButton->sizePolicy().verticalPolicy());
    // m_hit is read at the click and not captured, so the button adds the hit the card shows at
    // that moment.
    connect(m_addButton, &QAbstractButton::clicked, this, [this] { selectDeck(m_hit); });
    row->addSpacing(8);
    row->addWidget(m_addButton, 0, Qt::AlignVCenter);
    return m_actions;
}

// ---- State that follows the model ----

void LookupResultCard::refreshActions()
{
    // While the model works, all add buttons are disabled. Those of the group cards come before
    // the early return, because a card can show other matches without an actions part.
    const bool working = m_model.isWorking();
    for (QAbstractButton* add : std::as_const(m_groupAddButtons))
        add->setEnabled(!working);
    if (!m_defaultDeckButton)
        return;
    const std::optional<QString> deckID = defaultDeckID();
    const bool holds = deckID && WordDeckActions::hasVocabulary(m_model, m_hit, *deckID);
    // During the add the text and icon make way for the busy bar. The minimum width keeps the
    // emptied button from collapsing, and is lifted again afterwards.
    if (m_addingToDefaultDeck) {
        m_defaultDeckButton->setText(QString());
        m_defaultDeckButton->setIcon(QIcon());
        m_defaultDeckButton->setMinimumWidth(72);
    } else {
        m_defaultDeckButton->setMinimumWidth(0);
        m_defaultDeckButton->setText(
            KorvanelLocalization::text(holds ? QStringLiteral("Уже в колоде") : QStringLiteral("В колоду по умолчанию")));
        m_defaultDeckButton->setIcon(KorvanelSymbol::icon(holds ? QStringLiteral("checkmark") : QStringLiteral("star.fill"),
                                                          accent(), KorvanelSymbol::pixelSizeFor(13)));
    }
    m_defaultDeckBusy->setVisible(m_addingToDefaultDeck);
    // Enabled only with a default deck, no add running, the word not yet in that deck and an idle
    // model.
    m_defaultDeckButton->setEnabled(deckID && !m_addingToDefaultDeck && !holds && !working);
    m_addButton->setEnabled(!working);
}

void LookupResultCard::refreshStatus()
{
    if (!m_statusLabel)
        return;
    const std::optional<QString> text = displayedStatusText();
    m_statusLabel->setInterfaceText(InterfaceText::verbatim(text.value_or(QString())));
    m_statusLabel->setVisible(text.has_value());
    // A status that appears or disappears changes the width the row needs, so its arrangement is
    // checked here and not left to the next resize.
    if (width() > 0)
        arrangeActions(contentsRect().width() - m_column->contentsMargins().left() - m_column->contentsMargins().right());
}

void LookupResultCard::refreshSaveError()
{
    const std::optional<QString>& error = m_model.miningSaveError();
    m_saveError->setInterfaceText(InterfaceText::verbatim(error.value_or(QString())));
    m_saveError->setVisible(error.has_value());
}

// ---- Actions ----

void LookupResultCard::selectDeck(const LookupHit& word)
{
    // The draft goes along only when WordDeckActions chooses the deck; a handler gets just the
    // word.
    if (m_onSelectDeck)
        m_onSelectDeck(word);
    else
        WordDeckActions::selectDeck(m_model, word, m_miningDraft);
}

void LookupResultCard::addToDefaultDeck()
{
    // The flag closes the gap between the click and the end of the add: it is set before the
    // coroutine starts, so a second call returns here. A word already in the default deck is not
    // sent again.
    if (m_addingToDefaultDeck)
        return;
    if (const std::optional<QString> deckID = defaultDeckID(); deckID && WordDeckActions::hasVocabulary(m_model, m_hit, *deckID))
        return;
    m_addingToDefaultDeck = true;
    refreshActions();
    runAddToDefaultDeck(QPointer(this), QPointer(&m_model), m_hit, m_miningDraft);
}

// Static, with copies and QPointers instead of members, because the card may go away while the add
// runs. If it still exists, the flag is cleared after a failure as well as after a success, so the
// button does not stay busy.
QCoro::Task<void> LookupResultCard::runAddToDefaultDeck(QPointer<LookupResultCard> card, QPointer<KorvanelModel> model,
                                                        LookupHit hit, std::shared_ptr<MiningContextDraft> draft)
{
    if (model) {
        try {
            (void)co_await WordDeckActions::addToDefaultDeck(*model, std::move(hit), std::move(draft));
        } catch (...) {
            // The model reports its failures in its status and save error.
        }
    }
    if (!card)
        co_return;
    card->m_addingToDefaultDeck = false;
    card->refreshActions();
}

// ---- Loads while shown ----

void LookupResultCard::restartLoads(bool force)
{
    // A hidden card loads nothing; showEvent() catches up. Without `force` a load starts again
    // only if its key differs from the last one: a new default deck, for instance, renews the
    // membership load and leaves the frequency load as it is.
    if (!m_shown)
        return;
    const QString membership = membershipKey();
    if (force || membership != m_membershipKey) {
        m_membershipKey = membership;
        m_membershipTask.start([this](CancelToken token) { return loadMembership(token); });
    }
    const QString frequency = frequencyKey();
    if (force || frequency != m_frequencyKey) {
        m_frequencyKey = frequency;
        m_frequencyTask.start([this](CancelToken token) { return loadFrequency(token); });
    }
}

// Without a default deck there is nothing to ask. The answer is not returned here:
// refreshActions() reads it from the model when the model reports the change.
QCoro::Task<void> LookupResultCard::loadMembership(CancelToken token)
{
    const std::optional<QString> deckID = defaultDeckID();
    if (!deckID)
        co_return;
    co_await WordDeckActions::loadMembership(m_model, m_hit, *deckID, token);
}

// Asks for the word and reading of the hit and of all its groups, so header and group cards are
// served by one request. The request is not awaited and gets no token, so cancelling this task has
// an effect only before the words are handed over.
QCoro::Task<void> LookupResultCard::loadFrequency(CancelToken token)
{
    token.throwIfCancelled();
    QStringList words{m_hit.jp, m_hit.kana};
    for (const LookupGroup& group : m_hit.groups)
        words << group.jp << group.kana;
    m_model.loadFrequencyInfoInBackground(words);
    co_return;
}

// ---- Events ----

bool LookupResultCard::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == KorvanelEnvironment::changeEventType()) {
        // The base handles the event first and its answer is kept, because build() replaces the
        // children that the event also concerns.
        const bool handled = QWidget::event(event);
        build(); // tooltips, menus and painted colours are taken anew
        return handled;
    }
    // A change of the other matches is laid out here, in one pass.
    if (event->type() == QEvent::LayoutRequest)
        resumeLayout();
    return QWidget::event(event);
}

// Forced, because hideEvent() has cancelled both loads. A repeated show event without a hide in
// between starts nothing.
void LookupResultCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    restartLoads(true);
}

// Cancels what is still running and forgets both keys, so the next show loads anew instead of
// taking a cancelled load for a finished one.
void LookupResultCard::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_shown = false;
    m_membershipTask.cancel();
    m_frequencyTask.cancel();
    m_membershipKey.clear();
    m_frequencyKey.clear();
}

void LookupResultCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_header || !m_headerWord)
        return;
    const int available = contentsRect().width() - m_column->contentsMargins().left() - m_column->contentsMargins().right();
    const QFontMetrics metrics(m_headerWord->font());
    // The word is measured by its text, so the result does not depend on how the header is
    // arranged now. With a text of 100, an audio button of 96 and neither reading nor badge, 236
    // is needed: the header takes two rows below that and one row again from 260.
    int needed = metrics.horizontalAdvance(m_hit.jp) + 4 + 12 + 12 + 12 + m_headerAudio->sizeHint().width();
    if (m_headerReading)
        needed += m_headerReading->sizeHint().width() + 12;
    if (!m_headerBadgeSlot->isHidden())
        needed += m_headerBadgeSlot->sizeHint().width() + 12;
    if (m_headerOneRow && available < needed)
        arrangeHeader(false);
    else if (!m_headerOneRow && available >= needed + arrangementHysteresis)
        arrangeHeader(true);
    arrangeOtherMatchesHeader(available - 24);
    arrangeActions(available);
}

// Puts the filter menu beside the disclosure or below it. The 8 is the spacing of the row, and the
// focus rings need their room on both sides. As in the header, the way back to one row needs 24
// more than the row itself.
void LookupResultCard::arrangeOtherMatchesHeader(int available)
{
    if (!m_otherHeaderLayout)
        return;
    const int needed = m_disclosure->sizeHint().width() + 8 + m_filterMenu->sizeHint().width() + 2 * KorvanelFocusRing::outset;
    const bool row = m_otherHeaderLayout->direction() == QBoxLayout::LeftToRight;
    if (row && available < needed) {
        m_otherHeaderLayout->setDirection(QBoxLayout::TopToBottom);
        m_otherHeaderLayout->setAlignment(m_filterMenu, Qt::AlignLeft);
        m_otherHeaderLayout->setAlignment(m_disclosure, Qt::AlignLeft);
    } else if (!row && available >= needed + arrangementHysteresis) {
        m_otherHeaderLayout->setDirection(QBoxLayout::LeftToRight);
        m_otherHeaderLayout->setAlignment(m_filterMenu, Qt::AlignVCenter);
        m_otherHeaderLayout->setAlignment(m_disclosure, Qt::AlignVCenter);
    }
}

// Chooses between a row and a column for status and buttons. A hidden status asks for no width,
// and a visible one counts with its minimum, as it may take two lines.
void LookupResultCard::arrangeActions(int available)
{
    if (!m_actionsLayout || !m_addButton)
        return;
    const int spacing = m_actionsLayout->spacing();
    int needed = m_defaultDeckButton->sizeHint().width() + 8 + m_addButton->sizeHint().width() + spacing;
    if (!m_statusLabel->isHidden())
        needed += m_statusLabel->minimumSizeHint().width() + spacing;
    const bool row = m_actionsLayout->direction() == QBoxLayout::LeftToRight;
    if (row && available < needed) {
        // One above the other, the buttons at the trailing edge; the space
        // that kept them there in the row takes no height in the column.
        m_actionsLayout->setDirection(QBoxLayout::TopToBottom);
        m_actionsSpace->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
        // In a column a stretch would give the status extra height instead of width, so it is
        // taken away here and set again for the row.
        m_actionsLayout->setStretchFactor(m_statusLabel, 0);
        m_actionsLayout->setAlignment(m_statusLabel, Qt::AlignLeading);
        m_actionsLayout->setAlignment(m_defaultDeckButton, Qt::AlignTrailing);
        m_actionsLayout->setAlignment(m_addButton, Qt::AlignTrailing);
        // QSpacerItem::changeSize() does not tell the layout, so it has to be invalidated for the
        // new spacer size to take effect.
        m_actionsLayout->invalidate();
    } else if (!row && available >= needed + arrangementHysteresis) {
        m_actionsLayout->setDirection(QBoxLayout::LeftToRight);
        m_actionsSpace->changeSize(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
        m_actionsLayout->setStretchFactor(m_statusLabel, 1);
        for (QWidget* part : {static_cast<QWidget*>(m_statusLabel), static_cast<QWidget*>(m_defaultDeckButton),
                              static_cast<QWidget*>(m_addButton)})
            m_actionsLayout->setAlignment(part, Qt::AlignVCenter);
        m_actionsLayout->invalidate();
    }
}

void LookupResultCard::paintEvent(QPaintEvent*)
{
    // Without a container the card draws no background and, as set in the constructor, has no
    // padding, so it can sit inside another surface.
    if (!m_options.showsContainer)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KorvanelStyles::paintCard(painter, QRectF(rect()), 14, 0.45, KorvanelEnvironment::of(this));
}

} // namespace korvanel
