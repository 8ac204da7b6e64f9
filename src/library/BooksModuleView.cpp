/*
 * Runs the books module: a stack of library, opening indicator and reader, with a panel for the
 * word last clicked. BookReaderState drives it, as its signals refresh the screen, the title row
 * and the page. Opening goes from openBook() to the coroutine runOpen(), which shows the wanted
 * page first and may then check the whole file. The place in a book is a page and a paragraph; it
 * is saved on a page turn, on leaving and some time after scrolling. m_shown tells whether the
 * module is the one in use.
 */
#include "library/BooksModuleView.h"

#include "base/ThreadPoolWork.h"
#include "core/ErrorText.h"
#include "core/KorvanelModel.h"
#include "core/ReaderContextDrafts.h"
#include "library/BookParagraphView.h"
#include "library/BookReaderState.h"
#include "library/LocalBookPages.h"
#include "library/LocalMediaError.h"
#include "library/LocalMediaFiles.h"
#include "library/LocalMediaLibrary.h"
#include "library/LocalMediaLibraryView.h"
#include "model/KorvanelLocalization.h"
#include "presentation/LookupResultCard.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>

#include <algorithm>
#include <chrono>
#include <utility>

namespace korvanel {
namespace {

const QColor systemRed(255, 59, 48);

QProgressBar* busyIndicator(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    // A range from 0 to 0 makes the bar show movement instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    return bar;
}

// The symbol drawn in the button's text colour, taken again after an
// appearance change.
void paintSymbol(QPushButton* button)
{
    // The name is kept as a property of the button, so the icon can be drawn again later from the
    // button alone.
    const QString symbol = button->property("korvanelSymbol").toString();
    button->setIcon(
        KorvanelSymbol::icon(symbol, button->palette().color(QPalette::ButtonText), KorvanelSymbol::pixelSizeFor(13)));
}

QPushButton* borderedButton(const QString& symbol, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setProperty("korvanelSymbol", symbol);
    paintSymbol(button);
    return button;
}

bool plainArrow(const QKeyEvent* key)
{
    // macOS reports the arrow keys with the keypad modifier, so it is masked out; Shift, Ctrl and
    // the others still make an arrow not plain.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) && modifiers == Qt::NoModifier;
}

} // namespace

BooksModuleView::BooksModuleView(BookReaderState& readerState, LocalMediaLibrary& library, KorvanelModel& model,
                                 SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_state(readerState)
    , m_library(library)
    , m_model(model)
    , m_settings(settings)
{
    m_screens = new QStackedLayout(this);
    m_libraryView = new LocalMediaLibraryView(
        library, LocalMediaKind::book, [this](const LocalMediaItem& item) { openBook(item); }, this);
    m_screens->addWidget(m_libraryView);
    m_screens->addWidget(buildLoadingScreen());
    m_screens->addWidget(buildReaderScreen());

    connect(&m_state, &BookReaderState::showsLibraryChanged, this, &BooksModuleView::refreshScreen);
    connect(&m_state, &BookReaderState::isLoadingChanged, this, &BooksModuleView::refreshScreen);
    connect(&m_state, &BookReaderState::titleChanged, this, &BooksModuleView::refreshTitleRow);
    connect(&m_state, &BookReaderState::pageIndexChanged, this, [this] {
        refreshTitleRow();
        refreshPage();
    });
    connect(&m_state, &BookReaderState::pagesChanged, this, [this] {
        refreshTitleRow();
        refreshPage();
    });
    // While a book is opening isReaderShown() is false, so the new ID does not move the paragraph;
    // runOpen() sets the place itself.
    connect(&m_state, &BookReaderState::itemIDChanged, this, [this] {
        if (isReaderShown())
            restoreParagraph();
    });
    connect(&m_library, &LocalMediaLibrary::errorMessageChanged, this, &BooksModuleView::refreshError);
    connect(&m_model, &KorvanelModel::selectedModuleChanged, this, &BooksModuleView::moduleChanged);
    // The program may end without this view being closed first. If another module is in use,
    // disappear() has already saved the place.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (m_shown)
            savePosition();
    });

    // The signals tell only of later changes, and the state may already hold an open book, so each
    // part is filled once by hand.
    retranslate();
    refreshTitleRow();
    refreshError();
    refreshPage();
    refreshPanel();
    refreshScreen();
    // selectedModuleChanged does not report a module that was chosen before this view was made.
    if (m_model.selectedModule() == KorvanelModule::books)
        appear();
}

