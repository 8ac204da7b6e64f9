#pragma once
// The study limits the service keeps: the account's new words per day and,
// for one deck chosen here, its new cards per day, reviews per day and
// desired retention. Every edit hands the request its drafts stand for to
// the model (an unusable draft withdraws a value still waiting) and asks for
// the model's debounced autosave; there is no save button. Drafts are text,
// never reformatted while typed, and never clamped.

#include "model/DeckRecords.h"

#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QLineEdit;
class QMenu;
class QSlider;

namespace korvanel {

class KorvanelLabel;
class KorvanelModel;
class ReviewSelectionButton;

class ServerStudySettingsView : public QWidget {
    Q_OBJECT
public:
    explicit ServerStudySettingsView(KorvanelModel& model, QWidget* parent = nullptr);

    // The request the account draft stands for: a whole number in 0…500.
    static std::optional<AccountStudyLimitsRequest> accountLimits(const QString& vocabPerDay);
    // The request the deck drafts stand for: none when a draft is no number
    // or the record is not valid.
    static std::optional<DeckStudyLimitsRequest> deckLimits(const QString& newPerDay, const QString& reviewsPerDay,
                                                            const QString& retention);
    // The slider's position for a retention draft (a fraction is read
    // here): 80 for an empty or unreadable draft.
    static double sliderPosition(const QString& retention);
    // The draft a slider position stores: the nearest whole number, halves
    // away from zero.
    static QString retentionDraft(double position);

    const QString& vocabPerDay() const { return m_vocabPerDay; }
    const QString& deckID() const { return m_deckID; }
    const QString& deckNew() const { return m_deckNew; }
    const QString& deckReviews() const { return m_deckReviews; }
    const QString& deckRetention() const { return m_deckRetention; }

    // What typing into a field or choosing in the menu does.
    void setAccountDraft(const QString& text);
    enum class DeckDraft { newPerDay, reviewsPerDay, retention };
    void setDeckDraft(DeckDraft draft, const QString& text);
    void chooseDeck(const QString& id);
    // The slider reporting a position (continuously while dragged).
    void moveRetention(double position);
    void inheritRetention();

    QLineEdit* accountField() const { return m_accountField; }
    QLineEdit* deckNewField() const { return m_deckNewField; }
    QLineEdit* deckReviewsField() const { return m_deckReviewsField; }
    QSlider* retentionSlider() const { return m_slider; }
    KorvanelLabel* retentionValue() const { return m_retentionValue; }
    ReviewSelectionButton* deckButton() const { return m_deckButton; }
    QWidget* deckRows() const { return m_deckRows; }
    KorvanelLabel* saveError() const { return m_saveError; }
    QMenu* retentionMenu() const { return m_retentionMenu; }
    // The service's settings page.
    static QUrl settingsPage();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void appeared();
    void loadAccountDraft();
    void selectAvailableDeck();
    void loadDeckDraft();
    void deckIDChanged(const QString& id);
    void rebuildDeckMenu();
    void refresh();
    void sendDeck();
    QStringList deckIDs() const;
    QCoro::Task<void> appearTask();

    KorvanelModel& m_model;
    QString m_vocabPerDay;
    QString m_deckID;
    QString m_deckNew;
    QString m_deckReviews;
    QString m_deckRetention;
    QStringList m_knownDeckIDs;
    std::optional<qint64> m_knownVocabPerDay;
    bool m_updating = false;

    QLineEdit* m_accountField;
    ReviewSelectionButton* m_deckButton;
    QWidget* m_deckRows;
    QLineEdit* m_deckNewField;
    QLineEdit* m_deckReviewsField;
    QWidget* m_retentionRow;
    QSlider* m_slider;
    KorvanelLabel* m_retentionValue;
    QMenu* m_retentionMenu;
    KorvanelLabel* m_saveError;
};

} // namespace korvanel
