#pragma once
// The one-time offer of the immersion mode (Japanese interface, furigana
// hidden) to a learner aiming at N2 or N1. "Позже" (or Escape) only closes
// it; the other button (or Return) turns the mode on, then closes it.

#include <QWidget>

namespace korvanel {

class KorvanelLabel;
class SettingsPrimaryButton;
class SettingsStore;

class ImmersionModeSheet : public QWidget {
    Q_OBJECT
public:
    // `targetLevel` is named in the sentence as given.
    ImmersionModeSheet(QString targetLevel, SettingsStore& settings, QWidget* parent = nullptr);

    // The sentence naming the level, in the interface language.
    static QString sentence(const QString& targetLevel);

    SettingsPrimaryButton* laterButton() const { return m_later; }
    SettingsPrimaryButton* enableButton() const { return m_enable; }

Q_SIGNALS:
    // A button, Escape or Return asked to close the sheet.
    void dismissRequested();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_targetLevel;
    SettingsStore& m_settings;
    KorvanelLabel* m_sentence;
    SettingsPrimaryButton* m_later;
    SettingsPrimaryButton* m_enable;
};

} // namespace korvanel
