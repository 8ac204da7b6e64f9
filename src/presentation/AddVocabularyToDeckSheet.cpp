/*
 * Shows the decks a looked-up word can be added to and runs the add. DeckChoiceListModel reads the
 * decks and the word's membership straight from KorvanelModel, and DeckChoiceDelegate measures and
 * paints its rows through the shared DeckRowLayout. A click or Return on an enabled row goes
 * through add() to the runAdd coroutine, while the adding flag keeps a second add from starting.
 * Signals of KorvanelModel refresh the rows, the list height and the error line. Membership is
 * loaded only once the widget has been shown, and again when the word changes.
 */
#include "presentation/AddVocabularyToDeckSheet.h"

#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "ui/InterfaceText.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSheet.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"
#include "ui/StatusCard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvanel {

namespace {

const QColor systemRed(255, 59, 48);
// rowPadding lies inside the card on all four sides, rowGap between parts side by side, lineGap
// between lines of text, and rowSpacing below the card as part of the row's own height.
constexpr int rowPadding = 14;
constexpr int rowGap = 14;
constexpr int lineGap = 3;
constexpr int rowSpacing = 8;

QFont nameFont()
{
    return KorvanelStyles::font(KorvanelFont::title3, QFont::DemiBold);
}

QFont noteFont(bool holdsWord)
{
    return KorvanelStyles::font(holdsWord ? KorvanelFont::caption : KorvanelFont::callout);
}

qreal symbolPixels(KorvanelFont style)
{
    return KorvanelSymbol::pixelSizeFor(KorvanelStyles::interfacePoints(style));
}

int lineHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

} // namespace

// ---- Rows ----

DeckChoiceListModel::DeckChoiceListModel(KorvanelModel& model, LookupHit hit, QObject* parent)
    : QAbstractListModel(parent)
    , m_model(model)
    , m_hit(std::move(hit))
{
    // The rows are not copied but read from the model's deck list on demand, so a changed list is
    // announced as a reset. The reset also drops the view's current row, which keepCurrentRowOpen
    // picks anew.
    connect(&m_model, &KorvanelModel::decksChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&m_model, &KorvanelModel::vocabularyDeckIDsByHitIDChanged, this, &DeckChoiceListModel::refreshRows);
}

void DeckChoiceListModel::setHit(LookupHit hit)
{
    m_hit = std::move(hit);
    refreshRows();
}

void DeckChoiceListModel::setAdding(bool adding)
{
    // An unchanged flag must not cause a repaint of all rows.
    if (m_adding == adding)
        return;
    m_adding = adding;
    refreshRows();
}

const Deck& DeckChoiceListModel::deck(int row) const
{
    // `row` must lie within the deck list, and the reference is good only while that list stays
    // unchanged; this is why runAdd takes the deck's identifier by value.
    return m_model.decks().at(row);
}

int DeckChoiceListModel::rowCount(const QModelIndex& parent) const
{
    // A list has no children below its rows, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_model.decks().size());
}

QVariant DeckChoiceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_model.decks().size())
        return {};
    const Deck& shown = deck(index.row());
    const bool holds = m_model.hasVocabulary(m_hit, shown.id);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return shown.name;
    case noteRole:
        // For a deck that holds the word, this message replaces the deck's own description.
        if (holds)
            return KorvanelLocalization::text(QStringLiteral("Это слово уже есть в этой колоде"));
        return shown.description.value_or(QString());
    case countRole:
        // An unknown count gives an empty text, which the layout and the painting treat as no line
        // at all; a known count of 0 is still shown.
        if (!shown.cardCount)
            return QString();
        // "%lld" is part of the translated text and is no placeholder of QString::arg, so the
        // number is put in by replacement.
        return KorvanelLocalization::text(QStringLiteral("%lld карточек"))
            .replace(QStringLiteral("%lld"), QString::number(*shown.cardCount));
    case queueRole: return AddVocabularyToDeckSheet::deckQueueSummary(shown.dueCount.value_or(0), shown.newCount.value_or(0));
    case holdsWordRole: return holds;
    case addingRole: return m_adding;
    default: return {};
    }
}

