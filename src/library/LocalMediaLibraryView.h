#pragma once
// The library screen of one media kind: the shared store's items of that kind
// as cover cards, with search, sort, import, cover choice and deletion. The
// books, manga and video modules each show it while nothing is open; a
// clicked card goes to the module's open function.
//
// The grid makes a card only for the rows in sight (and one row beyond each
// edge); cards scrolled away are dropped and made again when they come back,
// their covers then coming from the cover cache. Columns are at least 220
// pixels wide and share the width.

#include "library/LocalMediaItem.h"
#include "ui/InterfaceText.h"
#include "ui/KorvanelSheet.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QProgressBar;
class QScrollArea;

namespace korvanel {

class CoverCardActions;
class EmptyStateView;
class KorvanelLabel;
class LocalMediaCoverView;
class LocalMediaLibrary;
class LocalMediaLibraryCard;
class SettingsPickerMenu;
class SettingsPrimaryButton;
class SettingsSearchField;
class SymbolButton;

class LocalMediaLibraryView : public QWidget {
    Q_OBJECT
public:
    using OpenFunction = std::function<void(const LocalMediaItem&)>;

    static constexpr int minimumColumnWidth = 220;
    static constexpr int spacing = 12;

    // What the file chooser is asked for: new files of the kind (several at
    // once) or one image for a cover.
    struct FileRequest {
        enum class Purpose { importFiles, coverImage };
        Purpose purpose = Purpose::importFiles;
        // "Name (*.ext *.EXT …)": each extension in lower and upper case,
        // since choosers may match globs case-sensitively.
        QStringList nameFilters;
        bool allowsSeveral = true;
    };
    // The chosen files in their order (none when the chooser was closed), or
    // the chooser's own failure text.
    struct FileChoice {
        QStringList paths;
        std::optional<QString> failure;
    };
    // Shows a file chooser over `parent` and returns what was chosen. The
    // default one is QFileDialog, starting in Documents.
    using FileChooser = std::function<FileChoice(QWidget* parent, const FileRequest& request)>;

    // `library` must outlive the view.
    LocalMediaLibraryView(LocalMediaLibrary& library, LocalMediaKind kind, OpenFunction onOpen, QWidget* parent = nullptr);
    ~LocalMediaLibraryView() override;

    LocalMediaKind kind() const { return m_kind; }

    // The items the grid shows: those of `kind` whose title matches the
    // search, recently opened (or added) first, or by title in natural order;
    // both sorts are stable.
    static QList<LocalMediaItem> visibleItems(const QList<LocalMediaItem>& items, LocalMediaKind kind, const QString& search,
                                              bool sortByTitle);
    // "Ещё не открыто", the page of a book or manga, or a video's times.
    static QString progressLabel(const LocalMediaItem& item);
    // Whole seconds as "H:MM:SS"; infinite or not a number gives 0:00:00.
    static QString timeText(double seconds);
    // The file chooser's name filters for imports of `kind` and for covers.
    static QStringList importNameFilters(LocalMediaKind kind);
    static QStringList imageNameFilters();

    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    void setSearch(const QString& text);
    QString search() const { return m_search; }
    void setSortByTitle(bool byTitle);
    bool sortsByTitle() const { return m_sortByTitle; }

    // Runs the add button's action (the chooser for new files) and the card
    // actions' (the chooser for a cover, the delete confirmation).
    void chooseFilesToImport();
    void chooseCover(const LocalMediaItem& item);
    void confirmDeletion(const LocalMediaItem& item);
    // The item whose deletion waits for the confirmation.
    const std::optional<LocalMediaItem>& deletionTarget() const { return m_deletionTarget; }

    const QList<LocalMediaItem>& shownItems() const { return m_shown; }
    int columnCount() const { return m_columns; }
    // The card of a shown item while it is made (in sight), and all cards made now.
    LocalMediaLibraryCard* card(const QUuid& id) const;
    QList<LocalMediaLibraryCard*> cards() const;
    // The cell a shown item (or, past the items, the add tile) takes in the grid's content.
    QRect cellRect(int index) const;

    SettingsSearchField* searchField() const { return m_searchField; }
    SettingsPickerMenu* sortPicker() const { return m_sortPicker; }
    QWidget* banner() const { return m_banner; }
    KorvanelLabel* bannerLabel() const { return m_bannerLabel; }
    SymbolButton* bannerCloseButton() const { return m_bannerClose; }
    QProgressBar* loadingIndicator() const { return m_loading; }
    QScrollArea* gridArea() const { return m_scroll; }
    EmptyStateView* emptyState() const { return m_empty; }
    SettingsPrimaryButton* emptyAddButton() const { return m_emptyAdd; }
    QWidget* addTile() const { return m_addTile; }
    SettingsPrimaryButton* tileAddButton() const { return m_tileAdd; }
    KorvanelSheet* deletionSheet() const { return m_deletionSheet; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshItems();
    void refreshContent();
    void refreshBanner();
    void refreshAddButtons();
    void placeGrid();
    void placeCards();
    void open(const QUuid& id);
    void presentChooser(std::optional<LocalMediaItem> coverTarget);
    int cardHeight(int cellWidth) const;

    LocalMediaLibrary& m_library;
    LocalMediaKind m_kind;
    OpenFunction m_onOpen;
    FileChooser m_chooser;
    QString m_search;
    bool m_sortByTitle = false;
    std::optional<LocalMediaItem> m_deletionTarget;
    QList<LocalMediaItem> m_shown;
    QHash<QUuid, LocalMediaLibraryCard*> m_cards;
    int m_columns = 1;
    QSize m_cell;

    SettingsSearchField* m_searchField;
    SettingsPickerMenu* m_sortPicker;
    QWidget* m_banner;
    KorvanelLabel* m_bannerLabel;
    SymbolButton* m_bannerClose;
    QWidget* m_loadingRow;
    QProgressBar* m_loading;
    QScrollArea* m_scroll;
    QWidget* m_gridContent;
    QWidget* m_addTile;
    SettingsPrimaryButton* m_tileAdd;
    QWidget* m_emptyPanel;
    EmptyStateView* m_empty;
    SettingsPrimaryButton* m_emptyAdd;
    QPointer<KorvanelSheet> m_deletionSheet;
};

// One card of the grid: the cover with the title, the progress label and
// bar (one button that opens the item), and the delete and cover actions.
class LocalMediaLibraryCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int inset = 12;
    static constexpr int actionsHeight = 32;

    LocalMediaLibraryCard(const QString& symbol, QWidget* parent = nullptr);

    // Shows `item`, whose cover file is `coverPath`; an unchanged cover key keeps its picture.
    void setItem(const LocalMediaItem& item, const QString& coverPath);
    const LocalMediaItem& item() const { return m_item; }

    // The height of a card `width` wide (the title always takes two lines).
    static int heightFor(int width);

    QAbstractButton* openButton() const { return m_open; }
    CoverCardActions* actions() const { return m_actions; }
    LocalMediaCoverView* coverView() const { return m_cover; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    LocalMediaItem m_item;
    QAbstractButton* m_open;
    LocalMediaCoverView* m_cover;
    CoverCardActions* m_actions;
};

} // namespace korvanel
