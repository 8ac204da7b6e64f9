/*
 * Shows one of three stacked pages (library, progress, reader) according to `MangaReaderState`,
 * and redraws them from the signals of that state and of the library. Opening a manga lists its
 * archive on the thread pool, and a generation token decides whether the result still applies.
 * Page changes go through `setPage`, which updates the state and the library item and delays the
 * write to disk. Reading options are stored on the library item and read back by `refreshReader`,
 * so the widgets hold no settings of their own. Selected text starts a cancellable lookup whose
 * outcome is kept in members that `refreshPanel` draws.
 */
#include "manga/MangaModuleView.h"

#include "base/Errors.h"
#include "base/ThreadPoolWork.h"
#include "base/UnicodeText.h"
#include "core/KorvanelModel.h"
#include "library/LocalMangaArchive.h"
#include "library/LocalMediaLibrary.h"
#include "library/LocalMediaLibraryView.h"
#include "manga/MangaFailureText.h"
#include "manga/MangaPageCanvas.h"
#include "manga/MangaPageLogic.h"
#include "manga/MangaReaderState.h"
#include "manga/MangaZoomInput.h"
#include "model/KorvanelLocalization.h"
#include "presentation/LookupResultCard.h"
#include "presentation/PhraseTranslation.h"
#include "ui/InterfaceText.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"
#include "ui/SettingsSearchField.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvanel {
namespace {

// Kept in the source language, because `refreshPanel` passes the stored error to
// `InterfaceText::key` for translation.
const QString notFoundText = QStringLiteral("Слово не найдено. Проверьте распознанный текст.");
const QString miningTooltip = QStringLiteral("Распознать слова на странице. Для реплики выделите область мышью.");

// The Russian source text is itself the lookup key. The result is a plain string in the language
// of the moment, so texts set with it have to be set again by `retranslate`.
QString localized(const char* russian)
{
    return KorvanelLocalization::text(QString::fromUtf8(russian));
}

// The colour is baked into the icon from the widget's palette at the time of the call; a later
// palette change needs a new icon.
QIcon symbolIcon(const QWidget* widget, const QString& symbol)
{
    return KorvanelSymbol::icon(symbol, widget->palette().color(QPalette::ButtonText), 18);
}

QToolButton* symbolToolButton(const QString& symbol)
{
    auto* button = new QToolButton;
    button->setIcon(KorvanelSymbol::icon(symbol, button->palette().color(QPalette::ButtonText), 18));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(false);
    return button;
}

// The toolbar's two arrangements: one row when both groups fit, else two.
class MangaToolbar : public QWidget {
public:
    MangaToolbar(QWidget* title, QWidget* controls) : m_title(title), m_controls(controls), m_grid(new QGridLayout(this))
    {
        m_grid->setContentsMargins(12, 12, 12, 12);
        // Starts as one row so that both widgets are in the grid before the first resize event
        // measures them.
        arrange(true);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The 12 is the gap between the groups and the 24 the two side margins set in the
        // constructor. Groups of 300 and 500 need 836 pixels, so a width of 835 gives two rows.
        const int needed = m_title->sizeHint().width() + 12 + m_controls->sizeHint().width() + 24;
        arrange(width() >= needed);
        QWidget::resizeEvent(event);
    }

private:
    void arrange(bool oneRow)
    {
        // Resize events arrive in long runs, so the grid is touched only when the arrangement
        // really changes.
        if (m_oneRow == oneRow)
            return;
        m_oneRow = oneRow;
        m_grid->removeWidget(m_title);
        m_grid->removeWidget(m_controls);
        // Stretch belongs to the grid's columns and stays behind when widgets are removed, so the
        // value left by the other arrangement is cleared first.
        m_grid->setColumnStretch(1, 0);
        m_grid->setColumnStretch(2, 0);
        if (oneRow) {
            m_grid->setHorizontalSpacing(12);
            m_grid->setVerticalSpacing(0);
            m_grid->addWidget(m_title, 0, 0);
            m_grid->setColumnMinimumWidth(1, 12);
            // The empty middle column takes the spare width and pushes the controls to the right
            // edge.
            m_grid->setColumnStretch(1, 1);
            m_grid->addWidget(m_controls, 0, 2);
        } else {
            m_grid->setVerticalSpacing(10);
            m_grid->setColumnMinimumWidth(1, 0);
            m_grid->addWidget(m_title, 0, 0, Qt::AlignLeft);
            m_grid->addWidget(m_controls, 1, 0, Qt::AlignLeft);
            m_grid->setColumnStretch(2, 1);
        }
    }

    QWidget* m_title;
    QWidget* m_controls;
    QGridLayout* m_grid;
    // Empty until the first `arrange`, so that call differs from either value and always lays the
    // widgets out.
    std::optional<bool> m_oneRow;
};

} // namespace