BooksModuleView::~BooksModuleView()
{
    // Saves the place while the members it needs are still alive.
    if (m_shown)
        disappear();
    // The sheet is made without this view as its parent, so its end is asked for here.
    if (m_sheet)
        m_sheet->deleteLater();
}

QWidget* BooksModuleView::buildLoadingScreen()
{
    m_loadingScreen = new QWidget(this);
    auto* column = new QVBoxLayout(m_loadingScreen);
    column->addStretch(1);
    column->addWidget(busyIndicator(m_loadingScreen), 0, Qt::AlignHCenter);
    m_loadingLabel = new KorvanelLabel(InterfaceText::key(QStringLiteral("Открываю книгу…")), m_loadingScreen);
    m_loadingLabel->setTextStyle(KorvanelTextStyle::secondary);
    column->addWidget(m_loadingLabel, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_loadingScreen;
}

QWidget* BooksModuleView::buildReaderScreen()
{
    m_readerScreen = new QWidget(this);
    m_readerScreen->setFocusPolicy(Qt::ClickFocus);
    // A QBoxLayout rather than a fixed column, because arrangeLayout() turns it to put the panel
    // beside or below the page.
    m_readerLayout = new QBoxLayout(QBoxLayout::TopToBottom, m_readerScreen);
    m_readerLayout->setContentsMargins(20, 20, 20, 20);
    m_readerLayout->setSpacing(16);

    m_readerColumn = new QWidget(m_readerScreen);
    auto* column = new QVBoxLayout(m_readerColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    m_libraryButton = borderedButton(QStringLiteral("chevron.left"), m_readerColumn);
    connect(m_libraryButton, &QPushButton::clicked, this, [this] {
        // The place is saved before the library comes up, so the stored item is current when the
        // user sees it.
        savePosition();
        m_state.setShowsLibrary(true);
    });
    titleRow->addWidget(m_libraryButton);
    auto* titleSymbol = new KorvanelSymbolView(
        QStringLiteral("books.vertical"), KorvanelSymbol::pixelSizeFor(KorvanelStyles::interfacePoints(KorvanelFont::title2)),
        m_readerColumn);
    titleSymbol->setTextStyle(KorvanelTextStyle::primary);
    titleRow->addWidget(titleSymbol);
    m_titleLabel = new KorvanelLabel({}, m_readerColumn);
    m_titleLabel->setFont(KorvanelStyles::font(KorvanelFont::title2, QFont::DemiBold));
    m_titleLabel->setElideMode(Qt::ElideRight);
    // The title's width is ignored by the layout, so a long title is elided instead of widening
    // the window.
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleRow->addWidget(m_titleLabel, 1);
    auto* navigation = new QHBoxLayout;
    navigation->setSpacing(6);
    m_previousButton = borderedButton(QStringLiteral("chevron.left"), m_readerColumn);
    connect(m_previousButton, &QPushButton::clicked, this, [this] { turnPage(-1); });
    m_counter = new KorvanelLabel({}, m_readerColumn);
    m_counter->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_counter->setTextStyle(KorvanelTextStyle::secondary);
    m_counter->setAlignment(Qt::AlignCenter);
    // Keeps the arrows beside the counter from moving when the number of digits changes, as from 9
    // to 10.
    m_counter->setMinimumWidth(56);
    m_nextButton = borderedButton(QStringLiteral("chevron.right"), m_readerColumn);
    connect(m_nextButton, &QPushButton::clicked, this, [this] { turnPage(+1); });
    navigation->addWidget(m_previousButton);
    navigation->addWidget(m_counter);
    navigation->addWidget(m_nextButton);
    titleRow->addLayout(navigation);
    column->addLayout(titleRow);

    m_errorLabel = new KorvanelLabel({}, m_readerColumn);
    m_errorLabel->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_errorLabel->setTextColor(systemRed);
    m_errorLabel->setWordWrap(true);
    column->addWidget(m_errorLabel);

    m_pageScroll = new QScrollArea(m_readerColumn);
    m_pageScroll->setFrameShape(QFrame::NoFrame);
    m_pageScroll->setFocusPolicy(Qt::NoFocus);
    m_pageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pageScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page is sized here, not by the scroll area, so that the places of
    // the paragraphs are known as soon as a page is shown.
    m_pageScroll->setWidgetResizable(false);
    m_pageScroll->viewport()->setAutoFillBackground(false);
    m_pageContent = new QWidget;
    m_pageContent->setAutoFillBackground(false);
    auto* pageRow = new QHBoxLayout(m_pageContent);
    pageRow->setContentsMargins(0, 4, 0, 4);
    pageRow->setSpacing(0);
    auto* paragraphs = new QWidget(m_pageContent);
    paragraphs->setMaximumWidth(pageColumnWidth);
    m_paragraphColumn = new QVBoxLayout(paragraphs);
    m_paragraphColumn->setContentsMargins(0, 0, 0, 0);
    m_paragraphColumn->setSpacing(14);
    m_pageProgress = busyIndicator(paragraphs);
    m_paragraphColumn->addWidget(m_pageProgress, 0, Qt::AlignHCenter);
    pageRow->addWidget(paragraphs, 1, Qt::AlignTop);
    pageRow->addStretch(0);
    m_pageScroll->setWidget(m_pageContent);
    // The filter catches changes of the viewport's size, since the page is not resized by the
    // scroll area.
    m_pageScroll->viewport()->installEventFilter(this);
    connect(m_pageScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &BooksModuleView::pageScrolled);
    column->addWidget(m_pageScroll, 1);

    m_readerLayout->addWidget(m_readerColumn, 1);

    m_panel = new KorvanelCardFrame(12, 0.35, m_readerScreen);
    m_panelContent = new QStackedLayout(m_panel);
    m_panelProgress = new QWidget(m_panel);
    auto* progressColumn = new QVBoxLayout(m_panelProgress);
    progressColumn->addStretch(1);
    progressColumn->addWidget(busyIndicator(m_panelProgress), 0, Qt::AlignHCenter);
    progressColumn->addStretch(1);
    m_panelContent->addWidget(m_panelProgress);
    m_cardScroll = new QScrollArea(m_panel);
    m_cardScroll->setFrameShape(QFrame::NoFrame);
    m_cardScroll->setFocusPolicy(Qt::NoFocus);
    m_cardScroll->setWidgetResizable(true);
    // A card wider than the panel scrolls rather than losing its buttons.
    m_cardScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_cardScroll->viewport()->setAutoFillBackground(false);
    m_panelContent->addWidget(m_cardScroll);
    m_readerLayout->addWidget(m_panel);

    // Left and Right turn pages wherever the focus is in the reader: the
    // paragraphs give the keys up (a read-only text edit would move its caret).
    auto* previous = new QShortcut(QKeySequence(Qt::Key_Left), m_readerScreen);
    // The shortcut works only while the focus is on the reader screen or inside it, so the arrows
    // keep their meaning in the library.
    previous->setContext(Qt::WidgetWithChildrenShortcut);
    connect(previous, &QShortcut::activated, this, [this] {
        // On the first page turnPage() would stay on the page but still throw the place back to
        // its first paragraph, so a disabled button stops the key too.
        if (m_previousButton->isEnabled())
            turnPage(-1);
    });
    auto* next = new QShortcut(QKeySequence(Qt::Key_Right), m_readerScreen);
    next->setContext(Qt::WidgetWithChildrenShortcut);
    connect(next, &QShortcut::activated, this, [this] {
        if (m_nextButton->isEnabled())
            turnPage(+1);
    });
    return m_readerScreen;
}

// ---- Screens ----

void BooksModuleView::refreshScreen()
{
    // Read before the switch: only entering the reader should lay the page out and move the focus,
    // not a refresh while it is already up.
    const bool wasReading = m_screens->currentWidget() == m_readerScreen;
    // The library wins over the loading indicator, so the library shows even while the loading
    // flag is still set.
    QWidget* screen = m_state.showsLibrary() ? static_cast<QWidget*>(m_libraryView)
        : m_state.isLoading()                ? m_loadingScreen
                                             : m_readerScreen;
    m_screens->setCurrentWidget(screen);
    if (screen == m_readerScreen && !wasReading) {
        arrangeLayout();
        layoutPage();
        if (m_shown)
            restoreParagraph();
        // A hidden view must not take the focus from another module.
        if (isVisible())
            m_readerScreen->setFocus(Qt::OtherFocusReason);
    }
}

bool BooksModuleView::isReaderShown() const
{
    return m_shown && !m_state.showsLibrary() && !m_state.isLoading();
}

void BooksModuleView::retranslate()
{
    m_libraryButton->setText(KorvanelLocalization::text(QStringLiteral("Библиотека")));
    const QString previous = KorvanelLocalization::text(QStringLiteral("Предыдущая страница"));
    // Turned into rich text, the tooltip wraps when it is long, and characters such as < are shown
    // as they are.
    m_previousButton->setToolTip(Qt::convertFromPlainText(previous, Qt::WhiteSpaceNormal));
    m_previousButton->setAccessibleName(previous);
    const QString next = KorvanelLocalization::text(QStringLiteral("Следующая страница"));
    m_nextButton->setToolTip(Qt::convertFromPlainText(next, Qt::WhiteSpaceNormal));
    m_nextButton->setAccessibleName(next);
    refreshTitleRow();
}

void BooksModuleView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange) {
        // The icons are drawn in a fixed colour and do not follow the palette. The change can
        // arrive before the buttons exist, hence the null check.
        for (QPushButton* button : {m_libraryButton, m_previousButton, m_nextButton}) {
            if (button)
                paintSymbol(button);
        }
    }
    QWidget::changeEvent(event);
}

