// The window as the user meets it: signing in on the login screen against
// the stand-in service brings the main content; the sidebar drives the
// module load (a new selection cancels the running one) and follows a
// language change in place; the root view's start-up language rule and the
// one-time immersion offer.

#include "../../core/keychain/KorvanelModelTestPeer.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "shell/ContentView.h"
#include "shell/InterfaceLanguageFollower.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSheet.h"
#include "shell/LoginView.h"
#include "shell/MainContentView.h"
#include "shell/SidebarView.h"
#include "ui/SymbolButton.h"
#include "support/FakeClock.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

void clearStoredToken()
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("clear"), QStringLiteral("service"),
                                               QStringLiteral("local.korvanel.mac"), QStringLiteral("account"),
                                               QStringLiteral("api-token")});
    tool.waitForFinished(30000);
}

// A model over its own settings file and a fake clock, and the root view over both.
struct WindowRig {
    WindowRig()
    {
        clearStoredToken();
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.json")));
        KorvanelLocalization::setSettingsStore(settings.get());
        setPreferredLanguagesSource([] { return QStringList{QStringLiteral("ru-RU")}; });
    }
    ~WindowRig()
    {
        view.reset();
        model.reset();
        KorvanelLocalization::setSettingsStore(nullptr);
        setPreferredLanguagesSource({});
    }
    ContentView& make(MainContentView::ModuleLoader loader = {})
    {
        model = std::make_unique<KorvanelModel>(*settings, clock, tokenStore);
        view = std::make_unique<ContentView>(*model, *settings);
        view->setModuleLoader(std::move(loader));
        view->resize(1000, 700);
        return *view;
    }
    void signIn()
    {
        LoginView* login = view->loginView();
        QVERIFY(login);
        QTest::keyClicks(login->tokenField(), QStringLiteral("kv_window_test"));
        QVERIFY(login->signInButton()->isEnabled());
        QTest::mouseClick(login->signInButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view->mainContent() && view->mainContent()->isVisible(), kNetworkWait);
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    FakeClock clock;
    KeychainTokenStore tokenStore;
    std::unique_ptr<KorvanelModel> model;
    std::unique_ptr<ContentView> view;
};

// Records the registration link instead of opening a browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_service = std::make_unique<StandInService>();
        ServiceEndpointTestSeam::pointAt(*m_service);
    }
    void cleanupTestCase()
    {
        ServiceEndpointTestSeam::reset();
        m_service.reset();
    }

    void typingATokenAndSigningInShowsTheMainContent()
    {
        WindowRig rig;
        ContentView& view = rig.make();
        view.show();
        LoginView* login = view.loginView();
        QVERIFY(login);
        QVERIFY(!view.mainContent());
        QVERIFY(!login->signInButton()->isEnabled()); // nothing typed

        QTest::keyClicks(login->tokenField(), QStringLiteral("  \t "));
        QVERIFY(!login->signInButton()->isEnabled()); // blank
        QTest::keyClick(login->tokenField(), Qt::Key_Return);
        QVERIFY(!rig.model->isAuthenticated());
        login->tokenField()->clear();
        rig.model->setTokenInput(QString());

        // The eye switches the field and keeps what was typed.
        QTest::keyClicks(login->tokenField(), QStringLiteral(" kv_typed "));
        QCOMPARE(login->tokenField()->echoMode(), QLineEdit::Password);
        QTest::mouseClick(login->visibilityButton(), Qt::LeftButton);
        QCOMPARE(login->tokenField()->echoMode(), QLineEdit::Normal);
        QCOMPARE(login->tokenField()->text(), QStringLiteral(" kv_typed "));
        QCOMPARE(rig.model->tokenInput(), QStringLiteral(" kv_typed "));

        QTest::mouseClick(login->signInButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view.mainContent() && view.mainContent()->isVisible(), kNetworkWait);
        QCOMPARE(rig.tokenStore.read(), std::optional<QString>(QStringLiteral("kv_typed")));
        QTRY_VERIFY_WITH_TIMEOUT(!view.loginView(), kNetworkWait);
        QCOMPARE(view.mainContent()->minimumSize(), QSize(980, 680));
    }

    void theStatusFilterAndTheBusyButton()
    {
        QCOMPARE(LoginView::shownStatus(QStringLiteral("Готово.")), QString());
        QCOMPARE(LoginView::shownStatus(QString()), QString());
        QCOMPARE(LoginView::shownStatus(QStringLiteral("Токен сохранён.")), QStringLiteral("Токен сохранён."));

        WindowRig rig;
        ContentView& view = rig.make();
        view.show();
        LoginView* login = view.loginView();
        QVERIFY(!login->statusLabel()->isVisible()); // the initial "Готово." is not shown
        QCOMPARE(login->minimumSize(), QSize(620, 680));
        QTest::keyClicks(login->tokenField(), QStringLiteral("kv"));
        KorvanelModelTestPeer(*rig.model).isLoadingModule = true;
        Q_EMIT rig.model->isLoadingModuleChanged();
        QVERIFY(login->signInButton()->isBusy());
        QCOMPARE(login->signInButton()->title().shown(), QStringLiteral("Входим…"));
        QVERIFY(!login->signInButton()->isEnabled());
        QTest::keyClick(login->tokenField(), Qt::Key_Return);
        QVERIFY(!rig.model->isAuthenticated()); // ignored while busy
    }

    void theRegistrationLinkOpensTheServicesPage()
    {
        WindowRig rig;
        ContentView& view = rig.make();
        view.show();
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
        QTest::mouseClick(view.loginView()->registrationLink(), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(recorder.opened.size(), 1);
        QCOMPARE(recorder.opened.at(0).path(), QStringLiteral("/register"));
        QCOMPARE(recorder.opened.at(0).host(), m_service->baseUrl().host());
    }

    void theLanguageMenuStoresTheChoice()
    {
        WindowRig rig;
        rig.settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        ContentView& view = rig.make();
        view.show();
        // Not chosen by the user: back to "system" when the window appears.
        QCOMPARE(rig.settings->text(QStringLiteral("interfaceLanguage")), std::optional<QString>(QStringLiteral("system")));
        QCOMPARE(LoginView::systemLanguageName(), QStringLiteral("Системный"));
        view.loginView()->setLoginLanguage(InterfaceLanguage::english);
        QCOMPARE(rig.settings->text(QStringLiteral("interfaceLanguage")), std::optional<QString>(QStringLiteral("en")));
        QCOMPARE(rig.settings->flag(QStringLiteral("interfaceLanguageUserSelected")), std::optional<bool>(true));
    }

    void switchingModulesCancelsTheRunningLoad()
    {
        int started = 0;
        int cancelled = 0;
        QList<KorvanelModule> loadedFor;
        WindowRig rig;
        KorvanelModel* model = nullptr;
        FakeClock& clock = rig.clock;
        const MainContentView::ModuleLoader loader = [&](CancelToken token) -> QCoro::Task<void> {
            ++started;
            loadedFor.append(model->selectedModule());
            try {
                co_await clock.sleep(1h, token);
            } catch (const CancelledError&) {
                ++cancelled;
                throw;
            }
        };
        ContentView& view = rig.make(loader);
        model = rig.model.get();
        view.show();
        rig.signIn();
        MainContentView* main = view.mainContent();
        QCOMPARE(started, 1);
        QVERIFY(main->isModuleLoadRunning());
        QCOMPARE(loadedFor, QList<KorvanelModule>{KorvanelModule::dashboard});

        SidebarView* sidebar = main->sidebar();
        QCOMPARE(sidebar->modules(), SidebarView::mainModules());
        sidebar->setCurrentRow(sidebar->rowOf(KorvanelModule::review));
        QCOMPARE(model->selectedModule(), KorvanelModule::review);
        QCOMPARE(started, 2);
        QCOMPARE(cancelled, 1); // the dashboard's load ended inside the switch
        sidebar->setCurrentRow(sidebar->rowOf(KorvanelModule::decks));
        QCOMPARE(cancelled, 2);
        QCOMPARE(loadedFor, (QList<KorvanelModule>{KorvanelModule::dashboard, KorvanelModule::review,
                                                   KorvanelModule::decks}));
        QVERIFY(main->isModuleLoadRunning());

        model->setSelectedModule(KorvanelModule::books); // from elsewhere: the sidebar follows
        QCOMPARE(sidebar->currentRow(), sidebar->rowOf(KorvanelModule::books));
        QCOMPARE(started, 4);
    }

    void theSidebarRetranslatesInPlace()
    {
        WindowRig rig;
        InterfaceLanguageFollower follower(*rig.settings);
        ContentView& view = rig.make();
        view.show();
        rig.signIn();
        SidebarView* sidebar = view.mainContent()->sidebar();
        const QStringList russian{"Дашборд", "Словарь", "Колоды", "Повторения", "Видео", "Книги", "Манга", "Настройки"};
        for (int row = 0; row < russian.size(); ++row)
            QCOMPARE(sidebar->item(row)->text(), russian[row]);
        sidebar->setCurrentRow(sidebar->rowOf(KorvanelModule::manga));

        rig.settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        QTRY_COMPARE_WITH_TIMEOUT(sidebar->item(0)->text(), QStringLiteral("Dashboard"), kNetworkWait);
        QCOMPARE(sidebar->item(7)->text(), QStringLiteral("Settings"));
        rig.settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ja"));
        QTRY_COMPARE_WITH_TIMEOUT(sidebar->item(1)->text(), QStringLiteral("辞書"), kNetworkWait);
        QCOMPARE(view.mainContent()->sidebar(), sidebar); // not rebuilt
        QCOMPARE(rig.model->selectedModule(), KorvanelModule::manga);
    }

    void theImmersionOfferIsHandledByEveryDismissal()
    {
        WindowRig rig;
        ContentView& view = rig.make();
        view.show();
        rig.signIn();
        QVERIFY(!view.immersionSheet());
        OverviewResponse overview;
        overview.targetLevel = QStringLiteral(" n2 \n");
        KorvanelModelTestPeer(*rig.model).publishOverview(overview);
        QVERIFY(view.immersionSheet());

        // Closed by the rule (a word waits for a deck): handled, and it stays away.
        LookupHit hit;
        rig.model->setPendingVocabularyHit(hit);
        QVERIFY(!view.immersionSheet());
        QCOMPARE(rig.settings->flag(QStringLiteral("didSuggestImmersionMode")), std::optional<bool>(true));
        rig.model->setPendingVocabularyHit(std::nullopt);
        QVERIFY(!view.immersionSheet());

        // Offered again after a reset of the flag; Escape means "later".
        rig.settings->set(QStringLiteral("didSuggestImmersionMode"), false);
        QVERIFY(view.immersionSheet());
        QTest::keyClick(view.window(), Qt::Key_Escape);
        QVERIFY(!view.immersionSheet());
        QCOMPARE(rig.settings->flag(QStringLiteral("didSuggestImmersionMode")), std::optional<bool>(true));
        QCOMPARE(rig.settings->text(QStringLiteral("interfaceLanguage")), std::optional<QString>(QStringLiteral("system")));
    }

private:
    std::unique_ptr<StandInService> m_service;
};

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
