/*
 * Builds a row of two buttons and, on each click of the edit button, a fresh menu from the
 * callbacks set at that moment. Delete runs its callback directly, while edit closes an earlier
 * menu before it pops up the new one. The menu holds copies of the callbacks and deletes itself
 * after closing, so the row keeps only a guarded pointer to it. Red items are marked on the action
 * and recognised again when the menu styles them.
 */
#include "ui/CoverCardActions.h"

#include "model/KorvanelLocalization.h"
#include "ui/KorvanelAccentButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QStyleOptionMenuItem>

namespace korvanel {

namespace {

const QColor systemRed(255, 59, 48);
constexpr int buttonHeight = 32;
constexpr const char* destructiveProperty = "korvanelDestructive";

QAction* addItem(QMenu* menu, const QString& russian, const CoverCardActions::Action& action)
{
    QAction* item = menu->addAction(KorvanelLocalization::text(russian));
    // A copy: the menu may still be open when its host goes.
    QObject::connect(item, &QAction::triggered, item, [action] {
        // Calling an empty std::function throws, so an item without a callback does nothing.
        if (action)
            action();
    });
    return item;
}

} // namespace

CoverCardMenu::CoverCardMenu(QWidget* parent) : QMenu(parent) {}

void CoverCardMenu::markDestructive(QAction* action)
{
    // The mark lives on the action as a dynamic property, so no separate list has to be kept in
    // step with the menu.
    action->setProperty(destructiveProperty, true);
}

bool CoverCardMenu::isDestructive(const QAction* action)
{
    return action && action->property(destructiveProperty).toBool();
}

void CoverCardMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    // The base call comes first because it fills in the palette and would overwrite the red.
    // Disabled actions keep their ordinary colours so that they still look disabled. Three roles
    // are set because styles differ in the one they draw menu text with.
    QMenu::initStyleOption(option, action);
    if (isDestructive(action) && action->isEnabled()) {
        option->palette.setColor(QPalette::Text, systemRed);
        option->palette.setColor(QPalette::WindowText, systemRed);
        option->palette.setColor(QPalette::ButtonText, systemRed);
    }
}

CoverCardActions::CoverCardActions(QWidget* parent)
    : QWidget(parent)
    , m_delete(new LookupHeaderButton(InterfaceText(), systemRed, std::nullopt, buttonHeight))
    , m_edit(new LookupHeaderButton(InterfaceText(), std::nullopt, std::nullopt, buttonHeight))
{
    m_delete->setSymbolName(QStringLiteral("trash"));
    m_edit->setSymbolName(QStringLiteral("pencil"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The buttons were made without a parent; the layout hands them to this widget, which then
    // owns them. Equal stretch shares the row evenly.
    row->addWidget(m_delete, 1);
    row->addWidget(m_edit, 1);
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (m_onDelete && m_delete->isEnabled())
            m_onDelete();
    });
    connect(m_edit, &QAbstractButton::clicked, this, &CoverCardActions::showEditMenu);
    applyTexts();
}

void CoverCardActions::setDeleteDisabled(bool disabled)
{
    m_delete->setEnabled(!disabled);
}

void CoverCardActions::setDeleteHelp(const InterfaceText& help)
{
    m_deleteHelp = help;
    applyTexts();
}

// The returned menu has no parent, so the caller must see to its deletion, as showEditMenu does.
// The separator is added only together with the details item, so the menu never opens with a line
// at its top.
CoverCardMenu* CoverCardActions::makeEditMenu() const
{
    auto* menu = new CoverCardMenu;
    if (m_onEditDetails) {
        addItem(menu, QStringLiteral("Имя и описание"), m_onEditDetails);
        menu->addSeparator();
    }
    addItem(menu, QStringLiteral("Выбрать обложку"), m_onChooseCover);
    if (m_onRemoveCover)
        CoverCardMenu::markDestructive(addItem(menu, QStringLiteral("Удалить обложку"), m_onRemoveCover));
    return menu;
}

void CoverCardActions::showEditMenu()
{
    if (!m_edit->window() || !m_edit->window()->isVisible())
        return;
    // Closing an open menu makes it schedule its own deletion, so the pointer can be replaced
    // without a leak.
    if (m_menu)
        m_menu->close();
    CoverCardMenu* menu = makeEditMenu();
    // The menu belongs to no widget of the card, which an action may remove;
    // it goes once it has closed, after the chosen action ran.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    m_menu = menu;
    // popup returns at once; the chosen callback runs later from the event loop.
    menu->popup(m_edit->mapToGlobal(m_edit->rect().bottomLeft()));
}

void CoverCardActions::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    QWidget::changeEvent(event);
}

void CoverCardActions::applyTexts()
{
    // The buttons show only a symbol, so a screen reader depends on these names. Every text is
    // looked up anew here, which makes this the one place to call after a language change.
    m_delete->setAccessibleName(KorvanelLocalization::text(QStringLiteral("Удалить")));
    m_delete->setToolTip(m_deleteHelp.shown());
    const QString edit = KorvanelLocalization::text(QStringLiteral("Редактировать"));
    m_edit->setAccessibleName(edit);
    m_edit->setToolTip(edit);
}

} // namespace korvanel