void BooksModuleView::refreshTitleRow()
{
    const std::optional<QString>& title = m_state.title();
    m_titleLabel->setInterfaceText(title ? InterfaceText::verbatim(*title) : InterfaceText::key(QStringLiteral("Книга")));
    const qint64 count = m_state.pageCount();
    // The index counts from 0 and the counter from 1: index 4 of 20 pages shows "5 / 20".
    const qint64 index = m_state.pageIndex();
    // The same digits in every language.
    m_counter->setInterfaceText(InterfaceText::verbatim(QStringLiteral("%1 / %2").arg(index + 1).arg(count)));
    m_previousButton->setEnabled(index != 0);
    // Without pages the limit is -1, so the button is off for an empty book as well.
    m_nextButton->setEnabled(index < count - 1);
}

void BooksModuleView::refreshError()
{
    const std::optional<QString>& message = m_library.errorMessage();
    m_errorLabel->setInterfaceText(InterfaceText::verbatim(message.value_or(QString())));
    m_errorLabel->setVisible(message.has_value());
}

// ---- Opening ----

void BooksModuleView::openBook(const LocalMediaItem& item)
{
    // This has to come first: it writes the place of the book still held in the state, and it does
    // nothing once loading is set.
    savePosition();
    m_lookupTask.cancel();
    m_isLookingUp = false;
    m_selectedWord.reset();
    m_lookupHit.reset();
    refreshHighlights();
    refreshPanel();
    m_library.setErrorMessage(std::nullopt);
    m_state.setShowsLibrary(false);
    m_state.setLoading(true);
    // From here on, an earlier open that is still waiting finds another generation and ends
    // without touching the state.
    const QUuid generation = m_state.renewOpenGeneration();
    const QDir folder(m_library.folderPath(item));
    runOpen(QPointer<BooksModuleView>(this), generation, item, folder.filePath(item.fileName),
            folder.filePath(QLatin1String(LocalMediaFiles::bookPageIndexName)));
}

