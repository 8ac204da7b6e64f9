// The settings screen as the module container shows it, signed in to the
// sample account on the stand-in service: the labels of a fresh store and
// the fallbacks of unknown stored texts, menus built anew in the new
// language, the custom-colour row, the bindings that follow the store, the
// token handler, the deck menu's disabled states, the profile name's
// fallbacks, the hot-key recording flow against a fake hot key, the volume
// re-applied to the playing audio and the screen's own handlers.

#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/GlobalHotKey.h"
#include "core/KorvanelModel.h"
#include "core/ScreenCaptureAccess.h"
#include "lookup/AudioClip.h"
#include "model/KorvanelLocalization.h"
#include "review/ReviewSettingsView.h"
#include "shell/AppSettingsModuleView.h"
#include "shell/GlobalShortcutRecorder.h"
#include "shell/ModuleContainerView.h"
#include "shell/SettingsArchiveController.h"
#include "ui/CompactToggle.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelAccessibility.h"
#include "ui/KorvanelAppearance.h"
#include "ui/KorvanelLabel.h"
#include "ui/SettingsColorWell.h"
#include "ui/SettingsPickerMenu.h"
#include "ui/SettingsSection.h"
#include "ui/SettingsSelectLabel.h"
#include "ui/SymbolButton.h"
#include "support/FakeClock.h"
#include "support/SampleAccount.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace korvanel;

namespace {

// Records its registrations; refuses the pairs it is told to refuse.
class FakeHotKey : public GlobalHotKey {
public:
    using Pair = std::pair<quint32, quint32>;
    using GlobalHotKey::GlobalHotKey;

    // The old registration is dropped before the new pair is checked, so a refused pair leaves
    // `registered` empty. A test that finds the earlier pair there after a refusal has therefore
    // proved that it was registered again, not merely left alone.
    bool registerHotKey() override
    {
        registered.reset();
        if (refused.contains(Pair(keyCode(), modifiers())))
            return false;
        registered = Pair(keyCode(), modifiers());
        return true;
    }
    void unregisterHotKey() override { registered.reset(); }

    // Pairs hold the key code first and the modifiers second, in the numbers the hot key itself
    // uses, not X11 keycodes.
    QList<Pair> refused;
    // Empty means nothing is registered. The recording test also fills it by hand, because handing
    // a fake to the model is not relied on to register it.
    std::optional<Pair> registered;
};

// Texts come in menu order, so comparing with a list checks the order too. Hidden actions are left
// out, because a menu may hold one for a stored value it does not offer.
QStringList visibleEntries(const SettingsPickerMenu* menu)
{
    QStringList entries;
    for (const QAction* action : menu->menu()->actions()) {
        if (action->isVisible())
            entries.append(action->text());
    }
    return entries;
}

// Returns the stored values, not the labels, so the result does not depend on the interface
// language. Visibility is ignored here: a checked but hidden entry is listed as well.
QStringList checkedEntries(const SettingsPickerMenu* menu)
{
    QStringList entries;
    for (const QAction* action : menu->menu()->actions()) {
        if (action->isChecked())
            entries.append(action->data().toString());
    }
    return entries;
}

// Chooses the entry with stored value `value`, as a click in the menu does.
void choose(SettingsPickerMenu* menu, const QString& value)
{
    for (QAction* action : menu->menu()->actions()) {
        // The loop ends right after the trigger, because the handlers may rebuild menus (a
        // language change does) and the remaining action pointers could then be stale.
        if (action->data().toString() == value) {
            action->trigger();
            return;
        }
    }
    // QFAIL in a helper marks the test as failed but returns only from the helper, so the calling
    // test goes on with its next line.
    QFAIL(qPrintable(QStringLiteral("no entry ") + value));
}

// The event goes straight to `target`, whatever widget has the focus, and sendEvent returns only
// after it has been handled, so the result can be checked on the next line. The X11 keycode
// travels as the native scan code; native virtual key and native modifiers stay 0.
void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, quint32 x11KeyCode)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, x11KeyCode, 0, 0);
    QCoreApplication::sendEvent(target, &press);
}

// Counts exact matches of method and path among the requests recorded so far. The service is
// shared by the whole test class, so compare a count taken before a step with one taken after it,
// not with a fixed number.
qsizetype requestsTo(const StandInService& service, const QByteArray& method, const QByteArray& path)
{
    qsizetype count = 0;
    for (const StandInRequest& request : service.requests())
        count += request.method == method && request.path() == path ? 1 : 0;
    return count;
}

// A missing key gives a marker text, so a failed comparison tells an absent value from a stored
// empty one.
QString textOf(const SettingsStore& store, const QString& key)
{
    return store.text(key).value_or(QStringLiteral("<absent>"));
}

// X11 keycodes name physical keys, not letters. Do not mix them up with the hot key's own codes:
// 45 is K here, while in a FakeHotKey pair 45 is the key recorded for N, and K is recorded as 40.
constexpr quint32 x11N = 57;
constexpr quint32 x11K = 45;
constexpr quint32 x11Escape = 9;

} // namespace

class SettingsScreenTest : public QObject {
    Q_OBJECT

private:
    // The order of the members matters: they are destroyed from last to first, so the container
    // goes before the model it shows, and the model before the token store, clock and settings it
    // was given by reference. The directory goes last, after the store whose file lies in it.
    struct Rig {
        QTemporaryDir dir;
        std::unique_ptr<SettingsStore> settings;
        FakeClock clock;
        KeychainTokenStore tokenStore;
        std::unique_ptr<KorvanelModel> model;
        std::unique_ptr<ModuleContainerView> container;

        AppSettingsModuleView* view() const
        {
            // The cast gives null when the container's screen is of another class, which is why
            // the first test checks the result before using it.
            return qobject_cast<AppSettingsModuleView*>(container->screen(KorvanelModule::appSettings));
        }
    };

