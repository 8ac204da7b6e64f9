// The window as it reaches the X server: the login screen and the signed-in
// main window in the light and the dark scheme, the keyboard focus on a
// dashboard card and on "Знаю" in the dark scheme, the login screen showing the
// service's refusal (a 401) and with the keyboard focus on "Войти", grabbed
// from the screen after they are exposed and kept as PNG files under the
// build folder. A frame of
// one colour fails (a broken paint path shows nothing but the background),
// and so does a light window that is dark or a dark one that is light.

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "shell/ContentView.h"
#include "ui/KorvanelAccentButton.h"
#include "shell/KorvanelMainWindow.h"
#include "shell/LoginView.h"
#include "shell/MainContentView.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelLabel.h"
#include "ui/SettingsPickerMenu.h"
#include "ui/SettingsSection.h"
#include "shell/ActivityChart.h"
#include "shell/AppSettingsModuleView.h"
#include "shell/DashboardModuleView.h"
#include "shell/InterfaceLanguageFollower.h"
#include "shell/ModuleContainerView.h"
#include "review/ReviewModuleView.h"
#include "review/SavedSceneImage.h"
#include "support/SampleAccount.h"
#include "support/FakeClock.h"
#include "support/LocalizationStore.h"
#include "support/ScreenPictures.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <QScopeGuard>

#include <memory>
#include <optional>

using namespace korvanel;

namespace {

void clearStoredToken()
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("clear"), QStringLiteral("service"), QStringLiteral("local.korvanel.mac"),
                QStringLiteral("account"), QStringLiteral("api-token")});
    tool.waitForFinished(30000);
}

// The mean lightness (0…255) of the whole frame.
double meanLightness(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(line[x]);
    }
    return image.isNull() ? 0 : sum / (double(image.width()) * image.height());
}

// Counts a widget's paints since it was last shown.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    int paintsSinceShow() const { return m_paints; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            m_paints = 0;
        else if (event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }

private:
    int m_paints = 0;
};

} // namespace

class ScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(QDir().mkpath(QStringLiteral(KORVANEL_SCREENSHOT_DIR)));
        m_service = std::make_unique<StandInService>();
        ServiceEndpointTestSeam::pointAt(*m_service);
        setPreferredLanguagesSource([] { return QStringList{QStringLiteral("ru-RU")}; });
    }
    void cleanupTestCase()
    {
        setPreferredLanguagesSource({});
        ServiceEndpointTestSeam::reset();
        m_service.reset();
    }

    void theWindowPaints_data()
    {
        QTest::addColumn<QString>("themeMode");
        QTest::addColumn<QString>("scene");
        QTest::newRow("login-light") << QStringLiteral("light") << QStringLiteral("login");
        QTest::newRow("login-dark") << QStringLiteral("dark") << QStringLiteral("login");
        QTest::newRow("main-light") << QStringLiteral("light") << QStringLiteral("main");
        QTest::newRow("main-dark") << QStringLiteral("dark") << QStringLiteral("main");
        QTest::newRow("login-error") << QStringLiteral("light") << QStringLiteral("error");
        QTest::newRow("login-focus") << QStringLiteral("light") << QStringLiteral("focus");
    }
    void theWindowPaints()
    {
        QFETCH(QString, themeMode);
        QFETCH(QString, scene);
        // The service refuses the token: the first sync signs out again and
        // the login screen shows the service's message as sent.
        if (scene == QStringLiteral("error")) {
            m_service->setFallback([](const StandInRequest&) {
                return StandInResponse::json(
                    QByteArrayLiteral(
                        "{\"message\":\"Токен недействителен или отозван. Создайте новый токен в настройках профиля на сайте и вставьте его сюда.\"}"),
                    401);
            });
        }
        const auto restore =
            qScopeGuard([this] { m_service->setFallback([](const StandInRequest&) { return StandInResponse(404); }); });

        clearStoredToken();
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        settings.set(QStringLiteral("themeMode"), themeMode);
        LocalizationStore localization(settings);
        FakeClock clock;
        KeychainTokenStore tokenStore;
        KorvanelModel model(settings, clock, tokenStore);
        KorvanelMainWindow window(model, settings);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        ContentView* content = window.contentView();
        if (scene == QStringLiteral("main") || scene == QStringLiteral("error")) {
            LoginView* login = content->loginView();
            QVERIFY(login);
            QTest::keyClicks(login->tokenField(), QStringLiteral("kv_screenshot_test"));
            QTest::mouseClick(login->signInButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(content->mainContent() && content->mainContent()->isVisible(), kNetworkWait);
        }
        if (scene == QStringLiteral("main")) {
            // The switch cross-fades; the frame is taken once it has ended.
            QTRY_VERIFY_WITH_TIMEOUT(!content->switchAnimation(), kNetworkWait);
            QTRY_VERIFY_WITH_TIMEOUT(!content->loginView(), kNetworkWait);
        } else if (scene == QStringLiteral("error")) {
            QTRY_VERIFY_WITH_TIMEOUT(content->loginView() && content->loginView()->statusLabel()->isVisible(), kNetworkWait);
            QTRY_VERIFY_WITH_TIMEOUT(!content->switchAnimation() && !content->mainContent(), kNetworkWait);
            QVERIFY2(content->loginView()->statusLabel()->text().startsWith(QStringLiteral("Korvanel API (401): Токен")),
                     qPrintable(content->loginView()->statusLabel()->text()));
        } else {
            QVERIFY(content->loginView());
        }
        if (scene == QStringLiteral("focus")) {
            LoginView* login = content->loginView();
            QTest::keyClicks(login->tokenField(), QStringLiteral("kv_screenshot_test"));
            window.activateWindow(); // Xvfb has no window manager to do it
            QVERIFY(QTest::qWaitForWindowActive(&window));
            login->signInButton()->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(KorvanelFocusRing::shownFor(login->signInButton()));
        }

        // The first frames may still be on their way to the server: wait
        // for one that is not blank. The last frame is kept either way, so
        // a failing run leaves its picture behind.
        QImage frame;
        // With the focus on "Войти", the frame must also show its ring (in
        // the accent colour, just left of the button).
        std::optional<QPoint> ringPoint;
        QColor accent;
        if (scene == QStringLiteral("focus")) {
            QWidget* signIn = content->loginView()->signInButton();
            ringPoint = signIn->mapTo(&window, QPoint(-2, signIn->height() / 2)) * window.devicePixelRatio();
            accent = KorvanelFocusRing::shownFor(signIn)->color();
        }
        const auto painted = [&] {
            frame = grabFromScreen(window);
            if (ringPoint && !frame.isNull()) {
                const QColor seen = frame.pixelColor(*ringPoint);
                if (std::max({std::abs(seen.red() - accent.red()), std::abs(seen.green() - accent.green()),
                              std::abs(seen.blue() - accent.blue())})
                    > 24)
                    return false;
            }
            return distinctColours(frame, 16) >= 16;
        };
        const bool wasPainted = QTest::qWaitFor(painted, 5000);
        const QString name = QStringLiteral(KORVANEL_SCREENSHOT_DIR "/%1.png").arg(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(frame.save(name), qPrintable(name));
        QVERIFY2(wasPainted, "the window's frame is blank");
        QCOMPARE(frame.size(), window.size() * window.devicePixelRatio());

        const double lightness = meanLightness(frame);
        if (themeMode == QStringLiteral("light"))
            QVERIFY2(lightness > 160, qPrintable(QString::number(lightness)));
        else
            QVERIFY2(lightness < 96, qPrintable(QString::number(lightness)));
    }

    // The dashboard of the sample account, loaded in full, with the heat
    // map's tooltip open on a Friday.
    void theDashboardPaints_data()
    {
        QTest::addColumn<QString>("themeMode");
        QTest::newRow("dashboard-light") << QStringLiteral("light");
        QTest::newRow("dashboard-dark") << QStringLiteral("dark");
    }
    void theDashboardPaints()
    {
        QFETCH(QString, themeMode);

        clearStoredToken();
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        settings.set(QStringLiteral("themeMode"), themeMode);
        LocalizationStore localization(settings);
        InterfaceLanguageFollower language(settings); // the interface locale, as main() applies it
        FakeClock clock;
        StandInService sample;
        SampleAccount::install(sample, clock.now());
        ServiceEndpointTestSeam::pointAt(sample);
        const auto pointBack = qScopeGuard([this] { ServiceEndpointTestSeam::pointAt(*m_service); });
        KeychainTokenStore tokenStore;
        KorvanelModel model(settings, clock, tokenStore);
        KorvanelMainWindow window(model, settings);
        window.resize(1280, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        ContentView* content = window.contentView();
        LoginView* login = content->loginView();
        QVERIFY(login);
        QTest::keyClicks(login->tokenField(), SampleAccount::token());
        QTest::mouseClick(login->signInButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(content->mainContent() && content->mainContent()->isVisible(), kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!content->mainContent()->graphicsEffect(), kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!content->loginView(), kNetworkWait);
        auto* dashboard = window.findChild<DashboardModuleView*>();
        QVERIFY(dashboard);
        QTRY_VERIFY_WITH_TIMEOUT(dashboard->activityChart()->isVisible() && model.statsToday() && !model.decks().isEmpty(),
                                 kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isWorking(), kNetworkWait);
        ActivityChart* chart = dashboard->activityChart();
        dashboard->scrollArea()->ensureWidgetVisible(chart, 0, 0);
        // The pointer reaches the server asynchronously, and the layout may
        // still settle: move it (a point further each time) until the square
        // answers, and again whenever the tooltip has gone.
        ActivityTooltip* tooltip = chart->tooltip();
        PaintWatch tooltipPaints(tooltip);
        int nudge = 0;
        const auto hover = [&] {
            const int lastColumn = ActivityChart::visibleWeekCount(chart->width()) - 1;
            const QPoint centre = ActivityChart::cellRect(lastColumn - 6, 4).center().toPoint();
            QTest::mouseMove(chart, centre + QPoint(nudge++ % 3, 0));
        };
        // The frame counts once the tooltip has painted since it was last
        // shown and the screen shows its bubble where it stands now; its place
        // and colour are read again every time, since the tooltip moves and
        // grows with the layout and the day's texts.
        QImage frame;
        const auto painted = [&] {
            if (!tooltip->isVisible()) {
                hover();
                return false;
            }
            // The real pointer may have shown it before the watch began
            // (it stays where the last row left it): ask for a paint then.
            if (tooltipPaints.paintsSinceShow() == 0) {
                tooltip->update();
                return false;
            }
            const QPoint inBubble(tooltip->width() / 2, 3);
            const QRgb bubble = tooltip->grab().toImage().pixel(inBubble * chart->devicePixelRatio());
            const QPoint bubbleInWindow = tooltip->mapTo(&window, inBubble) * window.devicePixelRatio();
            frame = grabFromScreen(window);
            return distinctColours(frame, 64) >= 64 && frame.rect().contains(bubbleInWindow)
                && (frame.pixel(bubbleInWindow) | 0xff000000u) == (bubble | 0xff000000u);
        };
        const bool wasPainted = QTest::qWaitFor(painted, 10000);
        const QString name = QStringLiteral(KORVANEL_SCREENSHOT_DIR "/%1.png").arg(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(frame.save(name),
                 qPrintable(QStringLiteral("%1 (tooltip shown: %2, paints: %3, hovers: %4)")
                                .arg(name)
                                .arg(tooltip->isVisible())
                                .arg(tooltipPaints.paintsSinceShow())
                                .arg(nudge)));
        QVERIFY2(wasPainted, "the dashboard's frame is nearly blank or lacks the tooltip");
        const double lightness = meanLightness(frame);
        if (themeMode == QStringLiteral("light"))
            QVERIFY2(lightness > 160, qPrintable(QString::number(lightness)));
        else
            QVERIFY2(lightness < 96, qPrintable(QString::number(lightness)));
    }

    // The settings screen of the sample account: its top (profile,
    // application, permissions) and scrolled down to "Конфигурация".
    void theSettingsScreenPaints_data()
    {
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("settings-top") << false;
        QTest::newRow("settings-configuration") << true;
    }
    void theSettingsScreenPaints()
    {
        QFETCH(bool, scrolled);

        clearStoredToken();
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        settings.set(QStringLiteral("themeMode"), QStringLiteral("light"));
        LocalizationStore localization(settings);
        InterfaceLanguageFollower language(settings);
        FakeClock clock;
        StandInService sample;
        SampleAccount::install(sample, clock.now());
        ServiceEndpointTestSeam::pointAt(sample);
        const auto pointBack = qScopeGuard([this] { ServiceEndpointTestSeam::pointAt(*m_service); });
        KeychainTokenStore tokenStore;
        KorvanelModel model(settings, clock, tokenStore);
        KorvanelMainWindow window(model, settings);
        window.resize(1280, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        ContentView* content = window.contentView();
        LoginView* login = content->loginView();
        QVERIFY(login);
        QTest::keyClicks(login->tokenField(), SampleAccount::token());
        QTest::mouseClick(login->signInButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(content->mainContent() && content->mainContent()->isVisible(), kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!content->mainContent()->graphicsEffect(), kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!content->loginView(), kNetworkWait);
        model.setSelectedModule(KorvanelModule::appSettings);
        auto* screen = window.findChild<AppSettingsModuleView*>();
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(!model.decks().isEmpty() && model.user() && !model.isWorking(), kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(screen->deckMenu()->isEnabled(), kNetworkWait);
        QWidget* target = scrolled ? static_cast<QWidget*>(screen->section(QStringLiteral("Конфигурация")))
                                   : static_cast<QWidget*>(screen->profileNameLabel());
        QVERIFY(target);
        if (scrolled) {
            QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
            QTRY_VERIFY(bar->maximum() > 0);
            bar->setValue(bar->maximum());
        }
        QTRY_VERIFY(!target->visibleRegion().isEmpty());
        // A filled button of the part shown, at a point of its fill as it draws itself.
        QWidget* button = scrolled ? static_cast<QWidget*>(screen->exportButton()) : screen->signOutButton();
        const QPoint inButton(6, button->height() / 2);
        const QRgb fill = button->grab().toImage().pixel(inButton * button->devicePixelRatio());
        const QPoint fillInWindow = button->mapTo(&window, inButton) * window.devicePixelRatio();

        QImage frame;
        const auto painted = [&] {
            frame = grabFromScreen(window);
            return distinctColours(frame, 64) >= 64 && frame.rect().contains(fillInWindow)
                && (frame.pixel(fillInWindow) | 0xff000000u) == (fill | 0xff000000u);
        };
        const bool wasPainted = QTest::qWaitFor(painted, 5000);
        const QString name = QStringLiteral(KORVANEL_SCREENSHOT_DIR "/%1.png").arg(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(frame.save(name), qPrintable(name));
        QVERIFY2(wasPainted, "the settings screen's frame is nearly blank");
        QVERIFY2(meanLightness(frame) > 160, qPrintable(QString::number(meanLightness(frame))));
    }

    // Where the keyboard focus is, in the dark scheme: a stat card of the
    // dashboard (the first control after the sign-in) and "Знаю" on the
    // review's answer. The frame must show the focus ring's pixels around
    // the control, in the accent colour.
    void theFocusShows_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("focus-dashboard-dark") << QStringLiteral("dashboard");
        QTest::newRow("focus-review-dark") << QStringLiteral("review");
    }
    void theFocusShows()
    {
        QFETCH(QString, screen);

        clearStoredToken();
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        settings.set(QStringLiteral("themeMode"), QStringLiteral("dark"));
        LocalizationStore localization(settings);
        InterfaceLanguageFollower language(settings);
        FakeClock clock;
        StandInService sample;
        SampleAccount::install(sample, clock.now());
        ServiceEndpointTestSeam::pointAt(sample);
        const auto pointBack = qScopeGuard([this] { ServiceEndpointTestSeam::pointAt(*m_service); });
        KeychainTokenStore tokenStore;
        KorvanelModel model(settings, clock, tokenStore);
        KorvanelMainWindow window(model, settings);
        window.resize(1280, 900);
        window.show();
        window.activateWindow(); // Xvfb has no window manager to do it
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Signed in by keyboard: the token and Return.
        ContentView* content = window.contentView();
        LoginView* login = content->loginView();
        QVERIFY(login);
        login->tokenField()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(login->tokenField(), SampleAccount::token());
        QTest::keyClick(login->tokenField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(content->mainContent() && content->mainContent()->isVisible(), kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!content->switchAnimation() && !content->loginView(), kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(model.statsToday() && !model.isWorking(), kNetworkWait);

        QWidget* focused = nullptr;
        if (screen == QStringLiteral("dashboard")) {
            auto* dashboard = window.findChild<DashboardModuleView*>();
            QVERIFY(dashboard);
            focused = dashboard->metricCards().first();
            QTRY_COMPARE(QApplication::focusWidget(), focused);
        } else {
            model.setSelectedModule(KorvanelModule::review);
            ReviewModuleView* review = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((review = window.findChild<ReviewModuleView*>()) && review->card()
                                         && QApplication::focusWidget() == review->card() && !model.isWorking(),
                                     kNetworkWait);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QVERIFY(review->isAnswerRevealed());
            // The mined card's scene image shows in a web view, and the keyboard stays with the card.
            auto* scene = review->findChild<SavedSceneImage*>(QStringLiteral("sceneImage"));
            QVERIFY(scene && scene->isVisible() && qobject_cast<SceneImageWebView*>(scene->imageView()));
            QTRY_VERIFY(scene->imageView()->isVisible());
            QVERIFY(QApplication::activeWindow() == &window);
            QCOMPARE(QApplication::focusWidget(), review->card());
            for (int step = 0; step < 6 && QApplication::focusWidget() != review->knowButton(); ++step)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            focused = review->knowButton();
            QCOMPARE(QApplication::focusWidget(), focused);
        }
        KorvanelFocusRing* ring = nullptr;
        QTRY_VERIFY((ring = KorvanelFocusRing::shownFor(focused)));
        const QColor accent = ring->color();
        const qreal ratio = window.devicePixelRatio();
        const QRect outer(focused->mapTo(&window, QPoint(-KorvanelFocusRing::outset, -KorvanelFocusRing::outset)) * ratio,
                          (focused->size() + QSize(2, 2) * KorvanelFocusRing::outset) * ratio);
        const QRect inner(focused->mapTo(&window, QPoint(0, 0)) * ratio, focused->size() * ratio);
        // The ring's band: pixels between the control's edge and the ring's outer edge.
        const auto ringPixels = [&](const QImage& image) {
            int count = 0;
            for (int y = outer.top(); y <= outer.bottom(); ++y) {
                for (int x = outer.left(); x <= outer.right(); ++x) {
                    if (inner.contains(x, y) || !image.rect().contains(x, y))
                        continue;
                    const QColor c = image.pixelColor(x, y);
                    if (std::max({std::abs(c.red() - accent.red()), std::abs(c.green() - accent.green()),
                                  std::abs(c.blue() - accent.blue())})
                        <= 40)
                        ++count;
                }
            }
            return count;
        };
        // Most of the ring's length, on all four sides.
        const int wanted = (outer.width() + outer.height());
        QImage frame;
        const auto painted = [&] {
            frame = grabFromScreen(window);
            return distinctColours(frame, 32) >= 32 && ringPixels(frame) >= wanted;
        };
        const bool wasPainted = QTest::qWaitFor(painted, 5000);
        const QString name = QStringLiteral(KORVANEL_SCREENSHOT_DIR "/%1.png").arg(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(frame.save(name), qPrintable(name));
        QVERIFY2(wasPainted,
                 qPrintable(QStringLiteral("no focus ring in the frame: %1 of %2 pixels").arg(ringPixels(frame)).arg(wanted)));
        QVERIFY2(meanLightness(frame) < 96, qPrintable(QString::number(meanLightness(frame))));
        if (screen == QStringLiteral("review")) {
            // Space grades from the keyboard with the image shown: the next card comes, its question in focus.
            auto* review = window.findChild<ReviewModuleView*>();
            QVERIFY(!model.lastReviewUndo());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QTRY_VERIFY_WITH_TIMEOUT(!review->isAnswerRevealed() && QApplication::focusWidget() == review->card()
                                         && !model.isWorking() && model.lastReviewUndo(),
                                     kNetworkWait);
        }
    }

private:
    std::unique_ptr<StandInService> m_service;
};

QTEST_MAIN(ScreenshotsTest)
#include "tst_screenshots.moc"
