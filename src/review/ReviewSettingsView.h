#pragma once
// The review's deck and level choices, for the settings screen's "SRS"
// section: a "Колода" row (only while the account has decks) and a
// "Уровень" row, each a menu of checkable entries over the stored settings
// "reviewNewDeckID" and "reviewLevelFilter", then the study limits the
// service keeps (`ServerStudySettingsView`). Each click reads the stored
// text, toggles one entry and writes the result back; the check marks are
// then derived from the stored text again (the menu's own flip is ignored).
// The choices load nothing: the review screen reacts to the stored change.

#include <QAbstractButton>
#include <QWidget>

class QMenu;

namespace korvanel {

class KorvanelModel;
class SettingsSelectLabel;
class ServerStudySettingsView;
class SettingsStore;

// A menu button drawn as a select label (summary text, accent, chevron).
class ReviewSelectionButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ReviewSelectionButton(QWidget* parent = nullptr);

    QMenu* menu() const { return m_menu; }
    SettingsSelectLabel* selectLabel() const { return m_label; }
    void setSummary(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsSelectLabel* m_label;
    QMenu* m_menu;
};

class ReviewSettingsView : public QWidget {
    Q_OBJECT
public:
    ReviewSettingsView(KorvanelModel& model, SettingsStore& settings, QWidget* parent = nullptr);

    // The row of the deck menu with its divider; hidden without decks.
    QWidget* deckRow() const { return m_deckRow; }
    ReviewSelectionButton* deckButton() const { return m_deckButton; }
    ReviewSelectionButton* levelButton() const { return m_levelButton; }
    ServerStudySettingsView* studySettings() const { return m_studySettings; }

    // A deck's title in the menu and the summary: its path, else its name.
    static QString deckTitle(const QString& name, const std::optional<QString>& path);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildDeckMenu();
    void refresh();
    void chooseAllDecks();
    void toggleDeck(const QString& id);
    void chooseAllLevels();
    void toggleLevel(const QString& level);

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    QWidget* m_deckRow;
    ReviewSelectionButton* m_deckButton;
    ReviewSelectionButton* m_levelButton;
    ServerStudySettingsView* m_studySettings;
};

} // namespace korvanel