MangaModuleView::MangaModuleView(KorvanelModel& model, SettingsStore& settings, LocalMediaLibrary& library,
                                 MangaReaderState& state, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_settings(settings)
    , m_library(library)
    , m_state(state)
{
    // Each `start` of a running single-shot timer begins the wait again, so a quick run of page
    // turns ends in one save.
    m_positionSave.setSingleShot(true);
    m_positionSave.setTimerType(Qt::PreciseTimer);
    m_positionSave.setInterval(positionSaveDelayMs);
    connect(&m_positionSave, &QTimer::timeout, this, [this] { m_library.save(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget;
    column->addWidget(m_pages);

    m_libraryView =
        new LocalMediaLibraryView(m_library, LocalMediaKind::manga, [this](const LocalMediaItem& item) { openManga(item); });
    m_pages->addWidget(m_libraryView);

    m_progressPage = new QWidget;
    auto* progress = new QVBoxLayout(m_progressPage);
    progress->addStretch(1);
    auto* bar = new QProgressBar;
    // A range of 0 to 0 makes the bar a busy indicator, as the listing reports no progress.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(200);
    progress->addWidget(bar, 0, Qt::AlignHCenter);
    m_progressLabel = new KorvanelLabel(InterfaceText::key(QStringLiteral("Открываю мангу…")));
    progress->addWidget(m_progressLabel, 0, Qt::AlignHCenter);
    progress->addStretch(1);
    m_pages->addWidget(m_progressPage);

    // The reader's widgets must exist before the signals are connected and `showContent` runs,
    // because the refresh methods use them without null checks.
    m_readerPage = buildReader();
    m_pages->addWidget(m_readerPage);

    // These connections are what redraws the screen: methods that change the state or the library
    // mostly rely on them instead of refreshing by hand.
    connect(&m_state, &MangaReaderState::showsLibraryChanged, this, &MangaModuleView::showContent);
    connect(&m_state, &MangaReaderState::isLoadingChanged, this, &MangaModuleView::showContent);
    connect(&m_state, &MangaReaderState::itemIDChanged, this, &MangaModuleView::showContent);
    connect(&m_state, &MangaReaderState::pageIndexChanged, this, &MangaModuleView::refreshNavigation);
    connect(&m_state, &MangaReaderState::pagePathsChanged, this, &MangaModuleView::refreshNavigation);
    connect(&m_state, &MangaReaderState::miningEnabledChanged, this, &MangaModuleView::refreshReader);
    connect(&m_library, &LocalMediaLibrary::itemsChanged, this, &MangaModuleView::refreshReader);
    connect(&m_library, &LocalMediaLibrary::errorMessageChanged, this, &MangaModuleView::refreshReader);
    showContent();
}

MangaModuleView::~MangaModuleView()
{
    // The screen's disappearance: a pending save is replaced by one now.
    m_lookupTask.cancel();
    m_positionSave.stop();
    m_isLookingUp = false;
    m_library.save();
}

QString MangaModuleView::archivePath(const LocalMediaItem& item) const
{
    return m_library.mediaPath(item);
}

// Looks the item up again by id at each call, so callers see its current options and bookmarks;
// the result is empty when the library has no item with the state's id. A copy taken before an
// update is stale.
std::optional<LocalMediaItem> MangaModuleView::openItem() const
{
    return m_library.item(m_state.itemID());
}

// ---- Opening and the screen's content

void MangaModuleView::openManga(const LocalMediaItem& item)
{
    // What was looked up in the previous manga must not show beside the new one, and the zoom
    // starts over at 1.
    m_lookupTask.cancel();
    m_lookupHit.reset();
    m_selectedText.clear();
    m_lookupError.reset();
    m_zoom = 1;
    m_state.setShowsLibrary(false);
    m_state.setLoading(true);
    // Every open stores a fresh token, so a slower listing of an earlier manga no longer matches
    // the state when it finishes.
    const QUuid token = QUuid::createUuid();
    m_state.setGeneration(token);
    // Held nowhere, and started on the next turn of the event loop like any
    // task: the newest open's token alone decides what is applied.
    const QPointer<MangaModuleView> view(this);
    // The listing may outlive the view, the state or the library, so it gets guarded pointers that
    // turn null when their object is destroyed.
    const QPointer<MangaReaderState> state(&m_state);
    const QPointer<LocalMediaLibrary> library(&m_library);
    const QString archive = archivePath(item);
    // The timer's context is the state and not the view, so closing the view does not drop the
    // open. The lambda only calls the coroutine, whose by-value parameters are its own copies
    // after the lambda is gone.
    QTimer::singleShot(0, &m_state,
                       [view, state, library, item, archive, token] { listPages(view, state, library, item, archive, token); });
    refreshPanel();
}

// Uses only its parameters, which are held by value across the suspension; `self` may be null by
// the time the listing ends, and the state is then still filled in for a later view.
QCoro::Task<void> MangaModuleView::listPages(QPointer<MangaModuleView> self, QPointer<MangaReaderState> state,
                                             QPointer<LocalMediaLibrary> library, LocalMediaItem item, QString archive,
                                             QUuid token)
{
    QStringList paths;
    std::exception_ptr failure;
    // A failure is only stored here and reported after the token check, so an open that has been
    // superseded shows no error and does not send the reader back to the library.
    try {
        const auto listing = [archive] { return LocalMangaArchive::pagePaths(archive); };
        QCoro::Task<QStringList> running = onThreadPool(listing);
        paths = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!state || !library || state->generation() != token)
        co_return;
    if (failure) {
        library->setErrorMessage(mangaFailureText(failure));
        state->setShowsLibrary(true);
        state->setLoading(false);
        co_return;
    }
    const qint64 count = paths.size();
    // The saved page may lie beyond the pages now found in the archive, so it is fitted to the
    // count before it is aligned to a spread.
    qint64 start = mangaPages::clamped(item.pageIndex, count);
    if (item.mangaMode == MangaReadingMode::spread)
        start = mangaPages::alignedToSpread(start, item.mangaCoverAlone);
    // Loading stays on until the id, the paths and the page are all set. `showContent`, which the
    // id change also calls, therefore does not build a canvas from a half-filled state.
    state->setItemID(item.id);
    state->setAspectRatios({});
    state->setPagePaths(paths);
    state->setPageIndex(start);
    // Set before loading ends, because `showContent` then hands this position to the canvas.
    if (self)
        self->m_continuousPosition = start;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The count and time are captured by value and applied to the library's item by id, not to the
    // `item` copy, which dates from before the listing.
    library->update(item.id, true, [count, now](LocalMediaItem& changed) {
        changed.pageCount = count;
        changed.lastOpenedAt = now;
    });
    state->setLoading(false);
    if (self && self->m_canvas)
        self->m_canvas->setContinuousPosition(start);
}

void MangaModuleView::returnToLibrary()
{
    // Writes at once, so a page turn still waiting for the delayed save is already on disk when
    // the library appears.
    m_library.save();
    m_state.setShowsLibrary(true);
    m_lookupHit.reset();
    refreshPanel();
}

// The library wins over loading: when both flags are set the library page is shown, and the
// listing goes on in the background.
void MangaModuleView::showContent()
{
    if (m_state.showsLibrary()) {
        m_pages->setCurrentWidget(m_libraryView);
        return;
    }
    if (m_state.isLoading()) {
        m_pages->setCurrentWidget(m_progressPage);
        return;
    }
    // The page has to be current before the refresh, because `refreshReader` returns at once while
    // another page is shown.
    m_pages->setCurrentWidget(m_readerPage);
    refreshReader();
    if (m_canvas && m_continuousPosition)
        m_canvas->setContinuousPosition(m_continuousPosition);
}

// ---- The reader column

QWidget* MangaModuleView::buildReader()
{
    auto* reader = new QWidget;
    auto* column = new QVBoxLayout(reader);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());
    column->addWidget(new KorvanelDivider);
    // An empty host that `rebuildPageArea` fills with either the bare canvas or the splitter, so
    // that swapping them leaves the rest of the column alone.
    m_pageAreaHost = new QWidget;
    m_pageArea = new QVBoxLayout(m_pageAreaHost);
    m_pageArea->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_pageAreaHost, 1);
    column->addWidget(new KorvanelDivider);
    m_errorLabel = new KorvanelLabel;
    m_errorLabel->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_errorLabel->setTextColor(QColor(Qt::red));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setContentsMargins(8, 8, 8, 8);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    column->addWidget(buildNavigation());
    m_panel = buildPanel();
    // Parented to the reader but in no layout. It stays hidden until `rebuildPageArea` moves it
    // into the splitter, and it is built once so that the search text and card survive switching
    // mining off and on.
    m_panelScroll = new QScrollArea(reader);
    m_panelScroll->setWidgetResizable(true);
    m_panelScroll->setFrameShape(QFrame::NoFrame);
    m_panelScroll->setFocusPolicy(Qt::NoFocus);
    m_panelScroll->setWidget(m_panel);
    m_panelScroll->setMinimumWidth(400);
    m_panelScroll->setMaximumWidth(600);
    m_panelScroll->hide();
    return reader;
}

QWidget* MangaModuleView::buildToolbar()
{
    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(12);
    m_backButton = new QPushButton;
    m_backButton->setIcon(symbolIcon(m_backButton, QStringLiteral("chevron.left")));
    connect(m_backButton, &QPushButton::clicked, this, &MangaModuleView::returnToLibrary);
    titleRow->addWidget(m_backButton);
    m_titleLabel = new KorvanelLabel;
    m_titleLabel->setFont(KorvanelStyles::font(KorvanelFont::title3, QFont::DemiBold));
    m_titleLabel->setElideMode(Qt::ElideRight);
    titleRow->addWidget(m_titleLabel, 1);

    auto* controls = new QWidget;
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_modePicker = new QComboBox;
    m_modePicker->setFixedWidth(175);
    // Three empty entries whose texts `retranslate` fills in. Their order has to match
    // `mangaReadingMode::allCases` and the enumeration's values, since the index is converted both
    // ways.
    for (int i = 0; i < 3; ++i)
        m_modePicker->addItem(QString());
    // `activated` is sent for the user's choices only, so `refreshReader` can set the index
    // without changing the item. The clamp keeps `at` within its three cases.
    connect(m_modePicker, &QComboBox::activated, this,
            [this](int index) { setMode(mangaReadingMode::allCases.at(size_t(std::clamp(index, 0, 2)))); });
    row->addWidget(m_modePicker);

    m_settingsButton = symbolToolButton(QStringLiteral("slider.horizontal.3"));
    m_settingsMenu = new QMenu(m_settingsButton);
    m_rightToLeftAction = m_settingsMenu->addAction(QString());
    m_rightToLeftAction->setCheckable(true);
    // `triggered` does not fire on `setChecked`, so showing the stored option in the menu does not
    // write it back.
    connect(m_rightToLeftAction, &QAction::triggered, this, &MangaModuleView::setRightToLeft);
    m_fitWidthAction = m_settingsMenu->addAction(QString());
    m_fitWidthAction->setCheckable(true);
    connect(m_fitWidthAction, &QAction::triggered, this, &MangaModuleView::setFitWidth);
    m_coverAloneAction = m_settingsMenu->addAction(QString());
    m_coverAloneAction->setCheckable(true);
    connect(m_coverAloneAction, &QAction::triggered, this, &MangaModuleView::setCoverAlone);
    m_settingsMenu->addSeparator();
    m_zoomInAction = m_settingsMenu->addAction(QString());
    // Menu steps are a quarter each and stop at the limits: from 2.9 the next step gives 3.0
    // instead of 3.15, and from 0.6 a step down gives 0.5.
    connect(m_zoomInAction, &QAction::triggered, this, [this] { setZoom(std::min(m_zoom + 0.25, 3.0)); });
    m_zoomOutAction = m_settingsMenu->addAction(QString());
    connect(m_zoomOutAction, &QAction::triggered, this, [this] { setZoom(std::max(m_zoom - 0.25, 0.5)); });
    m_zoomResetAction = m_settingsMenu->addAction(QString());
    connect(m_zoomResetAction, &QAction::triggered, this, [this] { setZoom(1); });
    m_settingsButton->setMenu(m_settingsMenu);
    m_settingsButton->setPopupMode(QToolButton::InstantPopup);
    m_settingsButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    row->addWidget(m_settingsButton);

    m_miningButton = new QToolButton;
    m_miningButton->setCheckable(true);
    m_miningButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_miningButton->setIconSize(QSize(18, 18));
    // `clicked` is not sent by `setChecked`, so the refresh that mirrors the state onto this
    // button cannot toggle mining again.
    connect(m_miningButton, &QToolButton::clicked, this, &MangaModuleView::toggleMining);
    row->addWidget(m_miningButton);

    m_fullScreenButton = symbolToolButton(QStringLiteral("arrow.up.left.and.arrow.down.right"));
    // The exclusive or flips only the full-screen bit, so a maximized window is still marked
    // maximized when it leaves full screen. Without an active window the click does nothing.
    connect(m_fullScreenButton, &QToolButton::clicked, this, [] {
        if (QWidget* window = QApplication::activeWindow())
            window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
    });
    row->addWidget(m_fullScreenButton);
    return new MangaToolbar(title, controls);
}

QWidget* MangaModuleView::buildNavigation()
{
    auto* navigation = new QWidget;
    auto* row = new QHBoxLayout(navigation);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_previous = symbolToolButton(QStringLiteral("chevron.left"));
    // The shortcut acts through the button, so the key has no effect while the button is disabled.
    // Left means the previous page even when spreads run from right to left.
    m_previous->setShortcut(QKeySequence(Qt::Key_Left));
    connect(m_previous, &QToolButton::clicked, this, [this] {
        if (const std::optional<LocalMediaItem> item = openItem())
            movePage(false, *item, std::nullopt);
    });
    row->addWidget(m_previous);
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        const std::optional<LocalMediaItem> item = openItem();
        if (!item)
            return;
        setPage(value, *item, true);
        // Read back from the state, because `setPage` may have clamped the slider's value or moved
        // it to the start of a spread.
        m_continuousPosition = m_state.pageIndex();
        if (m_canvas)
            m_canvas->setContinuousPosition(m_continuousPosition);
        // When alignment leads back to the page already shown, `setPage` returns early and no
        // signal follows. This call then moves the handle from the dragged value to the real page.
        refreshNavigation();
    });
    row->addWidget(m_slider, 1);
    m_pageLabel = new KorvanelLabel;
    m_pageLabel->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_pageLabel->setWordWrap(false);
    row->addWidget(m_pageLabel);
    m_bookmarksButton = symbolToolButton(QStringLiteral("list.bullet"));
    m_bookmarksMenu = new QMenu(m_bookmarksButton);
    // Filled each time it opens, so no other code has to keep the entries in step with the
    // bookmarks.
    connect(m_bookmarksMenu, &QMenu::aboutToShow, this, &MangaModuleView::refreshBookmarksMenu);
    m_bookmarksButton->setMenu(m_bookmarksMenu);
    m_bookmarksButton->setPopupMode(QToolButton::InstantPopup);
    m_bookmarksButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    row->addWidget(m_bookmarksButton);
    m_bookmarkToggle = symbolToolButton(QStringLiteral("bookmark"));
    connect(m_bookmarkToggle, &QToolButton::clicked, this, &MangaModuleView::toggleBookmark);
    row->addWidget(m_bookmarkToggle);
    m_next = symbolToolButton(QStringLiteral("chevron.right"));
    m_next->setShortcut(QKeySequence(Qt::Key_Right));
    connect(m_next, &QToolButton::clicked, this, [this] {
        if (const std::optional<LocalMediaItem> item = openItem())
            movePage(true, *item, std::nullopt);
    });
    row->addWidget(m_next);
    return navigation;
}

