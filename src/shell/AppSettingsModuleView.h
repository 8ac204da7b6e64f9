#pragma once
// The settings module: one scrolling column with the title, the profile card
// and the titled sections "Приложение", "Разрешения", "Погружение",
// "Колоды", "Текст", "Аудио", "Видео", "Оформление", "API-токен" and
// "Конфигурация". Every control shows its stored setting (or the default,
// which it does not write), writes a change at once and follows the store's
// change signal, so an import redraws the screen. Export and import of the
// settings archive run in the SettingsArchiveController it owns.

#include "ui/InterfaceText.h"

#include <QList>
#include <QWidget>

class QLineEdit;
class QScrollArea;
class QSlider;
class QVBoxLayout;

namespace korvanel {

class CompactToggle;
class GlobalShortcutRecorder;
class KorvanelLabel;
class KorvanelModel;
class LinkButton;
class ReviewSettingsView;
class SettingsArchiveController;
class SettingsColorWell;
class SettingsPickerMenu;
class SettingsPrimaryButton;
class SettingsSection;
class SettingsStore;
class SettingsVolumeRow;
class SymbolButton;

class AppSettingsModuleView : public QWidget {
    Q_OBJECT
public:
    // `model` and `settings` must outlive the view.
    AppSettingsModuleView(KorvanelModel& model, SettingsStore& settings, QWidget* parent = nullptr);
    ~AppSettingsModuleView() override;

    // The labels of the menus for a stored raw text: the entry's label, or
    // the fallback for a text that names no entry; in the interface language.
    static QString furiganaLabel(const QString& rawValue);
    static QString themeLabel(const QString& rawValue);
    static QString paletteLabel(const QString& rawValue);
    // The language names are shown as they are; the system entry is named
    // in the system's default language.
    static QString languageLabel(const QString& rawValue);
    // The subtitle size as shown beside its slider: cut toward zero, " pt".
    static QString subtitleSizeText(double size);

    // The hot-key row's flow: the button starts a recording; a captured
    // combination or Escape ends it. A recording that is left (the recorder
    // loses the focus, the screen hides or goes) ends as Escape does.
    bool isRecordingShortcut() const { return m_isRecordingShortcut; }
    void startShortcutRecording();

    // Sets the player of the model, if there is one, to the stored volume of
    // the kind of audio it plays (runs on a change of either volume).
    void reapplyPlayingVolume();

    bool isTokenVisible() const { return m_isTokenVisible; }

