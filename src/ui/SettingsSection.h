#pragma once
// Building blocks of the settings screen: a titled section (title with an optional
// symbol, 10 points above its content), the thin divider, and the volume row
// (title, slider over 0…1 and its percentage).

#include "ui/InterfaceText.h"

#include <QWidget>

namespace korvanel {

class KorvanelLabel;
class KorvanelSymbolView;
class VolumeSlider;

class SettingsSection : public QWidget {
    Q_OBJECT
public:
    // `icon` is a symbol name, empty for a title without one. Takes `content` as its child.
    SettingsSection(const InterfaceText& title, const QString& icon, QWidget* content, QWidget* parent = nullptr);

    KorvanelLabel* titleLabel() const { return m_title; }
    KorvanelSymbolView* icon() const { return m_icon; }
    QWidget* content() const { return m_content; }

private:
    KorvanelLabel* m_title;
    KorvanelSymbolView* m_icon = nullptr;
    QWidget* m_content;
};

// The platform's thin divider line with 7 points of space above and below.
class SettingsDivider : public QWidget {
    Q_OBJECT
public:
    explicit SettingsDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(1, 15); }
};

class SettingsVolumeRow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsVolumeRow(const InterfaceText& title, QWidget* parent = nullptr);

    // The bound volume as set or last moved to (not clamped: a stored 1.7 stays 1.7 until moved).
    double volume() const { return m_volume; }
    void setVolume(double volume);

    // The percentage shown for `volume`: clamped to 0…1, times 100, rounded
    // half away from zero, with "%"; a volume that is not a number shows "100%".
    static QString percentageText(double volume);

    VolumeSlider* slider() const { return m_slider; }
    KorvanelLabel* percentageLabel() const { return m_percentage; }

Q_SIGNALS:
    // The user moved the slider to `volume`.
    void volumeChanged(double volume);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showVolume();

    InterfaceText m_titleText;
    KorvanelLabel* m_title;
    VolumeSlider* m_slider;
    KorvanelLabel* m_percentage;
    double m_volume = 1.0;
    bool m_settingSlider = false;
};

} // namespace korvanel
