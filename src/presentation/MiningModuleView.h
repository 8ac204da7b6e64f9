#pragma once
// The dictionary module's screen: a search field whose every change hands
// the query to the model's debounced search, the clipboard button, the
// hot-key hint; below them the grammar points of the query, the hit list
// (or a status card), and an opened entry's lookup cards with the way back
// to the hits.
//
// The screen keeps nothing of its own: what it shows follows from the
// model's published fields and the stored frequency filter, read again on
// each of their change signals. The model owns the debounce and skips a
// query it scheduled last, so coming back to the module sends nothing.

#include "model/CapturedText.h"
#include "model/DictionaryHit.h"
#include "model/LookupRecords.h"
#include "model/SearchResultSection.h"
#include "model/SettingsEnumerations.h"

#include <QList>
#include <QString>
#include <QPointer>
#include <QWidget>

#include <optional>

class QPushButton;
class QScrollArea;

namespace korvanel {

class DictionarySearchResultsView;
class GrammarResultsView;
class KorvanelLabel;
class KorvanelModel;
class KorvanelSymbolView;
class LookupResultCard;
class SearchResultSectionsView;
class SettingsSearchField;
class SettingsStore;
class StatusCard;

class MiningModuleView : public QWidget {
    Q_OBJECT
public:
    // What the dictionary block shows, the first case that applies.
    enum class DictionaryBlock { hitList, statusCard, nothing };
    // What the lookup block shows, the first case that applies.
    enum class LookupBlock { sections, singleCard, statusCard, nothing };

    // `model` and `settings` must outlive the screen.
    MiningModuleView(KorvanelModel& model, SettingsStore& settings, QWidget* parent = nullptr);
    ~MiningModuleView() override;

    // ---- what the screen shows, from the model's fields alone ----
    // `manualQuery` without white space at both ends.
    QString trimmedQuery() const;
    bool showsGrammarBlock() const;
    DictionaryBlock dictionaryBlock() const;
    LookupBlock lookupBlock() const;
    // The captured text line ("Ввод вручную: 猫"), when one shows.
    std::optional<QString> capturedTextLine() const;
    bool showsBackButton() const;
    // The stored filter ("any other text is frequentFirst").
    SearchFrequencyFilter frequencyFilter() const;
    // The sections of the lookup cards under the stored filter.
    QList<SearchResultSection<LookupHit>> resultSections() const;
    // The hint with the hot key of the model.
    QString hintText() const;

    // The name and symbol of a capture's source.
    static QString sourceName(CapturedText::Source source);
    static QString sourceSymbol(CapturedText::Source source);

    // Parts shown, for the tests and the screenshots.
    QScrollArea* scrollArea() const { return m_scroll; }
    SettingsSearchField* searchField() const { return m_field; }
    QPushButton* clipboardButton() const { return m_clipboard; }
    KorvanelLabel* clipboardErrorLabel() const { return m_clipboardError; }
    KorvanelLabel* hintLabel() const { return m_hint; }
    GrammarResultsView* grammarView() const { return m_grammar; }
    DictionarySearchResultsView* hitList() const { return m_hits; }
    StatusCard* dictionaryStatusCard() const { return m_dictionaryStatus; }
    KorvanelLabel* capturedTextLabel() const { return m_capturedLabel; }
    KorvanelSymbolView* capturedTextSymbol() const { return m_capturedSymbol; }
    QWidget* capturedTextRow() const { return m_capturedRow; }
    QPushButton* backButton() const { return m_back; }
    SearchResultSectionsView* lookupSections() const { return m_lookupSections; }
    LookupResultCard* singleLookupCard() const { return m_singleCard; }
    StatusCard* lookupStatusCard() const { return m_lookupStatus; }
    // The lookup cards shown now (in sections, or the single one).
    QList<LookupResultCard*> lookupCards() const;

    // The clipboard button's action: looks up the text of the system clipboard.
    void lookUpClipboard();
    // A click on a hit of the list: opens its full entry.
    void openHit(const DictionaryHit& hit);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void scheduleSearch();
    void refresh();
    void refreshSearchBlock();
    void refreshLookupBlock();
    void followQuery();
    void parkFocusLeaving();
    void settleFocus();

    // Where the keyboard focus goes once the block it left is gone: into
    // the opened word's card, or back to the result row that opened it.
    enum class FocusGoal { none, lookup, results };

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    bool m_searchPosted = false;

    QScrollArea* m_scroll;
    SettingsSearchField* m_field;
    QPushButton* m_clipboard;
    KorvanelLabel* m_clipboardError;
    KorvanelLabel* m_hint;
    GrammarResultsView* m_grammar;
    DictionarySearchResultsView* m_hits;
    StatusCard* m_dictionaryStatus;
    QWidget* m_capturedRow;
    KorvanelSymbolView* m_capturedSymbol;
    KorvanelLabel* m_capturedLabel;
    QPushButton* m_back;
    SearchResultSectionsView* m_lookupSections;
    LookupResultCard* m_singleCard = nullptr;
    StatusCard* m_lookupStatus;

    FocusGoal m_focusGoal = FocusGoal::none;
    bool m_focusFromKeyboard = false;
    QStringList m_openedWord; // the result row's word that is open, as spelling and reading
};

} // namespace korvanel
