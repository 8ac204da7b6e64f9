#include "core/KorvanelModel.h"

#include "core/ErrorText.h"
#include "core/ScreenCaptureAccess.h"
#include "core/TextCapturePipeline.h"
#include "client/KorvanelError.h"
#include "model/KorvanelLocalization.h"

#include <QGuiApplication>

// The mining command: the selection of the front application first, else a
// region the user drags over the screen, captured without this
// application's windows and recognised; then the lookup for the panel and
// a monitor that follows the selection or the region. `isWorking` covers the
// whole pass. The platform is reached only through `m_platform`; the model
// may go away while the command waits, so it is looked at again after every
// await.

namespace korvanel {

QList<TextSource*> KorvanelModel::selectionSources(bool trusted) const
{
    QList<TextSource*> sources;
    for (const std::shared_ptr<TextSource>& source : m_platform.textSources) {
        if (source && !source->readsScreen() && (trusted || !source->needsAccessibility()))
            sources.append(source.get());
    }
    return sources;
}

bool KorvanelModel::isOwnApplication(const std::optional<QString>& sourceTitle) const
{
    const QString own =
        m_platform.ownApplicationName ? m_platform.ownApplicationName() : QGuiApplication::applicationDisplayName();
    // Two absent names are the same name.
    if (!sourceTitle)
        return own.isEmpty();
    return *sourceTitle == own;
}

void KorvanelModel::showMiningPanel()
{
    if (!m_miningPanel && m_platform.makeMiningPanel)
        m_miningPanel = m_platform.makeMiningPanel(*this);
    if (m_miningPanel)
        m_miningPanel->show();
}

QCoro::Task<void> KorvanelModel::mine()
{
    if (m_account.isWorking)
        co_return;
    const QPointer<KorvanelModel> self(this);
    setIsWorking(true);
    // The dictionary screen's status before the command: a lookup for the
    // panel alone leaves the screen's results, and so gives it back.
    const QString statusBefore = m_status;
    const QString reading = KorvanelLocalization::text(QStringLiteral("Считываю текст…"));
    setStatus(reading);
    setMiningStatus(reading);
    const auto finish = [this](const QString& message) {
        setStatus(message);
        setMiningStatus(message);
        setIsWorking(false);
    };

    // The selection. Without the accessibility bus only the sources that do
    // not need it are asked, and their failures are not shown.
    const bool trusted = m_platform.isAccessibilityTrusted && m_platform.isAccessibilityTrusted();
    // The sources stay alive while they are read, whatever happens to the model.
    const QList<std::shared_ptr<TextSource>> keepSources = m_platform.textSources;
    QCoro::Task<TextCapturePipeline::Outcome> selectionRun = TextCapturePipeline::run(selectionSources(trusted));
    TextCapturePipeline::Outcome selection = co_await std::move(selectionRun);
    if (!self)
        co_return;
    if (!trusted)
        selection.lastError = nullptr;
    std::optional<CapturedText> captured = std::move(selection.captured);
    // A selection made in one of this application's windows is not mined.
    if (captured && captured->source == CapturedText::Source::accessibility && isOwnApplication(captured->sourceTitle))
        captured.reset();

    if (captured) {
        m_ocrMiningContext.reset();
        showMiningPanel();
    } else {
        if (!ScreenCaptureAccess::preflight() && !ScreenCaptureAccess::preflight()) {
            // There is no permission to request on X11; the text says what is missing.
            finish(KorvanelError::permission(QStringLiteral("Запись экрана")).errorDescription());
            co_return;
        }

        if (!m_screenRegionSelector && m_platform.makeRegionSelector)
            m_screenRegionSelector = m_platform.makeRegionSelector();
        std::optional<ScreenCaptureRegion> region;
        std::exception_ptr failure;
        if (m_screenRegionSelector) {
            try {
                QCoro::Task<std::optional<ScreenCaptureRegion>> selecting = m_screenRegionSelector->select();
                region = co_await std::move(selecting);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
        }
        if (failure) {
            finish(errorText(failure));
            co_return;
        }
        if (!region) {
            finish(KorvanelLocalization::text(QStringLiteral("Сканирование отменено.")));
            co_return;
        }

        m_miningScreenRegion = region;
        std::optional<ScreenOCRResult> result;
        QImage image;
        try {
            if (!m_platform.screenCapture)
                throw KorvanelError::permission(QStringLiteral("Запись экрана"));
            const std::shared_ptr<ScreenCapture> capture = m_platform.screenCapture;
            QCoro::Task<QImage> capturing = capture->captureImage(*region, true);
            image = co_await std::move(capturing);
            if (!self)
                co_return;
            if (const std::shared_ptr<TextRecognition> recognition = m_platform.textRecognition) {
                QCoro::Task<std::optional<ScreenOCRResult>> recognising = recognition->recognizeResultOffMain(image);
                result = co_await std::move(recognising);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            finish(errorText(failure));
            co_return;
        }

        if (!result) {
            showMiningPanel();
            const QString message =
                selection.lastError ? errorText(selection.lastError) : KorvanelError::noTextSource().errorDescription();
            m_selectionMonitorTask.cancel();
            hideOCROverlay();
            setMiningOCRTokens({});
            finish(message);
            co_return;
        }

        QByteArray jpeg;
        try {
            if (!m_platform.captureTools)
                throw KorvanelError::fileTooLarge();
            const std::shared_ptr<MiningCaptureTools> tools = m_platform.captureTools;
            QCoro::Task<QByteArray> encoding =
                tools->jpeg(image, MiningCaptureTools::pictureMaximumSize, MiningCaptureTools::pictureMaximumBytes);
            jpeg = co_await std::move(encoding);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            finish(errorText(failure));
            co_return;
        }
        m_ocrMiningContext = OCRMiningContext{QUuid::createUuid(), jpeg, result->captured.normalized(), std::nullopt};
        setMiningOCRTokens(overlayTokens(result->observations, *region));
        updateOCROverlay();
        showMiningPanel();
        captured = result->captured;
    }

    // The lookup: a recognised region for the panel alone, with the framed
    // words as its queries; a selection for the dictionary screen too.
    const bool fromScreen = captured->source == CapturedText::Source::screenOCR;
    std::optional<QStringList> ocrQueries;
    if (fromScreen) {
        QStringList words;
        for (const OCROverlayToken& token : m_miningOCRTokens)
            words.append(token.text);
        ocrQueries = words;
    }
    const CapturedText lookedUp = *captured;
    QCoro::Task<void> lookup = performLookup(lookedUp, fromScreen ? LookupDestination::mining : LookupDestination::mainAndMining,
                                             std::nullopt, ocrQueries, false, m_lifetime.token());
    co_await std::move(lookup);
    if (!self)
        co_return;
    // That lookup wrote only the panel's status; the screen's "Считываю
    // текст…" would stay after the work has ended.
    if (fromScreen && m_status == reading)
        setStatus(statusBefore);

    if (lookedUp.source == CapturedText::Source::accessibility) {
        startSelectionMonitoring();
    } else {
        if (m_isAutoOCR)
            startOCRMonitoring();
        // Starting the monitor hides the boxes; they are drawn again.
        if (fromScreen)
            updateOCROverlay();
    }
    setIsWorking(false);
}

} // namespace korvanel
