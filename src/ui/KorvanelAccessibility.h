#pragma once
// Accessibility of the painted controls whose state is read out as a value
// text: the compact toggle ("Включено" / "Выключено"), the volume slider
// (its percentage) and the picker menus (the current choice). Installed
// once, by the first such control.

#include <QSlider>
#include <QString>

namespace korvanel {

void installKorvanelAccessibility();

// The slider of a volume row: 0…1 as a fine integer range, with the
// percentage as its accessible value.
class VolumeSlider : public QSlider {
    Q_OBJECT
public:
    static constexpr int steps = 10000;

    explicit VolumeSlider(QWidget* parent = nullptr);

    QString valueText() const { return m_valueText; }
    void setValueText(const QString& text);

private:
    QString m_valueText;
};

} // namespace korvanel
