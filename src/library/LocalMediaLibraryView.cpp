/*
 * Shows the library items of one kind as a searchable, sortable grid of cover cards, with an add
 * tile, an empty state and a banner for errors. A signal from the store or a new search or sort
 * order refilters the list into m_shown, chooses the panel to show, computes the cell size and
 * places cards only for rows near the visible part. User actions run the other way: a button leads
 * to a file chooser or a confirmation, then to a call on the store, whose signals bring the
 * outcome back. Guarded pointers and item copies bridge the waits between, when the screen or
 * store may disappear.
 */
#include "library/LocalMediaLibraryView.h"

#include "base/NaturalOrder.h"
#include "library/LocalMediaCoverView.h"
#include "library/LocalMediaLibrary.h"
#include "lookup/SearchQueryNormalizer.h"
#include "model/KorvanelLocalization.h"
#include "ui/CoverCardActions.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSheet.h"
#include "ui/KorvanelStyles.h"
#include "ui/SettingsPickerMenu.h"
#include "ui/SettingsSelectLabel.h"
#include "ui/SettingsSearchField.h"
#include "ui/StatusCard.h"
#include "ui/SymbolButton.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QTextLayout>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvanel {

namespace {

const QColor systemRed(255, 59, 48);
// Height calculation and painting both reserve this many lines, so a short title leaves a gap and
// the progress labels of a row stay level.
constexpr int titleLines = 2;
constexpr int barHeight = 6;

struct KindTexts {
    QString title;
    QString symbol;
    QString add;
    QString empty;
};

// The Russian texts double as localization keys; callers pass them on for translation. The empty
// result after the switch is for a value outside the enumeration.
KindTexts textsOf(LocalMediaKind kind)
{
    switch (kind) {
    case LocalMediaKind::video:
        return {QStringLiteral("Видео"), QStringLiteral("play.rectangle"), QStringLiteral("Добавить видео"),
                QStringLiteral("Добавьте видеофайлы. Они сохранятся локально вместе с субтитрами и позицией просмотра.")};
    case LocalMediaKind::book:
        return {QStringLiteral("Книги"), QStringLiteral("books.vertical"), QStringLiteral("Добавить книгу"),
                QStringLiteral(
                    "Добавьте EPUB или TXT. Книги сохранятся локально; чтение продолжится с того места, где вы остановились.")};
    case LocalMediaKind::manga:
        return {QStringLiteral("Манга"), QStringLiteral("book.pages"), QStringLiteral("Добавить мангу"),
                QStringLiteral("Добавьте CBZ или ZIP со страницами манги. Читайте и нажимайте распознанные слова, чтобы "
                               "добавить их в колоду.")};
    }
    return {};
}

QFont titleFont()
{
    return KorvanelStyles::font(KorvanelFont::title3, QFont::DemiBold);
}

QFont calloutFont()
{
    QFont font = KorvanelStyles::font(KorvanelFont::callout);
    // Digits of one width, so that counting pages does not shake the line.
    font.setStyleHint(font.styleHint(), QFont::PreferMatch);
    return font;
}

// The height of the texts and the bar under the cover.
int textBlockHeight()
{
    // The sum must follow the steps of LibraryOpenButton's painting. With a title line spacing of
    // 20 and a callout height of 16 it gives the inset plus 40 + 6 + 16 + 6 + 6, which is the
    // inset plus 74.
    const QFontMetrics title(titleFont());
    const QFontMetrics callout(calloutFont());
    return LocalMediaLibraryCard::inset + titleLines * title.lineSpacing() + 6 + callout.height() + 6 + barHeight;
}

QString patternsOf(QStringList extensions)
{
    // The extensions can come from a hash set without a fixed order; sorting keeps the filter text
    // the same each time.
    std::sort(extensions.begin(), extensions.end());
    QStringList patterns;
    for (const QString& extension : std::as_const(extensions)) {
        patterns.append(QStringLiteral("*.") + extension.toLower());
        // Both cases are listed because a file chooser may match patterns by case: "epub" and
        // "txt" give "*.epub *.EPUB *.txt *.TXT".
        patterns.append(QStringLiteral("*.") + extension.toUpper());
    }
    return patterns.join(QLatin1Char(' '));
}

LocalMediaLibraryView::FileChoice chooseWithDialog(QWidget* parent, const LocalMediaLibraryView::FileRequest& request)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt's file dialogs expect several filters in one string, parted by two semicolons.
    const QString filters = request.nameFilters.join(QStringLiteral(";;"));
    LocalMediaLibraryView::FileChoice choice;
    if (request.allowsSeveral) {
        choice.paths = QFileDialog::getOpenFileNames(parent, QString(), documents, filters);
    } else {
        const QString path = QFileDialog::getOpenFileName(parent, KorvanelLocalization::text(QStringLiteral("Выбрать обложку")),
                                                          documents, filters);
        // A cancelled dialog returns an empty string here and an empty list above; in both cases
        // the choice ends up without paths, which callers read as cancelled.
        if (!path.isEmpty())
            choice.paths.append(path);
    }
    return choice;
}

