/*
 * Plays one video example in a web view and keeps the page's volume in step with the stored one.
 * The constructor creates and loads the view through `WebViews`; the hooks it hands over decide on
 * navigation and send the volume again after a load. `m_tornDown` gates both callers of
 * `runVolumeScript`, so no script runs once the page has ended.
 */
#include "presentation/wordvideo/YouTubeExamplePlayer.h"

#include "base/engines/WebViews.h"
#include "presentation/WordVideoProcess.h"
#include "presentation/YouTubeExamplePage.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"

#include <QPointer>
#include <QVBoxLayout>

namespace korvanel {

namespace {

const QString failureText = QStringLiteral("Не удалось открыть видео.");

} // namespace

YouTubeExamplePlayer::YouTubeExamplePlayer(const YouTubeExampleReference& reference, double volume, QWidget* parent)
    : QWidget(parent)
    , m_reference(reference)
    , m_view(nullptr)
    , m_volume(WordVideoLinks::pagePercent(volume))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const WebViews* web = WordVideoProcess::webViews();
    if (!web) {
        // Without the web views the scene cannot play; the rest of the card works.
        auto* failed = new KorvanelLabel(InterfaceText::key(failureText), this);
        failed->setAlignment(Qt::AlignCenter);
        failed->setTextStyle(KorvanelTextStyle::secondary);
        layout->addWidget(failed);
        // Counts as torn down from the start, so `setVolume` just records the percentage and the
        // destructor returns early; neither needs a view that was not made.
        m_tornDown = true;
        return;
    }
    // Guarded, so a hook called after the player is gone skips its signal or script.
    const QPointer<YouTubeExamplePlayer> self(this);
    ExampleViewHooks hooks;
    hooks.acceptNavigation = [self](const QUrl& url, bool linkClicked, bool mainFrame) {
        using YouTubeExamplePage::Navigation;
        switch (YouTubeExamplePage::navigation(url, linkClicked, mainFrame)) {
        case Navigation::accept: return true;
        // Leaves the switch like a refusal: the signal is still emitted and the page stays where
        // it is.
        case Navigation::openExternally: WordVideoLinks::openExternally(url); break;
        case Navigation::refuse: break;
        }
        if (self)
            Q_EMIT self->navigationRefused(url);
        return false;
    };
    hooks.newWindowRequested = [self](const QUrl& url, bool userInitiated) {
        // No window opens here; a link the user asked for goes to the system.
        if (userInitiated && WordVideoLinks::mayOpenExternally(url))
            WordVideoLinks::openExternally(url);
        else if (self)
            Q_EMIT self->navigationRefused(url);
    };
    hooks.loadFinished = [self](bool ok) {
        // The page was built with the volume of that moment; this brings in a change made while it
        // loaded.
        if (ok && self && !self->m_tornDown)
            self->runVolumeScript();
    };
    m_view = web->makeExampleView(std::move(hooks));
    layout->addWidget(web->exampleWidget(m_view));
    web->loadExample(m_view, YouTubeExamplePage::html(m_reference, m_volume), YouTubeExamplePage::origin());
}

YouTubeExamplePlayer::~YouTubeExamplePlayer()
{
    tearDown();
}

void YouTubeExamplePlayer::setVolume(double volume)
{
    const int percent = WordVideoLinks::pagePercent(volume);
    // Compared as percentages, so two volumes that map to the same one run no script.
    if (percent == m_volume)
        return;
    m_volume = percent;
    if (!m_tornDown)
        runVolumeScript();
}

void YouTubeExamplePlayer::runVolumeScript()
{
    ++m_volumeScripts;
    webViews()->runExampleScript(m_view, YouTubeExamplePage::volumeScript(m_volume));
}

void YouTubeExamplePlayer::tearDown()
{
    if (m_tornDown)
        return;
    m_tornDown = true;
    webViews()->endExample(m_view);
}

} // namespace korvanel