// Opens in two steps, each on a worker. The first brings the wanted page and is enough to show the
// reader; the second runs only when needsCheck is set and replaces the pages with those of the
// whole file. After each wait the view may be gone or another book may be opening, so both are
// checked before anything is written.
QCoro::Task<void> BooksModuleView::runOpen(QPointer<BooksModuleView> view, QUuid generation, LocalMediaItem item,
                                           QString bookPath, QString indexPath)
{
    std::optional<LocalBookPages::Opening> opening;
    std::optional<QString> failure;
    const qint64 wanted = item.pageIndex;
    try {
        auto reading = onThreadPool([bookPath, indexPath, wanted] { return LocalBookPages::open(bookPath, indexPath, wanted); });
        opening = co_await std::move(reading);
    } catch (const MediaFailure& error) {
        // A MediaFailure brings its own translated message; other exceptions get theirs through
        // errorText().
        failure = error.localizedDescription();
    } catch (...) {
        failure = KorvanelLocalization::text(errorText(std::current_exception()));
    }
    if (!view || view->m_state.openGeneration() != generation)
        co_return;
    if (failure) {
        view->failOpen(*failure);
        co_return;
    }

    BookReaderState& state = view->m_state;
    state.setItemID(item.id);
    state.setTitle(item.title);
    state.setPages(*opening, bookPath, indexPath);
    const qint64 count = state.pageCount();
    // The stored page may lie behind the end of the book: page 40 of a book with 30 pages becomes
    // 29, and an empty book gives 0.
    state.setPageIndex(std::min(item.pageIndex, std::max<qint64>(count - 1, 0)));
    // Set after the pages and the index, so the paragraph it scrolls to belongs to this book.
    view->setParagraphPosition(item.paragraphIndex);
    const QDateTime now = view->m_model.clock().now();
    view->m_library.update(item.id, true, [count, now](LocalMediaItem& stored) {
        stored.pageCount = count;
        stored.lastOpenedAt = now;
    });
    // Loading ends last. Until then savePosition() refuses to write, so a mixture of the former
    // book's place and the new ID is not stored, and the reader comes up with its page in place.
    state.setLoading(false);
    if (!opening->needsCheck)
        co_return;

    // Opened from the page index: the rest of the book is read now, and a
    // failure there is a failed open.
    std::optional<QStringList> pages;
    try {
        auto checking =
            onThreadPool([bookPath, indexPath] { return LocalBookPages::checkWhole(bookPath, indexPath).document.pages; });
        pages = co_await std::move(checking);
    } catch (const MediaFailure& error) {
        failure = error.localizedDescription();
    } catch (...) {
        failure = KorvanelLocalization::text(errorText(std::current_exception()));
    }
    if (!view || view->m_state.openGeneration() != generation)
        co_return;
    if (failure) {
        view->failOpen(*failure);
        co_return;
    }
    // Compared before setAllPages(), which replaces the old count.
    const bool countChanged = pages->size() != view->m_state.pageCount();
    view->m_state.setAllPages(*pages);
    if (countChanged) {
        const qint64 pageCount = pages->size();
        // Starts from the page the user is on now, which may have changed during the check, and
        // pulls it back only if the book became shorter.
        view->m_state.setPageIndex(std::min(view->m_state.pageIndex(), std::max<qint64>(pageCount - 1, 0)));
        view->m_library.update(item.id, true, [pageCount](LocalMediaItem& stored) { stored.pageCount = pageCount; });
    }
}

