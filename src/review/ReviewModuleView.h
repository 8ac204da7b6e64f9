#pragma once
// The review module's screen: today's counters, the error block with its
// retry, the first card of the queue with its furigana, pitch graph,
// frequency badge and word audio, the answer revealed with Space, the two
// grade buttons and the undo of the last grade. The review logic is the
// model's; the screen's own state is only whether the answer is revealed.
// The card is the screen's keyboard home: Space there (and anywhere on the
// screen no focused control takes it) reveals.

#include "review/ReviewFigures.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace korvanel {

class EmptyStateView;
class FrequencyChart;
class FuriganaText;
class KorvanelCardFrame;
class KorvanelDivider;
class KorvanelLabel;
class KorvanelModel;
class LookupHeaderButton;
class PitchAccentGraph;
class ReviewAnswerView;
class ReviewQuotedBlock;
class SavedReviewContextView;
class SettingsPrimaryButton;
class SettingsStore;
struct QueueItem;

class ReviewModuleView : public QWidget {
    Q_OBJECT
public:
    ReviewModuleView(KorvanelModel& model, SettingsStore& settings, QWidget* parent = nullptr);
    ~ReviewModuleView() override;

    bool isAnswerRevealed() const { return m_revealed; }
    ReviewFigures::MainArea mainArea() const;

    // The parts tests and the screenshots look at.
    QAbstractButton* revealButton() const;
    QAbstractButton* dontKnowButton() const;
    QAbstractButton* knowButton() const;
    QAbstractButton* errorButton() const;
    QAbstractButton* undoButton() const;
    QAbstractButton* audioButton() const;
    KorvanelLabel* errorLabel() const { return m_errorText; }
    QWidget* card() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void buildHeader(QVBoxLayout* column);
    void buildErrorBlock(QVBoxLayout* column);
    void refresh();
    void refreshHeader();
    void refreshTexts();
    // The card is made once; every card of the queue is shown in it.
    void buildCard();
    void updateCard();
    void showAnswer(const QueueItem& item);
    void reveal();
    void firstCardMayHaveChanged();
    void sceneBecameVisible();
    void selectionSettingChanged(const QString& key);
    void applicationStateChanged(Qt::ApplicationState state);
    bool isSceneActive() const;
    void parkFocusLeaving(QWidget* widget);
    void settleFocus();
    QWidget* focusHome() const;
    void orderFocusChain();

    QCoro::Task<void> grade(int rating);
    // Draws ahead what the card after the first one will need, while a grade
    // of the first one is out.
    void prepareNextCard();
    QCoro::Task<void> pressErrorButton();
    QCoro::Task<void> undo();
    QCoro::Task<void> loadQueue(bool force, bool refreshServer);

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    bool m_revealed = false;
    bool m_isShown = false;
    std::optional<QString> m_shownCardID;  // identity of the first card last seen
    std::optional<QString> m_cardContents; // identity of the card the card widgets show
    bool m_showsAudio = false;
    QString m_levelFilter; // the stored selections last seen
    QString m_deckSelection;
    Qt::ApplicationState m_applicationState;
    // The focus left a control that went and waits on the screen for the card.
    bool m_focusParked = false;
    bool m_parkedFromKeyboard = false;
    bool m_parking = false;

    // Header
    KorvanelLabel* m_title = nullptr;
    KorvanelLabel* m_dueCount = nullptr;
    KorvanelLabel* m_dueLabel = nullptr;
    QWidget* m_newCounter = nullptr;
    KorvanelLabel* m_newCount = nullptr;
    KorvanelLabel* m_newLabel = nullptr;
    KorvanelLabel* m_summary = nullptr;
    // Error block
    QWidget* m_errorBlock = nullptr;
    KorvanelLabel* m_errorText = nullptr;
    QPushButton* m_errorButton = nullptr;
    // Main area
    QWidget* m_cardHolder = nullptr;
    QVBoxLayout* m_cardHolderLayout = nullptr;
    // The card's parts; the ones a card does not have are hidden.
    KorvanelCardFrame* m_card = nullptr;
    FuriganaText* m_front = nullptr;
    PitchAccentGraph* m_pitch = nullptr;
    KorvanelLabel* m_separateReading = nullptr;
    FrequencyChart* m_frequency = nullptr;
    SettingsPrimaryButton* m_revealButton = nullptr;
    KorvanelDivider* m_divider = nullptr;
    QWidget* m_answerArea = nullptr;
    ReviewAnswerView* m_answer = nullptr;
    KorvanelLabel* m_noTranslation = nullptr;
    ReviewQuotedBlock* m_example = nullptr;
    FuriganaText* m_exampleSentence = nullptr;
    KorvanelLabel* m_exampleTranslation = nullptr;
    SavedReviewContextView* m_savedContext = nullptr;
    ReviewQuotedBlock* m_context = nullptr;
    FuriganaText* m_contextSentence = nullptr;
    KorvanelLabel* m_contextTranslation = nullptr;
    SettingsPrimaryButton* m_dontKnowButton = nullptr;
    SettingsPrimaryButton* m_knowButton = nullptr;
    LookupHeaderButton* m_audioButton = nullptr;
    QWidget* m_progressArea = nullptr;
    QProgressBar* m_progress = nullptr;
    EmptyStateView* m_empty = nullptr;
    QPushButton* m_undoButton = nullptr;
};

} // namespace korvanel
