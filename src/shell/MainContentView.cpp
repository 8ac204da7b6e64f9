/*
 * Puts the sidebar and the module container in one splitter and decides when the selected module's
 * load runs. The first show starts the model and then the first load; after that, each
 * selectedModuleChanged signal starts another through the same task handle. Showing the view again
 * does neither.
 */
#include "shell/MainContentView.h"

#include "core/KorvanelModel.h"
#include "shell/ModuleContainerView.h"
#include "shell/SidebarView.h"

#include <QHBoxLayout>
#include <QSplitter>

namespace korvanel {

MainContentView::MainContentView(KorvanelModel& model, SettingsStore& settings, ModuleLoader loader, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_loader(std::move(loader))
    , m_sidebar(new SidebarView(model, SidebarView::mainModules()))
    , m_container(new ModuleContainerView(model, settings))
    , m_split(new QSplitter(Qt::Horizontal))
{
    setMinimumSize(minimumWidth, minimumHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_split->setChildrenCollapsible(false);
    m_split->addWidget(m_sidebar);
    m_split->addWidget(m_container);
    // Extra width goes to the container: widening the window by 200 pixels leaves the sidebar as
    // it was.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    layout->addWidget(m_split);

    // A selection made before the first show starts no load here; showEvent() loads whatever is
    // selected by then.
    connect(&m_model, &KorvanelModel::selectedModuleChanged, this, [this] {
        if (m_appeared)
            startModuleLoad();
    });
}

MainContentView::~MainContentView() = default;

void MainContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    m_model.start();
    startModuleLoad();
    // The window's content is new (at start, after the sign-in): the keys
    // go to the selected module, once its screen is laid out and shown.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The view may have been hidden again before this queued call runs.
            if (isVisible())
                m_container->focusCurrentScreen(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void MainContentView::startModuleLoad()
{
    if (m_loader) {
        m_moduleLoad.start(m_loader);
        return;
    }
    m_moduleLoad.start([this](CancelToken token) { return m_model.loadCurrentModule(token); });
}

} // namespace korvanel