QWidget* MangaModuleView::buildPanel()
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);
    m_panelTitle = new KorvanelLabel(InterfaceText::key(QStringLiteral("Майнинг манги")));
    m_panelTitle->setFont(KorvanelStyles::font(KorvanelFont::headline));
    column->addWidget(m_panelTitle);
    m_panelHint = new KorvanelLabel(InterfaceText::key(
        QStringLiteral("Нажмите подсвеченное слово или выделите реплику мышью. Текст можно исправить перед поиском.")));
    m_panelHint->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_panelHint->setTextStyle(KorvanelTextStyle::secondary);
    m_panelHint->setWordWrap(true);
    column->addWidget(m_panelHint);
    m_searchField = new SettingsSearchField(InterfaceText::key(QStringLiteral("Текст для поиска")));
    // The member is set before the refresh, so `refreshPanel` finds the field already equal and
    // leaves its text and cursor alone while the user types.
    connect(m_searchField, &SettingsSearchField::textChanged, this, [this](const QString& text) {
        m_selectedText = text;
        refreshPanel();
    });
    // Return does not pass through the button, so it also works during a lookup: `selectText`
    // cancels the running one and starts again.
    connect(m_searchField->lineEdit(), &QLineEdit::returnPressed, this, &MangaModuleView::search);
    column->addWidget(m_searchField);
    m_translateButton = new PhraseTranslationButton(m_model, QString(), false);
    column->addWidget(m_translateButton, 0, Qt::AlignLeft);
    m_findButton = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Найти")), std::nullopt, 38);
    connect(m_findButton, &QAbstractButton::clicked, this, &MangaModuleView::search);
    column->addWidget(m_findButton);
    m_lookupProgress = new QProgressBar;
    m_lookupProgress->setRange(0, 0);
    m_lookupProgress->setTextVisible(false);
    m_lookupProgress->hide();
    column->addWidget(m_lookupProgress);
    m_lookupErrorLabel = new KorvanelLabel;
    m_lookupErrorLabel->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_lookupErrorLabel->setTextColor(QColor(Qt::red));
    m_lookupErrorLabel->setWordWrap(true);
    m_lookupErrorLabel->hide();
    column->addWidget(m_lookupErrorLabel);
    m_cardHost = new QWidget;
    m_cardLayout = new QVBoxLayout(m_cardHost);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_cardHost);
    column->addStretch(1);
    return panel;
}

