/*
 * Shows one deck card in full and keeps it current while the sheet is open. The constructor builds
 * the view from the stored card, then starts `load()`, which refreshes the card and afterwards
 * looks its word up. Model signals and `load()` call `rebuild()`, which compares an encoded copy
 * of the card with the last one built and remakes the header, the rows and the delete button only
 * when they differ. The refresh error and the look-up result live outside the card, so
 * `refreshSlots()` redraws them in two slots of their own. Dismissing the sheet cancels the load.
 */
#include "deckviews/DeckCardDetailSheet.h"

#include "client/KorvanelAPIClient.h"
#include "core/ErrorText.h"
#include "core/KorvanelModel.h"
#include "deckviews/DeckCardDeletion.h"
#include "model/JSONCodec.h"
#include "model/KorvanelLocalization.h"
#include "presentation/FrequencyChart.h"
#include "presentation/FuriganaText.h"
#include "presentation/LookupResultCard.h"
#include "presentation/PitchAccentGraph.h"
#include "presentation/wordvideo/WordVideoExample.h"
#include "review/SavedReviewContextView.h"
#include "review/SavedSceneImage.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/SettingsSection.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>
#include <QVBoxLayout>

#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <memory>

namespace korvanel {

namespace {

const QColor systemRed(255, 59, 48);
constexpr int inset = 24;
constexpr int barHeight = 44;

// `parent` may be null when the label is handed straight to `section()`, which adopts it.
KorvanelLabel* selectableLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new KorvanelLabel(InterfaceText::verbatim(text), parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A value that is missing or has no display form becomes an empty string, which the callers take
// as the sign to leave out the row.
QString display(const std::optional<JSONValue>& value)
{
    return value ? value->displayString().value_or(QString()) : QString();
}

// A reference text: only a JSON string with text counts.
std::optional<QString> referenceText(const std::optional<JSONValue>& value)
{
    if (!value || !value->string() || value->string()->isEmpty())
        return std::nullopt;
    return *value->string();
}

// One cell of the metadata grid: the label over the value, on a card.
class MetadataCell : public QWidget {
public:
    MetadataCell(const QString& label, const QString& value, QWidget* parent) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(3);
        auto* title = new KorvanelLabel(InterfaceText::key(label), this);
        title->setFont(KorvanelStyles::font(KorvanelFont::caption, QFont::DemiBold));
        title->setTextStyle(KorvanelTextStyle::secondary);
        column->addWidget(title);
        column->addWidget(selectableLabel(value, KorvanelStyles::font(KorvanelFont::body, QFont::Medium), this));
        // Keeps the text at the top when a neighbour in the same grid row is taller.
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        KorvanelStyles::paintCard(painter, QRectF(rect()), 9, 0.35, KorvanelEnvironment::of(this));
    }
};

// The example: a column beside a thin accent bar.
class ExampleBlock : public QWidget {
public:
    explicit ExampleBlock(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor bar = KorvanelEnvironment::of(this).korvanelAccent;
        bar.setAlphaF(0.45);
        // The bar fills x = 0 to 3; the left margin of 12 that `buildRows()` gives the column
        // keeps the text clear of it.
        painter.fillRect(QRectF(0, 0, 3, height()), bar);
    }
};

// Takes over `content` and puts it under a heading. The untranslated title also becomes the object
// name, which `shownRows()` reports, so changing a title changes that list too.
QWidget* section(const QString& title, QWidget* content, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(title);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new KorvanelLabel(InterfaceText::key(title), box);
    heading->setFont(KorvanelStyles::font(KorvanelFont::headline, QFont::DemiBold));
    column->addWidget(heading);
    content->setParent(box);
    column->addWidget(content);
    return box;
}

QString fromICU(const icu::UnicodeString& text)
{
    // Both sides hold UTF-16, so the units can be copied as they are. The length is passed because
    // ICU's buffer need not end in a zero.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

// Letter case is ignored, so "Review" and "review" give the same label. A state not listed here is
// returned unchanged, in its original case.
QString DeckCardDetailSheet::stateLabel(const QString& state)
{
    const QString lower = state.toLower();
    if (lower == QLatin1String("new"))
        return KorvanelLocalization::text(QStringLiteral("Новая"));
    if (lower == QLatin1String("learning"))
        return KorvanelLocalization::text(QStringLiteral("Изучается"));
    if (lower == QLatin1String("review"))
        return KorvanelLocalization::text(QStringLiteral("Повторение"));
    if (lower == QLatin1String("relearning"))
        return KorvanelLocalization::text(QStringLiteral("Переучивание"));
    return state;
}

// Accepts a full date and time with "Z" or a numeric offset, and gives none for anything else. The
// pattern checks only the shape; the ranges are checked by the steps after it.
std::optional<QDateTime> DeckCardDetailSheet::internetDateTime(const QString& text)
{
    // Qt's ISO reading also takes a date-time without a zone, which is none.
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]+))?(Z|[+-][0-9]{2}:[0-9]{2})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QString fraction = match.captured(7);
    // The fraction is cut or padded to three digits before it is read: ".5" becomes "500", which
    // is 500 ms, and ".123456" becomes 123 ms. Without the padding ".5" would count as 5 ms.
    // Further digits are dropped, not rounded.
    const int milliseconds = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(number(4), number(5), number(6), milliseconds);
    // Catches values that fit the pattern but do not exist, such as 30 February, hour 24 or second
    // 60.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = match.captured(8);
    int offset = 0;
    if (zone != QLatin1String("Z")) {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // The offset in seconds east of UTC: "+05:30" gives (5 * 60 + 30) * 60 = 19800, and
        // "-03:00" gives -10800.
        offset = (hours * 60 + minutes) * 60 * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    const QDateTime result(date, time, QTimeZone(offset));
    // An offset may pass the check above and still be wider than `QTimeZone` accepts; the
    // date-time is then invalid and is refused here.
    if (!result.isValid())
        return std::nullopt;
    return result;
}

// Text that cannot be read as a date is shown as it came, so the learner still sees something.
QString DeckCardDetailSheet::formattedDate(const QString& text, const QLocale& locale)
{
    const std::optional<QDateTime> date = internetDateTime(text);
    if (!date)
        return text;
    const icu::Locale icuLocale(locale.name().toLatin1().constData());
    // ICU hands the new format over to the caller, and the `unique_ptr` frees it. It uses ICU's
    // default time zone, so the time shown is that zone's and not the one written in the text.
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale));
    if (!format)
        return text;
    icu::UnicodeString out;
    // `UDate` counts milliseconds since the epoch, as Qt's value does, so no scaling is needed.
    format->format(UDate(date->toMSecsSinceEpoch()), out);
    return fromICU(out);
}

