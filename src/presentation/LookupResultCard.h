#pragma once
// The card of one looked-up word: the headword with its reading or pitch
// graph, its frequency badge and pronunciation button; the numbered senses
// with part-of-speech chips, examples and references; the table of its
// readings; the hit's other headword groups behind a disclosure, under the
// frequency filter that the dictionary screen and the mining panel share
// ("searchFrequencyFilter", followed live); and the actions that add the
// word to a deck ("В повторения" also answers Return while the focus is in
// this card).
//
// The card holds no data of its own: it reads the model, and while it is
// shown it keeps two loads running (the word's membership in the default
// deck, the frequency of its forms), restarted when their key changes. A
// change of the model's status only changes the status line; the other
// matches are rebuilt when the filter, the frequency cache or the hit change.

#include "base/TaskHandle.h"
#include "model/GrammarRecords.h"
#include "model/LookupRecords.h"
#include "model/SettingsEnumerations.h"
#include "presentation/DictionaryEntry.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

namespace korvanel {

class KorvanelLabel;
class KorvanelModel;
class LookupHeaderButton;
class MiningContextDraft;
class SearchFrequencyMenu;
class SettingsPrimaryButton;
class SettingsStore;

class LookupResultCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool showsContainer = true;
        bool showsHeader = true;
        bool showsActions = true;
    };

    LookupResultCard(KorvanelModel& model, SettingsStore& settings, const LookupHit& hit, Options options,
                     QWidget* parent = nullptr);
    ~LookupResultCard() override;

    const LookupHit& hit() const { return m_hit; }
    void setHit(const LookupHit& hit);
    // Kept for the showing screen; the card draws nothing of them.
    void setGrammarResults(const QList<GrammarPoint>& points);
    const QList<GrammarPoint>& grammarResults() const { return m_grammarResults; }
    // The status line; none shows the model's status.
    void setStatusText(const std::optional<QString>& text);
    // Where a word goes to be added to a chosen deck; none opens the model's deck chooser.
    void setOnSelectDeck(std::function<void(const LookupHit&)> handler);
    // The context of the word being mined, handed on unchanged with every add.
    void setMiningDraft(std::shared_ptr<MiningContextDraft> draft);
    const std::shared_ptr<MiningContextDraft>& miningDraft() const { return m_miningDraft; }

    // Derived from the hit and the model, never stored.
    QList<DictionaryEntry> primaryEntries() const;
    QList<LookupGroup> otherHeadwordGroups() const;
    QList<LookupGroup> otherGroups() const;
    // The positions in `heads` (the other head groups) that pass the filter, in their order.
    QList<int> otherGroupIndices(const QList<LookupGroup>& heads) const;
    std::optional<QString> displayedStatusText() const;
    SearchFrequencyFilter frequencyFilter() const;
    bool isFrequent(const LookupGroup& group) const;
    // A group as a word of its own, for its add button.
    LookupHit lookupHit(const LookupGroup& group) const;
    // The keys of the two loads.
    QString membershipKey() const;
    QString frequencyKey() const;
    // A reading table note: its words translated and joined by spaces; "—" for none.
    static QString localizedReadingNote(const std::optional<QString>& note);

    bool isShowingOtherMatches() const { return m_showingOtherMatches; }
    void setShowingOtherMatches(bool shown);
    bool isAddingToDefaultDeck() const { return m_addingToDefaultDeck; }
    bool isHeaderOneRow() const { return m_headerOneRow; }

    // The default-deck button's action.
    void addToDefaultDeck();
    // Adds `word` to a chosen deck.
    void selectDeck(const LookupHit& word);

    // Parts shown, for the tests, the screenshots and the benchmark.
    SettingsPrimaryButton* addButton() const { return m_addButton; }
    QPushButton* defaultDeckButton() const { return m_defaultDeckButton; }
    KorvanelLabel* statusLabel() const { return m_statusLabel; }
    KorvanelLabel* saveErrorLabel() const { return m_saveError; }
    QAbstractButton* disclosureButton() const { return m_disclosure; }
    KorvanelLabel* otherMatchesCountLabel() const { return m_otherCount; }
    SearchFrequencyMenu* frequencyMenu() const { return m_filterMenu; }
    // The add buttons of the group cards shown, in order.
    QList<QAbstractButton*> groupAddButtons() const { return m_groupAddButtons; }
    QWidget* headerWidget() const { return m_header; }
    // Rebuilds the other matches now (the filter changed).
    void rebuildOtherMatches();
    // How many times the card has been built whole, and its other matches.
    int buildCount() const { return m_buildCount; }
    int otherMatchesBuildCount() const { return m_otherBuildCount; }
    // How many times the card's layout has placed its parts.
    int layoutPassCount() const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildSenses();
    QWidget* buildReadingBlock();
    QWidget* buildOtherMatches();
    QWidget* buildActions();
    QWidget* entryView(const DictionaryEntry& entry, bool compact);
    QWidget* groupCard(const LookupGroup& group, QAbstractButton** addButton);
    QWidget* readingView(const LookupGroup* group, const QString& jp, const QString& kana, bool header);
    QWidget* audioButton(const QString& jp, const QString& kana);
    void dropGroupCards();
    void suspendLayout();
    void resumeLayout();
    void arrangeHeader(bool oneRow);
    void arrangeOtherMatchesHeader(int available);
    void arrangeActions(int available);
    void refreshHeaderBadge();
    void refreshActions();
    void refreshStatus();
    void refreshSaveError();
    void restartLoads(bool force);
    QCoro::Task<void> loadMembership(CancelToken token);
    QCoro::Task<void> loadFrequency(CancelToken token);
    static QCoro::Task<void> runAddToDefaultDeck(QPointer<LookupResultCard> card, QPointer<KorvanelModel> model, LookupHit hit,
                                                 std::shared_ptr<MiningContextDraft> draft);
    std::optional<QString> defaultDeckID() const;
    QColor accent() const;

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    LookupHit m_hit;
    Options m_options;
    QList<GrammarPoint> m_grammarResults;
    std::optional<QString> m_statusText;
    std::function<void(const LookupHit&)> m_onSelectDeck;
    std::shared_ptr<MiningContextDraft> m_miningDraft;
    bool m_showingOtherMatches = false;
    bool m_addingToDefaultDeck = false;
    bool m_headerOneRow = true;
    bool m_shown = false;
    bool m_layoutSuspended = false;
    int m_buildCount = 0;
    int m_otherBuildCount = 0;
    QString m_membershipKey;
    QString m_frequencyKey;

    QVBoxLayout* m_column;
    KorvanelLabel* m_saveError;
    QWidget* m_header = nullptr;
    QWidget* m_headerWord = nullptr;
    QWidget* m_headerReading = nullptr;
    QWidget* m_headerBadgeSlot = nullptr;
    QWidget* m_headerAudio = nullptr;
    QWidget* m_senses = nullptr;
    QWidget* m_readings = nullptr;
    QWidget* m_otherMatches = nullptr;
    QWidget* m_otherBody = nullptr;
    QBoxLayout* m_otherHeaderLayout = nullptr;
    QAbstractButton* m_disclosure = nullptr;
    KorvanelLabel* m_otherCount = nullptr;
    SearchFrequencyMenu* m_filterMenu = nullptr;
    QList<QAbstractButton*> m_groupAddButtons;
    QList<QPointer<QWidget>> m_groupCards;      // by position among the other head groups
    QList<QAbstractButton*> m_groupCardButtons; // their add buttons
    KorvanelLabel* m_noneLabel = nullptr;
    QWidget* m_actions = nullptr;
    KorvanelLabel* m_statusLabel = nullptr;
    QPushButton* m_defaultDeckButton = nullptr;
    QWidget* m_defaultDeckBusy = nullptr;
    SettingsPrimaryButton* m_addButton = nullptr;
    QBoxLayout* m_actionsLayout = nullptr;
    QSpacerItem* m_actionsSpace = nullptr;

    TaskHandle m_membershipTask; // last: cancelled while the members above still exist
    TaskHandle m_frequencyTask;
};

} // namespace korvanel