// Keeps the canvas when the item, the mining flag and the kind of layout are unchanged, and
// otherwise builds a new one. Without an open item the area is left as it is.
void MangaModuleView::rebuildPageArea()
{
    const std::optional<LocalMediaItem> item = openItem();
    if (!item)
        return;
    const bool mining = m_state.miningEnabled();
    // Single page and spread share the paged layout, so switching between them compares false with
    // false and keeps the canvas; going from spread to continuous compares false with true and
    // replaces it.
    if (m_canvas && m_canvasMode && m_canvasItem == item->id && m_canvasMining == mining
        && (*m_canvasMode == MangaReadingMode::continuous) == (item->mangaMode == MangaReadingMode::continuous)) {
        m_canvas->setItem(*item);
        return;
    }
    // Mining moves the canvas into or out of the split view, and the
    // continuous column replaces the paged layout: a new canvas each time.
    // The panel, with what it shows, outlives the split view.
    m_panelScroll->hide();
    // A splitter deletes its children, so the panel has to be moved out before the splitter goes.
    // The fallback parent serves a build that happens before `m_readerPage` is assigned.
    m_panelScroll->setParent(m_readerPage ? m_readerPage : m_pageAreaHost->parentWidget());
    delete m_splitter;
    m_splitter = nullptr;
    delete m_canvas;
    m_canvas = nullptr;
    MangaPageCanvas::Callbacks callbacks;
    // The callbacks ask for the open item when they run instead of capturing this one, so options
    // changed since the canvas was made are respected. Pages reported here are not aligned to
    // spreads.
    callbacks.setPage = [this](qint64 page) {
        if (const std::optional<LocalMediaItem> current = openItem())
            setPage(page, *current, false);
    };
    callbacks.movePage = [this](bool forward, std::optional<qint64> from) {
        if (const std::optional<LocalMediaItem> current = openItem())
            movePage(forward, *current, from);
    };
    callbacks.selectText = [this](const QString& text, const QString& snippet, qint64 page) { selectText(text, snippet, page); };
    callbacks.zoomBy = [this](double factor) { zoomBy(factor); };
    m_canvas = new MangaPageCanvas(m_state, m_model.textRecognition(), archivePath(*item), std::move(callbacks));
    // The zoom lives in the view, so a replacement canvas continues at the zoom of the one before
    // it.
    m_canvas->setZoom(m_zoom);
    if (mining) {
        m_splitter = new QSplitter(Qt::Horizontal);
        m_splitter->setChildrenCollapsible(false);
        m_canvas->setMinimumWidth(320);
        m_splitter->addWidget(m_canvas);
        m_splitter->addWidget(m_panelScroll);
        // The panel was hidden before it changed parents and does not reappear by itself.
        m_panelScroll->show();
        // Extra width goes to the page; the panel keeps its size when the window grows.
        m_splitter->setStretchFactor(0, 1);
        m_splitter->setStretchFactor(1, 0);
        // The panel gets 440 and the page the rest, but at least its minimum: a host of 1200 gives
        // 760 and 440, while one of 700 asks for 320 and 440.
        m_splitter->setSizes({std::max(320, m_pageAreaHost->width() - 440), 440});
        m_pageArea->addWidget(m_splitter);
        m_splitter->show();
    } else {
        m_pageArea->addWidget(m_canvas);
        m_canvas->show();
    }
    // These three values describe the canvas just built and are what the next call compares to
    // decide whether it can stay.
    m_canvasMode = item->mangaMode;
    m_canvasMining = mining;
    m_canvasItem = item->id;
    m_canvas->setItem(*item);
    // A new continuous column knows nothing of the old canvas's position, so it is given the
    // current page.
    if (item->mangaMode == MangaReadingMode::continuous)
        m_canvas->setContinuousPosition(m_state.pageIndex());
}

