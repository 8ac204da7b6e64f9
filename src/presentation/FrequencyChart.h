#pragma once
// The frequency badge: five bars of rising height, the more of them filled
// the more frequent the word, in a colour the caller chooses (the accent).
// Its tooltip and accessible value say the same as `accessibilityDescription`.

#include "model/FrequencyInfo.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace korvanel {

class FrequencyChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int barCount = 5;
    static constexpr int badgeWidth = 64;
    static constexpr int badgeHeight = 28;
    // The bars take this much of the badge from its leading edge; the rest
    // of its width is empty.
    static constexpr int barsWidth = 52;

    // How many bars are filled (0…5): all for a common word, none without a
    // label, else by the first number of the label (a rank).
    static int filledBars(bool isCommon, const std::optional<QString>& value);
    // The spoken and tooltip text: "Частое", "Нет данных" (both translated) or
    // the label followed by " · Global · CC BY-SA 4.0".
    static QString accessibilityDescription(bool isCommon, const std::optional<QString>& value);

    // Without a colour the bars follow the window's accent.
    FrequencyChart(const FrequencyInfo& frequency, std::optional<QColor> color, QWidget* parent = nullptr);

    FrequencyInfo frequency() const { return m_frequency; }
    void setFrequency(const FrequencyInfo& frequency);
    // The colour drawn now: the given one, else the window's accent.
    QColor color() const;
    void setColor(std::optional<QColor> color);

    int filledBars() const { return filledBars(m_frequency.isCommon, m_frequency.value); }
    QString accessibilityDescription() const { return accessibilityDescription(m_frequency.isCommon, m_frequency.value); }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshTexts();

    FrequencyInfo m_frequency;
    std::optional<QColor> m_color;
};

} // namespace korvanel
