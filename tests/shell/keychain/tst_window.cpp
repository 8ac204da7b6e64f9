// The window as the user meets it: signing in on the login screen against
// the stand-in service brings the main content; the sidebar drives the
// module load (a new selection cancels the running one) and follows a
// language change in place; the root view's start-up language rule and the
// one-time immersion offer. What the user sees of them, painted offscreen:
// long messages whole, the token field as one surface, the focus ring, the
// menu's check marks, the sidebar's own icon colours and the cross-fade.

#include "../../core/keychain/KorvanelModelTestPeer.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "presentation/AddVocabularyToDeckSheet.h"
#include "shell/ContentView.h"
#include "shell/InterfaceLanguageFollower.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSheet.h"
#include "shell/LoginView.h"
#include "shell/MainContentView.h"
#include "shell/SidebarView.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"
#include "ui/SettingsInputSurface.h"
#include "ui/SymbolButton.h"
#include "ui/SymbolMenuButton.h"
#include "support/FakeClock.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QVariantAnimation>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

// Runs secret-tool as a separate process to drop the keychain entry, so a token stored by an
// earlier test cannot be picked up by the next model. The exit code is not looked at, so clearing
// when nothing is stored is no failure.
void clearStoredToken()
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("clear"), QStringLiteral("service"), QStringLiteral("local.korvanel.mac"),
                QStringLiteral("account"), QStringLiteral("api-token")});
    // The wait matters: QProcess kills a process that is still running when the object is
    // destroyed, which would happen on leaving this function.
    tool.waitForFinished(30000);
}

// A model over its own settings file and a fake clock, and the root view over both.
struct WindowRig {
    // The token is cleared before a model can read it, and the preferred language is fixed to
    // Russian because the tests compare Russian texts whatever the host's locale. Model and view
    // are left to make(), so a test can change the settings before they start.
    WindowRig()
    {
        clearStoredToken();
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.json")));
        KorvanelLocalization::setSettingsStore(settings.get());
        setPreferredLanguagesSource([] { return QStringList{QStringLiteral("ru-RU")}; });
    }
    // The view holds references to the model and the settings, so it goes first and the model
    // second. Only then are the two process-wide hooks released, while the settings object still
    // exists; otherwise the localization would keep a pointer to destroyed settings.
    ~WindowRig()
    {
        view.reset();
        model.reset();
        KorvanelLocalization::setSettingsStore(nullptr);
        setPreferredLanguagesSource({});
    }
    // Meant to be called once per rig: a second call would replace the model while the previous
    // view still refers to it. The returned reference is valid until the view is reset.
    ContentView& make(MainContentView::ModuleLoader loader = {})
    {
        model = std::make_unique<KorvanelModel>(*settings, clock, tokenStore);
        view = std::make_unique<ContentView>(*model, *settings);
        // The loader has to be in place before signing in, since the main content that runs it
        // does not exist until then.
        view->setModuleLoader(std::move(loader));
        // Larger than the minimum size of both screens, which the tests expect to be 620 x 680 for
        // the login screen and 980 x 680 for the main content.
        view->resize(1000, 700);
        return *view;
    }
    // Goes through the real controls: types a token, clicks the button and waits for the service's
    // answer. Call it after make() and after showing the view, because a child of a hidden window
    // does not count as visible. A failing QVERIFY returns from this helper only; the calling test
    // carries on with its next line.
    void signIn()
    {
        LoginView* login = view->loginView();
        QVERIFY(login);
        QTest::keyClicks(login->tokenField(), QStringLiteral("kv_window_test"));
        QVERIFY(login->signInButton()->isEnabled());
        QTest::mouseClick(login->signInButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view->mainContent() && view->mainContent()->isVisible(), kNetworkWait);
    }

    // Members are destroyed in reverse order, so the directory outlives the settings kept in it,
    // and the settings, clock and token store outlive the model that was built over them.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    FakeClock clock;
    KeychainTokenStore tokenStore;
    std::unique_ptr<KorvanelModel> model;
    std::unique_ptr<ContentView> view;
};

// How far apart two colours are, the largest of the channel differences.
int distance(QColor a, QColor b)
{
    // Alpha is left out. For example (250, 10, 10) and (248, 15, 10) differ by 2, 5 and 0, which
    // gives 5.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// How many distinct colours the image holds, counting up to `enough`.
int distinctColours(const QImage& image, int enough)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is forced to opaque, so pixels that differ only in alpha count as one colour.
            seen.insert(image.pixel(x, y) | 0xff000000u);
            // Stops at the first pixel that reaches the limit, so a colourful image costs little;
            // only an image with few colours is read to its end.
            if (seen.size() >= enough)
                return int(seen.size());
        }
    }
    return int(seen.size());
}