// Does nothing while another page is on screen; `showContent` calls it again when the reader
// appears, so changes made in between are picked up then.
void MangaModuleView::refreshReader()
{
    if (m_pages->currentWidget() != m_readerPage)
        return;
    const std::optional<LocalMediaItem> item = openItem();
    m_titleLabel->setInterfaceText(InterfaceText::verbatim(item ? item->title : QString()));
    // A tooltip treats text that looks like markup as rich text, so the title is converted to show
    // its characters literally.
    m_titleLabel->setToolTip(Qt::convertFromPlainText(item ? item->title : QString()));
    const std::optional<QString>& error = m_library.errorMessage();
    m_errorLabel->setInterfaceText(InterfaceText::verbatim(error.value_or(QString())));
    m_errorLabel->setVisible(error.has_value());
    if (item) {
        const QSignalBlocker blocker(m_modePicker);
        m_modePicker->setCurrentIndex(int(item->mangaMode));
        m_rightToLeftAction->setChecked(item->mangaRightToLeft);
        m_fitWidthAction->setChecked(item->mangaFitWidth);
        m_coverAloneAction->setChecked(item->mangaCoverAlone);
    }
    const bool mining = m_state.miningEnabled();
    m_miningButton->setChecked(mining);
    m_miningButton->setIcon(
        symbolIcon(m_miningButton, mining ? QStringLiteral("text.viewfinder") : QStringLiteral("viewfinder")));
    m_miningButton->setAccessibleDescription(localized(mining ? "Включено" : "Выключено"));
    // Texts come first and the canvas before the panel, as rebuilding the page area can move the
    // panel to another parent.
    retranslate();
    rebuildPageArea();
    refreshNavigation();
    refreshPanel();
}