void BooksModuleView::failOpen(const QString& message)
{
    m_library.setErrorMessage(message);
    // The library is put up before loading ends; the other way round the reader would come up in
    // between.
    m_state.setShowsLibrary(true);
    m_state.setLoading(false);
}

// ---- Pages and position ----

QStringList BooksModuleView::paragraphs(const QString& page)
{
    QStringList result;
    // A run of blank lines leaves empty pieces, which are dropped: "A\n\n\n\nB" splits into "A",
    // "" and "B" and gives two paragraphs.
    for (const QString& piece : page.split(QStringLiteral("\n\n"))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            result.append(trimmed);
    }
    return result;
}

QStringList BooksModuleView::currentPageParagraphs() const
{
    const std::optional<QString> page = m_state.page(m_state.pageIndex());
    return page ? paragraphs(*page) : QStringList();
}

void BooksModuleView::turnPage(qint64 step)
{
    const qint64 count = m_state.pageCount();
    // Needed for the clamp below, whose upper limit would be -1 and so lie under the lower one.
    if (count == 0)
        return;
    m_state.setPageIndex(std::clamp<qint64>(m_state.pageIndex() + step, 0, count - 1));
    // By now the index signal has put the new page up, so this scrolls within the new page.
    setParagraphPosition(0);
    // Saves at once and so replaces the delayed save that the line above may have started.
    savePosition();
}

void BooksModuleView::savePosition()
{
    // This save covers the delayed one, so that one is dropped.
    m_progressTask.cancel();
    if (m_state.isLoading() || !m_state.itemID())
        return;
    const qint64 page = m_state.pageIndex();
    const std::optional<qint64> paragraph = m_paragraphPosition;
    m_library.update(*m_state.itemID(), true, [page, paragraph](LocalMediaItem& item) {
        item.pageIndex = page;
        // An unset paragraph leaves the stored one alone, so the known place is not overwritten by
        // "unknown".
        if (paragraph)
            item.paragraphIndex = *paragraph;
    });
}

void BooksModuleView::setParagraphPosition(const std::optional<qint64>& position)
{
    // The same position returns without scrolling; a caller that needs the scroll anyway has to
    // ask for it, as restoreParagraph() does.
    if (position == m_paragraphPosition)
        return;
    m_paragraphPosition = position;
    if (position)
        scrollToParagraph(*position);
    paragraphPositionChanged();
}