// Turns a reference from a card into an address. A full address must use https; any other text is
// taken as a path on the service. Empty or malformed input gives none.
std::optional<QUrl> DeckCardDetailSheet::resourceURL(const std::optional<QString>& text, const QUrl& serviceBase)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    // Plain http enters this branch too, so that it is refused here and not joined to the service
    // origin as if it were a path.
    if (text->startsWith(QLatin1String("http://")) || text->startsWith(QLatin1String("https://"))) {
        const QUrl url(*text, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().toLower() != QLatin1String("https"))
            return std::nullopt;
        return url;
    }
    const QString origin = SceneImagePage::serviceOrigin(serviceBase);
    // The slash is added only when it is missing, so "media/a.png" and "/media/a.png" give the
    // same address.
    const QString address = text->startsWith(QLatin1Char('/')) ? origin + *text : origin + QLatin1Char('/') + *text;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> DeckCardDetailSheet::resourceURL(const std::optional<QString>& text)
{
    return resourceURL(text, KorvanelAPIClient::baseUrl());
}

// The order of the entries is the order of the grid cells. Missing values add no entry, so later
// ones move up and leave no gap.
QList<DeckCardDetailSheet::MetadataEntry> DeckCardDetailSheet::metadata(const DeckCard& card, const QLocale& locale)
{
    QList<MetadataEntry> entries;
    const auto addValue = [&entries](const char* label, const std::optional<JSONValue>& value) {
        if (!value)
            return;
        if (const std::optional<QString> text = value->displayString())
            entries.append({QString::fromUtf8(label), *text});
    };
    addValue("Уровень", card.level);
    addValue("Часть речи", card.partOfSpeech);
    addValue("Теги", card.tags);
    if (card.state)
        entries.append({QStringLiteral("Состояние"), stateLabel(*card.state)});
    if (card.due && !card.due->isEmpty())
        entries.append({QStringLiteral("Следующий показ"), formattedDate(*card.due, locale)});
    return entries;
}