void MangaModuleView::refreshNavigation()
{
    const std::optional<LocalMediaItem> item = openItem();
    const qint64 count = m_state.pagePaths().size();
    const qint64 page = m_state.pageIndex();
    m_previous->setEnabled(page != 0);
    // Asks whether a forward move would change the page instead of comparing with the count,
    // because in a spread the last step starts before the last page.
    m_next->setEnabled(item && !isLastPage(*item));
    {
        // Without the blocker, `setRange` and `setValue` would send `valueChanged`, and the
        // slider's handler would call `setPage` with alignment and come back here.
        const QSignalBlocker blocker(m_slider);
        // With fewer than two pages the range is still 0 to 1 and the slider is disabled; ten
        // pages give 0 to 9.
        m_slider->setRange(0, int(std::max<qint64>(count, 2) - 1));
        m_slider->setValue(int(page));
        m_slider->setEnabled(count >= 2);
    }
    // Page indexes start at zero, so index 0 of 10 pages reads "1 / 10".
    m_pageLabel->setInterfaceText(InterfaceText::verbatim(QStringLiteral("%1 / %2").arg(page + 1).arg(count)));
    const bool marked = item && item->bookmarks.contains(page);
    m_bookmarkToggle->setIcon(
        symbolIcon(m_bookmarkToggle, marked ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark")));
}

void MangaModuleView::refreshBookmarksMenu()
{
    m_bookmarksMenu->clear();
    const std::optional<LocalMediaItem> item = openItem();
    // A sorted copy: `toggleBookmark` appends, so the item's own list is in the order the marks
    // were added.
    QList<qint64> marks = item ? item->bookmarks : QList<qint64>();
    std::sort(marks.begin(), marks.end());
    if (marks.isEmpty()) {
        QAction* none = m_bookmarksMenu->addAction(localized("Закладок пока нет"));
        none->setEnabled(false);
    }
    const QString format = localized("Страница %lld");
    for (const qint64 mark : std::as_const(marks)) {
        // `%lld` is not a marker that `QString::arg` knows, so it is replaced by hand, in a copy
        // because `replace` changes its string. A mark at index 4 is listed as page 5.
        QAction* action = m_bookmarksMenu->addAction(QString(format).replace(QStringLiteral("%lld"), QString::number(mark + 1)));
        // The action carries the page index alone and looks the item up when chosen. `clear`
        // deletes the old actions, and their connections with them.
        connect(action, &QAction::triggered, this, [this, mark] {
            const std::optional<LocalMediaItem> current = openItem();
            if (!current)
                return;
            setPage(mark, *current, true);
            m_continuousPosition = m_state.pageIndex();
            if (m_canvas)
                m_canvas->setContinuousPosition(m_continuousPosition);
        });
    }
}

// Draws the panel from the lookup members and decides nothing itself, so it can be called after
// any change to them.
void MangaModuleView::refreshPanel()
{
    // The field is written only when it differs, which keeps the cursor in place, and silently,
    // since its `textChanged` handler calls this method.
    if (m_searchField->text() != m_selectedText) {
        const QSignalBlocker blocker(m_searchField);
        m_searchField->setText(m_selectedText);
    }
    m_translateButton->setText(m_selectedText);
    m_findButton->setEnabled(!text::trimmed(m_selectedText).isEmpty() && !m_isLookingUp);
    m_lookupProgress->setVisible(m_isLookingUp);
    m_lookupErrorLabel->setInterfaceText(m_lookupError ? InterfaceText::key(*m_lookupError) : InterfaceText::verbatim(QString()));
    m_lookupErrorLabel->setVisible(m_lookupError.has_value());
    if (!m_lookupHit) {
        delete m_card;
        m_card = nullptr;
        return;
    }
    // The same hit keeps its card and whatever the user has done in it; only the context for a new
    // word is renewed.
    if (m_card && m_card->hit() == *m_lookupHit) {
        m_card->setMiningDraft(m_miningDraft);
        return;
    }
    delete m_card;
    m_card = new LookupResultCard(m_model, m_settings, *m_lookupHit, LookupResultCard::Options{false, true, true});
    m_card->setMiningDraft(m_miningDraft);
    m_cardLayout->addWidget(m_card);
}

void MangaModuleView::retranslate()
{
    m_backButton->setText(localized("Библиотека"));
    m_modePicker->setItemText(0, localized("Одна страница"));
    m_modePicker->setItemText(1, localized("Разворот"));
    m_modePicker->setItemText(2, localized("Вертикальная прокрутка"));
    m_modePicker->setAccessibleName(localized("Режим чтения"));
    m_settingsButton->setToolTip(localized("Настройки чтения"));
    m_settingsButton->setAccessibleName(localized("Настройки чтения"));
    m_rightToLeftAction->setText(localized("Разворот справа налево"));
    m_fitWidthAction->setText(localized("По ширине"));
    m_coverAloneAction->setText(localized("Обложка отдельно"));
    m_zoomInAction->setText(localized("Увеличить"));
    m_zoomOutAction->setText(localized("Уменьшить"));
    m_zoomResetAction->setText(localized("Сбросить масштаб"));
    m_miningButton->setText(localized("Майнинг"));
    m_miningButton->setToolTip(KorvanelLocalization::text(miningTooltip));
    m_miningButton->setAccessibleDescription(localized(m_state.miningEnabled() ? "Включено" : "Выключено"));
    m_fullScreenButton->setToolTip(localized("Полный экран"));
    m_fullScreenButton->setAccessibleName(localized("Полный экран"));
    m_previous->setToolTip(localized("Предыдущая страница"));
    m_previous->setAccessibleName(localized("Предыдущая страница"));
    m_slider->setAccessibleName(localized("Страница"));
    m_bookmarksButton->setToolTip(localized("Закладки"));
    m_bookmarksButton->setAccessibleName(localized("Закладки"));
    m_bookmarkToggle->setToolTip(localized("Закладка страницы"));
    m_bookmarkToggle->setAccessibleName(localized("Закладка страницы"));
    m_next->setToolTip(localized("Следующая страница"));
    m_next->setAccessibleName(localized("Следующая страница"));
}

void MangaModuleView::changeEvent(QEvent* event)
{
    // Only texts set as finished strings need this.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// ---- Page logic

void MangaModuleView::setPage(qint64 page, const LocalMediaItem& item, bool alignSpread)
{
    // The one place where the page index changes after opening. `alignSpread` is true for the
    // user's own jumps and false for pages the canvas reports, which are taken as they come.
    qint64 target = mangaPages::clamped(page, m_state.pagePaths().size());
    if (alignSpread && item.mangaMode == MangaReadingMode::spread)
        target = mangaPages::alignedToSpread(target, item.mangaCoverAlone);
    // An unchanged page keeps the running lookup and the shown card, and schedules no save.
    if (target == m_state.pageIndex())
        return;
    m_state.setPageIndex(target);
    m_lookupTask.cancel();
    m_lookupHit.reset();
    // A cancelled `lookUp` returns without touching the flag, so it is cleared here; otherwise the
    // busy bar would stay and the search button would remain disabled.
    m_isLookingUp = false;
    m_lookupError.reset();
    // Passes false where the other updates pass true, because the write is left to the timer
    // started below.
    m_library.update(item.id, false, [target](LocalMediaItem& changed) { changed.pageIndex = target; });
    // One write of the manifest, this long after the last change.
    m_positionSave.start();
    refreshPanel();
}

// `from` lets the canvas name the page the step is counted from; without it the step starts at the
// state's page.
void MangaModuleView::movePage(bool forward, const LocalMediaItem& item, std::optional<qint64> from)
{
    const qint64 target = mangaPages::moveTarget(forward, from.value_or(m_state.pageIndex()), m_state.pagePaths().size(),
                                                 item.mangaMode, item.mangaCoverAlone);
    setPage(target, item, true);
    m_continuousPosition = m_state.pageIndex();
    if (m_canvas)
        m_canvas->setContinuousPosition(m_continuousPosition);
}

// At the end a forward move leads back to the current page, so equality means that nothing
// follows. This holds for each reading mode, because `movePage` uses the same calculation.
bool MangaModuleView::isLastPage(const LocalMediaItem& item) const
{
    return mangaPages::moveTarget(true, m_state.pageIndex(), m_state.pagePaths().size(), item.mangaMode, item.mangaCoverAlone)
        == m_state.pageIndex();
}

void MangaModuleView::toggleBookmark()
{
    const std::optional<LocalMediaItem> item = openItem();
    if (!item)
        return;
    const qint64 page = m_state.pageIndex();
    // The page is toggled inside the update, on the library's own item, so the test and the change
    // see the same list. `removeAll` also clears duplicates.
    m_library.update(item->id, true, [page](LocalMediaItem& changed) {
        if (changed.bookmarks.contains(page))
            changed.bookmarks.removeAll(page);
        else
            changed.bookmarks.append(page);
    });
}

void MangaModuleView::changeItem(const std::function<void(LocalMediaItem&)>& change)
{
    if (const std::optional<LocalMediaItem> item = openItem())
        m_library.update(item->id, true, change);
}

void MangaModuleView::realignPage()
{
    const std::optional<LocalMediaItem> item = openItem();
    if (!item)
        return;
    // Setting the current page again looks redundant, but alignment may move it to another spread
    // start once the cover option has changed.
    setPage(m_state.pageIndex(), *item, true);
}

void MangaModuleView::setMode(MangaReadingMode mode)
{
    const std::optional<LocalMediaItem> before = openItem();
    if (!before)
        return;
    m_library.update(before->id, true, [mode](LocalMediaItem& changed) { changed.mangaMode = mode; });
    // Read again after the update: `before` still has the old mode, and `setPage` would align by
    // it.
    const LocalMediaItem item = m_library.item(before->id).value_or(*before);
    setPage(m_state.pageIndex(), item, true);
    m_continuousPosition = m_state.pageIndex();
    refreshReader();
    // Sent after the refresh, because a change to or from continuous mode has just replaced the
    // canvas.
    if (m_canvas)
        m_canvas->setContinuousPosition(m_continuousPosition);
}

void MangaModuleView::setRightToLeft(bool on)
{
    changeItem([on](LocalMediaItem& changed) { changed.mangaRightToLeft = on; });
}

void MangaModuleView::setFitWidth(bool on)
{
    changeItem([on](LocalMediaItem& changed) { changed.mangaFitWidth = on; });
}

void MangaModuleView::setCoverAlone(bool on)
{
    changeItem([on](LocalMediaItem& changed) { changed.mangaCoverAlone = on; });
    // Showing the cover alone shifts which pages are paired, so the current page may no longer
    // begin a spread.
    realignPage();
}

// Applies no limits; the menu actions bound the value and `zoomBy` leaves that to
// `MangaZoomInput::zoomed`.
void MangaModuleView::setZoom(double zoom)
{
    m_zoom = zoom;
    if (m_canvas)
        m_canvas->setZoom(m_zoom);
}

void MangaModuleView::zoomBy(double factor)
{
    setZoom(MangaZoomInput::zoomed(m_zoom, factor));
}

void MangaModuleView::toggleMining()
{
    // Only the state changes here. Its signal runs `refreshReader`, which rebuilds the page area
    // with or without the panel.
    m_state.setMiningEnabled(!m_state.miningEnabled());
}

// ---- Word mining

void MangaModuleView::selectText(const QString& text, const std::optional<QString>& snippet, std::optional<qint64> page)
{
    // `search` passes `m_selectedText` itself by reference, so after the assignment below only
    // this trimmed copy is used. Blank text returns before anything is cancelled or cleared.
    const QString trimmed = text::trimmed(text);
    if (trimmed.isEmpty())
        return;
    // The running lookup goes before the text it looked up is replaced.
    m_lookupTask.cancel();
    m_selectedText = trimmed;
    // A selection names its page, which may differ from the current one; a typed search has none
    // and takes the current page.
    const qint64 pageIndex = page.value_or(m_state.pageIndex());
    const std::optional<LocalMediaItem> item = openItem();
    if (item && pageIndex >= 0 && pageIndex < m_state.pagePaths().size()) {
        const QString pagePath = m_state.pagePaths().at(pageIndex);
        const QString archive = archivePath(*item);
        // For index 4 the title ends in " · 5", the number the reader shows.
        const QString title = item->title + QStringLiteral(" · ") + QString::number(pageIndex + 1);
        const QString context = snippet.value_or(trimmed);
        // Made only when the word is added: the whole page, never a bubble's crop.
        MiningContextDraft::Capture capture = [state = QPointer<MangaReaderState>(&m_state), tools = m_model.captureTools(),
                                               archive, pagePath](CancelToken token) -> QCoro::Task<MiningCapture> {
            // The capture may run long after the selection, when the reader state is already gone,
            // so this is tested at that time and ends as a cancellation.
            if (!state || !tools)
                throw CancelledError();
            QCoro::Task<QImage> loading = state->image(archive, pagePath, token);
            const QImage pageImage = co_await std::move(loading);
            QCoro::Task<QByteArray> encoding =
                tools->jpeg(pageImage, MiningCaptureTools::pictureMaximumSize, MiningCaptureTools::pictureMaximumBytes);
            MiningCapture made;
            made.image = co_await std::move(encoding);
            co_return made;
        };
        m_miningDraft = MiningContextDraft::make(QStringLiteral("manga"), title, context, std::move(capture));
    }
    // The old result is cleared and the busy state drawn before the task starts, so an outcome
    // that comes back quickly is not overwritten by these lines.
    m_lookupHit.reset();
    m_lookupError.reset();
    m_isLookingUp = true;
    refreshPanel();
    m_lookupTask.start([this, trimmed](CancelToken token) { return lookUp(trimmed, token); });
}

void MangaModuleView::search()
{
    // Neither snippet nor page is given, so the text itself becomes the mining context and the
    // current page its picture.
    selectText(m_selectedText, std::nullopt, std::nullopt);
}

// Takes the text by value, because `m_selectedText` can change while the lookup is suspended and
// is compared with it afterwards.
QCoro::Task<void> MangaModuleView::lookUp(QString text, CancelToken token)
{
    QCoro::Task<std::optional<LookupHit>> lookup = m_model.lookupCardDetails(text, std::nullopt, token);
    const std::optional<LookupHit> hit = co_await std::move(lookup);
    // Returns before touching a member: `setPage` and `selectText` have already set the state for
    // what comes next, and after the destructor's cancel there may be no view left.
    if (token.isCancelled())
        co_return;
    if (m_selectedText != text) {
        // The text was edited meanwhile: the result is dropped, and the
        // lookup, still the current one, no longer runs.
        m_isLookingUp = false;
        refreshPanel();
        co_return;
    }
    m_lookupHit = hit;
    m_isLookingUp = false;
    // An empty result means that the word was not found; a hit needs no reset here, since
    // `selectText` cleared the error at the start.
    if (!hit)
        m_lookupError = notFoundText;
    refreshPanel();
}

} // namespace korvanel
