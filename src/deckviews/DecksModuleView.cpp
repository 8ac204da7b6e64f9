/*
 * Builds a grid of deck cards from the model's list and turns clicks and edits into model calls or
 * sheets. A change of decks, search text or sort runs the full path: filter and order the decks,
 * replace the cards, then set covers, grid positions and enabled states. Lighter changes, such as
 * the model becoming busy or a cover arriving, update the existing cards in place. Opening a deck
 * goes through the model: a click sets the selected deck there, and the screen follows that
 * selection by showing or dismissing the detail sheet. Sheets belong to the window and are tracked
 * through QPointers, which turn null once a sheet is deleted.
 */
#include "deckviews/DecksModuleView.h"

#include "base/NaturalOrder.h"
#include "base/UnicodeText.h"
#include "core/KorvanelModel.h"
#include "decks/DeckMetadataEditor.h"
#include "deckviews/DeckDeletionSheet.h"
#include "deckviews/DeckDetailView.h"
#include "lookup/SearchQueryNormalizer.h"
#include "model/KorvanelLocalization.h"
#include "ui/CoverCardActions.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"
#include "ui/SettingsInputSurface.h"
#include "ui/SettingsPickerMenu.h"
#include "ui/SettingsSearchField.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace korvanel {

namespace {

// Used for the cards and for the new-deck tile, so that their contents are inset alike.
constexpr int cardPadding = 12;

// The text is looked up with its placeholder still in place, because the format is the lookup key;
// the number goes in afterwards. A value of 12 turns "%lld карточек" into "12 карточек" where the
// lookup returns the text unchanged.
QString countText(const QString& format, qint64 value)
{
    return KorvanelLocalization::text(format).replace(QStringLiteral("%lld"), QString::number(value));
}

// The clickable part of a cover card: the cover square and the deck's texts.
class DeckCoverButton : public QAbstractButton {
public:
    DeckCoverButton(Deck deck, QWidget* parent = nullptr) : QAbstractButton(parent), m_deck(std::move(deck))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The height depends on the width the grid column gives, since the cover is square; the
        // layout has to ask heightForWidth instead of using a fixed hint.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The name is painted and never set as the button's text, so assistive tools need it
        // separately.
        setAccessibleName(m_deck.name);
    }