Qt::ItemFlags DeckChoiceListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A row without flags cannot be entered by keyboard, and the click and activation handlers of
    // the chooser test the same flag. While an add runs this holds for all rows.
    if (m_adding || data(index, holdsWordRole).toBool())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}

void DeckChoiceListModel::refreshRows()
{
    // Without rows, index(0) and index(-1) would be invalid indexes, so nothing is emitted.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

// ---- Row painting ----

namespace {

// Where a row's parts go for a row `width` wide: the trailing count and
// queue lines keep their width, the name and the note wrap in the room left.
struct DeckRowLayout {
    qreal textWidth = 0;
    qreal trailingWidth = 0;
    qreal nameHeight = 0;
    qreal noteHeight = 0;
    qreal trailingHeight = 0;

    static constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

    static qreal wrappedHeight(const QFont& font, const QString& text, qreal width)
    {
        // An empty text takes no height, so textHeight() leaves out the gap for a missing note.
        if (text.isEmpty())
            return 0;
        // The very tall rectangle leaves the height free, so only the width forces line breaks; at
        // least 1 pixel of width keeps the rectangle valid in a very narrow list.
        const QRectF bounds = QFontMetricsF(font).boundingRect(QRectF(0, 0, std::max<qreal>(width, 1), 1e6), textFlags, text);
        return std::max<qreal>(bounds.height(), lineHeight(font));
    }

    DeckRowLayout(qreal width, const QModelIndex& index)
    {
        const bool holds = index.data(DeckChoiceListModel::holdsWordRole).toBool();
        const QString count = index.data(DeckChoiceListModel::countRole).toString();
        const QString queue = index.data(DeckChoiceListModel::queueRole).toString();
        const QFont countFont = KorvanelStyles::font(KorvanelFont::body);
        const QFont queueFont = KorvanelStyles::font(KorvanelFont::caption);
        // Both lines share one column as wide as the longer of them.
        trailingWidth = std::max(count.isEmpty() ? 0 : QFontMetricsF(countFont).horizontalAdvance(count),
                                 queue.isEmpty() ? 0 : QFontMetricsF(queueFont).horizontalAdvance(queue));
        if (!count.isEmpty())
            trailingHeight += lineHeight(countFont);
        // The gap counts only when the count line stands above the queue line.
        if (!queue.isEmpty())
            trailingHeight += (trailingHeight > 0 ? lineGap : 0) + lineHeight(queueFont);
        const qreal inner = width - 2 * rowPadding;
        const qreal symbol = symbolPixels(KorvanelFont::title2);
        const qreal mark = symbolPixels(KorvanelFont::callout);
        textWidth =
            std::max<qreal>(0, inner - symbol - rowGap - mark - rowGap - (trailingWidth > 0 ? trailingWidth + rowGap : 0));
        nameHeight = wrappedHeight(nameFont(), index.data(Qt::DisplayRole).toString(), textWidth);
        noteHeight = wrappedHeight(noteFont(holds), index.data(DeckChoiceListModel::noteRole).toString(), textWidth);
    }

    qreal textHeight() const { return nameHeight + (noteHeight > 0 ? lineGap + noteHeight : 0); }
};

} // namespace

int DeckChoiceDelegate::rowWidth(const QStyleOptionViewItem& option) const
{
    // The wrapping, and so the row height, depends on the width. It comes from the option if set
    // there, else from the viewport of the list that is the delegate's parent, else from the sheet
    // width less the 24 pixel margins on both sides.
    if (option.rect.width() > 0)
        return option.rect.width();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(parent()); view && view->viewport()->width() > 0)
        return view->viewport()->width();
    return AddVocabularyToDeckSheet::sheetWidth - 48;
}

QSize DeckChoiceDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = rowWidth(option);
    const DeckRowLayout layout(width, index);
    const int symbol = int(std::ceil(symbolPixels(KorvanelFont::title2)));
    // The tallest of text, trailing lines and symbol sets the height, each rounded up so that no
    // fraction is cut off. A content height of 44 gives a row of 44 + 28 + 8 = 80.
    const int content = std::max({int(std::ceil(layout.textHeight())), int(std::ceil(layout.trailingHeight)), symbol});
    return QSize(width, content + 2 * rowPadding + rowSpacing);
}

void DeckChoiceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const KorvanelEnvironment environment = KorvanelEnvironment::of(qobject_cast<const QWidget*>(option.widget));
    const bool holds = index.data(DeckChoiceListModel::holdsWordRole).toBool();
    const bool adding = index.data(DeckChoiceListModel::addingRole).toBool();
    // Only a row that can be chosen reacts to the pointer.
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver) && !holds && !adding;
    // Built by the same code as in sizeHint, so the text wraps here as it was measured there.
    const DeckRowLayout layout(option.rect.width(), index);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The spacing between rows is the lower part of each row's area. The
    // current row of the focused list (the one Return adds to) wears the
    // focus ring around its card, which steps inside to make room.
    const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -rowSpacing);
    const bool current = option.state.testFlag(QStyle::State_HasFocus);
    const qreal inset = current ? KorvanelFocusRing::outset : 0;
    const QRectF card = row.adjusted(inset, inset, -inset, -inset);
    KorvanelStyles::paintCard(*painter, card, 10, hovered ? 0.6 : 0.45, environment);
    if (current) {
        // The pen is centred on its path; stepping in by half the line width keeps the whole ring
        // inside the row.
        const qreal middle = KorvanelFocusRing::lineWidth / 2;
        painter->setPen(QPen(environment.korvanelAccent, KorvanelFocusRing::lineWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(row.adjusted(middle, middle, -middle, -middle), 10 + inset / 2, 10 + inset / 2);
    }
    // Set after the card and the ring are drawn, so only the symbols and texts that follow are
    // faded.
    if (holds || adding)
        painter->setOpacity(0.75);
    const QRectF inner = card.adjusted(rowPadding, rowPadding, -rowPadding, -rowPadding);

    // The stack symbol, then the mark at the trailing edge.
    const qreal symbolSize = symbolPixels(KorvanelFont::title2);
    const QRectF symbolRect(inner.left(), inner.center().y() - symbolSize / 2, symbolSize, symbolSize);
    KorvanelSymbol::paint(*painter, symbolRect, QStringLiteral("square.stack.3d.up"), environment.korvanelAccent, symbolSize);

    const qreal markSize = symbolPixels(KorvanelFont::callout);
    const QRectF markRect(inner.right() - markSize, inner.center().y() - markSize / 2, markSize, markSize);
    const QColor secondary = resolve(KorvanelTextStyle::secondary, environment);
    if (adding) {
        // A small progress ring.
        QPen pen(secondary, 2);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: this one
        // starts at the top and runs 270 degrees, leaving the upper right quarter open. It is a
        // still picture; nothing here turns it.
        painter->drawArc(markRect.adjusted(2, 2, -2, -2), 90 * 16, 270 * 16);
    } else if (holds) {
        KorvanelSymbol::paint(*painter, markRect, QStringLiteral("checkmark.circle.fill"), secondary, markSize);
    } else {
        KorvanelSymbol::paint(*painter, markRect, QStringLiteral("chevron.right"), tertiaryColor(environment), markSize);
    }

    // The count and queue lines, right-aligned before the mark.
    const QString count = index.data(DeckChoiceListModel::countRole).toString();
    const QString queue = index.data(DeckChoiceListModel::queueRole).toString();
    const QFont countFont = KorvanelStyles::font(KorvanelFont::body);
    const QFont queueFont = KorvanelStyles::font(KorvanelFont::caption);
    const qreal trailingWidth = layout.trailingWidth;
    const qreal trailingRight = markRect.left() - rowGap;
    // The two trailing lines are centred as one block, and `y` then moves down from line to line.
    // Their total height must match the one summed in DeckRowLayout.
    qreal y = inner.center().y() - layout.trailingHeight / 2;
    painter->setPen(secondary);
    if (!count.isEmpty()) {
        painter->setFont(countFont);
        painter->drawText(QRectF(trailingRight - trailingWidth, y, trailingWidth, lineHeight(countFont)),
                          Qt::AlignRight | Qt::AlignVCenter, count);
        y += lineHeight(countFont) + lineGap;
    }
    if (!queue.isEmpty()) {
        painter->setFont(queueFont);
        painter->drawText(QRectF(trailingRight - trailingWidth, y, trailingWidth, lineHeight(queueFont)),
                          Qt::AlignRight | Qt::AlignVCenter, queue);
    }

    // The name and its note, wrapped in the room left.
    const qreal textLeft = symbolRect.right() + rowGap;
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString note = index.data(DeckChoiceListModel::noteRole).toString();
    // `y` is used afresh for the left column, whose name and note are centred independently of the
    // trailing lines.
    y = inner.center().y() - layout.textHeight() / 2;
    painter->setFont(nameFont());
    painter->setPen(resolve(KorvanelTextStyle::primary, environment));
    painter->drawText(QRectF(textLeft, y, layout.textWidth, layout.nameHeight), DeckRowLayout::textFlags, name);
    if (!note.isEmpty()) {
        y += layout.nameHeight + lineGap;
        painter->setFont(noteFont(holds));
        painter->setPen(secondary);
        painter->drawText(QRectF(textLeft, y, layout.textWidth, layout.noteHeight), DeckRowLayout::textFlags, note);
    }
    // The view paints its rows with one painter, so the opacity, pen and font set here must not
    // carry over to the next row.
    painter->restore();
}

// ---- The chooser ----

AddVocabularyToDeckSheet::AddVocabularyToDeckSheet(KorvanelModel& model, const LookupHit& hit, std::function<void()> onClose,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_hit(hit)
    , m_onClose(std::move(onClose))
    , m_word(new KorvanelLabel(InterfaceText::verbatim(hit.jp)))
    , m_rows(new DeckChoiceListModel(model, hit, this))
    , m_list(new QListView)
    , m_empty(new EmptyStateView(QStringLiteral("square.stack.3d.up"), InterfaceText::key(QStringLiteral("Нет доступных колод")),
                                 InterfaceText::key(QStringLiteral("Создайте колоду в разделе «Колоды», затем добавьте слово."))))
    , m_error(new KorvanelLabel)
    , m_cancel(new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Отмена")), systemRed, 36))
{
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    auto* title = new KorvanelLabel(InterfaceText::key(QStringLiteral("Добавить в колоду")));
    title->setFont(KorvanelStyles::font(KorvanelFont::title3, QFont::DemiBold));
    title->setTextStyle(KorvanelTextStyle::primary);
    column->addWidget(title);

    m_word->setTextFormat(Qt::PlainText);
    m_word->setFont(KorvanelStyles::systemFont(34, QFont::Medium));
    m_word->setTextStyle(KorvanelTextStyle::primary);
    m_word->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_word);

    auto* prompt = new KorvanelLabel(InterfaceText::key(QStringLiteral("Выберите колоду для новой карточки.")));
    prompt->setTextStyle(KorvanelTextStyle::secondary);
    prompt->setWordWrap(true);
    column->addWidget(prompt);

    m_list->setModel(m_rows);
    // The list is the delegate's parent not just for ownership: rowWidth finds the viewport
    // through it.
    m_list->setItemDelegate(new DeckChoiceDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // With the bar always there, the viewport width and thus the wrapping and row heights do not
    // depend on whether the rows overflow.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    // Row heights vary with the wrapped name and note, so the view must ask for each one.
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust); // rows wrap to the width they get
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->setAccessibleName(KorvanelLocalization::text(QStringLiteral("Добавить в колоду")));
    column->addWidget(m_list);
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.flags().testFlag(Qt::ItemIsEnabled))
            add(m_hit, m_rows->deck(index.row()));
    });
    // Return arrives here. Where the platform also activates on a click, both signals can come
    // from one press; while the first add is running its rows are disabled and the second signal
    // does nothing.
    connect(m_list, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.flags().testFlag(Qt::ItemIsEnabled))
            add(m_hit, m_rows->deck(index.row()));
    });

    m_empty->setMinimumHeight(emptyStateHeight);
    column->addWidget(m_empty);

    m_error->setTextFormat(Qt::PlainText);
    m_error->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_error->setTextColor(systemRed);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);
    connect(m_cancel, &QAbstractButton::clicked, this, &AddVocabularyToDeckSheet::cancel);
    // Embedded in a view, Escape holds while the focus is inside the chooser;
    // a sheet of its own (makeSheet) answers Escape for the whole window.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_escape, &QShortcut::activated, m_cancel, &QAbstractButton::click);

    // `m_rows` connected to these signals when it was constructed, before this point. Qt calls
    // slots in the order of connection, so the rows are already updated when refreshDecks measures
    // them.
    connect(&m_model, &KorvanelModel::decksChanged, this, &AddVocabularyToDeckSheet::refreshDecks);
    connect(&m_model, &KorvanelModel::vocabularyDeckIDsByHitIDChanged, this, &AddVocabularyToDeckSheet::refreshDecks);
    connect(&m_model, &KorvanelModel::miningSaveErrorChanged, this, &AddVocabularyToDeckSheet::refreshError);
    // The signals report only later changes, so the present state is taken over once by hand.
    refreshDecks();
    refreshError();
}