std::optional<QUrl> DeckCardDetailSheet::videoURL(const DeckCard& card, const QUrl& serviceBase)
{
    // The address from the video context comes first; `card.video` is read only when there is no
    // context or the context has no address.
    if (const std::optional<MiningVideoContext> context = card.miningVideoContext()) {
        if (std::optional<QUrl> url = context->url())
            return url;
    }
    if (!card.video || !card.video->string())
        return std::nullopt;
    // Any other address could load an arbitrary page into the player's web view.
    std::optional<QUrl> url = resourceURL(*card.video->string(), serviceBase);
    if (!url || !SceneImagePage::isServiceMedia(*url, serviceBase))
        return std::nullopt;
    return url;
}

DeckCardDetailSheet::DeckCardDetailSheet(KorvanelModel& model, SettingsStore& settings, DeckCard card, QString deckID,
                                         QWidget* parent)
    : KorvanelSheet(new QWidget, parent)
    , m_model(model)
    , m_settings(settings)
    , m_card(std::move(card))
    , m_deckID(std::move(deckID))
    , m_header(new QWidget)
    , m_headerRow(new QHBoxLayout)
    , m_scroll(new QScrollArea)
    , m_bar(new QHBoxLayout)
    , m_pronounce(new LookupHeaderButton(InterfaceText(), std::nullopt, std::nullopt, barHeight))
    , m_close(new LookupHeaderButton(InterfaceText::key(QStringLiteral("Закрыть")), systemRed, std::nullopt, barHeight))
{
    setObjectName(QStringLiteral("deckCardDetail"));
    setMinimumSize(640, 520);
    setDismissOnOutsideClick(true);
    auto* frame = new QVBoxLayout(KorvanelSheet::content());
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(inset, inset, inset, 0);
    column->setSpacing(0);
    auto* headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 0, 18);
    headerLayout->setSpacing(16);
    m_headerRow->setSpacing(12);
    headerLayout->addLayout(m_headerRow);
    headerLayout->addStretch(1);
    column->addWidget(m_header);
    column->addWidget(new SettingsDivider);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar always present, the rows keep their width when their height starts or stops
    // exceeding the view.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    frame->addWidget(body, 1);

    frame->addWidget(new SettingsDivider);
    m_bar->setContentsMargins(inset, inset, inset, inset);
    m_bar->setSpacing(12);
    m_pronounce->setObjectName(QStringLiteral("pronunciationButton"));
    m_pronounce->setSymbolName(QStringLiteral("speaker.wave.2.fill"));
    m_close->setObjectName(QStringLiteral("closeCardDetail"));
    m_bar->addWidget(m_pronounce, 1);
    m_bar->addWidget(m_close, 1);
    frame->addLayout(m_bar);

    connect(m_pronounce, &QAbstractButton::clicked, this, [this] {
        // Read at the time of the press, so the sound matches the card as it is now and not as it
        // was when the sheet opened.
        const DeckCard current = currentCard();
        // Not kept: each press starts its own, and none is cancelled.
        QCoro::Task<void> play = m_model.playAudio(current.displayFront(), current.displayReading(), m_model.lifetimeToken());
        Q_UNUSED(play);
    });
    connect(m_close, &QAbstractButton::clicked, this, &KorvanelSheet::dismiss);
    setEscapeAction([this] { dismiss(); });
    // A dismissed sheet may exist for a while before it is destroyed. Cancelling here lets
    // `load()` see that it is closed even though its pointer is still set.
    connect(this, &KorvanelSheet::dismissed, this, [this] { m_load.cancel(); });
    connect(&m_model, &KorvanelModel::selectedDeckCardsChanged, this, &DeckCardDetailSheet::rebuild);
    connect(&m_model, &KorvanelModel::deckCardsCacheChanged, this, &DeckCardDetailSheet::rebuild);
    // Frequency is not part of the card, so `rebuild()` would find the same signature and do
    // nothing. The header is therefore rebuilt directly.
    connect(&m_model, &KorvanelModel::frequencyByWordChanged, this, [this] { buildHeader(currentCard()); });

    // Comes before the load starts, so the stored card is on screen while the refresh is still
    // waiting.
    rebuild();
    const QPointer<DeckCardDetailSheet> self(this);
    const QPointer<KorvanelModel> modelPointer(&m_model);
    // The load gets its own copies and guarded pointers, because it can still be waiting when the
    // sheet is destroyed.
    const DeckCard stored = m_card;
    const QString id = m_deckID;
    m_load.start([self, modelPointer, stored, id](CancelToken token) { return load(self, modelPointer, stored, id, token); });
}

