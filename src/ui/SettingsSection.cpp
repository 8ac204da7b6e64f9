/*
 * Lays out parts of a settings form: a heading over its content, a spaced divider and a volume
 * slider with a percentage. The volume row keeps its volume as a double beside the slider's whole
 * steps. setVolume carries the double to the slider without a signal; a move of the slider carries
 * its steps back to the double and is emitted. Both end in showVolume, which writes the same
 * percentage to the label and to the slider.
 */
#include "ui/SettingsSection.h"

#include "ui/KorvanelAccessibility.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSymbol.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace korvanel {

SettingsSection::SettingsSection(const InterfaceText& title, const QString& icon, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_title(new KorvanelLabel(title))
    , m_content(content)
{
    const QFont titleFont = KorvanelStyles::font(KorvanelFont::title3, QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setTextStyle(KorvanelTextStyle::primary);

    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(7);
    // Without a symbol name m_icon stays null, and icon() returns null.
    if (!icon.isEmpty()) {
        m_icon = new KorvanelSymbolView(icon, KorvanelSymbol::pixelSizeFor(15));
        m_icon->setTextStyle(KorvanelTextStyle::primary);
        heading->addWidget(m_icon, 0, Qt::AlignVCenter);
    }
    heading->addWidget(m_title, 0, Qt::AlignVCenter);
    heading->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addLayout(heading);
    column->addWidget(content);
}

SettingsDivider::SettingsDivider(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // 7 above and 7 below leave 1 for the line itself.
    setFixedHeight(15);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 7, 0, 7);
    column->addWidget(new KorvanelDivider);
}

SettingsVolumeRow::SettingsVolumeRow(const InterfaceText& title, QWidget* parent)
    : QWidget(parent)
    , m_titleText(title)
    , m_title(new KorvanelLabel(title))
    , m_slider(new VolumeSlider)
    , m_percentage(new KorvanelLabel)
{
    m_title->setTextStyle(KorvanelTextStyle::primary);
    m_title->setFont(KorvanelStyles::font(KorvanelFont::body));
    m_slider->setFixedWidth(180);
    m_percentage->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_percentage->setTextStyle(KorvanelTextStyle::secondary);
    m_percentage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed width keeps the slider in place while the text goes from "0%" to "100%".
    m_percentage->setFixedWidth(52);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    row->addWidget(m_title);
    row->addStretch(1);
    row->addWidget(m_slider);
    row->addWidget(m_percentage);

    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // setVolume is moving the slider. Taking the value back would replace the stored volume
        // with a clamped, rounded one and report a move the user did not make.
        if (m_settingSlider)
            return;
        m_volume = double(value) / VolumeSlider::steps;
        showVolume();
        Q_EMIT volumeChanged(m_volume);
    });
    m_slider->setAccessibleName(m_titleText.shown());
    showVolume();
}

void SettingsVolumeRow::setVolume(double volume)
{
    m_volume = volume;
    // NaN and the infinities show as full volume. For 1.7 the slider is set to its full number of
    // steps, while volume() still returns 1.7.
    const double shown = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
    m_settingSlider = true;
    m_slider->setValue(int(std::lround(shown * VolumeSlider::steps)));
    m_settingSlider = false;
    // Needed because the slider's handler returns early here, and does not run when the step stays
    // the same.
    showVolume();
}

QString SettingsVolumeRow::percentageText(double volume)
{
    // 0.456 gives 45.6 and so "46%"; -0.2 is clamped and gives "0%".
    const long long percent = std::isfinite(volume) ? std::llround(std::clamp(volume, 0.0, 1.0) * 100.0) : 100;
    return QString::number(percent) + QLatin1Char('%');
}

void SettingsVolumeRow::showVolume()
{
    const QString text = percentageText(m_volume);
    m_percentage->setInterfaceText(InterfaceText::verbatim(text));
    m_slider->setValueText(text);
}

void SettingsVolumeRow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        m_slider->setAccessibleName(m_titleText.shown());
    QWidget::changeEvent(event);
}

} // namespace korvanel
