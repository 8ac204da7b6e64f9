// The window's toolbar: the application's name, whose colour follows the
// scheme and whose background is the palette's surface; the user cannot move
// or hide it.

#include "base/SettingsStore.h"
#include "shell/KorvanelWindowToolbar.h"
#include "ui/KorvanelAppearance.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelApplicationStyle.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSystemAppearance.h"

#include <QAction>
#include <QDBusConnection>
#include <QLayout>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace korvanel;

// Checks the toolbar inside a real main window against settings kept in a temporary file. Each
// test function gets its own directory and store from init(), and cleanup() undoes the
// application-wide style before dropping them. The test writes theme and accent settings to the
// store, then reads the resulting colours back from the widgets' palettes.
class WindowToolbarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        directory = std::make_unique<QTemporaryDir>();
        store = std::make_unique<SettingsStore>(directory->filePath(QStringLiteral("settings.json")));
    }

    void cleanup()
    {
        // The style belongs to the whole application and would outlast this test. The store goes
        // before the directory that holds its file.
        KorvanelApplicationStyle::restoreOriginal();
        store.reset();
        directory.reset();
    }

    void theToolbarTitleFollowsTheAppearance()
    {
        // No bus connection of this name is opened here, so the desktop's own D-Bus session is not
        // used.
        KorvanelSystemAppearance system(QDBusConnection(QStringLiteral("not-connected")));
        QMainWindow window;
        auto* toolbar = new KorvanelWindowToolbar;
        // The window takes ownership of the toolbar here and deletes it at the end of the test.
        window.addToolBar(toolbar);
        new KorvanelAppearanceModifier(&window, *store, system);
        KorvanelLabel* title = toolbar->titleLabel();
        QCOMPARE(title->text(), QStringLiteral("Korvanel"));
        QCOMPARE(title->font(), KorvanelStyles::toolbarTitleFont());
        QCOMPARE(title->font().weight(), QFont::DemiBold);
        QCOMPARE(title->parentWidget()->layout()->contentsMargins().left(), 12);
        QVERIFY(!toolbar->isMovable());
        QVERIFY(!toolbar->isFloatable());
        // QMainWindow's context menu lists toolbars by this action; hidden, it offers no entry for
        // switching the toolbar off.
        QVERIFY(!toolbar->toggleViewAction()->isVisible());

        // Both lambdas read the palette anew on each call, so they show the colours after the
        // latest setting.
        const auto textColor = [title] { return hexString(title->palette().color(QPalette::WindowText)); };
        const auto background = [toolbar] { return hexString(toolbar->palette().color(QPalette::Window)); };
        const KorvanelEnvironment light = KorvanelEnvironment::of(toolbar);
        QCOMPARE(textColor(), hexString(KorvanelStyles::toolbarTitleColor(light)));
        QVERIFY(textColor() != "#FFFFFF");
        QCOMPARE(background(), hexString(light.systemColors.color(QPalette::Window)));

        // No event loop turn comes between a set() and its comparison: the change must reach the
        // toolbar before set() returns.
        store->set(QStringLiteral("accentMode"), QStringLiteral("sakura"));
        QCOMPARE(background(), hexString(KorvanelEnvironment::of(toolbar).korvanelPalette->surface));
        store->set(QStringLiteral("themeMode"), QStringLiteral("dark"));
        QCOMPARE(textColor(), "#FFFFFF");
        QCOMPARE(background(), hexString(KorvanelEnvironment::of(toolbar).korvanelPalette->surface));
        // Only the accent changes; themeMode stays dark, and the background returns to the
        // system's window colour.
        store->set(QStringLiteral("accentMode"), QStringLiteral("brand"));
        QCOMPARE(textColor(), "#FFFFFF"); // dark without a palette: still white
        QCOMPARE(background(), hexString(KorvanelEnvironment::of(toolbar).systemColors.color(QPalette::Window)));
    }

private:
    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<SettingsStore> store;
};

QTEST_MAIN(WindowToolbarTest)
#include "tst_window_toolbar.moc"