// Imports the chosen files one after another; each that fails adds a line
// of its name and the store's message, and the lines go to the banner
// after the last file. Imported files stay whatever befalls the others.
QCoro::Task<void> importOneByOne(QPointer<LocalMediaLibrary> library, QStringList paths, LocalMediaKind kind)
{
    QStringList lines;
    for (const QString& path : std::as_const(paths)) {
        // The store may go while an import is awaited or between two files, so the guarded pointer
        // is tested on both sides of the await.
        if (!library)
            co_return;
        // One file at a time, since the store turns down an import while another runs.
        const std::optional<LocalMediaItem> imported = co_await library->importFile(path, kind);
        if (!library)
            co_return;
        if (!imported) {
            // An import that starts clears the old message and sets its own on failure. The
            // general text serves a refusal that left no message.
            const QString message =
                library->errorMessage().value_or(KorvanelLocalization::text(QStringLiteral("Не удалось добавить файл.")));
            lines.append(QFileInfo(path).fileName() + QStringLiteral(": ") + message);
        }
    }
    // Set once at the end, because each import that starts clears the message and would wipe the
    // lines of the files before it.
    if (library && !lines.isEmpty())
        library->setErrorMessage(lines.join(QLatin1Char('\n')));
}

// The clickable part of a card: the cover square, the title in at most two
// lines, the progress label and the progress bar.
class LibraryOpenButton : public QAbstractButton {
public:
    explicit LibraryOpenButton(QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

    void setTexts(const QString& title, const QString& progress, double fraction)
    {
        if (title == m_title && progress == m_progress && fraction == m_fraction)
            return;
        m_title = title;
        m_progress = progress;
        // Held between 0 and 1 so that the painted bar cannot leave its track and the spoken
        // percentage stays within 0 to 100.
        m_fraction = std::clamp(fraction, 0.0, 1.0);
        setAccessibleName(title);
        // The texts are painted rather than held in labels, so assistive tools learn them only
        // from here. A fraction of 0.456 is read as 46 %.
        setAccessibleDescription(progress + QStringLiteral(", ") + KorvanelLocalization::text(QStringLiteral("Прогресс"))
                                 + QStringLiteral(" ") + QString::number(qRound(m_fraction * 100)) + QStringLiteral(" %"));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
        // The cover is a child widget filling the square at the top, as high as the button is
        // wide; painting starts below it.
        const int side = width();
        int y = side + LocalMediaLibraryCard::inset;
        const QFont title = titleFont();
        const QFontMetrics titleMetrics(title);
        painter.setFont(title);
        painter.setPen(resolve(KorvanelTextStyle::primary, environment));
        // The title as typed (never markup), in at most two lines, the last one elided.
        QTextLayout layout(m_title, title);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(wrap);
        layout.beginLayout();
        for (int line = 0; line < titleLines; ++line) {
            QTextLine text = layout.createLine();
            if (!text.isValid())
                break;
            // The width must be set before the line's length is asked for: it decides where the
            // text breaks.
            text.setLineWidth(side);
            QString shown = m_title.mid(text.textStart(), text.textLength());
            // When text is left over after the last line, everything from that line's start is
            // elided instead of the part that fitted. If the second line of a 60-character title
            // covers characters 25 to 49, the text from 25 on is shortened to the width. Line
            // breaks in it become spaces first.
            if (line == titleLines - 1 && text.textStart() + text.textLength() < m_title.size())
                shown = titleMetrics.elidedText(m_title.mid(text.textStart()).simplified(), Qt::ElideRight, side);
            painter.drawText(QRect(0, y, side, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown.trimmed());
            y += titleMetrics.lineSpacing();
        }
        layout.endLayout();
        // Counted anew from the full number of title lines, not from where the loop stopped, so a
        // one-line title does not pull the progress up.
        y = side + LocalMediaLibraryCard::inset + titleLines * titleMetrics.lineSpacing() + 6;
        const QFont callout = calloutFont();
        const QFontMetrics calloutMetrics(callout);
        painter.setFont(callout);
        painter.setPen(resolve(KorvanelTextStyle::secondary, environment));
        painter.drawText(QRect(0, y, side, calloutMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         calloutMetrics.elidedText(m_progress, Qt::ElideRight, side));
        y += calloutMetrics.height() + 6;
        const QRectF track(0, y, side, barHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(quaternaryColor(environment));
        painter.drawRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
        if (m_fraction > 0) {
            painter.setBrush(environment.korvanelAccent);
            // Never narrower than it is high, or the round ends would collapse: on a track 200
            // wide a fraction of 0.01 would be 2 wide and is drawn 6 wide. A fraction of zero
            // draws no bar.
            painter.drawRoundedRect(QRectF(0, y, std::max<qreal>(barHeight, side * m_fraction), barHeight), barHeight / 2.0,
                                    barHeight / 2.0);
        }
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(environment.korvanelAccent, 2));
            // The pen is 2 wide and centred on its path; moving the path in by 1 keeps the whole
            // ring inside the widget.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        }
    }

private:
    QString m_title;
    QString m_progress;
    // Starts outside the range of a real fraction, so the first setTexts is taken as a change even
    // with empty texts.
    double m_fraction = -1;
};

} // namespace

// The card.

LocalMediaLibraryCard::LocalMediaLibraryCard(const QString& symbol, QWidget* parent)
    : QWidget(parent)
    , m_open(new LibraryOpenButton(this))
    , m_cover(new LocalMediaCoverView(symbol, m_open))
    , m_actions(new CoverCardActions(this))
{
    m_actions->setDeleteDisabled(false);
    m_actions->setDeleteHelp(InterfaceText::key(QStringLiteral("Удалить из библиотеки")));
}

// Adds up the same parts that resizeEvent lays out: inset, square cover, text block, inset,
// actions, inset. A part added to one must be added to the other, or the actions run out of the
// card.
int LocalMediaLibraryCard::heightFor(int width)
{
    const int inner = std::max(1, width - 2 * inset);
    return inset + inner + textBlockHeight() + inset + actionsHeight + inset;
}

void LocalMediaLibraryCard::setItem(const LocalMediaItem& item, const QString& coverPath)
{
    m_item = item;
    // The cast holds because the constructor made this very button; its class is local to this
    // source file.
    static_cast<LibraryOpenButton*>(m_open)->setTexts(item.title, LocalMediaLibraryView::progressLabel(item), item.progress());
    // A replaced cover keeps its path, so the number goes along to tell old and new apart.
    m_cover->setCover(coverPath, item.coverVersion);
}

void LocalMediaLibraryCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int inner = std::max(1, width() - 2 * inset);
    m_open->setGeometry(inset, inset, inner, inner + textBlockHeight());
    // Relative to the open button, which is the cover's parent, hence without the inset.
    m_cover->setGeometry(0, 0, inner, inner);
    m_actions->setGeometry(inset, inset + inner + textBlockHeight() + inset, inner, actionsHeight);
}

void LocalMediaLibraryCard::paintEvent(QPaintEvent*)
{
    // Every card of a grid has the same size and look: its background is
    // drawn once and copied.
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The key holds the size in device pixels and the resolved fill colour, so another size, scale
    // or fill gets its own picture. A card of 200 by 300 at a ratio of 2 is stored as 400x600.
    const QString key = QStringLiteral("korvanel-library-card|%1x%2|%3")
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(KorvanelCardStyle{0.45}.resolve(environment).name(QColor::HexArgb));
    QPixmap background;
    if (!QPixmapCache::find(key, &background)) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Set before the painter opens, so that painting uses the widget's logical coordinates and
        // still fills every device pixel.
        image.setDevicePixelRatio(ratio);
        {
            // The inner block ends the painter before the image is moved into the pixmap.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            KorvanelStyles::paintCard(painter, rect(), 14, 0.45, environment);
        }
        background = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(key, background);
    }
    // Set on cached pictures too: 400x600 pixels may have been made at another ratio, and the
    // ratio decides how large they are drawn.
    background.setDevicePixelRatio(ratio);
    QPainter(this).drawPixmap(QPointF(0, 0), background);
}