DeckCardDetailSheet::~DeckCardDetailSheet() = default;

// Picks the newest copy known: the model's own first, then the one `load()` fetched, then the one
// the sheet was opened with. The search uses the id of the opening card, and a card is always
// returned.
DeckCard DeckCardDetailSheet::currentCard() const
{
    if (std::optional<DeckCard> latest = m_model.latestDeckCard(m_card.id(), m_deckID))
        return *latest;
    if (m_refreshed)
        return *m_refreshed;
    return m_card;
}

// Runs in two stages, the refresh and then the look-up. It is static and reaches the sheet only
// through the guarded pointer, which is tested after each wait along with the token.
QCoro::Task<void> DeckCardDetailSheet::load(QPointer<DeckCardDetailSheet> sheet, QPointer<KorvanelModel> model, DeckCard card,
                                            QString deckID, CancelToken token)
{
    if (!model)
        co_return;
    try {
        QCoro::Task<DeckCard> refresh = model->refreshDeckCard(std::move(card), std::move(deckID), token);
        DeckCard fresh = co_await std::move(refresh);
        if (!sheet || token.isCancelled())
            co_return;
        // Kept as a fallback: `currentCard()` still prefers the model's copy when it has one.
        sheet->m_refreshed = std::move(fresh);
        sheet->m_contextLoadError.reset();
    } catch (...) {
        // Closing the sheet ends the task here: no error and no look-up.
        if (!sheet || token.isCancelled())
            co_return;
        // A failed refresh is only noted. The look-up below still runs, with the newest copy
        // available.
        sheet->m_contextLoadError = errorText(std::current_exception());
    }
    sheet->m_isLoadingLookup = true;
    sheet->rebuild();
    // Called in its own right because `rebuild()` returns early when the refresh changed nothing,
    // and the progress bar or the error would then not appear.
    sheet->refreshSlots();
    // Read again after the refresh, so the look-up uses the refreshed word and reading.
    const DeckCard current = sheet->currentCard();
    const QString reading = current.displayReading();
    QCoro::Task<std::optional<LookupHit>> lookup = model->lookupCardDetails(current.displayFront(), reading, token);
    std::optional<LookupHit> hit = co_await std::move(lookup);
    if (!sheet || token.isCancelled())
        co_return;
    // No hit is a valid result: once loading is over, `refreshSlots()` hides the slot.
    sheet->m_lookupHit = std::move(hit);
    sheet->m_isLoadingLookup = false;
    sheet->refreshSlots();
}

void DeckCardDetailSheet::rebuild()
{
    const DeckCard card = currentCard();
    // The encoded card serves as the signature of what is on screen. Several model signals may
    // report the same card, and comparing first spares the images and players from being made
    // again for each of them.
    QByteArray signature = json::encode(card);
    if (signature == m_builtSignature)
        return;
    m_builtSignature = std::move(signature);
    buildHeader(card);
    buildRows(card);

    m_pronounce->setEnabled(!card.displayFront().isEmpty());
    const QString help = KorvanelLocalization::text(QStringLiteral("Прослушать произношение"));
    m_pronounce->setAccessibleName(help);
    m_pronounce->setToolTip(help);
    // The delete button follows the current copy, except while it deletes.
    if (!m_delete || !m_delete->isDeleting()) {
        // The button holds its own copy of the card, so a changed card needs a new button. One
        // that is deleting stays, because it shows the progress and receives the result. On the
        // first build the pointer is null, which `delete` accepts.
        delete m_delete;
        const QPointer<DeckCardDetailSheet> self(this);
        // The deletion can end after the sheet has gone, so the callback tests the guarded pointer
        // before it dismisses.
        m_delete = new DeckCardDeleteButton(m_model, card, m_deckID, barHeight, true, [self] {
            if (self)
                self->dismiss();
        });
        m_delete->setObjectName(QStringLiteral("deleteCard"));
        // Index 0 keeps the order delete, pronounce, close each time the button is replaced. A
        // deleted widget leaves its layout by itself.
        m_bar->insertWidget(0, m_delete, 1);
    }
}

