/*
 * Describes the application's own controls to Qt's accessibility layer through interfaces that a
 * factory, registered once per process, creates by widget type. The interfaces keep no copy of a
 * control's state: they read the widget at each query and act on it through click or setValue, so
 * an assistive action takes the same path as a user's. News travels the other way as value change
 * events, such as the one the volume slider sends when its spoken text changes.
 */
#include "ui/KorvanelAccessibility.h"

#include "model/KorvanelLocalization.h"
#include "ui/CompactToggle.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/SettingsPickerMenu.h"

#include <QAccessibleWidget>

namespace korvanel {

namespace {

class AccessibleToggle : public QAccessibleWidget {
public:
    explicit AccessibleToggle(CompactToggle* toggle) : QAccessibleWidget(toggle, QAccessible::CheckBox) {}

    // The unchecked cast holds because the factory creates this class only for a CompactToggle.
    CompactToggle* toggle() const { return static_cast<CompactToggle*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            // A name the base class finds wins; the row's own label is the fallback, so a toggle
            // with a label is never nameless.
            const QString name = QAccessibleWidget::text(t);
            return name.isEmpty() ? toggle()->text() : name;
        }
        if (t == QAccessible::Value)
            return toggle()->accessibleValueText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        // The base state brings focus, visibility and the like; only the check flags are added to
        // it.
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = toggle()->isChecked();
        return s;
    }

    QStringList actionNames() const override { return toggle()->isEnabled() ? QStringList{toggleAction()} : QStringList{}; }

    void doAction(const QString& action) override
    {
        if (action == toggleAction() && toggle()->isEnabled())
            toggle()->click();
    }
};

class AccessibleVolumeSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleVolumeSlider(VolumeSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    VolumeSlider* slider() const { return static_cast<VolumeSlider*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // Qt asks for the value interface through this call. The result is a void pointer, so the
        // cast to the second base class has to come first; a plain `this` would point at the wrong
        // part of the object.
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return slider()->valueText();
        return QAccessibleWidget::text(t);
    }

    // The slider counts whole steps while assistive technology sees a fraction from 0 to 1.
    // Dividing as double keeps the fraction, and half the steps read as 0.5. On the way back the
    // value is rounded to a step and QSlider limits it to its range, so 1.2 ends at the maximum.
    QVariant currentValue() const override { return double(slider()->value()) / VolumeSlider::steps; }
    void setCurrentValue(const QVariant& value) override { slider()->setValue(qRound(value.toDouble() * VolumeSlider::steps)); }
    QVariant maximumValue() const override { return 1.0; }
    QVariant minimumValue() const override { return 0.0; }
    // One hundredth, the same distance as the slider's single step of steps / 100.
    QVariant minimumStepSize() const override { return 0.01; }
};

// A picker is a menu button whose value is the current choice's label.
class AccessiblePicker : public QAccessibleWidget {
public:
    explicit AccessiblePicker(SettingsPickerMenu* picker) : QAccessibleWidget(picker, QAccessible::ButtonMenu)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    SettingsPickerMenu* picker() const { return static_cast<SettingsPickerMenu*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return picker()->currentLabel();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return picker()->isEnabled() ? QStringList{showMenuAction(), pressAction()} : QStringList{};
    }

    void doAction(const QString& action) override
    {
        // Both action names end in the same click, so assistive technology may use either.
        if (picker()->isEnabled() && (action == showMenuAction() || action == pressAction()))
            picker()->click();
    }
};

// The choice goes by the object's type and not by the class name passed in, so subclasses match
// too. Null lets Qt go on to other factories and its own interfaces.
QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (auto* toggle = qobject_cast<CompactToggle*>(object))
        return new AccessibleToggle(toggle);
    if (auto* slider = qobject_cast<VolumeSlider*>(object))
        return new AccessibleVolumeSlider(slider);
    if (auto* picker = qobject_cast<SettingsPickerMenu*>(object))
        return new AccessiblePicker(picker);
    return nullptr;
}

} // namespace

void installKorvanelAccessibility()
{
    // A local static is initialised exactly once, so every control's constructor may call this
    // without registering the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

VolumeSlider::VolumeSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    installKorvanelAccessibility();
    KorvanelFocusRing::attach(this, 4);
    setRange(0, steps);
    // These are integer divisions, so steps must be at least 100 or the arrow keys would move the
    // slider by 0.
    setSingleStep(steps / 100);
    setPageStep(steps / 10);
}

void VolumeSlider::setValueText(const QString& text)
{
    // An unchanged text sends no event, so the same value is not announced twice. The new text is
    // stored before the event goes out, since a listener may ask for the value at once.
    if (m_valueText == text)
        return;
    m_valueText = text;
    QAccessibleValueChangeEvent event(this, text);
    QAccessible::updateAccessibility(&event);
}

} // namespace korvanel
