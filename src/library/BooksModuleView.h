#pragma once
// The books module: the library grid of the books while no book is open,
// "Открываю книгу…" while one opens, and otherwise the reader: a title row
// with the page controls above one page of paragraphs, where a click on a
// word looks it up in a panel beside or below the page (from which the word
// is added with a picture of its paragraph) and a selected line can be
// translated. The page and paragraph are kept in the book's library item.
//
// The module container keeps this screen for the window's life; its own
// state (selected word, card, translation, scroll) starts afresh whenever
// the module is shown again. Leaving the module or closing the window saves
// the position and stops a look-up; so does the application's end while
// books are shown. A hidden window (minimised) changes nothing.

#include "base/TaskHandle.h"
#include "library/LocalMediaItem.h"
#include "model/LookupRecords.h"
#include "presentation/PhraseTranslation.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace korvanel {

class BookParagraphView;
class BookReaderState;
class KorvanelCardFrame;
class KorvanelLabel;
class KorvanelModel;
class LocalMediaLibrary;
class LocalMediaLibraryView;
class LookupResultCard;
class MiningContextDraft;
class SettingsStore;

class BooksModuleView : public QWidget {
    Q_OBJECT
public:
    // Below this width, or without a card, the panel goes below the page.
    static constexpr int wideLayoutWidth = 980;
    static constexpr int panelWidth = 400;
    static constexpr int panelHeight = 360;
    static constexpr int pageColumnWidth = 760;
    static constexpr int delayedSaveMilliseconds = 500;

    // Everything given must outlive the view.
    BooksModuleView(BookReaderState& readerState, LocalMediaLibrary& library, KorvanelModel& model, SettingsStore& settings,
                    QWidget* parent = nullptr);
    ~BooksModuleView() override;

    // Opens a book of the library (the grid's open action).
    void openBook(const LocalMediaItem& item);
    // Writes the page and paragraph into the open book's item.
    void savePosition();
    // Moves by `step` pages, within the book.
    void turnPage(qint64 step);
    // The paragraphs of the page shown: split at "\n\n", trimmed, none empty.
    QStringList currentPageParagraphs() const;
    static QStringList paragraphs(const QString& page);
    // Looks a clicked word up and makes its context draft.
    void selectWord(const QString& word);
    // Opens the translation of a selected line.
    void translate(const QString& text);

    // The view's own state.
    const std::optional<qint64>& paragraphPosition() const { return m_paragraphPosition; }
    void setParagraphPosition(const std::optional<qint64>& position);
    const std::optional<QString>& selectedWord() const { return m_selectedWord; }
    const std::optional<LookupHit>& lookupHit() const { return m_lookupHit; }
    const std::shared_ptr<MiningContextDraft>& miningDraft() const { return m_miningDraft; }
    bool isLookingUp() const { return m_isLookingUp; }
    const std::optional<TranslationSelection>& translation() const { return m_translation; }
    bool isShownModule() const { return m_shown; }

    // Parts shown, for the tests, the screenshots and the benchmark.
    LocalMediaLibraryView* libraryView() const { return m_libraryView; }
    QWidget* loadingScreen() const { return m_loadingScreen; }
    QWidget* readerScreen() const { return m_readerScreen; }
    QWidget* readerColumn() const { return m_readerColumn; }
    KorvanelCardFrame* lookupPanel() const { return m_panel; }
    LookupResultCard* lookupCard() const { return m_card; }
    QPushButton* libraryButton() const { return m_libraryButton; }
    QPushButton* previousButton() const { return m_previousButton; }
    QPushButton* nextButton() const { return m_nextButton; }
    KorvanelLabel* counterLabel() const { return m_counter; }
    KorvanelLabel* titleLabel() const { return m_titleLabel; }
    KorvanelLabel* errorLabel() const { return m_errorLabel; }
    QScrollArea* pageScrollArea() const { return m_pageScroll; }
    // The paragraph views of the page shown, in order.
    QList<BookParagraphView*> paragraphViews() const;
    PhraseTranslationSheet* translationSheet() const { return m_sheet; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildReaderScreen();
    QWidget* buildLoadingScreen();
    static QCoro::Task<void> runOpen(QPointer<BooksModuleView> view, QUuid generation, LocalMediaItem item, QString bookPath,
                                     QString indexPath);
    void failOpen(const QString& message);
    QCoro::Task<void> lookUp(QString word, CancelToken token);
    QCoro::Task<void> saveAfterScrolling(CancelToken token);

    void moduleChanged();
    void appear();
    void disappear();
    void resetTransientState();
    void restoreParagraph();
    bool isReaderShown() const;

    void refreshScreen();
    void refreshTitleRow();
    void refreshError();
    void refreshPage();
    void refreshHighlights();
    void refreshPanel();
    void arrangeLayout();
    void layoutPage();
    void scrollToParagraph(qint64 paragraph);
    void pageScrolled();
    void paragraphPositionChanged();
    void retranslate();

    BookReaderState& m_state;
    LocalMediaLibrary& m_library;
    KorvanelModel& m_model;
    SettingsStore& m_settings;

    QStackedLayout* m_screens = nullptr;
    LocalMediaLibraryView* m_libraryView = nullptr;
    QWidget* m_loadingScreen = nullptr;
    KorvanelLabel* m_loadingLabel = nullptr;
    QWidget* m_readerScreen = nullptr;
    QBoxLayout* m_readerLayout = nullptr;
    QWidget* m_readerColumn = nullptr;
    QPushButton* m_libraryButton = nullptr;
    KorvanelLabel* m_titleLabel = nullptr;
    QPushButton* m_previousButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    KorvanelLabel* m_counter = nullptr;
    KorvanelLabel* m_errorLabel = nullptr;
    QScrollArea* m_pageScroll = nullptr;
    QWidget* m_pageContent = nullptr;
    QVBoxLayout* m_paragraphColumn = nullptr;
    QWidget* m_pageProgress = nullptr;
    QList<BookParagraphView*> m_paragraphViews; // a pool: views beyond the page's paragraphs are hidden
    int m_shownParagraphs = 0;
    std::optional<QString> m_shownPageText;
    KorvanelCardFrame* m_panel = nullptr;
    QStackedLayout* m_panelContent = nullptr;
    QWidget* m_panelProgress = nullptr;
    QScrollArea* m_cardScroll = nullptr;
    LookupResultCard* m_card = nullptr;
    QPointer<PhraseTranslationSheet> m_sheet;
    QPointer<QWidget> m_watchedWindow;

    bool m_shown = false;
    bool m_scrollingByCode = false;
    bool m_positionWasSet = false;
    std::optional<qint64> m_paragraphPosition;
    std::optional<TranslationSelection> m_translation;
    std::optional<QString> m_selectedWord;
    std::optional<LookupHit> m_lookupHit;
    std::shared_ptr<MiningContextDraft> m_miningDraft;
    bool m_isLookingUp = false;
    // Last: cancelled while the members above still exist.
    TaskHandle m_lookupTask;
    TaskHandle m_progressTask;
};

} // namespace korvanel
