#include "core/KorvanelModel.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "core/ScreenImageSignature.h"
#include "core/TextCapturePipeline.h"

#include <cmath>

// The two monitors that keep the mining panel following the screen after a
// mining command: the selection every 0.3 s, and the dragged region every
// 0.35 s (only with automatic OCR), which is recognised again only when its
// picture changed and looked up only when its text changed. Each runs as one
// task of a TaskHandle and holds the model through a QPointer.
//
// A tick may wait for the platform (the selection read, the capture, the
// recognition, the JPEG). After every such wait it looks again: the task
// still wanted, no other operation begun meanwhile (`isWorking`), and, for
// the OCR monitor, the region still the one it captured. When any of them
// fails the tick is skipped, as if it had not run, so a tick that outlived
// clipboard mining or a new command never writes over their state.

namespace korvanel {

namespace {

constexpr std::chrono::milliseconds selectionInterval{300};
constexpr std::chrono::milliseconds ocrInterval{350};

} // namespace

void KorvanelModel::startSelectionMonitoring()
{
    m_selectionMonitorTask.cancel();
    m_lastMonitoredSelection.reset();
    if (m_miningCapturedText && m_miningCapturedText->source == CapturedText::Source::accessibility)
        m_lastMonitoredSelection = m_miningCapturedText->normalized();
    m_selectionMonitorTask.start([this](CancelToken token) { return runSelectionMonitor(QPointer<KorvanelModel>(this), token); });
}

QCoro::Task<void> KorvanelModel::runSelectionMonitor(QPointer<KorvanelModel> model, CancelToken token)
{
    const auto wanted = [&model, &token] { return model && !token.isCancelled(); };
    while (wanted()) {
        try {
            QCoro::Task<void> sleeping = model->m_clock.sleep(selectionInterval, token);
            co_await std::move(sleeping);
        } catch (const CancelledError&) {
            co_return;
        } catch (...) {
        }
        if (!wanted())
            co_return;
        if (model->isWorking())
            continue;

        const bool trusted = model->m_platform.isAccessibilityTrusted && model->m_platform.isAccessibilityTrusted();
        // The sources stay alive while the read runs, whatever happens to the model.
        const QList<std::shared_ptr<TextSource>> keep = model->m_platform.textSources;
        TextCapturePipeline::Outcome read;
        try {
            QCoro::Task<TextCapturePipeline::Outcome> reading = TextCapturePipeline::run(model->selectionSources(trusted));
            read = co_await std::move(reading);
        } catch (...) {
            if (!wanted())
                co_return;
            continue;
        }
        if (!wanted())
            co_return;
        if (model->isWorking() || !read.captured)
            continue;
        const QString text = read.captured->normalized();
        if (text.isEmpty() || text == model->m_lastMonitoredSelection)
            continue;

        model->m_lastMonitoredSelection = text;
        model->setIsWorking(true);
        QCoro::Task<void> lookup =
            model->performLookup(*read.captured, LookupDestination::mainAndMining, std::nullopt, std::nullopt, false, token);
        co_await std::move(lookup);
        if (!model)
            co_return;
        model->setIsWorking(false);
    }
}

void KorvanelModel::startOCRMonitoring()
{
    stopOCRMonitoring();
    m_ocrMonitorTask.start([this](CancelToken token) { return runOCRMonitor(QPointer<KorvanelModel>(this), token); });
}

void KorvanelModel::stopOCRMonitoring()
{
    m_ocrMonitorTask.cancel();
    m_lastOCRImageSignature.reset();
    m_lastOCRText.reset();
    hideOCROverlay();
}

void KorvanelModel::miningPanelClosed()
{
    m_selectionMonitorTask.cancel();
    stopOCRMonitoring();
    setMiningOCRTokens({});
}

QCoro::Task<void> KorvanelModel::runOCRMonitor(QPointer<KorvanelModel> model, CancelToken token)
{
    const auto wanted = [&model, &token] { return model && !token.isCancelled(); };
    while (wanted()) {
        try {
            QCoro::Task<void> sleeping = model->m_clock.sleep(ocrInterval, token);
            co_await std::move(sleeping);
        } catch (const CancelledError&) {
            co_return;
        } catch (...) {
        }
        if (!wanted())
            co_return;
        if (model->isWorking() || !model->m_miningScreenRegion)
            continue;
        const ScreenCaptureRegion region = *model->m_miningScreenRegion;
        const std::shared_ptr<ScreenCapture> capture = model->m_platform.screenCapture;
        const std::shared_ptr<TextRecognition> recognition = model->m_platform.textRecognition;
        const std::shared_ptr<MiningCaptureTools> tools = model->m_platform.captureTools;
        if (!capture || !recognition || !tools)
            continue;
        // What the tick found before it began, put back when it is skipped.
        const std::optional<quint64> earlierSignature = model->m_lastOCRImageSignature;
        const std::optional<QString> earlierText = model->m_lastOCRText;
        const auto current = [&] { return !model->isWorking() && model->m_miningScreenRegion == region; };
        const auto skip = [&] {
            model->m_lastOCRImageSignature = earlierSignature;
            model->m_lastOCRText = earlierText;
        };

        QImage image;
        try {
            QCoro::Task<QImage> capturing = capture->captureImage(region, true);
            image = co_await std::move(capturing);
        } catch (...) {
            if (!wanted())
                co_return;
            continue;
        }
        if (!wanted())
            co_return;
        if (!current())
            continue;
        const quint64 signature = ScreenImageSignature::make(image);
        if (model->m_lastOCRImageSignature == signature)
            continue;
        model->m_lastOCRImageSignature = signature;

        std::optional<ScreenOCRResult> result;
        try {
            QCoro::Task<std::optional<ScreenOCRResult>> recognising = recognition->recognizeResultOffMain(image);
            result = co_await std::move(recognising);
        } catch (...) {
            if (!wanted())
                co_return;
            if (current())
                continue; // a failed recognition is not tried again on the same picture
            skip();
            continue;
        }
        if (!wanted())
            co_return;
        if (!current()) {
            skip();
            continue;
        }
        if (!result) {
            model->hideOCROverlay();
            continue;
        }
        const QString text = result->captured.normalized();
        if (text == model->m_lastOCRText) {
            model->hideOCROverlay();
            continue;
        }
        model->m_lastOCRText = text;

        QByteArray jpeg;
        try {
            QCoro::Task<QByteArray> encoding =
                tools->jpeg(image, MiningCaptureTools::pictureMaximumSize, MiningCaptureTools::pictureMaximumBytes);
            jpeg = co_await std::move(encoding);
        } catch (...) {
            if (!wanted())
                co_return;
            if (!current())
                skip();
            continue;
        }
        if (!wanted())
            co_return;
        if (!current()) {
            skip();
            continue;
        }
        model->m_ocrMiningContext = OCRMiningContext{QUuid::createUuid(), jpeg, text, std::nullopt};
        model->setMiningOCRTokens(overlayTokens(result->observations, region));
        model->updateOCROverlay();

        model->setIsWorking(true);
        // A panel the user closed stays closed.
        if (!model->m_miningPanel)
            model->showMiningPanel();
        QStringList words;
        for (const OCROverlayToken& word : model->m_miningOCRTokens)
            words.append(word.text);
        QCoro::Task<void> lookup =
            model->performLookup(result->captured, LookupDestination::mining, std::nullopt, words, false, token);
        co_await std::move(lookup);
        if (!model)
            co_return;
        model->setIsWorking(false);
    }
}

void KorvanelModel::updateOCROverlay()
{
    if (m_miningOCRTokens.isEmpty()) {
        hideOCROverlay();
        return;
    }
    if (!m_ocrOverlay && m_platform.makeOCROverlay)
        m_ocrOverlay = m_platform.makeOCROverlay();
    if (!m_ocrOverlay)
        return;
    const QPointer<KorvanelModel> self(this);
    m_ocrOverlay->show(m_miningOCRTokens, [self](const OCROverlayToken& token) {
        if (self)
            self->selectOCRToken(token);
    });
}

void KorvanelModel::hideOCROverlay()
{
    if (m_ocrOverlay)
        m_ocrOverlay->hide();
}

QList<OCROverlayToken> KorvanelModel::overlayTokens(const QList<ScreenOCRToken>& observations, const ScreenCaptureRegion& region)
{
    QList<OCROverlayToken> tokens;
    QSet<QString> ids;
    for (const ScreenOCRToken& line : observations) {
        for (const ScreenOCRToken::Part& word : line.ranges) {
            const QRectF rect = region.screenRectOfNormalizedBox(word.boundingBox).adjusted(-2, -2, 2, 2);
            if (!(rect.width() > 2 && rect.height() > 2))
                continue;
            // std::round takes halves away from zero.
            const QString id = word.text + u'-' + QString::number(qint64(std::round(rect.x()))) + u'-'
                + QString::number(qint64(std::round(rect.y())));
            if (ids.contains(id))
                continue;
            ids.insert(id);
            tokens.append(OCROverlayToken{id, word.text, rect});
        }
    }
    return tokens;
}

} // namespace korvanel