void BooksModuleView::paragraphPositionChanged()
{
    // The first value the state takes after it was made is no change of place.
    if (!std::exchange(m_positionWasSet, true))
        return;
    // Each change starts the wait anew, so a long scroll ends in one save rather than in one for
    // each paragraph passed.
    m_progressTask.cancel();
    if (!m_paragraphPosition)
        return;
    m_progressTask.start([this](CancelToken token) { return saveAfterScrolling(token); });
}

QCoro::Task<void> BooksModuleView::saveAfterScrolling(CancelToken token)
{
    auto sleeping = m_model.clock().sleep(std::chrono::milliseconds(delayedSaveMilliseconds), token);
    co_await std::move(sleeping);
    // The save cancels the delayed one: this task, which ends here by itself.
    m_progressTask.release();
    savePosition();
}

void BooksModuleView::restoreParagraph()
{
    const std::optional<LocalMediaItem> item = m_library.item(m_state.itemID());
    // An item the library does not have starts at the first paragraph.
    setParagraphPosition(item ? item->paragraphIndex : 0);
    // If the position was already this one, the call above did nothing, yet the page may have been
    // laid out anew since.
    if (m_paragraphPosition)
        scrollToParagraph(*m_paragraphPosition);
}

QList<BookParagraphView*> BooksModuleView::paragraphViews() const
{
    // Views are kept for reuse, so the list can be longer than the page; only the first
    // m_shownParagraphs belong to it.
    return m_paragraphViews.mid(0, m_shownParagraphs);
}

void BooksModuleView::refreshPage()
{
    const std::optional<QString> page = m_state.page(m_state.pageIndex());
    // Asked even when this page is there, because the chapters beside it may still be missing.
    // Their arrival emits pagesChanged and leads back here.
    m_state.readAhead(m_state.pageIndex());
    m_pageProgress->setVisible(!page && m_state.pageCount() > 0);
    // Pages of other chapters arriving must not rebuild this page or move the scroll place. With
    // no page at all, the return also asks that no paragraph is still up.
    if (page == m_shownPageText && (page || m_shownParagraphs == 0))
        return;
    m_shownPageText = page;
    const QStringList texts = page ? paragraphs(*page) : QStringList();
    // The list only grows: going from five paragraphs to three hides two views, and a later page
    // of five shows them again.
    while (m_paragraphViews.size() < texts.size()) {
        auto* paragraph = new BookParagraphView(m_paragraphColumn->parentWidget());
        // The filter hands the plain arrow keys to the page shortcuts.
        paragraph->installEventFilter(this);
        m_paragraphColumn->addWidget(paragraph);
        m_paragraphViews.append(paragraph);
    }
    const auto onSelect = [this](const QString& word) { selectWord(word); };
    const auto onTranslate = [this](const QString& text) { translate(text); };
    for (qsizetype i = 0; i < m_paragraphViews.size(); ++i) {
        BookParagraphView* paragraph = m_paragraphViews[i];
        if (i < texts.size()) {
            paragraph->setInputs(texts[i], m_selectedWord, onSelect, BookNativeTextView::TranslateAction(onTranslate));
            paragraph->show();
        } else {
            paragraph->hide();
        }
    }
    // Set before the two calls below, because scrollToParagraph() finds its target through
    // paragraphViews().
    m_shownParagraphs = int(texts.size());
    layoutPage();
    scrollToParagraph(m_paragraphPosition.value_or(0));
}

void BooksModuleView::refreshHighlights()
{
    const auto onSelect = [this](const QString& word) { selectWord(word); };
    const auto onTranslate = [this](const QString& text) { translate(text); };
    // Each view gets its own text back, so it is not tokenized again and only the marks change.
    for (BookParagraphView* paragraph : paragraphViews())
        paragraph->setInputs(paragraph->paragraphText(), m_selectedWord, onSelect,
                             BookNativeTextView::TranslateAction(onTranslate));
}

void BooksModuleView::layoutPage()
{
    const int width = m_pageScroll->viewport()->width();
    QLayout* layout = m_pageContent->layout();
    // The width is given and the height follows from it, as each paragraph reports its height for
    // that width.
    const int height = layout->totalHeightForWidth(width);
    m_pageContent->resize(width, height);
    // Places the children now rather than at the next pass of the event loop; scrollToParagraph()
    // reads their positions right after this.
    layout->activate();
}

