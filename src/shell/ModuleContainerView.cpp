#include "shell/ModuleContainerView.h"

#include "base/SettingsStore.h"
#include "core/KorvanelModel.h"
#include "deckviews/DecksModuleView.h"
#include "library/BookReaderState.h"
#include "library/BooksModuleView.h"
#include "library/LocalMediaLibrary.h"
#include "manga/MangaModuleView.h"
#include "manga/MangaReaderState.h"
#include "presentation/MiningModuleView.h"
#include "review/ReviewModuleView.h"
#include "shell/AppSettingsModuleView.h"
#include "shell/DashboardModuleView.h"
#include "ui/KeyboardFocus.h"
#include "ui/KorvanelStyles.h"
#include "video/LocalVideoPlayerState.h"
#include "video/VideoLibraryModuleView.h"
#include "video/VideoModuleValues.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvanel {

ModuleContainerView::ModuleContainerView(KorvanelModel& model, SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_settings(settings)
    , m_stack(new QStackedWidget)
    , m_empty(new QWidget)
    , m_mediaLibrary(std::make_unique<LocalMediaLibrary>())
    , m_bookReader(std::make_unique<BookReaderState>())
    , m_videoPlayer(std::make_unique<LocalVideoPlayerState>(settings))
    , m_videoValues(std::make_unique<VideoModuleValues>())
    , m_mangaReaderState(std::make_unique<MangaReaderState>())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new KorvanelDivider);
    column->addWidget(m_stack, 1);
    m_stack->addWidget(m_empty);

    // The stored volume and the player stay in step (the player stores its own changes).
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (key != LocalVideoPlayerState::volumeKey)
            return;
        const double volume = m_settings.number(key).value_or(1.0);
        if (volume != m_videoPlayer->volume())
            m_videoPlayer->setVolume(volume);
    });
    connect(&m_model, &KorvanelModel::selectedModuleChanged, this, &ModuleContainerView::showSelectedModule);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &ModuleContainerView::applicationWillTerminate);
    // The desktop session asks for unsaved data before it ends; whether the
    // process then gets a quit, SIGTERM or nothing, the state is stored. Qt
    // wants this handled directly, inside the session manager's call.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::commitDataRequest, this, &ModuleContainerView::applicationWillTerminate,
                Qt::DirectConnection);
    showSelectedModule();
}

ModuleContainerView::~ModuleContainerView()
{
    // The screens end (and store what they hold) while the library and the
    // readers' states are still there.
    delete m_stack;
}

ModuleContainerView::ScreenFactory ModuleContainerView::factoryFor(KorvanelModule module) const
{
    // One line per module screen.
    switch (module) {
    case KorvanelModule::dashboard: return [this] { return new DashboardModuleView(m_model); };
    case KorvanelModule::review: return [this] { return new ReviewModuleView(m_model, m_settings); };
    case KorvanelModule::mining: return [this] { return new MiningModuleView(m_model, m_settings); };
    case KorvanelModule::decks: return [this] { return new DecksModuleView(m_model, m_settings); };
    case KorvanelModule::video:
        return
            [this] { return new VideoLibraryModuleView(m_model, *m_mediaLibrary, *m_videoPlayer, *m_videoValues, m_settings); };
    case KorvanelModule::books:
        return [this] { return new BooksModuleView(*m_bookReader, *m_mediaLibrary, m_model, m_settings); };
    case KorvanelModule::manga:
        return [this] { return new MangaModuleView(m_model, m_settings, *m_mediaLibrary, *m_mangaReaderState); };
    case KorvanelModule::appSettings: return [this] { return new AppSettingsModuleView(m_model, m_settings); };
    }
    return {};
}

QWidget* ModuleContainerView::currentScreen() const
{
    return m_stack->currentWidget();
}

bool ModuleContainerView::isFreshEachTime(KorvanelModule module)
{
    // The decks screen reads its covers afresh with every showing; the
    // video screen starts its view state afresh (leaving it stores the
    // position), while the player and the open video stay here; so does the
    // manga screen (its reader state stays).
    return module == KorvanelModule::decks || module == KorvanelModule::video || module == KorvanelModule::manga;
}

void ModuleContainerView::showSelectedModule()
{
    const KorvanelModule module = m_model.selectedModule();
    // A screen made fresh each time goes when its module is left.
    for (auto it = m_screens.begin(); it != m_screens.end();) {
        if (isFreshEachTime(it.key()) && (it.key() != module || m_current != module)) {
            m_stack->removeWidget(it.value());
            it.value()->deleteLater();
            it = m_screens.erase(it);
        } else {
            ++it;
        }
    }
    m_current = module;
    QWidget* screen = m_screens.value(module);
    if (!screen) {
        if (const ScreenFactory factory = factoryFor(module)) {
            screen = factory();
            m_stack->addWidget(screen);
            m_screens.insert(module, screen);
        }
    }
    m_stack->setCurrentWidget(screen ? screen : m_empty);
}

void ModuleContainerView::focusCurrentScreen(Qt::FocusReason reason)
{
    QWidget* screen = currentScreen();
    if (!screen || !screen->isVisible())
        return;
    if (!KeyboardFocus::focusFirstTabStop(screen, reason))
        screen->setFocus(reason);
}

void ModuleContainerView::applicationWillTerminate()
{
    // Runs synchronously before the application ends (also on SIGTERM and
    // SIGINT, and when the desktop session asks for unsaved data) and
    // starts no task; running it twice stores the same state twice. The
    // video player's position goes into the library before it is saved,
    // unless a saved position is still being restored.
    if (const std::optional<QUuid> open = m_videoValues->selectedItemID(); open && !m_videoPlayer->isRestoringPosition()) {
        const double time = m_videoPlayer->currentTime();
        const double duration = m_videoPlayer->duration();
        m_mediaLibrary->update(*open, false, [time, duration](LocalMediaItem& item) {
            item.videoTime = time;
            if (duration > 0)
                item.videoDuration = duration;
        });
    }
    m_mediaLibrary->save();
}

void ModuleContainerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    KorvanelStyles::paintCanvas(painter, rect(), KorvanelEnvironment::of(this));
}

} // namespace korvanel
