#pragma once
// The row under a cover card: a red delete button and an edit button whose
// menu offers "Имя и описание", "Выбрать обложку" and, in red, "Удалить
// обложку". It knows nothing of decks or media items: its host gives the
// texts, the disabled state and one action per entry; an action left unset
// leaves its menu item out.

#include "ui/InterfaceText.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace korvanel {

class LookupHeaderButton;

// A menu whose destructive actions (marked with `markDestructive`) are drawn
// in the system's red.
class CoverCardMenu : public QMenu {
    Q_OBJECT
public:
    explicit CoverCardMenu(QWidget* parent = nullptr);

    static void markDestructive(QAction* action);
    static bool isDestructive(const QAction* action);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

class CoverCardActions : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit CoverCardActions(QWidget* parent = nullptr);

    void setDeleteDisabled(bool disabled);
    void setDeleteHelp(const InterfaceText& help);
    void setOnDelete(Action action) { m_onDelete = std::move(action); }
    void setOnChooseCover(Action action) { m_onChooseCover = std::move(action); }
    // An empty action leaves the item out of the menu.
    void setOnRemoveCover(Action action) { m_onRemoveCover = std::move(action); }
    void setOnEditDetails(Action action) { m_onEditDetails = std::move(action); }

    LookupHeaderButton* deleteButton() const { return m_delete; }
    LookupHeaderButton* editButton() const { return m_edit; }
    // The edit menu while it is open.
    QMenu* openMenu() const { return m_menu; }

    // The edit menu with the items of the actions set now, in their order.
    // Its actions run copies of the host's actions, so they may outlive
    // this row.
    CoverCardMenu* makeEditMenu() const;
    // Pops the edit menu up below the edit button, at its left edge; does
    // nothing while the button's window is not shown. The menu deletes
    // itself once it has closed.
    void showEditMenu();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTexts();

    LookupHeaderButton* m_delete;
    LookupHeaderButton* m_edit;
    InterfaceText m_deleteHelp;
    Action m_onDelete;
    Action m_onChooseCover;
    Action m_onRemoveCover;
    Action m_onEditDetails;
    QPointer<QMenu> m_menu;
};

} // namespace korvanel