void BooksModuleView::scrollToParagraph(qint64 paragraph)
{
    const QList<BookParagraphView*> shown = paragraphViews();
    int top = 0;
    if (!shown.isEmpty()) {
        const BookParagraphView* target = shown[qsizetype(std::clamp<qint64>(paragraph, 0, shown.size() - 1))];
        // The first paragraph scrolls to 0 and not to its own top, so the small margin above it
        // stays visible.
        top = paragraph <= 0 ? 0 : target->mapTo(m_pageContent, QPoint(0, 0)).y();
    }
    // setValue() calls pageScrolled() before it returns. Near the end of a page the target cannot
    // reach the top, and without the flag the paragraph found there would replace the wanted one.
    m_scrollingByCode = true;
    m_pageScroll->verticalScrollBar()->setValue(top);
    m_scrollingByCode = false;
}

void BooksModuleView::pageScrolled()
{
    if (m_scrollingByCode)
        return;
    const int top = m_pageScroll->verticalScrollBar()->value();
    const QList<BookParagraphView*> shown = paragraphViews();
    qint64 first = 0;
    // Looks for the first paragraph that ends below the top edge. With bottoms at 100, 250 and 400
    // and the view scrolled to 120, it is index 1. If none does, the last one stays.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const int bottom = shown[i]->mapTo(m_pageContent, QPoint(0, shown[i]->height())).y();
        first = i;
        if (bottom > top)
            break;
    }
    if (first == m_paragraphPosition)
        return;
    // Written without scrolling again: the user's place stays as it is.
    m_paragraphPosition = first;
    paragraphPositionChanged();
}

// ---- Look-up and translation ----

void BooksModuleView::selectWord(const QString& word)
{
    m_lookupTask.cancel();
    m_selectedWord = word;
    refreshHighlights();
    const QStringList page = currentPageParagraphs();
    std::optional<QString> paragraph;
    // The callback carries just the word, so its context is the first paragraph of the page that
    // contains it.
    for (const QString& text : page) {
        if (text.contains(word, Qt::CaseSensitive)) {
            paragraph = text;
            break;
        }
    }
    // Cleared first, so that without capture tools no draft of an earlier word is left.
    m_miningDraft.reset();
    if (const std::shared_ptr<MiningCaptureTools> tools = m_model.captureTools())
        m_miningDraft =
            ReaderContextDrafts::book(*tools, m_state.title().value_or(QString()), int(m_state.pageIndex()), paragraph, page);
    m_lookupHit.reset();
    // Set before refreshPanel(), which then shows the busy indicator instead of an old card.
    m_isLookingUp = true;
    refreshPanel();
    m_lookupTask.start([this, word](CancelToken token) { return lookUp(word, token); });
}

QCoro::Task<void> BooksModuleView::lookUp(QString word, CancelToken token)
{
    auto looking = m_model.lookupCardDetails(word, std::nullopt, token);
    std::optional<LookupHit> hit = co_await std::move(looking);
    // A later click owns the panel now, so this result is dropped and the busy flag is left to the
    // newer look-up.
    if (token.isCancelled() || m_selectedWord != word)
        co_return;
    // An empty result is kept too: with the flag off, refreshPanel() then hides the panel.
    m_lookupHit = std::move(hit);
    m_isLookingUp = false;
    refreshPanel();
}

void BooksModuleView::refreshPanel()
{
    const bool shown = m_lookupHit.has_value() || m_isLookingUp;
    if (m_isLookingUp) {
        m_panelContent->setCurrentWidget(m_panelProgress);
    } else if (m_lookupHit) {
        // The card needs a hit to be made, so it is built at the first result and given each later
        // hit through setHit().
        if (!m_card) {
            auto* holder = new QWidget;
            holder->setAutoFillBackground(false);
            auto* padding = new QVBoxLayout(holder);
            padding->setContentsMargins(14, 14, 14, 14);
            m_card = new LookupResultCard(
                m_model, m_settings, *m_lookupHit,
                LookupResultCard::Options{.showsContainer = false, .showsHeader = true, .showsActions = true}, holder);
            padding->addWidget(m_card);
            padding->addStretch(1);
            m_cardScroll->setWidget(holder);
        } else {
            m_card->setHit(*m_lookupHit);
        }
        m_card->setMiningDraft(m_miningDraft);
        // A reused card would otherwise open where the last word was scrolled to.
        m_cardScroll->verticalScrollBar()->setValue(0);
        m_panelContent->setCurrentWidget(m_cardScroll);
    }
    m_panel->setVisible(shown);
    // The panel's visibility decides whether the wide arrangement applies, so the layout is
    // settled again.
    arrangeLayout();
}