// The screen.

LocalMediaLibraryView::LocalMediaLibraryView(LocalMediaLibrary& library, LocalMediaKind kind, OpenFunction onOpen,
                                             QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_kind(kind)
    , m_onOpen(std::move(onOpen))
    , m_chooser(chooseWithDialog)
    , m_searchField(new SettingsSearchField(InterfaceText::key(QStringLiteral("Поиск в библиотеке"))))
    , m_sortPicker(new SettingsPickerMenu({{QStringLiteral("recent"), InterfaceText::key(QStringLiteral("Недавно открытые"))},
                                           {QStringLiteral("title"), InterfaceText::key(QStringLiteral("По названию"))}},
                                          InterfaceText::key(QStringLiteral("Сортировка")),
                                          InterfaceText::key(QStringLiteral("Недавно открытые"))))
    , m_banner(new QWidget)
    , m_bannerLabel(new KorvanelLabel)
    , m_bannerClose(new SymbolButton(QStringLiteral("xmark"), InterfaceText::key(QStringLiteral("Закрыть сообщение"))))
    , m_loadingRow(new QWidget)
    , m_loading(new QProgressBar(m_loadingRow))
    , m_scroll(new QScrollArea)
    , m_gridContent(new QWidget)
    , m_addTile(new QWidget(m_gridContent))
    , m_tileAdd(new SettingsPrimaryButton(InterfaceText(), std::nullopt, 38))
    , m_emptyPanel(new QWidget)
    , m_empty(new EmptyStateView(textsOf(kind).symbol, InterfaceText::key(textsOf(kind).title),
                                 InterfaceText::key(textsOf(kind).empty)))
    , m_emptyAdd(new SettingsPrimaryButton(InterfaceText(), std::nullopt, 38))
{
    const KindTexts texts = textsOf(kind);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);

    auto* title = new KorvanelLabel(InterfaceText::key(texts.title));
    title->setFont(KorvanelStyles::font(KorvanelFont::title2, QFont::Bold));
    title->setTextStyle(KorvanelTextStyle::primary);
    column->addWidget(title);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(12);
    controls->addWidget(m_searchField, 1);
    m_sortPicker->setFixedWidth(170);
    m_sortPicker->selectLabel()->setWordWrap(false);
    m_sortPicker->setSelection(QStringLiteral("recent"));
    controls->addWidget(m_sortPicker);
    column->addLayout(controls);

    // The banner: the store's message as it is, selectable, with a close button.
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(0, 0, 0, 0);
    bannerRow->setSpacing(8);
    m_bannerLabel->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_bannerLabel->setTextColor(systemRed);
    m_bannerLabel->setWordWrap(true);
    m_bannerLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bannerRow->addWidget(m_bannerLabel, 1, Qt::AlignTop);
    m_bannerClose->setTint(SymbolButton::Tint::secondary);
    bannerRow->addWidget(m_bannerClose, 0, Qt::AlignTop);
    m_banner->hide();
    column->addWidget(m_banner);

    // A range from 0 to 0 turns Qt's progress bar into a busy indicator, fitting a load whose
    // length is unknown.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setMaximumWidth(200);
    auto* loadingLayout = new QHBoxLayout(m_loadingRow);
    loadingLayout->setContentsMargins(40, 40, 40, 40);
    loadingLayout->addWidget(m_loading, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(m_loadingRow);
    m_loadingRow->hide();

    m_scroll->setFrameShape(QFrame::NoFrame);
    // The grid's size is set by placeGrid from its row count; the scroll area must not resize it.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_gridContent->setAutoFillBackground(false);
    m_scroll->setWidget(m_gridContent);
    // The viewport can change width without the screen doing so, for instance when the scroll bar
    // appears; the filter then lays the grid out again.
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    auto* tile = new QVBoxLayout(m_addTile);
    tile->setContentsMargins(0, 0, 0, 0);
    tile->addWidget(m_tileAdd, 0, Qt::AlignCenter);

    auto* emptyColumn = new QVBoxLayout(m_emptyPanel);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->setSpacing(16);
    emptyColumn->addStretch(1);
    m_empty->messageLabel()->setWordWrap(true);
    emptyColumn->addWidget(m_empty);
    emptyColumn->addWidget(m_emptyAdd, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_emptyPanel->hide();
    column->addWidget(m_emptyPanel, 1);

    // The grid's tile and the empty panel each have an add button. Both get the same behaviour,
    // since only one of the two panels shows at a time.
    for (SettingsPrimaryButton* add : {m_tileAdd, m_emptyAdd}) {
        add->setSymbolName(QStringLiteral("plus"));
        connect(add, &QAbstractButton::clicked, this, &LocalMediaLibraryView::chooseFilesToImport);
    }
    connect(m_searchField, &SettingsSearchField::textChanged, this, &LocalMediaLibraryView::setSearch);
    connect(m_sortPicker, &SettingsPickerMenu::selectionChosen, this,
            [this](const QString& value) { setSortByTitle(value == QLatin1String("title")); });
    connect(m_bannerClose, &QAbstractButton::clicked, this, [this] { m_library.setErrorMessage(std::nullopt); });
    // Scrolling changes neither columns nor cell size, so only the cards are placed again.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &LocalMediaLibraryView::placeCards);
    connect(&m_library, &LocalMediaLibrary::itemsChanged, this, &LocalMediaLibraryView::refreshItems);
    connect(&m_library, &LocalMediaLibrary::isLoadingChanged, this, [this] {
        refreshContent();
        refreshAddButtons();
    });
    connect(&m_library, &LocalMediaLibrary::isImportingChanged, this, &LocalMediaLibraryView::refreshAddButtons);
    connect(&m_library, &LocalMediaLibrary::errorMessageChanged, this, &LocalMediaLibraryView::refreshBanner);

    // The signals report later changes only; what the store already holds is fetched here once.
    refreshBanner();
    refreshAddButtons();
    refreshItems();
}

LocalMediaLibraryView::~LocalMediaLibraryView()
{
    // The confirmation belongs to the window; it goes with the screen.
    if (m_deletionSheet && m_deletionSheet->isPresented())
        m_deletionSheet->dismiss();
}

QList<LocalMediaItem> LocalMediaLibraryView::visibleItems(const QList<LocalMediaItem>& items, LocalMediaKind kind,
                                                          const QString& search, bool sortByTitle)
{
    const QStringList candidates = SearchQueryNormalizer::lookupCandidates(search);
    QList<LocalMediaItem> kept;
    for (const LocalMediaItem& item : items) {
        if (item.kind == kind && SearchQueryNormalizer::matches({item.title}, candidates))
            kept.append(item);
    }
    if (sortByTitle) {
        const text::NaturalOrder order;
        order.sort(kept, [](const LocalMediaItem& item) -> const QString& { return item.title; });
    } else {
        // Later dates first; equal dates keep the store's order.
        std::stable_sort(kept.begin(), kept.end(), [](const LocalMediaItem& a, const LocalMediaItem& b) {
            // An item never opened counts by the day it was added: one added on the 5th comes
            // before one last opened on the 3rd.
            return a.lastOpenedAt.value_or(a.addedAt) > b.lastOpenedAt.value_or(b.addedAt);
        });
    }
    return kept;
}

// Fractions are cut, not rounded: 3725.9 gives 1:02:05. Negative, infinite and NaN values give
// 0:00:00, and hours have no upper limit or padding.
QString LocalMediaLibraryView::timeText(double seconds)
{
    qint64 whole = 0;
    // Converting a double outside the integer's range is undefined in C++, so both ends are caught
    // before the cast.
    if (std::isfinite(seconds) && seconds > 0) {
        // Beyond the range of whole seconds no real media goes; it stays at the largest.
        whole = seconds >= 9.2e18 ? std::numeric_limits<qint64>::max() : qint64(seconds);
    }
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg((whole % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString LocalMediaLibraryView::progressLabel(const LocalMediaItem& item)
{
    if (!item.lastOpenedAt)
        return KorvanelLocalization::text(QStringLiteral("Ещё не открыто"));
    if (item.kind == LocalMediaKind::book || item.kind == LocalMediaKind::manga) {
        // The text keeps printf-style marks that QString::arg does not fill, so they are replaced
        // by hand, in order. Page index 4 of 20 reads as page 5 of 20.
        QString format = KorvanelLocalization::text(QStringLiteral("Страница %lld из %lld"));
        const qsizetype first = format.indexOf(QStringLiteral("%lld"));
        if (first >= 0)
            format.replace(first, 4, QString::number(item.pageIndex + 1));
        // The first mark is gone by now, so the same search finds the second. A translation
        // without it simply stays as it is.
        const qsizetype second = format.indexOf(QStringLiteral("%lld"));
        if (second >= 0)
            format.replace(second, 4, QString::number(item.pageCount));
        return format;
    }
    return timeText(item.videoTime) + QStringLiteral(" / ") + timeText(item.videoDuration);
}

QStringList LocalMediaLibraryView::importNameFilters(LocalMediaKind kind)
{
    // The begin and end come from two calls, which works only while extensions() returns a
    // reference to the same set both times.
    const QStringList extensions(localMediaKind::extensions(kind).cbegin(), localMediaKind::extensions(kind).cend());
    // Qt reads the patterns from the parentheses and shows the text before them as the filter's
    // name.
    return {KorvanelLocalization::text(textsOf(kind).title) + QStringLiteral(" (") + patternsOf(extensions) + QLatin1Char(')')};
}

QStringList LocalMediaLibraryView::imageNameFilters()
{
    // What the cover's decoding reads: Qt's formats and, through libheif, HEIC and AVIF.
    const QStringList extensions{QStringLiteral("avif"), QStringLiteral("bmp"),  QStringLiteral("gif"), QStringLiteral("heic"),
                                 QStringLiteral("heif"), QStringLiteral("jpeg"), QStringLiteral("jpg"), QStringLiteral("png"),
                                 QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("webp")};
    return {KorvanelLocalization::text(QStringLiteral("Изображения")) + QStringLiteral(" (") + patternsOf(extensions)
            + QLatin1Char(')')};
}

void LocalMediaLibraryView::setSearch(const QString& text)
{
    if (m_search == text)
        return;
    // Stored before the field is touched: setText makes the field report its change, which calls
    // this method again, and the comparison above then ends that second call.
    m_search = text;
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    refreshItems();
}

void LocalMediaLibraryView::setSortByTitle(bool byTitle)
{
    if (m_sortByTitle == byTitle)
        return;
    m_sortByTitle = byTitle;
    // Brings the picker in line when the order is set from code; after a choice in the picker
    // itself it already agrees.
    m_sortPicker->setSelection(byTitle ? QStringLiteral("title") : QStringLiteral("recent"));
    refreshItems();
}

void LocalMediaLibraryView::chooseFilesToImport()
{
    // The add buttons are disabled in these states as well; the test covers calls that do not come
    // from a button.
    if (m_library.isImporting() || m_library.isLoading())
        return;
    presentChooser(std::nullopt);
}

void LocalMediaLibraryView::chooseCover(const LocalMediaItem& item)
{
    presentChooser(item);
}

// Serves both imports and covers: without a target the chosen files are imported, with one the
// first chosen image becomes that item's cover.
void LocalMediaLibraryView::presentChooser(std::optional<LocalMediaItem> coverTarget)
{
    FileRequest request;
    if (coverTarget) {
        request.purpose = FileRequest::Purpose::coverImage;
        request.nameFilters = imageNameFilters();
        request.allowsSeveral = false;
    } else {
        request.nameFilters = importNameFilters(m_kind);
    }
    // Taken into locals because the screen itself may be deleted while the chooser is open. After
    // the chooser returns, the code uses only locals and no member of the screen.
    const QPointer<LocalMediaLibrary> library(&m_library);
    const LocalMediaKind kind = m_kind;
    // The chooser may run an event loop of its own.
    const FileChoice choice = m_chooser ? m_chooser(window(), request) : FileChoice();
    if (!library)
        return;
    if (choice.failure) {
        library->setErrorMessage(choice.failure);
        return;
    }
    if (coverTarget) {
        if (choice.paths.isEmpty())
            return;
        // The store's copy as it is now; an item removed meanwhile gets no cover.
        if (const std::optional<LocalMediaItem> current = library->item(coverTarget->id))
            library->replaceCover(*current, choice.paths.first());
        return;
    }
    // The returned task is dropped on purpose of flow: a QCoro task starts at once and runs on
    // without its handle, and the outcome arrives through the store's signals.
    if (!choice.paths.isEmpty())
        importOneByOne(library, choice.paths, kind);
}

void LocalMediaLibraryView::confirmDeletion(const LocalMediaItem& item)
{
    // An older confirmation goes before the new target is stored, since its dismissal clears the
    // target. Should that signal come late, the comparison in its handler spares the new one.
    if (m_deletionSheet)
        m_deletionSheet->dismiss();
    m_deletionTarget = item;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* title = new KorvanelLabel(InterfaceText::key(QStringLiteral("Удалить из библиотеки?")));
    title->setFont(KorvanelStyles::font(KorvanelFont::title3, QFont::DemiBold));
    title->setWordWrap(true);
    column->addWidget(title);
    auto* message = new KorvanelLabel(
        InterfaceText::key(QStringLiteral("Локальная копия и прогресс будут удалены. Исходный файл останется на месте.")));
    message->setWordWrap(true);
    column->addWidget(message);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* cancel = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Отмена")), std::nullopt, 32);
    auto* remove = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Удалить")), systemRed, 32);
    cancel->setObjectName(QStringLiteral("cancel"));
    remove->setObjectName(QStringLiteral("remove"));
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(remove);
    column->addLayout(row);

    auto* sheet = new KorvanelSheet(content);
    sheet->setFixedWidth(420);
    sheet->setDismissOnOutsideClick(true);
    // Escape takes the same path as the cancel button instead of one of its own.
    sheet->setEscapeAction([cancel] { cancel->click(); });
    m_deletionSheet = sheet;
    const QPointer<LocalMediaLibraryView> self(this);
    connect(cancel, &QAbstractButton::clicked, sheet, &KorvanelSheet::dismiss);
    // The sheet is the connection's context, so the handler lives as long as the sheet; the screen
    // may go earlier and is therefore held by a guarded pointer.
    connect(remove, &QAbstractButton::clicked, sheet, [self, sheet] {
        if (!self)
            return;
        // Copied before the dismissal, whose handler resets the member.
        const std::optional<LocalMediaItem> target = self->m_deletionTarget;
        sheet->dismiss();
        if (!target)
            return;
        // Removed only while the store still holds it.
        if (const std::optional<LocalMediaItem> current = self->m_library.item(target->id))
            self->m_library.remove(*current);
    });
    connect(sheet, &KorvanelSheet::dismissed, sheet, [self, sheet] {
        // Deleted later, because this handler runs inside a signal the sheet is still emitting.
        sheet->deleteLater();
        // However the sheet went, the target goes with it.
        if (self && self->m_deletionSheet == sheet)
            self->m_deletionTarget.reset();
    });
    sheet->present(window());
    // The focus starts on the delete button: Space confirms and Escape cancels.
    remove->setFocus();
}

// Looks only among the items shown now, so an id hidden by the search or of another kind opens
// nothing.
void LocalMediaLibraryView::open(const QUuid& id)
{
    for (const LocalMediaItem& item : std::as_const(m_shown)) {
        if (item.id != id)
            continue;
        // A copy: the open function may change the store, and this screen with it.
        const LocalMediaItem opened = item;
        m_library.setErrorMessage(std::nullopt);
        if (m_onOpen)
            m_onOpen(opened);
        // Leaves right after the callback: it may have replaced m_shown, and the loop must not go
        // on over a changed list.
        return;
    }
}

LocalMediaLibraryCard* LocalMediaLibraryView::card(const QUuid& id) const
{
    // Null for an item that is shown in the list but scrolled far out of sight, since cards exist
    // only near the visible rows.
    return m_cards.value(id, nullptr);
}

QList<LocalMediaLibraryCard*> LocalMediaLibraryView::cards() const
{
    // Comes from a hash, so the order is not that of the grid.
    return m_cards.values();
}

void LocalMediaLibraryView::refreshItems()
{
    // Filtered first, as both calls below read m_shown: one for which panel to show, the other for
    // how many rows to make.
    m_shown = visibleItems(m_library.items(), m_kind, m_search, m_sortByTitle);
    refreshContent();
    placeGrid();
}

void LocalMediaLibraryView::refreshContent()
{
    const bool loading = m_library.isLoading();
    const bool hasItems = !m_shown.isEmpty();
    // Exactly one of the three panels is visible: the loading row during a load, otherwise the
    // grid or, without items, the empty panel. The last also serves a search without a match.
    m_loadingRow->setVisible(loading);
    m_scroll->setVisible(!loading && hasItems);
    m_emptyPanel->setVisible(!loading && !hasItems);
    // Spaces count as a search: nothing matched what was typed.
    m_empty->messageLabel()->setInterfaceText(InterfaceText::key(
        m_search.isEmpty() ? textsOf(m_kind).empty : QStringLiteral("Ничего не найдено. Попробуйте другое название.")));
}

void LocalMediaLibraryView::refreshBanner()
{
    const std::optional<QString>& message = m_library.errorMessage();
    m_banner->setVisible(message.has_value());
    // Verbatim, because the message is finished text that may hold file names, not a key to
    // translate.
    m_bannerLabel->setInterfaceText(InterfaceText::verbatim(message.value_or(QString())));
}

void LocalMediaLibraryView::refreshAddButtons()
{
    const bool importing = m_library.isImporting();
    const InterfaceText label = InterfaceText::key(importing ? QStringLiteral("Добавление…") : textsOf(m_kind).add);
    for (SettingsPrimaryButton* add : {m_tileAdd, m_emptyAdd}) {
        add->setTitle(label);
        // A running load disables the buttons but leaves their label; only an import changes both.
        add->setEnabled(!importing && !m_library.isLoading());
    }
}

QRect LocalMediaLibraryView::cellRect(int index) const
{
    // With three columns, index 4 lies in row 1, column 1, both counted from zero. The lower bound
    // of one avoids a division by zero should the columns not be set.
    const int row = index / std::max(1, m_columns);
    const int column = index % std::max(1, m_columns);
    const int used = m_columns * m_cell.width() + (m_columns - 1) * spacing;
    // Whole-number cell widths can leave a few pixels over; half of them go to the left so that
    // the grid stays centred.
    const int left = std::max(0, (m_gridContent->width() - used) / 2);
    return QRect(left + column * (m_cell.width() + spacing), row * (m_cell.height() + spacing), m_cell.width(), m_cell.height());
}

int LocalMediaLibraryView::cardHeight(int cellWidth) const
{
    return LocalMediaLibraryCard::heightFor(cellWidth);
}

void LocalMediaLibraryView::placeGrid()
{
    const int width = std::max(1, m_scroll->viewport()->width());
    // There is one gap fewer than columns, so a gap is added to the width before dividing. If the
    // minimum were 200 and the gap 20, a width of 700 gives 720 / 220 = 3 columns, each then
    // widened to (700 - 40) / 3 = 220.
    m_columns = std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
    const int cellWidth = std::max(1, (width - (m_columns - 1) * spacing) / m_columns);
    m_cell = QSize(cellWidth, cardHeight(cellWidth));
    // One cell more than items, for the add tile at the end.
    const int cells = int(m_shown.size()) + 1;
    // Rounds up: seven items and the tile are 8 cells, which in three columns need (8 + 2) / 3 = 3
    // rows.
    const int rows = (cells + m_columns - 1) / m_columns;
    // Columns and cell size must be set by now: resizing can move the scroll bar, which calls
    // placeCards before this call returns.
    m_gridContent->resize(width, rows * m_cell.height() + (rows - 1) * spacing);
    placeCards();
}

void LocalMediaLibraryView::placeCards()
{
    // Cards are made for the size the screen is shown at.
    if (!isVisible())
        return;
    // The rows in sight and one more at each edge.
    const int top = m_scroll->verticalScrollBar()->value();
    const int bottom = top + m_scroll->viewport()->height();
    const int step = m_cell.height() + spacing;
    // With a step of 300, a scroll position of 950 and a viewport 600 high, the rows run from 3 -
    // 1 = 2 to 5 + 1 = 6; in three columns those are the indexes 6 to 20.
    const int firstRow = std::max(0, top / std::max(1, step) - 1);
    const int lastRow = bottom / std::max(1, step) + 1;
    const int first = firstRow * m_columns;
    // Without items this is -1, so the loop makes nothing and the cards still held are removed
    // below.
    const int last = std::min(int(m_shown.size()) - 1, (lastRow + 1) * m_columns - 1);

    QHash<QUuid, LocalMediaLibraryCard*> kept;
    const QString symbol = textsOf(m_kind).symbol;
    for (int index = first; index <= last; ++index) {
        const LocalMediaItem& item = m_shown[index];
        // Taking a card out of m_cards marks it as still needed; what remains there after the loop
        // is out of sight or no longer listed.
        LocalMediaLibraryCard* card = m_cards.take(item.id);
        if (!card) {
            card = new LocalMediaLibraryCard(symbol, m_gridContent);
            const QUuid id = item.id;
            const QPointer<LocalMediaLibraryView> self(this);
            connect(card->openButton(), &QAbstractButton::clicked, this, [this, id] { open(id); });
            // The card is asked for its item at the click, since a reused card may have received
            // newer data after this was connected.
            card->actions()->setOnDelete([self, card] {
                if (self)
                    self->confirmDeletion(card->item());
            });
            card->actions()->setOnChooseCover([self, card] {
                if (self)
                    self->chooseCover(card->item());
            });
        }
        // Done for reused cards too; this is how a new title, progress or cover reaches a card
        // already on screen.
        card->setItem(item, m_library.coverPath(item));
        card->setGeometry(cellRect(index));
        card->show();
        kept.insert(item.id, card);
    }
    // Cards out of sight go; the ones made again take their covers from the cache.
    // Later, since a card's own button may be what changed the list.
    for (LocalMediaLibraryCard* gone : std::as_const(m_cards)) {
        // Hidden at once, because the deletion waits for the event loop and the card would
        // otherwise stay visible over the new layout.
        gone->hide();
        gone->deleteLater();
    }
    m_cards = std::move(kept);
    // The add tile is a square as wide as a cell, at the top of its cell.
    const QRect tileCell = cellRect(int(m_shown.size()));
    m_addTile->setGeometry(QRect(tileCell.topLeft(), QSize(tileCell.width(), std::min(tileCell.width(), tileCell.height()))));
}

void LocalMediaLibraryView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The texts composed here (progress labels, filters) follow the language.
    if (event->type() == QEvent::LanguageChange) {
        refreshAddButtons();
        // Existing cards get their texts again on this path, since placeCards sets the item on
        // every card it keeps.
        refreshItems();
    }
}

void LocalMediaLibraryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The store reads its manifest once; showing the screen again reads nothing.
    m_library.load();
    // Calls made while the screen was hidden set sizes but no cards, so they are placed now.
    placeGrid();
}

void LocalMediaLibraryView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeGrid();
}

bool LocalMediaLibraryView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeGrid();
    // The resize is only observed; the event goes on to the viewport as usual.
    return QWidget::eventFilter(watched, event);
}

void LocalMediaLibraryView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    KorvanelStyles::paintCanvas(painter, rect(), KorvanelEnvironment::of(this));
}

} // namespace korvanel
