#pragma once
// The sheet that moves cards to another deck: a menu of the other decks of
// the model's deck list (path, else name; the source deck never offered),
// kept current when the list changes. The chosen deck stays chosen when it
// leaves the list (the label then reads "Выберите колоду"). A move calls
// `onMoved` and closes; a failure stays under the menu.

#include "presentation/EditorSheet.h"

#include <QList>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>

class QMenu;
class QToolButton;

namespace korvanel {

class KorvanelModel;
class SettingsSelectLabel;

class MoveCardsSheet : public EditorSheet {
    Q_OBJECT
public:
    MoveCardsSheet(KorvanelModel& model, QString sourceID, QList<QString> cardIDs, std::function<void()> onMoved,
                   QWidget* parent = nullptr);

    QString destination() const { return m_destination; }
    QToolButton* menuButton() const { return m_button; }
    QMenu* menu() const { return m_menu; }
    SettingsSelectLabel* selectLabel() const { return m_label; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void move();
    static QCoro::Task<void> run(QPointer<MoveCardsSheet> sheet, QPointer<KorvanelModel> model, QList<QString> cardIDs,
                                 QString sourceID, QString destination);

    KorvanelModel& m_model;
    QString m_sourceID;
    QList<QString> m_cardIDs;
    std::function<void()> m_onMoved;
    QString m_destination;
    QToolButton* m_button;
    QMenu* m_menu;
    SettingsSelectLabel* m_label;
};

} // namespace korvanel