void BooksModuleView::translate(const QString& text)
{
    if (m_sheet)
        m_sheet->dismiss();
    m_translation = TranslationSelection{QUuid::createUuid(), text};
    // The handler below compares this ID, so that the dismissal of an older sheet cannot clear the
    // selection of a newer one.
    const QUuid id = m_translation->id;
    auto* sheet = new PhraseTranslationSheet(m_model, text);
    m_sheet = sheet;
    connect(sheet, &KorvanelSheet::dismissed, this, [this, id] {
        if (m_translation && m_translation->id == id)
            m_translation.reset();
    });
    connect(sheet, &KorvanelSheet::dismissed, sheet, &QObject::deleteLater);
    sheet->present(window());
}

// ---- Layout ----

void BooksModuleView::arrangeLayout()
{
    const bool panelShown = m_lookupHit.has_value() || m_isLookingUp;
    // Page and panel go side by side only when there is room and a panel to show.
    const bool wide = width() >= wideLayoutWidth && panelShown;
    m_readerLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (wide) {
        // Both limits are set for both directions, because the other arrangement has fixed the
        // height and that must be undone here.
        m_panel->setMinimumSize(panelWidth, 0);
        m_panel->setMaximumSize(panelWidth, QWIDGETSIZE_MAX);
    } else {
        m_panel->setMinimumSize(0, panelHeight);
        m_panel->setMaximumSize(QWIDGETSIZE_MAX, panelHeight);
    }
}

void BooksModuleView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeLayout();
}

bool BooksModuleView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pageScroll->viewport() && event->type() == QEvent::Resize) {
        // A new width wraps the paragraphs anew: the one at the top stays there.
        layoutPage();
        scrollToParagraph(m_paragraphPosition.value_or(0));
    } else if (event->type() == QEvent::ShortcutOverride && qobject_cast<BookParagraphView*>(watched)) {
        // Give the plain arrows to the reader's page shortcuts.
        if (plainArrow(static_cast<QKeyEvent*>(event))) {
            // A text edit claims the arrows for its caret by accepting this event, which would
            // keep the shortcut from running. Ignoring it and ending it here lets the shortcut
            // have the key; Shift with an arrow still reaches the paragraph.
            event->ignore();
            return true;
        }
    } else if (watched == m_watchedWindow && event->type() == QEvent::Close && m_shown) {
        // A closed window need not be destroyed, so the place is saved now. With m_shown off, the
        // destructor does not do it again.
        disappear();
        m_shown = false;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Appearing and disappearing ----

void BooksModuleView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QWidget* top = window();
    // The top window is known only once the view sits in one and may change later, so the filter
    // moves along. A view that is itself the window gets none.
    if (top != this && top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
}

void BooksModuleView::moduleChanged()
{
    const bool books = m_model.selectedModule() == KorvanelModule::books;
    // m_shown keeps a repeated signal from resetting or saving twice.
    if (books && !m_shown)
        appear();
    else if (!books && m_shown)
        disappear();
}

void BooksModuleView::appear()
{
    m_shown = true;
    // Comes before the restore: it clears the position, so the place read from the library counts
    // as a first value and starts no save.
    resetTransientState();
    if (isReaderShown())
        restoreParagraph();
}

void BooksModuleView::disappear()
{
    m_shown = false;
    // Writes the place first, while the paragraph position is still set; appear() clears it the
    // next time.
    savePosition();
    m_lookupTask.cancel();
    m_isLookingUp = false;
}

void BooksModuleView::resetTransientState()
{
    m_lookupTask.cancel();
    m_progressTask.cancel();
    m_isLookingUp = false;
    m_selectedWord.reset();
    m_lookupHit.reset();
    m_miningDraft.reset();
    m_translation.reset();
    if (m_sheet)
        m_sheet->dismiss();
    // Unset rather than 0, so that restoring paragraph 0 still counts as a change and uses up the
    // first-value rule. Otherwise the user's first scroll would be taken for it and not be saved.
    m_paragraphPosition.reset();
    m_positionWasSet = false;
    refreshHighlights();
    refreshPanel();
    // Goes to the top without setting a position, since scrolling by code is not reported as the
    // user's.
    scrollToParagraph(0);
}

} // namespace korvanel
