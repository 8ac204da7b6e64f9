#pragma once
// The content of the floating mining panel: the captured text's phrase
// translation and grammar points, the frequency filter, and then one of the
// looked-up words in result sections, a note that the filter hides them all,
// the one looked-up word, or the status (with the count of the framed words
// of a recognised region, or below the captured text itself). A word's deck
// action opens a deck chooser inside the panel, over a dimmed layer.
//
// The view follows the model's mining fields and the shared stored filter
// ("searchFrequencyFilter"); its own state is only the word whose chooser is
// open. A status change only changes the status lines; the cards are made
// anew only when what they show changes.

#include "model/LookupRecords.h"
#include "model/SearchResultSection.h"
#include "model/SettingsEnumerations.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace korvanel {

class GrammarResultsView;
class KorvanelLabel;
class KorvanelModel;
class LookupResultCard;
class MiningDeckChooser;
class PhraseTranslationButton;
class SearchFrequencyMenu;
class SearchResultSectionsView;
class SettingsStore;

class MiningHUDView : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 620;
    static constexpr int minimumHeight = 520;
    static constexpr int idealWidth = 700;
    static constexpr int idealHeight = 720;

    // What the stack shows below the filter.
    enum class Body {
        sections,         // the result sections of the looked-up words
        noneForFilter,    // "Нет слов для выбранного фильтра."
        singleCard,       // the one looked-up word
        status,           // nothing captured yet: the status
        recognisedStatus, // a recognised region: the status and the framed words' count
        capturedText,     // the captured text, then the status
    };

    MiningHUDView(KorvanelModel& model, SettingsStore& settings, QWidget* parent = nullptr);
    ~MiningHUDView() override;

    // The filter of the stored raw value; an unknown text is frequentFirst.
    SearchFrequencyFilter frequencyFilter() const;
    // The sections of the model's mining words under the current filter.
    QList<SearchResultSection<LookupHit>> resultSections() const;
    Body body() const { return m_body; }

    // The word whose deck chooser is open.
    const std::optional<LookupHit>& deckSelectionHit() const { return m_deckSelectionHit; }
    void setDeckSelectionHit(std::optional<LookupHit> hit);

    // The parts shown, for the tests and the screenshots (null when not shown).
    PhraseTranslationButton* phraseButton() const { return m_phrase; }
    GrammarResultsView* grammarView() const { return m_grammar; }
    SearchResultSectionsView* sectionsView() const { return m_sectionsView; }
    SearchFrequencyMenu* frequencyMenu() const { return m_filterMenu; }
    bool isFrequencyMenuShown() const;
    KorvanelLabel* statusLabel() const { return m_status; }
    KorvanelLabel* recognisedCountLabel() const { return m_count; }
    KorvanelLabel* capturedTextLabel() const { return m_captured; }
    KorvanelLabel* noneForFilterLabel() const { return m_noneForFilter; }
    QList<LookupResultCard*> cards() const;
    MiningDeckChooser* deckChooser() const { return m_chooser; }
    QScrollArea* scrollArea() const { return m_scroll; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshCapture();
    void refreshGrammar();
    void refreshFilterRow();
    void refreshBody();
    void refreshStatus();
    void refreshCount();
    void clearBody();
    LookupResultCard* makeCard(const LookupHit& hit);
    void showSections(const QList<SearchResultSection<LookupHit>>& sections);
    Body chooseBody(QList<SearchResultSection<LookupHit>>* sections, std::optional<LookupHit>* single) const;

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    std::optional<LookupHit> m_deckSelectionHit;

    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    PhraseTranslationButton* m_phrase = nullptr;
    GrammarResultsView* m_grammar = nullptr;
    QWidget* m_filterRow = nullptr;
    SearchFrequencyMenu* m_filterMenu = nullptr;
    QWidget* m_bodyWidget = nullptr;
    SearchResultSectionsView* m_sectionsView = nullptr;

    Body m_body = Body::status;
    bool m_hasBody = false;
    QList<SearchResultSection<LookupHit>> m_shownSections;
    std::optional<LookupHit> m_shownHit;
    QString m_shownCapturedText;
    QList<QPointer<LookupResultCard>> m_cards;
    KorvanelLabel* m_status = nullptr;
    KorvanelLabel* m_count = nullptr;
    KorvanelLabel* m_captured = nullptr;
    KorvanelLabel* m_noneForFilter = nullptr;

    MiningDeckChooser* m_chooser = nullptr;
};

// The deck chooser of a word inside the panel: a layer of black at 22 %
// over the whole view, and in its middle the add-to-deck sheet on a rounded
// card with a shadow. A click on the layer closes it; a click inside the
// card never does.
class MiningDeckChooser : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal dimOpacity = 0.22;
    static constexpr qreal cornerRadius = 16;
    static constexpr int outerPadding = 24;

    MiningDeckChooser(KorvanelModel& model, const LookupHit& hit, QWidget* parent);

    QWidget* card() const { return m_card; }
    QWidget* sheet() const { return m_sheet; }

Q_SIGNALS:
    // The layer was clicked, or the sheet asked to close.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeCard();

    QWidget* m_card;
    QWidget* m_sheet;
    bool m_pressedOnLayer = false;
};

} // namespace korvanel
