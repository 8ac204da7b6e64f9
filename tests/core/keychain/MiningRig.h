#pragma once
// The model's screen mining against the stand-in dictionary with a scripted
// platform: a selection source, screen capture, recognition, the JPEG tool
// and the three windows, each recording how it was used. A capture or a
// recognition can be held until the test releases it (on a fake clock of
// the platform's own, apart from the model's).

#include "LookupRig.h"

#include "core/PlatformServices.h"
#include "core/ScreenCaptureAccess.h"
#include "support/FakeClock.h"

#include <QColor>
#include <QImage>

#include <chrono>
#include <memory>

namespace korvanel::testing {

// The platform's hold: held calls sleep until release().
struct Holds {
    FakeClock clock;
    bool holdCapture = false;     // the next capture waits
    bool holdRecognition = false; // the next recognition waits
    bool holdSelection = false;   // the next read of the accessibility source waits

    QCoro::Task<void> maybeHold(bool& flag)
    {
        if (!std::exchange(flag, false))
            co_return;
        QCoro::Task<void> wait = clock.sleep(std::chrono::hours(1), CancelToken());
        co_await std::move(wait);
    }
    int held() const { return clock.sleeperCount(); }
    void release() { clock.advance(std::chrono::hours(1)); }
};

class ScriptedSelectionSource : public TextSource {
public:
    ScriptedSelectionSource(bool needsBus, Holds* holds = nullptr) : m_needsBus(needsBus), m_holds(holds) {}
    QCoro::Task<std::optional<CapturedText>> extract() override
    {
        ++reads;
        if (m_holds) {
            QCoro::Task<void> hold = m_holds->maybeHold(m_holds->holdSelection);
            co_await std::move(hold);
        }
        if (failure)
            throw *failure;
        co_return selection;
    }
    bool needsAccessibility() const override { return m_needsBus; }

    std::optional<CapturedText> selection;
    std::optional<KorvanelError> failure;
    int reads = 0;

private:
    bool m_needsBus;
    Holds* m_holds;
};

class ScriptedCapture : public ScreenCapture {
public:
    explicit ScriptedCapture(Holds& holds) : m_holds(holds) {}
    QCoro::Task<QImage> captureImage(std::optional<ScreenCaptureRegion> region, bool excludingOwnWindows) override
    {
        ++captures;
        lastRegion = region;
        lastExcluding = excludingOwnWindows;
        QCoro::Task<void> hold = m_holds.maybeHold(m_holds.holdCapture);
        co_await std::move(hold);
        if (failure)
            throw *failure;
        QImage image(80, 20, QImage::Format_RGB32);
        image.fill(color);
        co_return image;
    }

    QColor color = Qt::white; // the picture on the screen
    std::optional<KorvanelError> failure;
    int captures = 0;
    std::optional<ScreenCaptureRegion> lastRegion;
    bool lastExcluding = false;

private:
    Holds& m_holds;
};

// Reads the text painted in a colour: `texts` by the picture's colour name.
class ScriptedRecognition : public TextRecognition {
public:
    explicit ScriptedRecognition(Holds& holds) : m_holds(holds) {}
    QCoro::Task<std::optional<ScreenOCRResult>> recognizeResultOffMain(QImage image) override
    {
        ++recognitions;
        QCoro::Task<void> hold = m_holds.maybeHold(m_holds.holdRecognition);
        co_await std::move(hold);
        const QString name = image.pixelColor(0, 0).name();
        if (!texts.contains(name))
            co_return std::nullopt;
        co_return result(texts.value(name));
    }

    // One line with a word per space-separated part, side by side.
    static ScreenOCRResult result(const QString& line)
    {
        ScreenOCRResult result;
        result.captured = CapturedText{line, CapturedText::Source::screenOCR, QStringLiteral("Экран")};
        ScreenOCRToken token{line, QRectF(0, 0, 1, 1), {}};
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < words.size(); ++i) {
            const double width = 1.0 / double(words.size());
            token.ranges.append({words[i], QRectF(double(i) * width, 0.25, width, 0.5)});
        }
        result.observations = {token};
        return result;
    }

    QMap<QString, QString> texts;
    int recognitions = 0;

private:
    Holds& m_holds;
};

class ScriptedCaptureTools : public MiningCaptureTools {
public:
    QCoro::Task<QByteArray> jpeg(QImage image, double maximumSize, qsizetype maximumBytes) override
    {
        ++encodings;
        lastLimits = {maximumSize, maximumBytes};
        if (tooLarge)
            throw KorvanelError::fileTooLarge();
        co_return QByteArray("JPEG ") + image.pixelColor(0, 0).name().toLatin1();
    }
    QCoro::Task<QByteArray> readingImage(QString, QString) override { throw KorvanelError::invalidResponse(); }
    QCoro::Task<MiningCapture> video(QUrl, double, double, double, CancelToken) override
    {
        throw KorvanelError::invalidResponse();
    }

    bool tooLarge = false;
    int encodings = 0;
    std::pair<double, qsizetype> lastLimits;
};