    // The scaled copy is dropped because paintEvent checks just its size: a new cover drawn at the
    // same size would otherwise keep showing the old picture.
    void setImage(std::optional<QImage> image)
    {
        m_image = std::move(image);
        m_scaled = QPixmap();
        update();
    }
    bool hasImage() const { return m_image.has_value(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Mirrors the vertical steps of paintEvent: the square, a gap of 12, the title, a gap of 4
        // and the line of counts. With a title height of 24 and a callout height of 16, a width of
        // 220 gives 220 + 12 + 24 + 4 + 16 = 276.
        const QFontMetrics title(KorvanelStyles::font(KorvanelFont::title3, QFont::DemiBold));
        const QFontMetrics callout(KorvanelStyles::font(KorvanelFont::callout));
        int height = width + 12 + title.height() + 4 + callout.height();
        // Room for two lines is reserved even if the description fills one. In the example above,
        // this adds 4 + 32 and gives 312.
        if (!m_deck.description.value_or(QString()).isEmpty())
            height += 4 + 2 * callout.height();
        return height;
    }
    QSize sizeHint() const override { return QSize(220, heightForWidth(220)); }
    // A column of 220 leaves the button 220 - 2 * 12 = 196 after the card's padding, less than the
    // preferred 220, so the minimum has to be lower.
    QSize minimumSizeHint() const override { return QSize(100, heightForWidth(100)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
        const QColor accent = environment.korvanelAccent;
        const int side = width();
        const QRect square(0, 0, side, side);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(square), 10, 10);
        // The rounded clip is meant for the cover alone. Without the matching restore, the texts
        // below the square would be clipped away.
        painter.save();
        painter.setClipPath(clip);
        QColor tint = accent;
        tint.setAlphaF(0.11);
        painter.fillRect(square, tint);
        // An absent image and a null one both fall through to the symbol on the tinted square.
        if (m_image && !m_image->isNull()) {
            const qreal ratio = devicePixelRatioF();
            // The cached pixmap is measured in device pixels: a side of 196 at a ratio of 2 needs
            // 392 by 392. Comparing in these units rescales the cover after a resize or a move to
            // a screen with another ratio, and reuses it for other repaints.
            const QSize target = square.size() * ratio;
            if (m_scaled.isNull() || m_scaled.size() != target) {
                // Scaled to fill the square, centred, the overflow cut off.
                const QImage filled = m_image->scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                // An 800 by 600 image expanded to cover 392 by 392 becomes about 522 by 392, so
                // the cut starts at x = (522 - 392) / 2 = 65 and y = 0.
                const QRect middle((filled.width() - target.width()) / 2, (filled.height() - target.height()) / 2, target.width(),
                                   target.height());
                m_scaled = QPixmap::fromImage(filled.copy(middle));
                // Makes the 392-pixel copy draw at 196 logical pixels; without it the picture
                // would be twice too large at a ratio of 2.
                m_scaled.setDevicePixelRatio(ratio);
            }
            painter.drawPixmap(square.topLeft(), m_scaled);
        } else {
            painter.setFont(KorvanelSymbol::font(KorvanelSymbol::pixelSizeFor(30)));
            painter.setPen(accent);
            painter.drawText(square, Qt::AlignCenter, KorvanelSymbol::iconName(QStringLiteral("square.stack.3d.up.fill")));
        }
        painter.restore();

        const QColor primary = resolve(KorvanelTextStyle::primary, environment);
        const QColor secondary = resolve(KorvanelTextStyle::secondary, environment);
        const QFont titleFont = KorvanelStyles::font(KorvanelFont::title3, QFont::DemiBold);
        const QFont callout = KorvanelStyles::font(KorvanelFont::callout);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics calloutMetrics(callout);
        int y = side + 12;
        QString count;
        // An unknown card count leaves the text empty, which also gives its width to the name. The
        // due and new counts below are shown as 0 when unknown.
        if (m_deck.cardCount)
            count = countText(QStringLiteral("%lld карточек"), *m_deck.cardCount);
        const int countWidth = count.isEmpty() ? 0 : calloutMetrics.horizontalAdvance(count);
        painter.setFont(titleFont);
        painter.setPen(primary);
        // The count keeps its full width and the name is elided to fit the rest. With a width of
        // 196 and a count 80 wide, the name gets 196 - 80 - 8 = 108; the lower bound of 0 covers a
        // count wider than the button.
        const int nameWidth = std::max(0, width() - countWidth - (countWidth ? 8 : 0));
        painter.drawText(QRect(0, y, nameWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(m_deck.name, Qt::ElideRight, nameWidth));
        painter.setFont(callout);
        painter.setPen(secondary);
        if (!count.isEmpty()) {
            // On the title's baseline.
            const int baseline = y + titleMetrics.ascent();
            painter.drawText(QPoint(width() - countWidth, baseline), count);
        }
        y += titleMetrics.height() + 4;
        const QString counts = countText(QStringLiteral("%lld к повторению"), m_deck.dueCount.value_or(0)) + QStringLiteral(" · ")
            + countText(QStringLiteral("%lld новых"), m_deck.newCount.value_or(0));
        painter.drawText(QRect(0, y, width(), calloutMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         calloutMetrics.elidedText(counts, Qt::ElideRight, width()));
        y += calloutMetrics.height() + 4;
        const QString description = m_deck.description.value_or(QString());
        if (!description.isEmpty()) {
            QTextLayout layout(description, callout);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            // Two lines at most, matching the height reserved in heightForWidth. A short
            // description ends the loop early, when createLine has no text left and returns an
            // invalid line.
            for (int line = 0; line < 2; ++line) {
                QTextLine text = layout.createLine();
                if (!text.isValid())
                    break;
                // The width must be set before the line's start and length are read, since it
                // decides where the text breaks.
                text.setLineWidth(width());
                QString shown = description.mid(text.textStart(), text.textLength());
                // If text remains after the second line, that line is replaced by everything from
                // its start, elided to one line. For 90 characters with breaks after 30 and 58,
                // the text from 30 onward is elided. Simplifying it first turns line breaks inside
                // it into spaces.
                if (line == 1 && text.textStart() + text.textLength() < description.size())
                    shown = calloutMetrics.elidedText(description.mid(text.textStart()).simplified(), Qt::ElideRight, width());
                painter.drawText(QRect(0, y, width(), calloutMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                                 shown.trimmed());
                y += calloutMetrics.height();
            }
            layout.endLayout();
        }
    }

private:
    Deck m_deck;
    std::optional<QImage> m_image;
    mutable QPixmap m_scaled;
};

} // namespace

// The record of one shown deck. The pointers don't own: `open` and `actions` are children of
// `frame`, and the frame belongs to the grid's host once relayout has added it. They are valid
// until the next rebuild, so callers shouldn't keep them.
struct DecksModuleView::Card {
    Deck deck;
    QWidget* frame = nullptr;
    DeckCoverButton* open = nullptr;
    CoverCardActions* actions = nullptr;
};

// Widgets are created without a parent and get one as the layouts take them in; the new-deck tile
// gets its parent from the first relayout. Members are initialised in the order of their
// declaration, so `m_gridHost` exists before `m_grid` is built on it.
DecksModuleView::DecksModuleView(KorvanelModel& model, SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_settings(settings)
    , m_covers(settings)
    , m_scroll(new QScrollArea)
    , m_search(new SettingsSearchField(InterfaceText::key(QStringLiteral("Поиск в библиотеке"))))
    , m_sort(new SettingsPickerMenu({{QStringLiteral("default"), InterfaceText::key(QStringLiteral("По умолчанию"))},
                                     {QStringLiteral("title"), InterfaceText::key(QStringLiteral("По названию"))}},
                                    InterfaceText::key(QStringLiteral("Сортировка")),
                                    InterfaceText::key(QStringLiteral("По умолчанию"))))
    , m_nothingFound(new KorvanelLabel(InterfaceText::key(QStringLiteral("Ничего не найдено. Попробуйте другое название."))))
    , m_gridHost(new QWidget)
    , m_grid(new QGridLayout(m_gridHost))
    , m_newDeckTile(new QWidget)
    , m_newDeckName(new QLineEdit)
    , m_add(new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Добавить")), std::nullopt, 38))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The page follows the viewport's width and there is no horizontal scrolling, so relayout has
    // to choose a number of columns that fits.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    // The left and right margins make up the 40 pixels that relayout subtracts from the viewport's
    // width; change them together.
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    auto* title = new KorvanelLabel(InterfaceText::key(QStringLiteral("Личные колоды")));
    title->setFont(KorvanelStyles::font(KorvanelFont::title2, QFont::Bold));
    title->setTextStyle(KorvanelTextStyle::primary);
    column->addWidget(title);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(12);
    searchRow->addWidget(m_search, 1);
    m_sort->setFixedWidth(170);
    m_sort->setSelection(QStringLiteral("default"));
    searchRow->addWidget(m_sort);
    column->addLayout(searchRow);
    m_nothingFound->setTextStyle(KorvanelTextStyle::secondary);
    m_nothingFound->hide();
    column->addWidget(m_nothingFound);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(spacing);
    m_grid->setVerticalSpacing(spacing);
    column->addWidget(m_gridHost);
    // Takes the spare height, so that a few cards stay at the top of a tall window.
    column->addStretch(1);
    m_scroll->setWidget(page);

    // The new-deck tile.
    auto* tile = new QVBoxLayout(m_newDeckTile);
    tile->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    tile->setSpacing(14);
    tile->addStretch(1);
    m_newDeckName->setPlaceholderText(KorvanelLocalization::text(QStringLiteral("Название новой колоды")));
    m_newDeckName->setFrame(false);
    auto* surface = new SettingsInputSurface(m_newDeckName, true);
    tile->addWidget(surface);
    m_add->setSymbolName(QStringLiteral("plus"));
    tile->addWidget(m_add, 0, Qt::AlignHCenter);
    tile->addStretch(1);
    // Return and the button share one path. Typing refreshes the states, since the button depends
    // on the field holding more than white space.
    connect(m_newDeckName, &QLineEdit::returnPressed, this, &DecksModuleView::addDeck);
    connect(m_newDeckName, &QLineEdit::textChanged, this, &DecksModuleView::refreshStates);
    connect(m_add, &QAbstractButton::clicked, this, &DecksModuleView::addDeck);

    connect(m_search, &SettingsSearchField::textChanged, this, &DecksModuleView::setSearch);
    connect(m_sort, &SettingsPickerMenu::selectionChosen, this,
            [this](const QString& value) { setSortByTitle(value == QLatin1String("title")); });
    // A changed list replaces the cards, while the signals below alter just what is enabled and so
    // keep the existing widgets.
    connect(&m_model, &KorvanelModel::decksChanged, this, &DecksModuleView::rebuild);
    for (auto signal :
         {&KorvanelModel::isWorkingChanged, &KorvanelModel::isLoadingModuleChanged, &KorvanelModel::pendingReviewRequestChanged})
        connect(&m_model, signal, this, &DecksModuleView::refreshStates);
    connect(&m_model, &KorvanelModel::selectedDeckChanged, this, &DecksModuleView::followSelectedDeck);
    connect(&m_covers, &DeckCoverStore::imagesChanged, this, &DecksModuleView::refreshImages);
    // An import replaced cover files: a shown screen decodes them again.
    connect(&DeckCoverStoreNotifier::shared(), &DeckCoverStoreNotifier::deckCoverStoreDidChange, this, [this] {
        if (isVisible())
            m_covers.reloadImages();
    });
    // The signals report later changes, so the decks already in the model have to be shown here.
    rebuild();
}

DecksModuleView::~DecksModuleView()
{
    // The sheets belong to the window; they close with the screen (the
    // deck detail forgets the open deck as it closes).
    for (KorvanelSheet* sheet : {static_cast<KorvanelSheet*>(m_detail.data()), m_editor.data(), m_deletion.data()}) {
        if (sheet && sheet->isPresented())
            sheet->dismiss();
    }
}

// Works on its arguments alone and returns a copy, so the model's own order is untouched and
// returns when sorting by title is switched off.
QList<Deck> DecksModuleView::visibleDecks(const QList<Deck>& decks, const QString& search, bool sortByTitle)
{
    // The query is normalised once, before the loop, and the same candidates are tested against
    // each deck. A deck without a path is matched by its name in that place.
    const QStringList candidates = SearchQueryNormalizer::lookupCandidates(search);
    QList<Deck> kept;
    for (const Deck& deck : decks) {
        if (SearchQueryNormalizer::matches({deck.name, deck.path.value_or(deck.name), deck.description.value_or(QString())},
                                           candidates))
            kept.append(deck);
    }
    if (sortByTitle) {
        const text::NaturalOrder order;
        // The key is the path rather than the name painted on the card, so decks sharing the start
        // of a path stay together. In natural order, "Урок 2" comes before "Урок 10".
        order.sort(kept, [](const Deck& deck) { return deck.path.value_or(deck.name); });
    }
    return kept;
}

void DecksModuleView::setSearch(const QString& text)
{
    if (m_searchText == text)
        return;
    // Stored before the field is updated: if the field reports the new text back through
    // textChanged, the check above ends that second call. The comparison with the field's text
    // leaves it alone when the change came from typing.
    m_searchText = text;
    if (m_search->text() != text)
        m_search->setText(text);
    rebuild();
}

void DecksModuleView::setSortByTitle(bool byTitle)
{
    if (m_sortByTitle == byTitle)
        return;
    m_sortByTitle = byTitle;
    // Keeps the picker in step when the sort is set from code and not by the user's choice. The
    // flag is already stored, so a repeated call with the same value ends at the check above.
    m_sort->setSelection(byTitle ? QStringLiteral("title") : QStringLiteral("default"));
    rebuild();
}

void DecksModuleView::addDeck()
{
    const QString name = text::trimmed(m_newDeckName->text());
    // Repeats the button's conditions, because Return in the field reaches this method even while
    // the button is disabled.
    if (name.isEmpty() || m_model.isWorking() || m_model.isLoadingModule())
        return;
    // `name` is already a separate string, so clearing is harmless to it. The field's textChanged
    // then runs refreshStates, which disables the button.
    m_newDeckName->clear();
    // Not kept: the new deck shows up when the model's list changes; a
    // failure is the model's status.
    m_model.createDeck(name, m_model.lifetimeToken());
}

// Looks among the cards on screen: a deck left out by the search gives null, even if the model has
// it. The two lookups below behave the same way.
QWidget* DecksModuleView::deckCard(const QString& deckID) const
{
    for (const Card& card : m_cards) {
        if (card.deck.id == deckID)
            return card.frame;
    }
    return nullptr;
}

QAbstractButton* DecksModuleView::openButton(const QString& deckID) const
{
    for (const Card& card : m_cards) {
        if (card.deck.id == deckID)
            return card.open;
    }
    return nullptr;
}

CoverCardActions* DecksModuleView::actions(const QString& deckID) const
{
    for (const Card& card : m_cards) {
        if (card.deck.id == deckID)
            return card.actions;
    }
    return nullptr;
}

// Builds the widgets and their callbacks but places nothing; relayout puts the frame into the
// grid, and refreshImages and refreshStates complete the card.
DecksModuleView::Card DecksModuleView::makeCard(const Deck& deck)
{
    Card card;
    card.deck = deck;
    auto* frame = new KorvanelCardFrame(14, 0.45);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(12);
    card.open = new DeckCoverButton(deck);
    column->addWidget(card.open);
    card.actions = new CoverCardActions;
    column->addWidget(card.actions);
    card.frame = frame;
    const QString id = deck.id;
    // The id is looked up again at the click, so the model's current record is opened and a deck
    // that has since gone does nothing. The sheet isn't created here: followSelectedDeck shows it
    // when the selection changes.
    connect(card.open, &QAbstractButton::clicked, this, [this, id] {
        for (const Deck& each : m_model.decks()) {
            if (each.id == id)
                m_model.openDeck(each);
        }
    });
    // The callbacks below are plain functions without a receiver that would disconnect them, so
    // each checks for itself that the screen still exists.
    const QPointer<DecksModuleView> self(this);
    card.actions->setOnDelete([self, id] {
        if (!self)
            return;
        auto* sheet = new DeckDeletionSheet(self->m_model, id);
        // A dismissed sheet deletes itself once control returns to the event loop, and
        // `m_deletion` becomes null with it. The metadata editor below is handled the same way.
        QObject::connect(sheet, &KorvanelSheet::dismissed, sheet, &QObject::deleteLater);
        self->m_deletion = sheet;
        sheet->present(self->window());
    });
    // This callback and the next keep the deck as it was when the card was built; a change in the
    // model's list runs rebuild, which makes callbacks with the new record.
    card.actions->setOnChooseCover([self, deck] {
        if (self)
            self->m_covers.chooseCover(deck, self->window());
    });
    card.actions->setOnEditDetails([self, deck] {
        if (!self)
            return;
        auto* sheet = new DeckMetadataEditor(self->m_model, deck);
        QObject::connect(sheet, &KorvanelSheet::dismissed, sheet, &QObject::deleteLater);
        self->m_editor = sheet;
        sheet->present(self->window());
    });
    return card;
}

// Replaces the cards but keeps the new-deck tile, so a name being typed survives. The cards must
// exist before the three refresh steps at the end, which all go through `m_cards`.
void DecksModuleView::rebuild()
{
    m_shown = visibleDecks(m_model.decks(), m_searchText, m_sortByTitle);
    for (Card& card : m_cards) {
        m_grid->removeWidget(card.frame);
        // Deletion waits for the event loop, so a rebuild reached from one of the card's own
        // signals doesn't destroy the sender during its call.
        card.frame->deleteLater();
    }
    m_cards.clear();
    for (const Deck& deck : m_shown)
        m_cards.append(makeCard(deck));
    // Without a search, an empty list shows just the new-deck tile and no message.
    m_nothingFound->setVisible(m_shown.isEmpty() && !m_searchText.isEmpty());
    refreshImages();
    relayout();
    refreshStates();
}

void DecksModuleView::relayout()
{
    const int width = std::max(1, m_scroll->viewport()->width() - 40);
    // n columns need n * 220 + (n - 1) * 12 pixels, which gives n = (width + 12) / 232 rounded
    // down. A width of 700 gives 712 / 232 = 3, needing 684; a width of 680 gives 2. A screen
    // narrower than one column still gets one.
    m_columns = std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
    for (const Card& card : m_cards)
        m_grid->removeWidget(card.frame);
    m_grid->removeWidget(m_newDeckTile);
    // The grid doesn't forget columns it once had. After going from four columns to three, the
    // stretch left on the fourth would keep taking a share of the width.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    int index = 0;
    for (const Card& card : m_cards) {
        // Positions run row by row: with three columns, the fourth card has index 3 and goes to
        // row 1, column 0. Top alignment keeps a card without a description from being stretched
        // to its taller neighbours.
        m_grid->addWidget(card.frame, index / m_columns, index % m_columns, Qt::AlignTop);
        ++index;
    }
    // `index` now equals the number of cards, so the tile takes the next free cell, or the first
    // one when no deck is shown.
    m_grid->addWidget(m_newDeckTile, index / m_columns, index % m_columns);
    for (int c = 0; c < m_columns; ++c)
        m_grid->setColumnStretch(c, 1);
    // The new-deck tile is a square as wide as a cell.
    const int cell = (width - (m_columns - 1) * spacing) / m_columns;
    // With a width of 700 and three columns, a cell is (700 - 24) / 3 = 225. The floor of 120
    // keeps room for the field and the button in a very narrow window.
    m_newDeckTile->setFixedHeight(std::max(120, cell));
}

void DecksModuleView::refreshStates()
{
    const bool busy = m_model.isWorking() || m_model.isLoadingModule();
    // A pending review request blocks deletion but not the creation of a deck, so it is kept apart
    // from `busy`.
    const bool pending = m_model.pendingReviewRequest().has_value();
    for (const Card& card : m_cards) {
        const bool isDefault = card.deck.isDefault.value_or(false);
        card.actions->setDeleteDisabled(busy || pending || isDefault);
        // The help text names the default deck as the reason even while the model is busy, since
        // that obstacle doesn't pass.
        card.actions->setDeleteHelp(InterfaceText::key(isDefault ? QStringLiteral("Колоду по умолчанию нельзя удалить.")
                                                                 : QStringLiteral("Удалить колоду")));
    }
    m_add->setEnabled(!text::trimmed(m_newDeckName->text()).isEmpty() && !busy);
}

void DecksModuleView::refreshImages()
{
    for (const Card& card : m_cards) {
        const std::optional<QImage> image = m_covers.image(card.deck.id);
        // Set for each card, including those without an image, so that a removed cover gives way
        // to the symbol.
        card.open->setImage(image);
        if (image) {
            const QPointer<DecksModuleView> self(this);
            const QString id = card.deck.id;
            card.actions->setOnRemoveCover([self, id] {
                if (self)
                    self->m_covers.removeCover(id);
            });
        } else {
            // Clears the callback from an earlier refresh, when this card may still have had a
            // cover.
            card.actions->setOnRemoveCover({});
        }
    }
}

// Brings the detail sheet in line with the model's selection. Running it again without a change is
// harmless, which lets both the signal and showEvent call it.
void DecksModuleView::followSelectedDeck()
{
    const std::optional<Deck>& selected = m_model.selectedDeck();
    if (!selected) {
        if (m_detail)
            m_detail->dismiss();
        return;
    }
    // The sheet for this deck is already up; replacing it would lose its search, filters and
    // selection.
    if (m_detail && m_detail->deck().id == selected->id)
        return;
    // The model already holds the new deck, so the old sheet's dismissal finds a different id in
    // the handler below and leaves the new selection alone.
    if (m_detail)
        m_detail->dismiss();
    // A hidden screen opens nothing; showEvent calls this again and picks up a deck selected in
    // the meantime.
    if (!isVisible())
        return;
    auto* sheet = new DeckDetailView(m_model, m_settings, *selected);
    m_detail = sheet;
    const QPointer<KorvanelModel> model(&m_model);
    // The sheet itself is the context and the screen isn't captured, so the handler also works
    // when the destructor dismisses the sheet.
    connect(sheet, &KorvanelSheet::dismissed, sheet, [sheet, model] {
        sheet->deleteLater();
        // Closing the sheet forgets the open deck, unless another one opened.
        if (model && model->selectedDeck() && model->selectedDeck()->id == sheet->deck().id)
            model->openDeck(std::nullopt);
    });
    sheet->present(window());
}

void DecksModuleView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The number of columns and the tile's height depend on the width, so both are worked out
    // again on each resize.
    relayout();
}

void DecksModuleView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The columns are computed again for the width the screen has when shown, as the constructor's
    // relayout ran before it had its place in the window.
    relayout();
    followSelectedDeck();
}

void DecksModuleView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The environment is read at each paint, so a change in it takes effect with the next repaint.
    KorvanelStyles::paintCanvas(painter, rect(), KorvanelEnvironment::of(this));
}

} // namespace korvanel