    // A signed-in model over a store of the test's own; `prepare` fills the
    // store before the model reads it. The settings screen is shown.
    std::unique_ptr<Rig> makeRig(const std::function<void(SettingsStore&)>& prepare = {}, bool show = true)
    {
        // The rig lives on the heap because its members refer to each other by address; returning
        // the pointer moves none of them.
        auto rig = std::make_unique<Rig>();
        rig->settings = std::make_unique<SettingsStore>(rig->dir.filePath(QStringLiteral("settings.json")));
        if (prepare)
            prepare(*rig->settings);
        // The localization has one store for the whole process, so the rig made last decides the
        // language. It is set before the container is built, so that the first labels are already
        // looked up through this store.
        KorvanelLocalization::setSettingsStore(rig->settings.get());
        // The token has to be stored before the model is constructed, because the model starts out
        // signed in with what it finds there.
        rig->tokenStore.save(SampleAccount::token());
        rig->model = std::make_unique<KorvanelModel>(*rig->settings, rig->clock, rig->tokenStore);
        rig->container = std::make_unique<ModuleContainerView>(*rig->model, *rig->settings);
        rig->container->resize(1000, 900);
        // With `show` false neither the module nor the window is touched, so a test can choose the
        // first screen itself and change things before the settings screen appears.
        if (show) {
            rig->model->setSelectedModule(KorvanelModule::appSettings);
            rig->container->show();
        }
        return rig;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The service must exist and know the sample account before the endpoint is pointed at it,
        // since every rig starts talking to it as soon as its screen is shown.
        m_service = std::make_unique<StandInService>();
        SampleAccount::install(*m_service);
        ServiceEndpointTestSeam::pointAt(*m_service);
        // "system" resolves through this list, so the default labels are Russian whatever the
        // language of the machine running the tests.
        setPreferredLanguagesSource([] { return QStringList{QStringLiteral("ru-RU")}; });
        // The lambda reads the member at each call, so a test changes the system's answer just by
        // assigning m_captureGranted.
        ScreenCaptureAccess::setPreflightSource([this] { return m_captureGranted; });
        // The null output lets clips play without a sound device.
        AudioClipPlayer::setAudioOutput(QStringLiteral("null"));
    }
    void cleanupTestCase()
    {
        // This source captures `this`, so it has to be removed before the test object is
        // destroyed.
        ScreenCaptureAccess::setPreflightSource({});
        setPreferredLanguagesSource({});
        KorvanelLocalization::setSettingsStore(nullptr);
        // The endpoint is reset first, so that nothing is still pointed at the service when it is
        // destroyed on the next line.
        ServiceEndpointTestSeam::reset();
        m_service.reset();
    }
    // A rig is local to its test function, so its store is already gone when this runs. The
    // localization must not carry that address into the next test.
    void cleanup() { KorvanelLocalization::setSettingsStore(nullptr); }