AddVocabularyToDeckSheet::~AddVocabularyToDeckSheet() = default;

KorvanelSheet* AddVocabularyToDeckSheet::makeSheet(KorvanelModel& model, const LookupHit& hit)
{
    auto* content = new AddVocabularyToDeckSheet(model, hit);
    auto* sheet = new KorvanelSheet(content);
    sheet->setDismissOnOutsideClick(true);
    // Leaves the sheet's own Escape action as the one that answers the key; both ways end in a
    // click on the cancel button.
    content->m_escape->setEnabled(false);
    sheet->setEscapeAction([content] { content->m_cancel->click(); });
    // No close callback was given to this chooser, so cancel() emits dismissRequested and the
    // sheet closes through this connection.
    connect(content, &AddVocabularyToDeckSheet::dismissRequested, sheet, &KorvanelSheet::dismiss);
    return sheet;
}

void AddVocabularyToDeckSheet::setHit(const LookupHit& hit)
{
    m_hit = hit;
    m_word->setInterfaceText(InterfaceText::verbatim(hit.jp));
    // The rows need the new word before refreshDecks runs, since their notes, heights and enabled
    // state depend on which decks hold it. restartMembership in turn compares the identifier of
    // `m_hit`, set above.
    m_rows->setHit(hit);
    refreshDecks();
    restartMembership(false);
}

