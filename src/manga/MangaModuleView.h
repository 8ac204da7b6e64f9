#pragma once
// The manga module's screen: the library grid of manga while nothing is
// open, "Открываю мангу…" while an archive is listed, and else the reader
// of the open item: the toolbar (back, title, reading mode, reading
// settings, mining, full screen), the page canvas with the mining panel
// beside it while mining is on, the library's error line and the page
// navigation (previous, slider, page label, bookmarks, bookmark toggle,
// next). The reader state and the library outlive the screen, which the
// module container makes anew each time the module is selected; its own
// view state (zoom, the lookup) starts afresh then. Its end is the screen's
// disappearance: the lookup and the pending position save stop and the
// library is saved at once.

#include "base/TaskHandle.h"
#include "core/MiningContextDraft.h"
#include "library/LocalMediaItem.h"
#include "model/LookupRecords.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace korvanel {

class KorvanelLabel;
class KorvanelModel;
class LocalMediaLibrary;
class LocalMediaLibraryView;
class LookupResultCard;
class MangaPageCanvas;
class MangaReaderState;
class PhraseTranslationButton;
class SettingsPrimaryButton;
class SettingsSearchField;
class SettingsStore;

class MangaModuleView : public QWidget {
    Q_OBJECT
public:
    // The position is written to "library.json" this long after the last page change.
    static constexpr int positionSaveDelayMs = 400;

    // All four must outlive the screen.
    MangaModuleView(KorvanelModel& model, SettingsStore& settings, LocalMediaLibrary& library, MangaReaderState& state,
                    QWidget* parent = nullptr);
    ~MangaModuleView() override;

    // The grid's open function.
    void openManga(const LocalMediaItem& item);
    // The toolbar's "Библиотека".
    void returnToLibrary();

    // Page logic of the open item (the item as the library has it now).
    void setPage(qint64 page, const LocalMediaItem& item, bool alignSpread);
    void movePage(bool forward, const LocalMediaItem& item, std::optional<qint64> from);
    bool isLastPage(const LocalMediaItem& item) const;
    void toggleBookmark();
    void setMode(MangaReadingMode mode);
    void setRightToLeft(bool on);
    void setFitWidth(bool on);
    void setCoverAlone(bool on);
    void zoomBy(double factor);
    void setZoom(double zoom);
    void toggleMining();

    // Word mining: a chosen word with its line, a read bubble, or the panel's search.
    void selectText(const QString& text, const std::optional<QString>& snippet, std::optional<qint64> page);
    void search();

    // The screen's view state.
    double zoom() const { return m_zoom; }
    std::optional<qint64> continuousPosition() const { return m_continuousPosition; }
    const QString& selectedText() const { return m_selectedText; }
    const std::optional<LookupHit>& lookupHit() const { return m_lookupHit; }
    const std::optional<QString>& lookupError() const { return m_lookupError; }
    bool isLookingUp() const { return m_isLookingUp; }
    const std::shared_ptr<MiningContextDraft>& miningDraft() const { return m_miningDraft; }
    bool isPositionSavePending() const { return m_positionSave.isActive(); }
    // The archive file of the item.
    QString archivePath(const LocalMediaItem& item) const;
    std::optional<LocalMediaItem> openItem() const;