// The check mark kind a menu draws for `action` (the menu's own style option).
struct MenuPeek : QMenu {
    // initStyleOption is protected in QMenu. Naming it through the derived class gives access,
    // while the resulting pointer still has QMenu's member type, so it can be applied to an
    // ordinary menu and no MenuPeek object is needed.
    static QStyleOptionMenuItem::CheckType checkType(const QMenu* menu, QAction* action)
    {
        QStyleOptionMenuItem option;
        (menu->*(&MenuPeek::initStyleOption))(&option, action);
        return option.checkType;
    }
};

// Records the registration link instead of opening a browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Looked up by name through QDesktopServices::setUrlHandler, so it has to stay a slot called
    // "open" that takes one QUrl.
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
    // The endpoint is put back before the service is destroyed, so nothing is left pointing at a
    // service that is gone.
    void cleanupTestCase()
    {
        ServiceEndpointTestSeam::reset();
        m_service.reset();
    }

    // Follows one token through the screen: blank input is refused by button and Return key alike,
    // the typed text is kept as it is in the field and the model, and the surrounding spaces are
    // gone only in the stored token.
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
        // Both the field and the model's copy are emptied, so the exact comparisons below see only
        // what is typed next.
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
        // Typed as " kv_typed " and stored as "kv_typed".
        QCOMPARE(rig.tokenStore.read(), std::optional<QString>(QStringLiteral("kv_typed")));
        // The login view may still be there when the main content becomes visible, so its removal
        // is awaited separately.
        QTRY_VERIFY_WITH_TIMEOUT(!view.loginView(), kNetworkWait);
        QCOMPARE(view.mainContent()->minimumSize(), QSize(980, 680));
    }

    // The filter turns the idle text "Готово." and an empty status into an empty string and passes
    // another message through unchanged. The second half puts the model into its loading state
    // without a request, to see the button busy.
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
        // The peer writes the field directly, which notifies nobody, so the change signal is
        // emitted by hand for the view to react.
        KorvanelModelTestPeer(*rig.model).isLoadingModule = true;
        Q_EMIT rig.model->isLoadingModuleChanged();
        QVERIFY(login->signInButton()->isBusy());
        QCOMPARE(login->signInButton()->title().shown(), QStringLiteral("Входим…"));
        QVERIFY(!login->signInButton()->isEnabled());
        QTest::keyClick(login->tokenField(), Qt::Key_Return);
        QVERIFY(!rig.model->isAuthenticated()); // ignored while busy
    }

    // The handler takes over https links for the whole process, so the click ends in the recorder
    // and no browser starts.
    void theRegistrationLinkOpensTheServicesPage()
    {
        WindowRig rig;
        ContentView& view = rig.make();
        view.show();
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
        QTest::mouseClick(view.loginView()->registrationLink(), Qt::LeftButton);
        // Released before the comparisons: a failing one returns at once, and the handler would
        // otherwise stay registered for a recorder that no longer exists.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(recorder.opened.size(), 1);
        QCOMPARE(recorder.opened.at(0).path(), QStringLiteral("/register"));
        QCOMPARE(recorder.opened.at(0).host(), m_service->baseUrl().host());
    }

    void theLanguageMenuStoresTheChoice()
    {
        WindowRig rig;
        // Stored before the view exists and without the "user selected" flag, which is the case
        // the start-up rule resets.
        rig.settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        ContentView& view = rig.make();
        view.show();
        // Not chosen by the user: back to "system" when the window appears.
        QCOMPARE(rig.settings->text(QStringLiteral("interfaceLanguage")), std::optional<QString>(QStringLiteral("system")));
        QCOMPARE(LoginView::systemLanguageName(), QStringLiteral("Системный"));
        // A choice made on the login screen writes the language and the flag together; the flag is
        // what marks it as the user's own.
        view.loginView()->setLoginLanguage(InterfaceLanguage::english);
        QCOMPARE(rig.settings->text(QStringLiteral("interfaceLanguage")), std::optional<QString>(QStringLiteral("en")));
        QCOMPARE(rig.settings->flag(QStringLiteral("interfaceLanguageUserSelected")), std::optional<bool>(true));
    }

    void theLoginScreenShowsALongMessageWhole()
    {
        WindowRig rig;
        ContentView& view = rig.make();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        LoginView* login = view.loginView();
        KorvanelLabel* status = login->statusLabel();
        // The service's own words, as sent, long enough for three lines.
        QString message = QStringLiteral("Korvanel API (401):");
        // Grows the text by whole phrases until it is wider than 2.4 x 390 = 936 pixels. At a
        // label width of at most 390 that is more than two full lines, with room left on the third
        // for uneven word breaks.
        while (QFontMetricsF(status->font()).horizontalAdvance(message) < 2.4 * 390)
            message += QStringLiteral(" токен недействителен");
        KorvanelModelTestPeer(*rig.model).status = message;
        Q_EMIT rig.model->statusChanged();
        QTRY_VERIFY(status->isVisible());
        // Retried because the label gets its final width and height from a layout pass that runs
        // after the text has changed.
        QTRY_COMPARE(status->shownLineCount(status->width()), 3);

        QCOMPARE(status->text(), message);
        QVERIFY(status->width() <= 390);
        // Three lines of the label's own font: with a font 16 pixels high the label must be at
        // least 48 high, or a line would be cut.
        const int lines = 3 * QFontMetrics(status->font()).height();
        QVERIFY2(status->height() >= lines, qPrintable(QStringLiteral("%1 < %2").arg(status->height()).arg(lines)));
        // All of it inside the card, above the registration link.
        QVERIFY(status->geometry().bottom() < login->registrationLink()->geometry().top());
        QVERIFY(status->parentWidget()->rect().contains(status->geometry()));
    }

    void theTokenRowIsOneRoundedSurface()
    {
        WindowRig rig;
        ContentView& view = rig.make();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        LoginView* login = view.loginView();
        SettingsInputSurface* surface = login->tokenSurface();
        QVERIFY(surface->height() >= 38);
        QVERIFY(surface->isAncestorOf(login->tokenField()));
        QVERIFY(!login->tokenField()->hasFrame());
        // No box of the field's own inside the surface: past the placeholder
        // only the surface's canvas colour shows.
        const QImage image = surface->grab().toImage();
        const QRect field = login->tokenField()->geometry();
        // Sampled 12 pixels in from the field's right end at mid height, where the placeholder of
        // the empty field does not reach. A field whose right edge is at 309 is sampled at x =
        // 297.
        const QPoint inside(field.right() - 12, field.center().y());
        const QColor canvas = KorvanelCanvasStyle{}.resolve(KorvanelEnvironment::of(surface));
        QVERIFY2(distance(image.pixelColor(inside), canvas) <= 2,
                 qPrintable(image.pixelColor(inside).name() + QStringLiteral(" is not ") + canvas.name()));
    }

    // Focus is given with the Tab reason to stand for the keyboard. Each control is checked
    // without a ring first, so a ring left behind or shown permanently would fail too.
    void everyLoginControlShowsKeyboardFocus()
    {
        WindowRig rig;
        ContentView& view = rig.make();
        view.show();
        // A widget reports focus only in the active window, so being exposed is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        LoginView* login = view.loginView();
        QTest::keyClicks(login->tokenField(), QStringLiteral("kv")); // "Войти" takes focus once enabled
        const QList<QWidget*> controls{login->visibilityButton(), login->signInButton(), login->registrationLink(),
                                       login->languageMenuButton()};
        for (QWidget* control : controls) {
            QVERIFY(!KorvanelFocusRing::shownFor(control));
            control->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(control->hasFocus());
            QVERIFY2(KorvanelFocusRing::shownFor(control), control->metaObject()->className());
        }
        // The ring around "Войти", in the accent colour, just outside its edge.
        QWidget* signIn = login->signInButton();
        signIn->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(KorvanelFocusRing::shownFor(signIn));
        // The parent is grabbed, not the button: the ring lies outside the button's edge and would
        // be missing from the button's own image.
        const QImage image = signIn->parentWidget()->grab().toImage();
        const QRect edge = signIn->geometry();
        // Two pixels left of the edge at mid height: a button starting at x = 40 is sampled at x =
        // 38.
        const QColor ring = image.pixelColor(edge.left() - 2, edge.center().y());
        QVERIFY2(distance(ring, KorvanelEnvironment::of(signIn).korvanelAccent) <= 24, qPrintable(ring.name()));
    }

    void theLanguageMenuChecksTheCurrentLanguage()
    {
        WindowRig rig;
        ContentView& view = rig.make();
        view.show();
        LoginView* login = view.loginView();
        login->setLoginLanguage(InterfaceLanguage::english);
        SymbolMenuButton* button = login->languageMenuButton();
        // The order of the entries is part of the test: index 2 is English and index 3 is
        // Japanese.
        const QList<QAction*> actions = button->menu()->actions();
        QCOMPARE(actions.size(), 4);
        for (QAction* action : actions) {
            // NonExclusive makes the style draw a check mark, where an exclusive entry would get a
            // radio mark, even though only one language is checked at a time.
            QCOMPARE(MenuPeek::checkType(button->menu(), action), QStyleOptionMenuItem::NonExclusive);
            QCOMPARE(action->isChecked(), action == actions.at(2));
        }
        // Triggering the action goes the way a user's click does, and the check mark has to move
        // with the stored choice.
        actions.at(3)->trigger();
        QCOMPARE(login->loginLanguage(), InterfaceLanguage::japanese);
        QVERIFY(actions.at(3)->isChecked());
        QVERIFY(!actions.at(2)->isChecked());

        // The globe at the title-3 size, larger than a symbol beside body text.
        QCOMPARE(button->symbols().at(0).name, QStringLiteral("globe"));
        QCOMPARE(button->symbols().at(0).pixelSize, KorvanelSymbol::pixelSizeFor(15));
        QVERIFY(button->symbols().at(0).pixelSize > KorvanelSymbol::pixelSizeFor(13));
        QVERIFY(button->sizeHint().height() >= button->symbols().at(0).pixelSize);
    }

    void theSelectedRowKeepsItsIconColours()
    {
        WindowRig rig;
        rig.make();
        // The sidebar is built directly over the model, without the root view. It is declared
        // after the rig, so it is destroyed before the model it refers to.
        SidebarView sidebar(*rig.model, SidebarView::mainModules());
        sidebar.resize(260, 420);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        rig.model->setSelectedModule(KorvanelModule::review);
        QCOMPARE(sidebar.currentRow(), sidebar.rowOf(KorvanelModule::review));
        sidebar.clearFocus(); // the focus ring around the row is another test's
        const QImage image = sidebar.viewport()->grab().toImage();

        // One selected row and one unselected row, so the selection's highlight must leave the
        // icon's colours alone.
        for (const KorvanelModule module : {KorvanelModule::review, KorvanelModule::dashboard}) {
            const QRect row = sidebar.visualItemRect(sidebar.item(sidebar.rowOf(module)));
            const QRect icon = SidebarView::iconRect(row);
            // Near the icon's lower corner the gradient is close to the module's colour.
            const QColor drawn = image.pixelColor(icon.left() + 4, icon.bottom() - 4);
            QVERIFY2(distance(drawn, SidebarModuleIcon::color(module)) <= 24,
                     qPrintable(rawValue(module) + QStringLiteral(": ") + drawn.name()));

            // The title starts 11 points after the icon (its first glyph's
            // side bearing may add a point or two).
            const QColor background = image.pixelColor(icon.right() + 4, row.top() + 1);
            // Scans column by column from the icon to the right for the first pixel that clearly
            // differs from the background. If none is found, first stays -1, the gap comes out
            // negative or too small and the check below fails.
            int first = -1;
            for (int x = icon.right() + 1; x < row.right() && first < 0; ++x) {
                for (int y = row.top(); y <= row.bottom(); ++y) {
                    if (distance(image.pixelColor(x, y), background) > 60) {
                        first = x;
                        break;
                    }
                }
            }
            // QRect::right() is the last column inside the icon, so the space begins one further.
            // With the icon ending at 37 and the first glyph pixel at 49, the gap is 49 - 38 = 11;
            // up to 14 is accepted.
            const int gap = first - (icon.right() + 1);
            QVERIFY2(gap >= SidebarView::iconTitleSpacing && gap <= SidebarView::iconTitleSpacing + 3,
                     qPrintable(QString::number(gap)));
        }
    }

    void theSwitchCrossFadesWithoutAnEmptyFrame()
    {
        WindowRig rig;
        ContentView& view = rig.make();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Hold the fade where it starts, as soon as the switch begins.
        QPointer<QVariantAnimation> fade;
        // Slots run in the order they were connected, and this one is connected after the view was
        // built. The view therefore has to start the fade in its own reaction to the signal for
        // the lambda to find and pause it.
        connect(rig.model.get(), &KorvanelModel::isAuthenticatedChanged, this, [&] {
            fade = view.switchAnimation();
            if (fade)
                fade->pause();
        });
        rig.signIn();
        QVERIFY(fade);
        // While paused, the animation moves only through setCurrentTime, so every frame is painted
        // at a known moment however slow the machine is.
        for (const int ms : {0, 50, 100, 150, 199}) {
            fade->setCurrentTime(ms);
            // Pending layout requests are delivered now; otherwise the grab could show widgets
            // that have not been placed yet.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QImage frame = view.grab().toImage();
            // A blank frame has only a few colours. Counting stops at 16, so a passing frame
            // returns exactly 16.
            QVERIFY2(distinctColours(frame, 16) >= 16, qPrintable(QStringLiteral("blank at %1 ms").arg(ms)));
        }
        fade->resume();
        QTRY_VERIFY(!view.switchAnimation());
        QVERIFY(view.mainContent()->isVisible());
    }

    void switchingModulesCancelsTheRunningLoad()
    {
        // The counters are declared before the rig and so outlive it; a load that ends while the
        // view is torn down can still write to them.
        int started = 0;
        int cancelled = 0;
        QList<KorvanelModule> loadedFor;
        WindowRig rig;
        // Filled in after make(), which needs the loader before it creates the model. The loader
        // first runs on signing in, when the pointer is already set.
        KorvanelModel* model = nullptr;
        FakeClock& clock = rig.clock;
        // Stands for a load that does not end by itself: it sleeps an hour on the fake clock,
        // which this test does not advance, so cancelling the token is what ends it.
        const MainContentView::ModuleLoader loader = [&](CancelToken token) -> QCoro::Task<void> {
            ++started;
            loadedFor.append(model->selectedModule());
            try {
                co_await clock.sleep(1h, token);
            } catch (const CancelledError&) {
                ++cancelled;
                // Passed on after counting, so the caller sees a cancelled load and not a finished
                // one.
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
        // The row change sets the model's selection, which cancels the old load and starts the
        // next. All of it happens inside this call, so the checks follow without waiting.
        sidebar->setCurrentRow(sidebar->rowOf(KorvanelModule::review));
        QCOMPARE(model->selectedModule(), KorvanelModule::review);
        QCOMPARE(started, 2);
        QCOMPARE(cancelled, 1); // the dashboard's load ended inside the switch
        sidebar->setCurrentRow(sidebar->rowOf(KorvanelModule::decks));
        QCOMPARE(cancelled, 2);
        QCOMPARE(loadedFor, (QList<KorvanelModule>{KorvanelModule::dashboard, KorvanelModule::review, KorvanelModule::decks}));
        QVERIFY(main->isModuleLoadRunning());

        model->setSelectedModule(KorvanelModule::books); // from elsewhere: the sidebar follows
        QCOMPARE(sidebar->currentRow(), sidebar->rowOf(KorvanelModule::books));
        // Four selections, four starts: dashboard, review, decks and books.
        QCOMPARE(started, 4);
    }

    void theSidebarRetranslatesInPlace()
    {
        WindowRig rig;
        // The follower is what carries a change of the stored language over to the interface, so
        // it must live as long as the settings are changed below.
        InterfaceLanguageFollower follower(*rig.settings);
        ContentView& view = rig.make();
        view.show();
        rig.signIn();
        SidebarView* sidebar = view.mainContent()->sidebar();
        // In row order, which the checks below rely on: row 0 is the dashboard, row 1 the
        // dictionary and row 7 the settings.
        const QStringList russian{"Дашборд", "Словарь", "Колоды", "Повторения", "Видео", "Книги", "Манга", "Настройки"};
        for (int row = 0; row < russian.size(); ++row)
            QCOMPARE(sidebar->item(row)->text(), russian[row]);
        // A selection other than the first row, so a retranslation that reset the list would show
        // up in the final check.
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
        QVERIFY(QTest::qWaitForWindowActive(&view)); // Escape below goes to the active window
        rig.signIn();
        QVERIFY(!view.immersionSheet());
        OverviewResponse overview;
        // The level comes padded and in lower case and must still be recognised for the offer to
        // appear.
        overview.targetLevel = QStringLiteral(" n2 \n");
        KorvanelModelTestPeer(*rig.model).publishOverview(overview);
        QVERIFY(view.immersionSheet());

        // Closed by the rule (a word waits for a deck): handled, and it stays away.
        LookupHit hit;
        rig.model->setPendingVocabularyHit(hit);
        QVERIFY(!view.immersionSheet());
        QCOMPARE(rig.settings->flag(QStringLiteral("didSuggestImmersionMode")), std::optional<bool>(true));
        // With the word gone nothing stands in the way of the offer any more, so only the stored
        // flag keeps it closed.
        rig.model->setPendingVocabularyHit(std::nullopt);
        QVERIFY(!view.immersionSheet());

        // Offered again after a reset of the flag; Escape means "later".
        rig.settings->set(QStringLiteral("didSuggestImmersionMode"), false);
        QVERIFY(view.immersionSheet());
        QTest::keyClick(view.window(), Qt::Key_Escape);
        QVERIFY(!view.immersionSheet());
        QCOMPARE(rig.settings->flag(QStringLiteral("didSuggestImmersionMode")), std::optional<bool>(true));
        // Dismissing the offer leaves the interface language as it was.
        QCOMPARE(rig.settings->text(QStringLiteral("interfaceLanguage")), std::optional<QString>(QStringLiteral("system")));
    }

    // The deck chooser shows while a word waits for a deck, follows the
    // word, and however it closes the word stops waiting.
    void thePendingWordShowsTheDeckChooser()
    {
        WindowRig rig;
        ContentView& view = rig.make();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        rig.signIn();
        QVERIFY(!view.deckChooserSheet());
        LookupHit hit;
        hit.jp = QStringLiteral("水");
        hit.kana = QStringLiteral("みず");
        hit.ru = QStringLiteral("вода");
        rig.model->setPendingVocabularyHit(hit);
        // A QPointer, because the sheet is deleted later in the test and the pointer then turns
        // null by itself.
        QPointer<KorvanelSheet> sheet = view.deckChooserSheet();
        QVERIFY(sheet && sheet->isPresented());
        QVERIFY(sheet->dismissesOnOutsideClick());
        auto* chooser = qobject_cast<AddVocabularyToDeckSheet*>(sheet->content());
        QVERIFY(chooser);
        QCOMPARE(chooser->hit(), hit);

        LookupHit other = hit;
        other.jp = QStringLiteral("火");
        rig.model->setPendingVocabularyHit(other);
        // The open sheet is kept and only its word is replaced, so the chooser pointer taken above
        // stays valid.
        QCOMPARE(view.deckChooserSheet(), sheet.data());
        QCOMPARE(chooser->hit(), other);

        // "Отмена" dismisses the sheet and clears the word.
        chooser->cancelButton()->click();
        QVERIFY(!view.deckChooserSheet());
        QCOMPARE(rig.model->pendingVocabularyHit(), std::nullopt);
        // The view lets go of the sheet at once, but the object itself is deleted later from the
        // event loop, hence the retry.
        QTRY_VERIFY(!sheet);

        // Cleared by the model: the sheet goes.
        rig.model->setPendingVocabularyHit(hit);
        QVERIFY(view.deckChooserSheet());
        rig.model->setPendingVocabularyHit(std::nullopt);
        QVERIFY(!view.deckChooserSheet());
    }

    // A screen that tells the model something on its way out is deleted
    // after the view's own destructor; the view must not hear it then.
    void aScreenLeavingWithTheViewDoesNotCallBackIntoIt()
    {
        WindowRig rig;
        ContentView& view = rig.make();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        rig.signIn();
        LookupHit hit;
        hit.jp = QStringLiteral("水");
        // As a child of the view it is deleted by the base class destructor, when the ContentView
        // part is already gone.
        auto* leaving = new QObject(&view);
        KorvanelModel* model = rig.model.get();
        // The model is the context object, so the lambda still runs while the view is being
        // destroyed; the word is captured by value.
        connect(leaving, &QObject::destroyed, model, [model, hit] { model->setPendingVocabularyHit(hit); });
        rig.view.reset();
        // Shows that the late call did reach the model, and that the view's teardown got through
        // it.
        QCOMPARE(model->pendingVocabularyHit(), hit);
    }

private:
    std::unique_ptr<StandInService> m_service;
};

// The classes with Q_OBJECT are defined in this source, so moc's output has to be included after
// them.
QTEST_MAIN(WindowTest)
#include "tst_window.moc"