QString AddVocabularyToDeckSheet::deckQueueSummary(qint64 due, qint64 fresh)
{
    QStringList parts;
    // Counts of zero or below are left out: 3 and 5 give "3 к повторению · 5 новых", 0 and 5 give
    // "5 новых", and 0 and 0 an empty text, for which no line is drawn.
    if (due > 0)
        parts.append(QString::number(due) + QStringLiteral(" к повторению"));
    if (fresh > 0)
        parts.append(QString::number(fresh) + QStringLiteral(" новых"));
    return parts.join(QStringLiteral(" \u00B7 "));
}

void AddVocabularyToDeckSheet::add(const LookupHit& hit, const Deck& deck)
{
    if (m_adding)
        return;
    // Set before the coroutine starts: a QCoro task runs at once up to its first suspension and
    // may even finish there, and its setAdding(false) has to come last.
    setAdding(true);
    // The add may outlast both the chooser and the model, so the coroutine gets guarded pointers
    // and its own copies of the word and the deck identifier.
    runAdd(QPointer(this), QPointer(&m_model), hit, deck.id);
}

QCoro::Task<void> AddVocabularyToDeckSheet::runAdd(QPointer<AddVocabularyToDeckSheet> sheet, QPointer<KorvanelModel> model,
                                                   LookupHit hit, QString deckID)
{
    if (model) {
        // The draft belongs to the pending word only; chosen as the add starts.
        std::shared_ptr<MiningContextDraft> draft;
        if (model->pendingVocabularyHit() && model->pendingVocabularyHit()->id() == hit.id())
            draft = model->pendingMiningDraft();
        // An exception must not leave the coroutine here, or setAdding(false) would be skipped and
        // all rows would stay disabled.
        try {
            (void)co_await model->addCurrentHit(hit, deckID, std::move(draft));
        } catch (...) {
            // The model reports its failures in its status and save error.
        }
    }
    // The pointer is null when the chooser was destroyed during the add; there is then no flag to
    // reset.
    if (sheet)
        sheet->setAdding(false);
}