// Empties the row and fills it again, as it is also called without `buildRows()` when only the
// frequencies change.
void DeckCardDetailSheet::buildHeader(const DeckCard& card)
{
    // `takeAt` passes the layout item to the caller but does not free the widget in it, so both
    // are deleted, the widget first.
    while (QLayoutItem* item = m_headerRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString front = card.displayFront();
    KorvanelLabel* frontLabel = selectableLabel(front, KorvanelStyles::systemFont(42, QFont::Medium), m_header);
    frontLabel->setObjectName(QStringLiteral("cardFront"));
    frontLabel->setWordWrap(false);
    m_headerRow->addWidget(frontLabel, 0, Qt::AlignVCenter);
    const QString reading = card.displayReading();
    const QColor accent = KorvanelEnvironment::of(this).korvanelAccent;
    // The graph receives the reading as well, so the plain reading label is made only when the
    // card has no pitch accent.
    if (const std::optional<qint64> accentPosition = card.pitchAccent()) {
        auto* graph = new PitchAccentGraph(reading, int(*accentPosition), accent, false, std::nullopt, m_header);
        graph->setObjectName(QStringLiteral("cardPitchAccent"));
        m_headerRow->addWidget(graph, 0, Qt::AlignVCenter);
    } else if (!reading.isEmpty()) {
        KorvanelLabel* readingLabel = selectableLabel(reading, KorvanelStyles::font(KorvanelFont::title3), m_header);
        readingLabel->setObjectName(QStringLiteral("cardReading"));
        readingLabel->setWordWrap(false);
        readingLabel->setTextStyle(KorvanelTextStyle::secondary);
        m_headerRow->addWidget(readingLabel, 0, Qt::AlignVCenter);
    }
    if (const std::optional<FrequencyInfo> frequency = m_model.frequency(QStringList{front, reading})) {
        auto* badge = new FrequencyChart(*frequency, accent, m_header);
        badge->setObjectName(QStringLiteral("cardFrequency"));
        m_headerRow->addWidget(badge, 0, Qt::AlignVCenter);
    }
}

// Makes the whole scrolled column anew and swaps it for the old one at the end. Most rows appear
// only when the card has something for them, and their order here is the order on screen.
void DeckCardDetailSheet::buildRows(const DeckCard& card)
{
    // The new column would start at the top, so the position is saved here and set again after the
    // swap.
    const int scrollPosition = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("cardDetailRows"));
    auto* column = new QVBoxLayout(m_rows);
    column->setContentsMargins(0, 18, 0, 12);
    column->setSpacing(18);

    const QList<MetadataEntry> entries = metadata(card);
    if (!entries.isEmpty()) {
        auto* grid = new QWidget(m_rows);
        grid->setObjectName(QStringLiteral("metadataGrid"));
        auto* layout = new QGridLayout(grid);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setHorizontalSpacing(8);
        layout->setVerticalSpacing(8);
        for (int column3 = 0; column3 < 3; ++column3)
            layout->setColumnStretch(column3, 1);
        // Fills three columns row by row: entry 4, the fifth, goes to row 4 / 3 = 1 and column 4 %
        // 3 = 1.
        for (int i = 0; i < entries.size(); ++i)
            layout->addWidget(new MetadataCell(entries[i].label, entries[i].value, grid), i / 3, i % 3);
        column->addWidget(grid);
    }
    // The refresh error and the look-up change without the card: they have
    // slots of their own, so the images and players are not made again.
    m_errorSlot = new QWidget(m_rows);
    (new QVBoxLayout(m_errorSlot))->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_errorSlot);
    // Decides how the context is shown. With a saved context one view takes it on, and the
    // separate text, image, audio and video rows further down are left out.
    const std::optional<MiningContext> saved = card.savedMiningContext();
    if (saved) {
        auto* context = new SavedReviewContextView(m_model, m_settings, saved, card.miningVideoContext());
        column->addWidget(section(QStringLiteral("Контекст"), context, m_rows));
    }
    // Placed here even while empty, so a look-up that ends later appears between the context and
    // the translation and not at the bottom.
    m_lookupSlot = new QWidget(m_rows);
    (new QVBoxLayout(m_lookupSlot))->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_lookupSlot);
    const QString back = card.displayBack();
    if (!back.isEmpty()) {
        auto* text = new FuriganaText(m_settings, back);
        text->setFont(KorvanelStyles::font(KorvanelFont::title3));
        text->setSelectable(true);
        column->addWidget(section(QStringLiteral("Перевод"), text, m_rows));
    }
    const QString example = display(card.exampleJp);
    if (!example.isEmpty()) {
        auto* block = new ExampleBlock(nullptr);
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(12, 0, 0, 0);
        lines->setSpacing(5);
        auto* japanese = new FuriganaText(m_settings, example, block);
        japanese->setFont(KorvanelStyles::font(KorvanelFont::body));
        japanese->setSelectable(true);
        lines->addWidget(japanese);
        const QString translation = display(card.exampleRu);
        // The translation is shown only under an example; without the Japanese text it gets no row
        // of its own.
        if (!translation.isEmpty()) {
            KorvanelLabel* russian = selectableLabel(translation, KorvanelStyles::font(KorvanelFont::body), block);
            russian->setTextStyle(KorvanelTextStyle::secondary);
            lines->addWidget(russian);
        }
        column->addWidget(section(QStringLiteral("Пример"), block, m_rows));
    }
    if (!saved) {
        const QString snippet = display(card.snippet);
        const QString context = display(card.context);
        const QString textContext = display(card.textContext);
        // The three texts share one heading, which is left out when all of them are empty.
        if (!snippet.isEmpty() || !context.isEmpty() || !textContext.isEmpty()) {
            auto* box = new QWidget;
            auto* lines = new QVBoxLayout(box);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(6);
            if (!snippet.isEmpty())
                lines->addWidget(selectableLabel(snippet, KorvanelStyles::font(KorvanelFont::body), box));
            for (const QString& line : {context, textContext}) {
                if (line.isEmpty())
                    continue;
                KorvanelLabel* label = selectableLabel(line, KorvanelStyles::font(KorvanelFont::callout), box);
                label->setTextStyle(KorvanelTextStyle::secondary);
                lines->addWidget(label);
            }
            column->addWidget(section(QStringLiteral("Контекст"), box, m_rows));
        }
        // `referenceText` and not `display` is used for addresses, so a number or another JSON
        // value is never turned into a link.
        if (const std::optional<QUrl> image = resourceURL(referenceText(card.image)))
            column->addWidget(section(QStringLiteral("Изображение"), new SavedSceneImage(*image), m_rows));
        if (const std::optional<QUrl> audio = resourceURL(referenceText(card.audio))) {
            auto* button = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Аудио из контекста")), std::nullopt, 30);
            button->setObjectName(QStringLiteral("contextAudio"));
            button->setSymbolName(QStringLiteral("speaker.wave.2.fill"));
            // The address is captured by value because the optional holding it ends with this
            // block, while the button lives on.
            connect(button, &QAbstractButton::clicked, this, [this, url = *audio] {
                // The model downloads service media only, and never with the token elsewhere.
                QCoro::Task<void> play = m_model.playSceneAudio(url);
                Q_UNUSED(play);
            });
            auto* holder = new QWidget;
            auto* row = new QHBoxLayout(holder);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(button);
            row->addStretch(1);
            column->addWidget(section(QStringLiteral("Аудио из контекста"), holder, m_rows));
        }
        if (const std::optional<QUrl> video = videoURL(card, KorvanelAPIClient::baseUrl())) {
            const std::optional<MiningVideoContext> context = card.miningVideoContext();
            // The player takes the end in seconds, so 2500 ms becomes 2.5. Without an end mark it
            // stays unset.
            std::optional<double> end;
            if (context && context->endMs)
                end = double(*context->endMs) / 1000;
            column->addWidget(section(QStringLiteral("Видео"), new WordVideoExample(*video, end, m_settings), m_rows));
        }
    }
    const QString note = display(card.note);
    if (!note.isEmpty())
        column->addWidget(
            section(QStringLiteral("Заметка"), selectableLabel(note, KorvanelStyles::font(KorvanelFont::body), nullptr), m_rows));
    column->addStretch(1);
    m_rows->setAutoFillBackground(false);
    // `takeWidget` gives up ownership of the old column, so it has to be deleted here. Its slots
    // go with it, but the slot members already point into the new column.
    delete m_scroll->takeWidget();
    // Comes after the column has its layout, which `QScrollArea` needs to be in place when it
    // receives a widget.
    m_scroll->setWidget(m_rows);
    m_scroll->verticalScrollBar()->setValue(scrollPosition);
    // The slots of the new column are still empty. This fills them from the kept error and look-up
    // state, which a rebuild does not reset.
    refreshSlots();
}