    void aFreshStoreShowsTheDefaultsWithoutWritingThem()
    {
        const auto rig = makeRig();
        AppSettingsModuleView* view = rig->view();
        QVERIFY(view);
        // The snapshot is taken after the screen has been built, so comparing the bytes at the end
        // covers the reads made in between. A write made while building is caught by the
        // `contains` checks instead. A file that does not exist reads as empty, both times.
        const QByteArray before = [&] {
            QFile file(rig->dir.filePath(QStringLiteral("settings.json")));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        QStringList titles;
        for (const SettingsSection* section : view->sections())
            titles.append(section->titleLabel()->text());
        // The list fixes the order of the cards as well as their titles.
        QCOMPARE(titles,
                 (QStringList{"Приложение", "Разрешения", "SRS", "Погружение", "Колоды", "Текст", "Аудио", "Видео", "Оформление",
                              "API-токен", "Конфигурация"}));
        QCOMPARE(view->hotKeyButton()->title().shown(), QStringLiteral("Ctrl+Alt+N"));
        QCOMPARE(view->hotKeyButton()->symbolName(), QStringLiteral("keyboard"));
        QCOMPARE(view->languageMenu()->currentLabel(), QStringLiteral("Системный"));
        // The label alone could come from a fallback; the checked value shows that the entry
        // "system" really is the chosen one.
        QCOMPARE(checkedEntries(view->languageMenu()), QStringList{"system"});
        QVERIFY(!view->immersionToggle()->isChecked());
        QCOMPARE(view->deckMenu()->currentLabel(), QStringLiteral("Не выбрана"));
        // Nothing here has waited for the deck list, so this is the menu's empty state.
        // theDeckMenuFollowsTheDeckList waits for the loaded one.
        QVERIFY(!view->deckMenu()->isEnabled());
        QCOMPARE(view->furiganaMenu()->currentLabel(), QStringLiteral("Над кандзи"));
        QCOMPARE(view->themeMenu()->currentLabel(), QStringLiteral("Системная"));
        QCOMPARE(view->paletteMenu()->currentLabel(), QStringLiteral("Классика"));
        // isVisible() is also false for a child of a hidden window, so this check has meaning only
        // because makeRig has shown the container.
        QVERIFY(!view->customAccentRow()->isVisible());
        QCOMPARE(view->wordAudioRow()->percentageLabel()->text(), QStringLiteral("100%"));
        QCOMPARE(view->subtitleSizeLabel()->text(), QStringLiteral("28 pt"));
        QCOMPARE(view->subtitleColorWell()->color(), QColor(Qt::white));
        QVERIFY(!view->videoAutoplayToggle()->isChecked());
        QCOMPARE(view->tokenField()->echoMode(), QLineEdit::Password);
        QVERIFY(!view->exportStatusLabel()->isVisible());
        // The last card must lie inside the scrolled widget, otherwise it could not be reached in
        // a low window.
        QVERIFY(view->scrollArea()->widget()->isAncestorOf(view->section(QStringLiteral("Конфигурация"))));
        // The review's pickers are the whole of the "SRS" card.
        QVERIFY(view->reviewSettings());
        QVERIFY(view->section(QStringLiteral("SRS"))->isAncestorOf(view->reviewSettings()->levelButton()));

        // The palette menu lists eight entries, "system" not among them.
        QCOMPARE(visibleEntries(view->paletteMenu()),
                 (QStringList{"Автоматически", "Классика", "Сакура", "Матча", "Зима", "Закат", "Танабата", "Пользовательский"}));
        QCOMPARE(visibleEntries(view->themeMenu()), (QStringList{"Системная", "Светлая", "Тёмная"}));
        QCOMPARE(visibleEntries(view->furiganaMenu()), (QStringList{"Над кандзи, слева", "Над кандзи", "Не показывать"}));
        QCOMPARE(visibleEntries(view->languageMenu()), (QStringList{"Системный", "Русский", "English", "日本語"}));

        QFile file(rig->dir.filePath(QStringLiteral("settings.json")));
        QByteArray after;
        if (file.open(QIODevice::ReadOnly))
            after = file.readAll();
        // Showing a default must not store it: each setting displayed above still has no key of
        // its own. The key is passed as the message, so a failure names the setting at fault.
        for (const char* key : {"themeMode", "accentMode", "furiganaDisplayMode", "interfaceLanguage", "wordAudioVolume",
                                "videoSubtitleFontSize", "videoSubtitleColorHex", "videoAutoplay"})
            QVERIFY2(!rig->settings->contains(QString::fromLatin1(key)), key);
        QCOMPARE(after, before);
    }

    void unknownStoredTextsShowTheFallbacksAndStayUntilChosen_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("label");
        QTest::newRow("furigana") << "furiganaDisplayMode"
                                  << "ruby"
                                  << "Над кандзи";
        QTest::newRow("theme") << "themeMode"
                               << "sepia"
                               << "Системная";
        QTest::newRow("palette") << "accentMode"
                                 << "neon"
                                 << "Классика";
        // Unlike "neon", the stored text "system" has a label of its own, although the palette
        // menu does not offer it. The menu therefore shows "Цвет системы" instead of falling back
        // to "Классика".
        QTest::newRow("palette system") << "accentMode"
                                        << "system"
                                        << "Цвет системы";
        QTest::newRow("language") << "interfaceLanguage"
                                  << "de"
                                  << "Системный";
    }
    void unknownStoredTextsShowTheFallbacksAndStayUntilChosen()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, label);
        // The text is stored before the model and the screen exist, so this tests the first build
        // of the menu and not its reaction to a change.
        const auto rig = makeRig([&](SettingsStore& store) { store.set(key, stored); });
        AppSettingsModuleView* view = rig->view();
        // A key that is none of the first three ends up at the language menu, so a data row for
        // another setting needs a branch of its own here.
        SettingsPickerMenu* menu = key == "furiganaDisplayMode" ? view->furiganaMenu()
            : key == "themeMode"                                ? view->themeMenu()
            : key == "accentMode"                               ? view->paletteMenu()
                                                                : view->languageMenu();
        // The menu's own idea of its label and the text actually drawn are separate, so both are
        // compared.
        QCOMPARE(menu->currentLabel(), label);
        QCOMPARE(menu->selectLabel()->text(), label);
        // No visible entry is marked as chosen.
        for (const QAction* action : menu->menu()->actions())
            QVERIFY(!action->isVisible() || !action->isChecked());
        // The fallback is for display only: the stored text must survive until the user picks an
        // entry.
        QCOMPARE(textOf(*rig->settings, key), stored);
        QVERIFY(!view->customAccentRow()->isVisible());
        // Whether the stored text is "neon" or "system", the list keeps its eight entries; the
        // stored value must not turn up as a ninth.
        if (key == "accentMode")
            QCOMPARE(visibleEntries(menu).size(), 8);
    }

    void menusWriteAtOnceAndAreBuiltAnewInTheNewLanguage()
    {
        const auto rig = makeRig();
        AppSettingsModuleView* view = rig->view();
        QVERIFY(QTest::qWaitForWindowExposed(rig->container.get()));
        // A QPointer turns null when its object is deleted. A plain pointer could happen to equal
        // the address of the new menu, and the check for a new one would then fail by chance.
        const QPointer<SettingsPickerMenu> oldTheme = view->themeMenu();
        // For this menu the guard works the other way round: if it were deleted and rebuilt, the
        // pointer would be null or differ, and the comparison below would fail.
        const QPointer<SettingsPickerMenu> furigana = view->furiganaMenu();

        choose(view->themeMenu(), QStringLiteral("dark"));
        QCOMPARE(textOf(*rig->settings, QStringLiteral("themeMode")), QStringLiteral("dark"));
        QCOMPARE(view->themeMenu()->currentLabel(), QStringLiteral("Тёмная"));

        // The language changes while the screen is shown: the user chose it.
        QVERIFY(!rig->settings->contains(QStringLiteral("interfaceLanguageUserSelected")));
        choose(view->languageMenu(), QStringLiteral("en"));
        QCOMPARE(textOf(*rig->settings, QStringLiteral("interfaceLanguage")), QStringLiteral("en"));
        // A missing flag counts as false here, so this passes only if choosing the language really
        // stored true.
        QCOMPARE(rig->settings->flag(QStringLiteral("interfaceLanguageUserSelected")).value_or(false), true);
        QCOMPARE(view->languageMenu()->currentLabel(), QStringLiteral("English"));
        // Theme and palette menus are new, with their entries in English; the
        // furigana menu stays.
        QVERIFY(view->themeMenu() != oldTheme.data());
        // The chosen value "dark" has to carry over into the new menu; only its text changes, from
        // "Тёмная" to "Dark".
        QCOMPARE(view->themeMenu()->currentLabel(), QStringLiteral("Dark"));
        QCOMPARE(visibleEntries(view->themeMenu()), (QStringList{"System", "Light", "Dark"}));
        QCOMPARE(visibleEntries(view->paletteMenu()).constFirst(), QStringLiteral("Automatic"));
        QCOMPARE(view->furiganaMenu(), furigana.data());
        // Qt does not at once show a widget added to a parent that is already visible, so a
        // rebuilt menu could exist, hold the right entries and still not be seen.
        QVERIFY(view->themeMenu()->isVisible());

        // Back to "system" also counts as the user's choice; a change while
        // the screen is hidden does not.
        rig->settings->remove(QStringLiteral("interfaceLanguageUserSelected"));
        choose(view->languageMenu(), QStringLiteral("system"));
        // The flag was removed just before, so finding it true shows that this choice wrote it
        // anew.
        QCOMPARE(rig->settings->flag(QStringLiteral("interfaceLanguageUserSelected")).value_or(false), true);
        rig->model->setSelectedModule(KorvanelModule::dashboard);
        QVERIFY(!view->isVisible());
        // Removed again after the screen was hidden, so that the check two lines down can only
        // fail through the change made in between.
        rig->settings->remove(QStringLiteral("interfaceLanguageUserSelected"));
        rig->settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ja"));
        QVERIFY(!rig->settings->contains(QStringLiteral("interfaceLanguageUserSelected")));
        // A hidden screen still follows the store; only the mark of a user's choice is withheld.
        QCOMPARE(view->languageMenu()->currentLabel(), QStringLiteral("日本語"));
    }

    void theCustomColourRowFollowsThePalette()
    {
        const auto rig = makeRig();
        AppSettingsModuleView* view = rig->view();
        QVERIFY(QTest::qWaitForWindowExposed(rig->container.get()));
        QVERIFY(!view->customAccentRow()->isVisible());

        choose(view->paletteMenu(), QStringLiteral("custom"));
        QVERIFY(view->customAccentRow()->isVisible());
        // No custom colour has been stored yet, so this is the default the well starts with.
        QCOMPARE(view->customAccentWell()->color(), *colorFromHex(u"#D94322"));
        // Emitting the well's signal stands for accepting a colour in its dialog, without opening
        // one.
        Q_EMIT view->customAccentWell()->colorChosen(QColor(0x12, 0x34, 0x56));
        // The colour is stored as # and two hex digits per channel: 0x12, 0x34, 0x56 becomes
        // "#123456". Letters are in upper case, as "#ABCDEF" below shows.
        QCOMPARE(textOf(*rig->settings, QStringLiteral("customAccentHex")), QStringLiteral("#123456"));
        QCOMPARE(textOf(*rig->settings, QStringLiteral("accentMode")), QStringLiteral("custom"));
        QVERIFY(view->customAccentRow()->isVisible());
        QCOMPARE(view->customAccentWell()->color(), QColor(0x12, 0x34, 0x56));

        choose(view->paletteMenu(), QStringLiteral("sakura"));
        QVERIFY(!view->customAccentRow()->isVisible());
        // Leaving the custom palette keeps its colour in the store, so that returning to it brings
        // the same colour back.
        QCOMPARE(textOf(*rig->settings, QStringLiteral("customAccentHex")), QStringLiteral("#123456"));

        // Picking a colour from another palette switches to the custom one.
        rig->settings->set(QStringLiteral("accentMode"), QStringLiteral("custom"));
        QVERIFY(view->customAccentRow()->isVisible());
        rig->settings->set(QStringLiteral("accentMode"), QStringLiteral("matcha"));
        // The row is hidden at this point, as the palette is "matcha". The choice has to write
        // both keys: the colour alone would be stored but not used.
        Q_EMIT view->customAccentWell()->colorChosen(QColor(0xAB, 0xCD, 0xEF));
        QCOMPARE(textOf(*rig->settings, QStringLiteral("accentMode")), QStringLiteral("custom"));
        QCOMPARE(textOf(*rig->settings, QStringLiteral("customAccentHex")), QStringLiteral("#ABCDEF"));

        // A stored text that is no colour shows the brand colour and stays.
        rig->settings->set(QStringLiteral("customAccentHex"), QStringLiteral("orange"));
        QCOMPARE(view->customAccentWell()->color(), korvanelOrange());
        QCOMPARE(textOf(*rig->settings, QStringLiteral("customAccentHex")), QStringLiteral("orange"));

        // The colour dialog offers no opacity.
        view->customAccentWell()->openDialog();
        // openDialog() has to return while the dialog is still open; a call that blocked until it
        // closed would hang the test here.
        QVERIFY(view->customAccentWell()->dialog());
        QVERIFY(!view->customAccentWell()->dialog()->testOption(QColorDialog::ShowAlphaChannel));
        // Closes the dialog without choosing, so that none is left open when the rig is destroyed.
        view->customAccentWell()->dialog()->reject();
    }

    // What an import writes shows without reopening the screen.
    void theControlsFollowTheStore()
    {
        const auto rig = makeRig();
        AppSettingsModuleView* view = rig->view();
        rig->settings->set(QStringLiteral("furiganaDisplayMode"), QStringLiteral("hidden"));
        rig->settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ja"));
        // The toggle was not clicked: hidden furigana together with the Japanese language is what
        // switches it on.
        QVERIFY(view->immersionToggle()->isChecked());
        rig->settings->set(QStringLiteral("wordAudioVolume"), 0.125);
        // 0.125 is 12.5 %, which is rounded to the nearest whole number and shown as 13.
        QCOMPARE(view->wordAudioRow()->percentageLabel()->text(), QStringLiteral("13%"));
        rig->settings->set(QStringLiteral("videoSubtitleFontSize"), 16.9);
        // The size is cut, not rounded: 16.9 is shown as 16, where rounding would give 17.
        QCOMPARE(view->subtitleSizeLabel()->text(), QStringLiteral("16 pt"));
        rig->settings->set(QStringLiteral("videoSubtitleFontSize"), 80.0);
        // A stored size beyond the slider's range puts the handle at its end instead of being
        // refused.
        QCOMPARE(view->subtitleSizeSlider()->value(), view->subtitleSizeSlider()->maximum());
        rig->settings->set(QStringLiteral("videoSubtitleColorHex"), QStringLiteral("#00FF00"));
        QCOMPARE(view->subtitleColorWell()->color(), QColor(0, 255, 0));
        rig->settings->set(QStringLiteral("videoSubtitleColorHex"), QStringLiteral("green"));
        // A text that is no colour shows the default white, not the green set just before.
        QCOMPARE(view->subtitleColorWell()->color(), QColor(Qt::white));
        rig->settings->set(QStringLiteral("videoAutoplay"), true);
        QVERIFY(view->videoAutoplayToggle()->isChecked());

        // And the controls write theirs at once.
        view->subtitleSizeSlider()->setValue(view->subtitleSizeSlider()->minimum());
        // The slider stood at its maximum after the stored 80, so moving it to the minimum is a
        // real change; QSlider emits nothing when the value stays the same. The fallback of -1
        // makes a missing key fail the comparison.
        QCOMPARE(rig->settings->number(QStringLiteral("videoSubtitleFontSize")).value_or(-1), 16.0);
        QCOMPARE(view->subtitleSizeLabel()->text(), QStringLiteral("16 pt"));
        Q_EMIT view->subtitleColorWell()->colorChosen(QColor(0x10, 0x20, 0x30));
        QCOMPARE(textOf(*rig->settings, QStringLiteral("videoSubtitleColorHex")), QStringLiteral("#102030"));
        QVERIFY(!rig->settings->contains(QStringLiteral("accentMode"))); // the subtitle colour writes nothing else
        view->videoAutoplayToggle()->click();
        QCOMPARE(rig->settings->flag(QStringLiteral("videoAutoplay")).value_or(true), false);
        // The volume sliders count in ten-thousandths: position 2500 is stored as 0.25, and 5000
        // would be 0.5.
        view->wordVideoRow()->slider()->setValue(2500);
        QCOMPARE(rig->settings->number(QStringLiteral("wordVideoVolume")).value_or(-1), 0.25);

        // The immersion toggle turns it off again: the saved values come back.
        view->immersionToggle()->click();
        QVERIFY(!view->immersionToggle()->isChecked());
        // The store had neither key when the test began. Switching immersion off leaves the
        // default texts written out, not the keys absent.
        QCOMPARE(textOf(*rig->settings, QStringLiteral("interfaceLanguage")), QStringLiteral("system"));
        QCOMPARE(textOf(*rig->settings, QStringLiteral("furiganaDisplayMode")), QStringLiteral("above"));
        QCOMPARE(view->furiganaMenu()->currentLabel(), QStringLiteral("Над кандзи"));
    }

    void theTokenFieldHandsEveryChangeToTheDebouncedSave()
    {
        const auto rig = makeRig();
        AppSettingsModuleView* view = rig->view();
        QVERIFY(QTest::qWaitForWindowExposed(rig->container.get()));
        QCOMPARE(view->tokenField()->text(), SampleAccount::token());
        QCOMPARE(view->tokenField()->placeholderText(), QStringLiteral("kv_…"));
        // The first display schedules nothing.
        const int sleepersAtStart = rig->clock.sleeperCount();

        const QString typed = SampleAccount::token() + QStringLiteral("-new");
        view->tokenField()->setFocus();
        QTest::keyClicks(view->tokenField(), QStringLiteral("-new"));
        QCOMPARE(rig->model->tokenInput(), typed);
        // Typing "-new" makes four changes, yet only one more wait is pending than before: each
        // change replaces the wait started by the previous one.
        QCOMPARE(rig->clock.sleeperCount(), sleepersAtStart + 1);

        // The eye shows the same text in clear and masks it again.
        QCOMPARE(view->tokenVisibilityButton()->toolTip(), QStringLiteral("Показать токен"));
        view->tokenVisibilityButton()->click();
        QVERIFY(view->isTokenVisible());
        QCOMPARE(view->tokenField()->echoMode(), QLineEdit::Normal);
        // Switching the echo mode must not touch the text, since any change of it would count as
        // an edit and start the save again.
        QCOMPARE(view->tokenField()->text(), typed);
        QCOMPARE(view->tokenVisibilityButton()->symbolName(), QStringLiteral("eye.slash"));
        QCOMPARE(view->tokenVisibilityButton()->toolTip(), QStringLiteral("Скрыть токен"));
        view->tokenVisibilityButton()->click();
        QCOMPARE(view->tokenField()->echoMode(), QLineEdit::Password);
        QCOMPARE(view->tokenField()->text(), typed);

        // 0.6 s after the last change the new token is stored.
        rig->clock.advance(std::chrono::milliseconds(600));
        // The fake clock jumps at once, but what it wakes may need the event loop to finish, so
        // the result is polled for and not read directly.
        QTRY_COMPARE_WITH_TIMEOUT(rig->tokenStore.read().value_or(QString()), typed, kNetworkWait);

        // While the screen is hidden a change of the model's text schedules nothing.
        rig->model->setSelectedModule(KorvanelModule::dashboard);
        // The count is taken after the screen was hidden, so that hiding it has no part in the
        // comparison.
        const int sleepers = rig->clock.sleeperCount();
        rig->model->setTokenInput(SampleAccount::token());
        // The hidden field still takes over the model's text; only the scheduling of a save
        // depends on the screen being shown.
        QCOMPARE(view->tokenField()->text(), SampleAccount::token());
        QCOMPARE(rig->clock.sleeperCount(), sleepers);
        // The typed token was really stored above, and the last change scheduled no save, so the
        // sample token is put back by hand.
        rig->tokenStore.save(SampleAccount::token());
    }

    // "Выйти" signs out once: the emptied token text is no edit of the field,
    // so no token save is scheduled that would sign out (and reset) again.
    void signingOutFromTheScreenSignsOutOnce()
    {
        const auto rig = makeRig();
        AppSettingsModuleView* view = rig->view();
        QVERIFY(QTest::qWaitForWindowExposed(rig->container.get()));
        // The first load is over before the waits are counted, so that a difference afterwards can
        // come only from signing out.
        QTRY_VERIFY_WITH_TIMEOUT(!rig->model->decks().isEmpty(), kNetworkWait);
        const int sleepers = rig->clock.sleeperCount();
        view->signOutButton()->click();
        QVERIFY(!rig->model->isAuthenticated());
        QCOMPARE(rig->model->tokenInput(), QString());
        QCOMPARE(rig->clock.sleeperCount(), sleepers);
        // What the user sets on the login screen right after stays.
        rig->settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        // 600 ms is the delay of the token save. Had signing out scheduled one, it would fire now,
        // and the reset that follows would throw away the language set a line above.
        rig->clock.advance(std::chrono::milliseconds(600));
        QCoreApplication::processEvents();
        QCOMPARE(textOf(*rig->settings, QStringLiteral("interfaceLanguage")), QStringLiteral("en"));
        // Signing out emptied the token, so the sample one is stored again for what follows.
        rig->tokenStore.save(SampleAccount::token());
    }

    void theDeckMenuFollowsTheDeckList()
    {
        const auto rig = makeRig();
        AppSettingsModuleView* view = rig->view();
        // Shown with an empty list: the list loads (from the service or the
        // client's read cache) and the menu follows it.
        QTRY_VERIFY_WITH_TIMEOUT(!rig->model->decks().isEmpty(), kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(view->deckMenu()->isEnabled(), kNetworkWait);
        QStringList names;
        for (const Deck& deck : rig->model->decks())
            names.append(deck.name);
        // The menu has to keep the order of the model's list, not only its names.
        QCOMPARE(visibleEntries(view->deckMenu()), names);
        const std::optional<Deck> defaultDeck = rig->model->defaultDeck();
        QVERIFY(defaultDeck);
        QCOMPARE(view->deckMenu()->currentLabel(), defaultDeck->name);

        // Shown again with the list loaded: no deck request.
        const qsizetype deckReads = requestsTo(*m_service, "GET", "/api/v1/vocab/decks");
        // A second witness beside the request count: a reload answered from the read cache would
        // send no request, but it would still set a status.
        QSignalSpy statuses(rig->model.get(), &KorvanelModel::statusChanged);
        rig->model->setSelectedModule(KorvanelModule::dashboard);
        rig->model->setSelectedModule(KorvanelModule::appSettings);
        QVERIFY(view->isVisible());
        // Lets queued work run first, as otherwise the two checks for "nothing happened" could
        // pass simply because they came too early.
        QCoreApplication::processEvents();
        QCOMPARE(requestsTo(*m_service, "GET", "/api/v1/vocab/decks"), deckReads);
        QCOMPARE(statuses.size(), 0); // no load ran ("Колоды обновлены." was not set again)

        // Choosing another deck: the menu is disabled while the change runs.
        Deck other;
        // Ends with the last deck that is not the default one, so the sample account needs at
        // least two decks.
        for (const Deck& deck : rig->model->decks()) {
            if (deck.id != defaultDeck->id)
                other = deck;
        }
        const QByteArray patchPath = "/api/v1/vocab/decks/" + other.id.toUtf8();
        // The held answer keeps the request open for as long as the test wants, so the busy state
        // can be checked without racing against the reply.
        m_service->route("PATCH", patchPath, StandInResponse::json("{\"ok\":true}").heldUntilReleased());
        choose(view->deckMenu(), other.id);
        // Waits until the request has reached the service; only then is the change certain to be
        // under way.
        QTRY_VERIFY_WITH_TIMEOUT(m_service->heldCount() == 1, kNetworkWait);
        QVERIFY(rig->model->isLoadingModule());
        QVERIFY(!view->deckMenu()->isEnabled());
        m_service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(!rig->model->isLoadingModule(), kNetworkWait);
        QVERIFY(view->deckMenu()->isEnabled());
        // The service outlives this test, so the route must not go on answering this change with
        // success.
        m_service->route("PATCH", patchPath, StandInResponse(404));
    }

    void theProfileNameFallsBack()
    {
        // Neither profile nor overview: "Профиль".
        const auto rig = makeRig();
        AppSettingsModuleView* view = rig->view();
        QCOMPARE(view->profileNameLabel()->text(), QStringLiteral("Профиль"));
        // Plain text keeps a name that contains markup from being rendered as such.
        QCOMPARE(view->profileNameLabel()->textFormat(), Qt::PlainText);

        // A loaded profile shows its name, as it is.
        auto load = rig->model->loadStatistics();
        QTRY_VERIFY_WITH_TIMEOUT(rig->model->user().has_value(), kNetworkWait);
        QCOMPARE(view->profileNameLabel()->text(), SampleAccount::name());

        // A profile without a name: "Участник Korvanel".
        StandInService bare;
        // The whole account is installed first and only the profile is replaced afterwards; the
        // other way round the sample profile would take the place of the nameless one.
        SampleAccount::install(bare);
        bare.route("GET", "/api/v1/me", StandInResponse::json("{\"targetLevel\":\"N3\"}"));
        ServiceEndpointTestSeam::pointAt(bare);
        // The rig is made after `bare` and after the endpoint was switched, so its requests go to
        // the nameless account and it is destroyed before the service it talks to.
        const auto rigWithoutName = makeRig();
        auto loadBare = rigWithoutName->model->loadStatistics();
        // Having a user is not enough: the endpoint is switched back on the next line, so the
        // whole load has to be finished by then.
        QTRY_VERIFY_WITH_TIMEOUT(!rigWithoutName->model->isWorking() && rigWithoutName->model->user().has_value(), kNetworkWait);
        ServiceEndpointTestSeam::pointAt(*m_service);
        QCOMPARE(rigWithoutName->view()->profileNameLabel()->text(), QStringLiteral("Участник Korvanel"));
        QCOMPARE(rigWithoutName->view()->signOutButton()->title().shown(), QStringLiteral("Выйти"));
    }

    void theHotKeyIsRecorded()
    {
        const auto rig = makeRig();
        auto hotKey = std::make_unique<FakeHotKey>(45, 2304);
        // The model takes over ownership just below, so the test keeps a reference to look inside
        // the fake. It is valid for as long as the model holds this hot key.
        FakeHotKey& fake = *hotKey;
        // Set by hand so that the fake looks registered at the start. Without it the check that
        // recording unregisters the key would pass even if nothing was done.
        fake.registered = FakeHotKey::Pair(45, 2304);
        rig->model->setHotKey(std::move(hotKey));
        AppSettingsModuleView* view = rig->view();
        QVERIFY(QTest::qWaitForWindowExposed(rig->container.get()));
        GlobalShortcutRecorder* recorder = view->shortcutRecorder();

        // Start: the hot key is unregistered and the button asks for keys.
        view->hotKeyButton()->click();
        QVERIFY(view->isRecordingShortcut());
        QVERIFY(!fake.registered);
        QCOMPARE(view->hotKeyButton()->symbolName(), QStringLiteral("record.circle"));
        QCOMPARE(view->hotKeyButton()->title().shown(), QStringLiteral("Нажмите сочетание…"));
        // The recorder can get the focus only in an active window. Where the window system does
        // not activate the container, the condition holds without it and the test goes on.
        QTRY_VERIFY(recorder->hasFocus() || !rig->container->isActiveWindow());

        // A letter alone beeps and recording goes on.
        pressKey(recorder, Qt::Key_K, Qt::NoModifier, x11K);
        QVERIFY(view->isRecordingShortcut());
        // Ctrl+Shift+K is taken: registered, published, stored.
        pressKey(recorder, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, x11K);
        QVERIFY(!view->isRecordingShortcut());
        // The X11 keycode 45 of K is stored as the hot key's own code 40, and Ctrl+Shift as 768.
        QCOMPARE(fake.registered, FakeHotKey::Pair(40, 768));
        QCOMPARE(rig->model->globalShortcutKeyCode(), 40u);
        // QCOMPARE needs both sides to have the same type, hence the casts to qint64 here and the
        // unsigned literal above.
        QCOMPARE(rig->settings->integer(QStringLiteral("globalShortcutModifiers")).value_or(-1), qint64(768));
        QCOMPARE(rig->model->status(), QStringLiteral("Горячая клавиша обновлена."));
        QCOMPARE(view->hotKeyButton()->title().shown(), QStringLiteral("Ctrl+Shift+K"));
        QCOMPARE(view->hotKeyButton()->symbolName(), QStringLiteral("keyboard"));

        // Escape (with Ctrl) cancels: the same pair is registered again.
        view->hotKeyButton()->click();
        QVERIFY(!fake.registered);
        pressKey(recorder, Qt::Key_Escape, Qt::ControlModifier, x11Escape);
        QVERIFY(!view->isRecordingShortcut());
        // Starting the recording had emptied `registered`, so the pair is here only because
        // cancelling registered it again.
        QCOMPARE(fake.registered, FakeHotKey::Pair(40, 768));
        QCOMPARE(view->hotKeyButton()->title().shown(), QStringLiteral("Ctrl+Shift+K"));

        // A pair the system refuses: the old one stays, and the text says so.
        fake.refused.append(FakeHotKey::Pair(45, 2304));
        view->hotKeyButton()->click();
        // Ctrl+Alt+N translates to exactly the refused pair: X11 keycode 57 to 45, and the two
        // modifiers to 2304.
        pressKey(recorder, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier, x11N);
        // Both the start of the recording and the refused attempt leave the fake empty, so this
        // shows that the old pair was set and registered once more, not just remembered.
        QCOMPARE(fake.registered, FakeHotKey::Pair(40, 768));
        QCOMPARE(rig->model->status(), QStringLiteral("Не удалось зарегистрировать сочетание клавиш."));
        QCOMPARE(view->hotKeyButton()->title().shown(), QStringLiteral("Ctrl+Shift+K"));

        // A recording left by another module ends as Escape does.
        view->hotKeyButton()->click();
        QVERIFY(!fake.registered);
        // Changing the module hides the screen in the middle of a recording. If that did not end
        // it, the user would be left without any working hot key.
        rig->model->setSelectedModule(KorvanelModule::dashboard);
        QVERIFY(!view->isRecordingShortcut());
        QCOMPARE(fake.registered, FakeHotKey::Pair(40, 768));
        // And one whose recorder loses the focus.
        rig->model->setSelectedModule(KorvanelModule::appSettings);
        view->hotKeyButton()->click();
        // Emitted by hand, because the recorder may never have had the real focus in an inactive
        // window.
        Q_EMIT recorder->focusLost();
        QVERIFY(!view->isRecordingShortcut());
        QCOMPARE(fake.registered, FakeHotKey::Pair(40, 768));
        // Without a hot key object the flow stores and publishes all the same.
    }

    void theVolumeOfThePlayingAudioIsAppliedAgain()
    {
        const auto rig = makeRig();
        AppSettingsModuleView* view = rig->view();
        // No player yet: moving a slider only stores.
        view->wordAudioRow()->slider()->setValue(5000);
        QCOMPARE(rig->settings->number(QStringLiteral("wordAudioVolume")).value_or(-1), 0.5);
        // Guards the premise of the step above: had a player existed, the slider would have done
        // more than store.
        QVERIFY(!rig->model->audioPlayer());

        auto play = rig->model->playAudio(QStringLiteral("猫"), std::nullopt);
        // On a timeout the model's status is printed, which tells why no player appeared.
        QTRY_VERIFY2_WITH_TIMEOUT(rig->model->audioPlayer(), qPrintable(rig->model->status()), kNetworkWait);
        AudioClipPlayer* player = rig->model->audioPlayer();
        QCOMPARE(rig->model->activeAudioVolumeKey(), QStringLiteral("wordAudioVolume"));
        // 0.5 is exact in a 32-bit float, so it can be compared directly. 0.2 and 0.7 are not: as
        // floats they differ from the doubles from about the eighth digit on, more than QCOMPARE
        // tolerates, so the later checks convert the expected value the same way.
        QCOMPARE(player->volume(), 0.5);
        view->wordAudioRow()->slider()->setValue(2000);
        QCOMPARE(player->volume(), double(0.2f)); // set as a 32-bit float
        // The context slider re-applies the volume of what plays: unchanged.
        view->wordVideoRow()->slider()->setValue(9000);
        // The slider stores its own volume, but the playing clip belongs to "wordAudioVolume", so
        // the player has to stay at 0.2 and not jump to 0.9.
        QCOMPARE(rig->settings->number(QStringLiteral("wordVideoVolume")).value_or(-1), 0.9);
        QCOMPARE(player->volume(), double(0.2f)); // set as a 32-bit float
        // An imported volume counts too.
        rig->settings->set(QStringLiteral("wordAudioVolume"), 0.7);
        QCOMPARE(player->volume(), double(0.7f));
    }

    void theScreenChecksTheCapturePermission()
    {
        m_captureGranted = false;
        // Built unshown and with the permission denied, so that the model's first answer is "no"
        // and the settings screen has not yet had a chance to ask again.
        const auto rig = makeRig({}, false);
        rig->model->setSelectedModule(KorvanelModule::dashboard);
        rig->container->show();
        m_captureGranted = true;
        // The system's answer has changed, but the model keeps its old one until something makes
        // it check; this makes the next step conclusive.
        QVERIFY(!rig->model->isScreenCapturePermissionGranted());
        rig->model->setSelectedModule(KorvanelModule::appSettings);
        AppSettingsModuleView* view = rig->view();
        QVERIFY(rig->model->isScreenCapturePermissionGranted());
        QVERIFY(view->screenOCRToggle()->isChecked());

        // Back in the application: checked again.
        m_captureGranted = false;
        // The application's own signal is emitted by hand, since a test cannot rely on the window
        // system to send the program to the background and back.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!rig->model->isScreenCapturePermissionGranted());
        QVERIFY(!view->screenOCRToggle()->isChecked());

        // Switching the toggle asks again and says there is no page to open;
        // the toggle shows the answer, not the click.
        view->screenOCRToggle()->click();
        // A click flips a checkable button by itself, so the toggle has to be set back to the
        // permission afterwards.
        QVERIFY(!view->screenOCRToggle()->isChecked());
        QCOMPARE(rig->model->status(), QStringLiteral("Настройки записи экрана в системе недоступны."));
        m_captureGranted = true;
        view->screenOCRToggle()->click();
        // The answer is now "yes" and the toggle was off, so here click and permission agree. The
        // next click is the telling one: it asks for "off", and the toggle must return to on.
        QVERIFY(view->screenOCRToggle()->isChecked());
        view->screenOCRToggle()->click(); // off does not revoke
        QVERIFY(view->screenOCRToggle()->isChecked());

        view->autoOCRToggle()->click();
        QVERIFY(rig->model->isAutoOCR());
        QCOMPARE(rig->settings->flag(QStringLiteral("autoOCR")).value_or(false), true);
        QVERIFY(view->autoOCRToggle()->isChecked());
    }

    void theArchiveButtonsShowTheStatus()
    {
        const auto rig = makeRig();
        AppSettingsModuleView* view = rig->view();
        const QString target = rig->dir.filePath(QStringLiteral("out.zip"));
        // These two functions take the place of the file dialogs: the export gets a path in the
        // rig's directory, and the import gets no file, as after a cancelled dialog.
        view->archiveController()->setChooser(
            {[target]() -> std::optional<QString> { return target; }, []() -> std::optional<QString> { return {}; }});
        view->exportButton()->click();
        // Checked right after the click, before any event is processed: both buttons must be
        // locked at once, so that no second export or import can start beside the running one.
        QVERIFY(!view->exportButton()->isEnabled());
        QVERIFY(!view->importButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(view->exportButton()->isEnabled(), kNetworkWait);
        QVERIFY(view->importButton()->isEnabled());
        QVERIFY(view->exportStatusLabel()->isVisible());
        QCOMPARE(view->exportStatusLabel()->text(), QStringLiteral("Конфигурация экспортирована"));
        QVERIFY(QFile::exists(target));
        // In another language the status is looked up again.
        rig->settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        QEvent change(QEvent::LanguageChange);
        // The label is told of the change directly and at once, so the check does not depend on
        // when the application would pass the event on.
        QCoreApplication::sendEvent(view->exportStatusLabel(), &change);
        QVERIFY(view->exportStatusLabel()->text() != QStringLiteral("Конфигурация экспортирована"));
    }

private:
    std::unique_ptr<StandInService> m_service;
    // Read by the preflight source at every check. The permission test leaves it true again, as
    // the other tests find it.
    bool m_captureGranted = true;
};

// Creates the QApplication the widgets need and runs the slots. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SettingsScreenTest)
#include "tst_settings_screen.moc"