void AddVocabularyToDeckSheet::cancel()
{
    // A close callback takes the place of the signal; the two are never used together. An add that
    // is already running holds no cancel token and is not stopped from here.
    if (m_onClose)
        m_onClose();
    else
        Q_EMIT dismissRequested();
}

void AddVocabularyToDeckSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_shown = true;
    refreshDecks(); // the rows' heights follow the list's width, known now
    restartMembership(false);
}

void AddVocabularyToDeckSheet::restartMembership(bool force)
{
    // A word set before the first show is not loaded and its key not remembered, so showEvent
    // starts the load for the word current by then.
    if (!m_shown)
        return;
    const QString key = m_hit.id();
    // Showing the chooser again, or setting the same word again, starts no second load unless
    // `force` is given.
    if (!force && key == m_membershipKey)
        return;
    // Recorded as the load starts, not when it ends, so that calls made meanwhile for the same
    // word are ignored.
    m_membershipKey = key;
    m_membershipTask.start([this](CancelToken token) { return loadMembership(token); });
}

QCoro::Task<void> AddVocabularyToDeckSheet::loadMembership(CancelToken token)
{
    co_await m_model.loadVocabularyMembership(m_hit, std::nullopt, token);
}

void AddVocabularyToDeckSheet::refreshDecks()
{
    const bool hasDecks = !m_model.decks().isEmpty();
    m_list->setVisible(hasDecks);
    m_empty->setVisible(!hasDecks);
    if (!hasDecks)
        return;
    keepCurrentRowOpen();
    int height = 0;
    QStyleOptionViewItem option;
    // Only the width matters here. When it is still 0 before the layout is known, rowWidth falls
    // back to its other sources.
    option.rect = QRect(0, 0, m_list->viewport()->width(), 0);
    // Stops adding once the maximum is reached, so a long list costs only the few rows that fit.
    // Rows of 80 with a maximum of 300 would end the loop after four rows at 320, and the clamp
    // below gives 300.
    for (int row = 0; row < m_rows->rowCount() && height < maximumListHeight; ++row)
        height += m_list->itemDelegate()->sizeHint(option, m_rows->index(row)).height();
    m_list->setFixedHeight(std::clamp(height, minimumListHeight, maximumListHeight));
}

void AddVocabularyToDeckSheet::keepCurrentRowOpen()
{
    // Up, Down and Return work on the current row: it starts on, and moves
    // on to, the first deck that does not hold the word yet.
    const QModelIndex current = m_list->currentIndex();
    // A current row that is still enabled is left alone, so a refresh does not take the user's
    // place in the list away.
    if (current.isValid() && current.flags().testFlag(Qt::ItemIsEnabled))
        return;
    // When no row is enabled, the loop ends without a match and the current row stays as it is.
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        const QModelIndex index = m_rows->index(row);
        if (index.flags().testFlag(Qt::ItemIsEnabled)) {
            // NoUpdate moves the current index without touching the selection, which this list
            // does not use.
            m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            return;
        }
    }
}

void AddVocabularyToDeckSheet::refreshError()
{
    const std::optional<QString>& error = m_model.miningSaveError();
    m_error->setInterfaceText(InterfaceText::verbatim(error.value_or(QString())));
    // Visibility follows the presence of an error, not its text.
    m_error->setVisible(error.has_value());
}

void AddVocabularyToDeckSheet::setAdding(bool adding)
{
    // Kept in two places: here it turns away further calls of add(), in the rows it disables them
    // and shows the progress ring.
    m_adding = adding;
    m_rows->setAdding(adding);
}

void AddVocabularyToDeckSheet::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The rows translate their texts each time data() is asked, so a new language only needs a
        // repaint. The accessible name below was stored already translated and has to be set
        // again.
        m_rows->refreshRows();
        m_list->setAccessibleName(KorvanelLocalization::text(QStringLiteral("Добавить в колоду")));
    }
}

void AddVocabularyToDeckSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    KorvanelStyles::paintCanvas(painter, rect(), KorvanelEnvironment::of(this));
}

} // namespace korvanel