// Draws both slots from `m_contextLoadError`, `m_isLoadingLookup` and `m_lookupHit` alone. It can
// be called any number of times, and has to be called after one of them changes.
void DeckCardDetailSheet::refreshSlots()
{
    if (!m_rows)
        return;
    for (QWidget* slot : {m_errorSlot, m_lookupSlot}) {
        while (QLayoutItem* item = slot->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    // A hidden slot also takes no spacing in the column, so an absent error leaves no gap of 18.
    m_errorSlot->setVisible(m_contextLoadError.has_value());
    if (m_contextLoadError) {
        KorvanelLabel* error = selectableLabel(*m_contextLoadError, KorvanelStyles::font(KorvanelFont::callout), m_errorSlot);
        error->setObjectName(QStringLiteral("contextLoadError"));
        error->setTextColor(systemRed);
        m_errorSlot->layout()->addWidget(error);
    }
    m_lookupSlot->setVisible(m_isLoadingLookup || m_lookupHit.has_value());
    // The cast holds because `buildRows()` gives this slot a `QVBoxLayout`; the plain layout type
    // has no `addWidget` with an alignment.
    QVBoxLayout* column = static_cast<QVBoxLayout*>(m_lookupSlot->layout());
    // Loading comes before a hit, so a result is drawn only once the flag has been cleared.
    if (m_isLoadingLookup) {
        auto* progress = new QProgressBar(m_lookupSlot);
        progress->setObjectName(QStringLiteral("lookupProgress"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(80, 6);
        column->addWidget(progress, 0, Qt::AlignHCenter);
    } else if (m_lookupHit) {
        LookupResultCard::Options options;
        // The sheet already shows the word, its reading and its own buttons, so only the body of
        // the look-up card is used.
        options.showsContainer = false;
        options.showsHeader = false;
        options.showsActions = false;
        auto* lookup = new LookupResultCard(m_model, m_settings, *m_lookupHit, options, m_lookupSlot);
        lookup->setObjectName(QStringLiteral("lookupCard"));
        lookup->setStatusText(QString());
        column->addWidget(lookup);
    }
}

// Lists the object names of the rows in the order they were created, for example "metadataGrid",
// "Контекст", "Перевод". The slots have no name themselves, so the names of what they hold are
// listed in their place.
QStringList DeckCardDetailSheet::shownRows() const
{
    QStringList names;
    if (!m_rows)
        return names;
    for (QObject* child : m_rows->children()) {
        // The children include the layout, which is not a widget and is passed over here.
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        if (widget == m_errorSlot || widget == m_lookupSlot) {
            for (QObject* inner : widget->children()) {
                if (auto* shown = qobject_cast<QWidget*>(inner); shown && !shown->objectName().isEmpty())
                    names.append(shown->objectName());
            }
        } else if (!widget->objectName().isEmpty()) {
            names.append(widget->objectName());
        }
    }
    return names;
}

void DeckCardDetailSheet::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The card is the same after a change of language, so `rebuild()` would stop at its
        // signature test. Clearing the signature forces a new build, which is needed because state
        // names and tooltips are translated once, while building.
        m_builtSignature.clear();
        rebuild();
    }
    KorvanelSheet::changeEvent(event);
}

} // namespace korvanel
