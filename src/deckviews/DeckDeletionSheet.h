#pragma once
// The sheet that deletes one deck: it asks the model what the deletion
// involves, says in one sentence what will happen, refuses the default deck
// and a deck with child decks, and deletes the deck with its cards or moves
// them into another deck first. A 409 answer reloads what the sheet shows
// before its text is shown. The deletion is not bound to the sheet: it runs
// on when the sheet goes and touches it only while it exists.

#include "model/DeckRecords.h"
#include "ui/KorvanelSheet.h"

#include "base/TaskHandle.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

class QMenu;
class QProgressBar;
class QToolButton;

namespace korvanel {

class KorvanelLabel;
class KorvanelModel;
class LookupHeaderButton;
class SettingsPrimaryButton;
class SettingsSelectLabel;

class DeckDeletionSheet : public KorvanelSheet {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 600;

    // Starts loading what the deletion of `deckID` involves.
    DeckDeletionSheet(KorvanelModel& model, QString deckID, QWidget* parent = nullptr);
    ~DeckDeletionSheet() override;

    const std::optional<DeckDeletionInfo>& info() const { return m_info; }
    const QString& destinationID() const { return m_destinationID; }
    void setDestinationID(const QString& id);
    bool isLoading() const { return m_isLoading; }
    bool isDeleting() const { return m_isDeleting; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool deletionDisabled() const;

    // Starts the deletion with `action`; nothing while it is disabled.
    void performDeletion(DeckDeletionAction action);
    // Loads the deletion info again ("Обновить данные").
    void reload();

    KorvanelLabel* summaryLabel() const { return m_summary; }
    KorvanelLabel* refusalLabel() const { return m_refusal; }
    KorvanelLabel* errorLabel() const { return m_error; }
    QWidget* moveSection() const { return m_moveSection; }
    QToolButton* destinationButton() const { return m_destinationButton; }
    QMenu* destinationMenu() const { return m_destinationMenu; }
    SettingsSelectLabel* destinationLabel() const { return m_destinationLabel; }
    LookupHeaderButton* deleteButton() const { return m_delete; }
    LookupHeaderButton* moveAndDeleteButton() const { return m_moveAndDelete; }
    LookupHeaderButton* closeButton() const { return m_close; }
    SettingsPrimaryButton* reloadButton() const { return m_reload; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void rebuildMenu();
    QStringList menuKey() const;
    static QCoro::Task<void> prepare(QPointer<DeckDeletionSheet> sheet, QPointer<KorvanelModel> model, QString deckID,
                                     CancelToken token);
    static QCoro::Task<void> runDeletion(QPointer<DeckDeletionSheet> sheet, QPointer<KorvanelModel> model, DeckDeletionInfo info,
                                         DeckDeletionAction action);

    KorvanelModel& m_model;
    QString m_deckID;
    std::optional<DeckDeletionInfo> m_info;
    QString m_destinationID;
    bool m_isLoading = true;
    bool m_isDeleting = false;
    std::optional<QString> m_errorText;
    QStringList m_menuDestinations;

    KorvanelLabel* m_title;
    QProgressBar* m_loadingBar;
    KorvanelLabel* m_summary;
    KorvanelLabel* m_refusal;
    QWidget* m_moveSection;
    QToolButton* m_destinationButton;
    QMenu* m_destinationMenu;
    SettingsSelectLabel* m_destinationLabel;
    QWidget* m_deletingRow;
    KorvanelLabel* m_error;
    SettingsPrimaryButton* m_reload;
    LookupHeaderButton* m_delete;
    LookupHeaderButton* m_moveAndDelete;
    LookupHeaderButton* m_close;
    TaskHandle m_prepare; // last member: cancelled first
};

} // namespace korvanel