// What the windows were asked, across the windows the model made.
struct WindowLog {
    int selectorsMade = 0;
    int selections = 0;
    int panelsMade = 0;
    int panelShows = 0;
    int overlayShows = 0;
    int overlayHides = 0;
    bool overlayVisible = false;
    QList<OCROverlayToken> overlayTokens;
    OCRTextOverlayController::SelectHandler onSelect;
    // The selector's answer: a region, nothing (cancelled), or a failure.
    std::optional<ScreenCaptureRegion> region;
    std::optional<KorvanelError> selectorFailure;
};

class ScriptedSelector : public ScreenRegionSelector {
public:
    explicit ScriptedSelector(std::shared_ptr<WindowLog> log) : m_log(std::move(log)) {}
    QCoro::Task<std::optional<ScreenCaptureRegion>> select() override
    {
        ++m_log->selections;
        if (m_log->selectorFailure)
            throw *m_log->selectorFailure;
        co_return m_log->region;
    }

private:
    std::shared_ptr<WindowLog> m_log;
};

class ScriptedPanel : public MiningPanelController {
public:
    explicit ScriptedPanel(std::shared_ptr<WindowLog> log) : m_log(std::move(log)) {}
    void show() override { ++m_log->panelShows; }

private:
    std::shared_ptr<WindowLog> m_log;
};

class ScriptedOverlay : public OCRTextOverlayController {
public:
    explicit ScriptedOverlay(std::shared_ptr<WindowLog> log) : m_log(std::move(log)) {}
    void show(QList<OCROverlayToken> tokens, SelectHandler onSelect) override
    {
        ++m_log->overlayShows;
        m_log->overlayVisible = true;
        m_log->overlayTokens = std::move(tokens);
        m_log->onSelect = std::move(onSelect);
    }
    void hide() override
    {
        ++m_log->overlayHides;
        m_log->overlayVisible = false;
    }

private:
    std::shared_ptr<WindowLog> m_log;
};

inline const QString ownName = QStringLiteral("Korvanel");

class MiningRig : public LookupRig {
public:
    MiningRig()
    {
        ScreenCaptureAccess::setPreflightSource([] { return true; });
        PlatformServices platform;
        platform.textSources = {accessibility, primary};
        platform.isAccessibilityTrusted = [this] { return trusted; };
        platform.ownApplicationName = [] { return ownName; };
        platform.screenCapture = capture;
        platform.textRecognition = recognition;
        platform.captureTools = tools;
        const std::shared_ptr<WindowLog> log = windows;
        platform.makeRegionSelector = [log] {
            ++log->selectorsMade;
            return std::make_unique<ScriptedSelector>(log);
        };
        platform.makeMiningPanel = [log](KorvanelModel&) {
            ++log->panelsMade;
            return std::make_unique<ScriptedPanel>(log);
        };
        platform.makeOCROverlay = [log] { return std::make_unique<ScriptedOverlay>(log); };
        // The same account, on a model with this platform.
        peer.reset();
        model = std::make_unique<KorvanelModel>(*settings, clock, tokenStore, std::move(platform));
        peer = std::make_unique<KorvanelModelTestPeer>(*model);
    }
    ~MiningRig()
    {
        peer.reset();
        model.reset();
        ScreenCaptureAccess::setPreflightSource({});
    }

    // A selection in another application.
    void select(const QString& text, std::optional<QString> title = QStringLiteral("Firefox"))
    {
        accessibility->selection = CapturedText{text, CapturedText::Source::accessibility, std::move(title)};
    }

    // Runs mine() to its end.
    std::shared_ptr<TaskOutcome<void>> mine() { return run(model->mine()); }

    // One monitor tick of `interval`, and the lookup it may start to its end.
    void tick(std::chrono::milliseconds interval)
    {
        clock.advance(interval);
        (void)QTest::qWaitFor([&] { return !model->isWorking(); }, kNetworkWait); // callers check the state
    }

    bool trusted = true;
    Holds holds;
    std::shared_ptr<ScriptedSelectionSource> accessibility = std::make_shared<ScriptedSelectionSource>(true, &holds);
    std::shared_ptr<ScriptedSelectionSource> primary = std::make_shared<ScriptedSelectionSource>(false);
    std::shared_ptr<ScriptedCapture> capture = std::make_shared<ScriptedCapture>(holds);
    std::shared_ptr<ScriptedRecognition> recognition = std::make_shared<ScriptedRecognition>(holds);
    std::shared_ptr<ScriptedCaptureTools> tools = std::make_shared<ScriptedCaptureTools>();
    std::shared_ptr<WindowLog> windows = std::make_shared<WindowLog>();
};

// Stands for a monitor that runs until it is cancelled.
inline QCoro::Task<void> runUntilCancelled(Clock& clock, CancelToken token)
{
    QCoro::Task<void> sleeping = clock.sleep(std::chrono::hours(24), token);
    co_await std::move(sleeping);
}

inline ScreenCaptureRegion region(double x = 100, double y = 200, double w = 400, double h = 100)
{
    return ScreenCaptureRegion{7, QRectF(x, y, w, h)};
}

} // namespace korvanel::testing
