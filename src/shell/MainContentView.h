#pragma once
// What the window shows once signed in: the sidebar of the eight modules
// beside the module container. It starts the model when it first appears
// and runs one load task keyed on the selected module: a new selection
// cancels the load still running for the previous one.

#include "base/Cancellation.h"
#include "base/TaskHandle.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QSplitter;

namespace korvanel {

class KorvanelModel;
class ModuleContainerView;
class SettingsStore;
class SidebarView;

class MainContentView : public QWidget {
    Q_OBJECT
public:
    // What runs for the selected module; empty means the model's loadCurrentModule().
    using ModuleLoader = std::function<QCoro::Task<void>(CancelToken)>;

    // `model` and `settings` must outlive the view.
    MainContentView(KorvanelModel& model, SettingsStore& settings, ModuleLoader loader = {}, QWidget* parent = nullptr);
    ~MainContentView() override;

    SidebarView* sidebar() const { return m_sidebar; }
    ModuleContainerView* container() const { return m_container; }
    // Whether the load for the selected module is still running.
    bool isModuleLoadRunning() const { return m_moduleLoad.isRunning(); }

    static constexpr int minimumWidth = 980;
    static constexpr int minimumHeight = 680;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startModuleLoad();

    KorvanelModel& m_model;
    ModuleLoader m_loader;
    SidebarView* m_sidebar;
    ModuleContainerView* m_container;
    QSplitter* m_split;
    bool m_appeared = false;
    TaskHandle m_moduleLoad; // last: cancelled before the rest goes
};

} // namespace korvanel