    // Parts shown, for the tests and the screenshots.
    QStackedWidget* pages() const { return m_pages; }
    LocalMediaLibraryView* libraryView() const { return m_libraryView; }
    QWidget* progressPage() const { return m_progressPage; }
    QWidget* readerPage() const { return m_readerPage; }
    MangaPageCanvas* canvas() const { return m_canvas; }
    QWidget* miningPanel() const { return m_panel; }
    QSplitter* splitter() const { return m_splitter; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QSlider* pageSlider() const { return m_slider; }
    KorvanelLabel* pageLabel() const { return m_pageLabel; }
    QToolButton* bookmarksButton() const { return m_bookmarksButton; }
    QMenu* bookmarksMenu() const { return m_bookmarksMenu; }
    QToolButton* bookmarkToggle() const { return m_bookmarkToggle; }
    QComboBox* modePicker() const { return m_modePicker; }
    QToolButton* settingsButton() const { return m_settingsButton; }
    QMenu* settingsMenu() const { return m_settingsMenu; }
    QToolButton* miningButton() const { return m_miningButton; }
    QToolButton* fullScreenButton() const { return m_fullScreenButton; }
    QPushButton* backButton() const { return m_backButton; }
    KorvanelLabel* titleLabel() const { return m_titleLabel; }
    KorvanelLabel* errorLabel() const { return m_errorLabel; }
    SettingsSearchField* searchField() const { return m_searchField; }
    SettingsPrimaryButton* findButton() const { return m_findButton; }
    QProgressBar* lookupProgress() const { return m_lookupProgress; }
    KorvanelLabel* lookupErrorLabel() const { return m_lookupErrorLabel; }
    LookupResultCard* lookupCard() const { return m_card; }

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> listPages(QPointer<MangaModuleView> view, QPointer<MangaReaderState> state,
                                       QPointer<LocalMediaLibrary> library, LocalMediaItem item, QString archive, QUuid token);
    QCoro::Task<void> lookUp(QString text, CancelToken token);
    QWidget* buildReader();
    QWidget* buildToolbar();
    QWidget* buildNavigation();
    QWidget* buildPanel();
    void showContent();
    void rebuildPageArea();
    void refreshReader();
    void refreshNavigation();
    void refreshPanel();
    void refreshBookmarksMenu();
    void retranslate();
    void changeItem(const std::function<void(LocalMediaItem&)>& change);
    void realignPage();

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    LocalMediaLibrary& m_library;
    MangaReaderState& m_state;

    double m_zoom = 1;
    std::optional<qint64> m_continuousPosition;
    std::optional<LookupHit> m_lookupHit;
    std::shared_ptr<MiningContextDraft> m_miningDraft;
    bool m_isLookingUp = false;
    QString m_selectedText;
    std::optional<QString> m_lookupError;
    QTimer m_positionSave;
    std::optional<MangaReadingMode> m_canvasMode;
    std::optional<bool> m_canvasMining;
    std::optional<QUuid> m_canvasItem;

    QStackedWidget* m_pages = nullptr;
    LocalMediaLibraryView* m_libraryView = nullptr;
    QWidget* m_progressPage = nullptr;
    KorvanelLabel* m_progressLabel = nullptr;
    QWidget* m_readerPage = nullptr;
    QVBoxLayout* m_pageArea = nullptr;
    QWidget* m_pageAreaHost = nullptr;
    MangaPageCanvas* m_canvas = nullptr;
    QSplitter* m_splitter = nullptr;
    QScrollArea* m_panelScroll = nullptr;
    QWidget* m_panel = nullptr;
    QPushButton* m_backButton = nullptr;
    KorvanelLabel* m_titleLabel = nullptr;
    QComboBox* m_modePicker = nullptr;
    QToolButton* m_settingsButton = nullptr;
    QMenu* m_settingsMenu = nullptr;
    QAction* m_rightToLeftAction = nullptr;
    QAction* m_fitWidthAction = nullptr;
    QAction* m_coverAloneAction = nullptr;
    QAction* m_zoomInAction = nullptr;
    QAction* m_zoomOutAction = nullptr;
    QAction* m_zoomResetAction = nullptr;
    QToolButton* m_miningButton = nullptr;
    QToolButton* m_fullScreenButton = nullptr;
    KorvanelLabel* m_errorLabel = nullptr;
    QToolButton* m_previous = nullptr;
    QSlider* m_slider = nullptr;
    KorvanelLabel* m_pageLabel = nullptr;
    QToolButton* m_bookmarksButton = nullptr;
    QMenu* m_bookmarksMenu = nullptr;
    QToolButton* m_bookmarkToggle = nullptr;
    QToolButton* m_next = nullptr;
    KorvanelLabel* m_panelTitle = nullptr;
    KorvanelLabel* m_panelHint = nullptr;
    SettingsSearchField* m_searchField = nullptr;
    PhraseTranslationButton* m_translateButton = nullptr;
    SettingsPrimaryButton* m_findButton = nullptr;
    QProgressBar* m_lookupProgress = nullptr;
    KorvanelLabel* m_lookupErrorLabel = nullptr;
    QWidget* m_cardHost = nullptr;
    QVBoxLayout* m_cardLayout = nullptr;
    LookupResultCard* m_card = nullptr;

    TaskHandle m_lookupTask;
};

} // namespace korvanel
