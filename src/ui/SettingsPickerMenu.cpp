/*
 * Shows the current choice on a button and offers the others in a menu below it. m_selection holds
 * the chosen value, and showSelection() carries it to the label, the button's text and the check
 * marks. Picking a menu entry stores the value first and then emits selectionChosen(), whereas
 * setSelection() called from outside emits nothing. A language change goes through retranslate(),
 * which renews the texts and keeps the selection.
 */
#include "ui/SettingsPickerMenu.h"

#include "model/SettingsEnumerations.h"
#include "ui/KorvanelAccessibility.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/SettingsSelectLabel.h"

#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>

namespace korvanel {

SettingsPickerMenu::SettingsPickerMenu(QList<Choice> choices, const InterfaceText& accessibleLabel,
                                       const InterfaceText& fallbackLabel, QWidget* parent)
    : QAbstractButton(parent)
    , m_choices(std::move(choices))
    , m_accessibleLabel(accessibleLabel)
    , m_fallbackLabel(fallbackLabel)
    , m_label(new SettingsSelectLabel)
    , m_menu(new QMenu(this))
    , m_group(new QActionGroup(this))
{
    // The label covers the button, so mouse events have to pass through it to reach the button.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    setSizePolicy(m_label->sizePolicy());
    setCursor(Qt::PointingHandCursor);
    KorvanelFocusRing::attach(this, 10);
    installKorvanelAccessibility();

    // Not exclusive, so the menu marks the current choice with a check mark
    // rather than a radio dot; showSelection() keeps exactly one checked.
    m_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (const Choice& choice : m_choices) {
        QAction* action = m_menu->addAction(choice.label.shown());
        action->setCheckable(true);
        action->setData(choice.value);
        m_group->addAction(action);
        // triggered() comes from the user's pick and not from setChecked(), so showSelection()
        // cannot loop back here. Picking the entry already checked unchecks it first;
        // setSelection() checks it again, and selectionChosen() is still emitted.
        connect(action, &QAction::triggered, this, [this, value = choice.value] {
            setSelection(value);
            Q_EMIT selectionChosen(value);
        });
    }
    connect(this, &QAbstractButton::clicked, this, &SettingsPickerMenu::popUp);
    retranslate();
}

void SettingsPickerMenu::setSelection(const QString& value)
{
    m_selection = value;
    showSelection();
}

QString SettingsPickerMenu::currentLabel() const
{
    // A selection that matches no choice is allowed: the fallback label is shown, and
    // showSelection() leaves the menu without a check mark.
    for (const Choice& choice : m_choices) {
        if (choice.value == m_selection)
            return choice.label.shown();
    }
    return m_fallbackLabel.shown();
}

void SettingsPickerMenu::setColor(std::optional<QColor> color)
{
    m_label->setColor(color);
}

QSize SettingsPickerMenu::sizeHint() const
{
    return m_label->sizeHint();
}

QSize SettingsPickerMenu::minimumSizeHint() const
{
    return m_label->minimumSizeHint();
}

void SettingsPickerMenu::showSelection()
{
    const QString label = currentLabel();
    m_label->setText(label);
    // paintEvent() draws nothing, so this copy of the text is not painted; it keeps the button's
    // own text() in step with the label.
    setText(label);
    for (QAction* action : m_group->actions())
        action->setChecked(action->data().toString() == m_selection);
    // The size hints come from the label and may change with its text, so the parent's layout has
    // to ask again.
    updateGeometry();
}

void SettingsPickerMenu::retranslate()
{
    const QList<QAction*> actions = m_group->actions();
    // Actions and choices pair up by index because the constructor adds the actions in the order
    // of m_choices.
    for (qsizetype i = 0; i < actions.size() && i < m_choices.size(); ++i)
        actions[i]->setText(m_choices[i].label.shown());
    setAccessibleName(m_accessibleLabel.shown());
    showSelection();
}

void SettingsPickerMenu::popUp()
{
    // popup() returns at once; the pick arrives later through the action's triggered(). The point
    // is the button's bottom left corner.
    m_menu->popup(mapToGlobal(QPoint(0, height())));
}

void SettingsPickerMenu::paintEvent(QPaintEvent*)
{
    // The select label child draws everything.
}

void SettingsPickerMenu::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QAbstractButton::changeEvent(event);
}

namespace {

QList<SettingsPickerMenu::Choice> frequencyChoices()
{
    return {
        {rawValue(SearchFrequencyFilter::all), InterfaceText::key(QStringLiteral("Все слова"))},
        {rawValue(SearchFrequencyFilter::frequentFirst), InterfaceText::key(QStringLiteral("Частотные сначала"))},
        {rawValue(SearchFrequencyFilter::onlyFrequent), InterfaceText::key(QStringLiteral("Только частотные"))},
        {rawValue(SearchFrequencyFilter::hideFrequent), InterfaceText::key(QStringLiteral("Скрыть частотные"))},
    };
}

} // namespace

// The fallback label is the same text as the frequentFirst choice, so an unknown selection reads
// like that choice but has no entry checked.
SearchFrequencyMenu::SearchFrequencyMenu(QWidget* parent)
    : SettingsPickerMenu(frequencyChoices(), InterfaceText::key(QStringLiteral("Частотность")),
                         InterfaceText::key(QStringLiteral("Частотные сначала")), parent)
{
    // On one line and with a fixed width, the menu takes the width its label asks for; the
    // vertical policy stays the one taken from the label.
    selectLabel()->setWordWrap(false);
    setSizePolicy(QSizePolicy::Fixed, sizePolicy().verticalPolicy());
}

} // namespace korvanel