    // The parts, for tests.
    QScrollArea* scrollArea() const { return m_scroll; }
    QList<SettingsSection*> sections() const { return m_sections; }
    // The section titled `russianTitle`; nullptr when there is none.
    SettingsSection* section(const QString& russianTitle) const;
    KorvanelLabel* profileNameLabel() const { return m_profileName; }
    SettingsPrimaryButton* signOutButton() const { return m_signOut; }
    LinkButton* profileLink() const { return m_profileLink; }
    SettingsPrimaryButton* hotKeyButton() const { return m_hotKeyButton; }
    GlobalShortcutRecorder* shortcutRecorder() const { return m_recorder; }
    SettingsPickerMenu* languageMenu() const { return m_languageMenu; }
    CompactToggle* screenOCRToggle() const { return m_screenOCR; }
    CompactToggle* autoOCRToggle() const { return m_autoOCR; }
    CompactToggle* immersionToggle() const { return m_immersion; }
    ReviewSettingsView* reviewSettings() const { return m_review; }
    SettingsPickerMenu* deckMenu() const { return m_deckMenu; }
    SettingsPickerMenu* furiganaMenu() const { return m_furiganaMenu; }
    SettingsVolumeRow* wordAudioRow() const { return m_wordAudio; }
    SettingsVolumeRow* wordVideoRow() const { return m_wordVideo; }
    QSlider* subtitleSizeSlider() const { return m_subtitleSize; }
    KorvanelLabel* subtitleSizeLabel() const { return m_subtitleSizeText; }
    SettingsColorWell* subtitleColorWell() const { return m_subtitleColor; }
    CompactToggle* videoAutoplayToggle() const { return m_videoAutoplay; }
    SettingsPickerMenu* themeMenu() const { return m_themeMenu; }
    SettingsPickerMenu* paletteMenu() const { return m_paletteMenu; }
    QWidget* customAccentRow() const { return m_customAccentRow; }
    SettingsColorWell* customAccentWell() const { return m_customAccent; }
    QLineEdit* tokenField() const { return m_token; }
    SymbolButton* tokenVisibilityButton() const { return m_tokenVisibility; }
    SettingsPrimaryButton* exportButton() const { return m_export; }
    SettingsPrimaryButton* importButton() const { return m_import; }
    KorvanelLabel* exportStatusLabel() const { return m_exportStatus; }
    SettingsArchiveController* archiveController() const { return m_archive; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Sections, in the screen's order.
    QWidget* makeProfileSection();
    QWidget* makeApplicationSection();
    QWidget* makePermissionsSection();
    QWidget* makeReviewSection();
    QWidget* makeImmersionSection();
    QWidget* makeDecksSection();
    QWidget* makeTextSection();
    QWidget* makeAudioSection();
    QWidget* makeVideoSection();
    QWidget* makeAppearanceSection();
    QWidget* makeTokenSection();
    QWidget* makeConfigurationSection();
    SettingsSection* addSection(const QString& russianTitle, const QString& icon, QWidget* card);
    SettingsSection* addSection(const InterfaceText& title, const QString& icon, QWidget* card);

    void storedSettingChanged(const QString& key);
    void rebuildThemeMenus();
    void rebuildDeckMenu();
    void showProfile();
    void showHotKey();
    void showPermissions();
    void showImmersion();
    void showDeckMenuState();
    void showVolumes();
    void showVideo();
    void showAppearance();
    void showExportStatus();
    void setRecordingShortcut(bool recording);
    void endAbandonedRecording();
    void setTokenVisible(bool visible);
    void refreshTokenTexts();

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    SettingsArchiveController* m_archive;
    bool m_isTokenVisible = false;
    bool m_isRecordingShortcut = false;
    bool m_isSigningOut = false;

    QScrollArea* m_scroll;
    QVBoxLayout* m_column = nullptr;
    QList<SettingsSection*> m_sections;
    KorvanelLabel* m_profileName = nullptr;
    SettingsPrimaryButton* m_signOut = nullptr;
    LinkButton* m_profileLink = nullptr;
    SettingsPrimaryButton* m_hotKeyButton = nullptr;
    GlobalShortcutRecorder* m_recorder = nullptr;
    SettingsPickerMenu* m_languageMenu = nullptr;
    ReviewSettingsView* m_review = nullptr;
    CompactToggle* m_screenOCR = nullptr;
    CompactToggle* m_autoOCR = nullptr;
    CompactToggle* m_immersion = nullptr;
    QWidget* m_deckMenuHolder = nullptr;
    SettingsPickerMenu* m_deckMenu = nullptr;
    SettingsPickerMenu* m_furiganaMenu = nullptr;
    SettingsVolumeRow* m_wordAudio = nullptr;
    SettingsVolumeRow* m_wordVideo = nullptr;
    QSlider* m_subtitleSize = nullptr;
    KorvanelLabel* m_subtitleSizeText = nullptr;
    SettingsColorWell* m_subtitleColor = nullptr;
    CompactToggle* m_videoAutoplay = nullptr;
    QWidget* m_themeMenuHolder = nullptr;
    QWidget* m_paletteMenuHolder = nullptr;
    SettingsPickerMenu* m_themeMenu = nullptr;
    SettingsPickerMenu* m_paletteMenu = nullptr;
    QWidget* m_customAccentRow = nullptr;
    QWidget* m_customAccentDivider = nullptr;
    SettingsColorWell* m_customAccent = nullptr;
    QLineEdit* m_token = nullptr;
    SymbolButton* m_tokenVisibility = nullptr;
    SettingsPrimaryButton* m_export = nullptr;
    SettingsPrimaryButton* m_import = nullptr;
    KorvanelLabel* m_exportStatus = nullptr;
};

} // namespace korvanel
