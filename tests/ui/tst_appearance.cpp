// The appearance as the views read it: the scheme, palette and accent the
// settings and the desktop give, the shape styles' colours, the application
// palette (menus included) and the desktop portal over D-Bus.

#include "base/SettingsStore.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelApplicationStyle.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSystemAppearance.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionButton>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QThread>

#include <memory>

using namespace korvanel;

namespace {

// Counts the application palette changes a widget is told about.
class PaletteChangeCounter : public QObject {
public:
    int count = 0;
    // Installed on a widget as an event filter, it sees the widget's events before the widget
    // does.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange)
            ++count;
        // False passes the event on, so the watched widget still handles it and takes over the new
        // palette.
        return false;
    }
};

// The desktop portal's settings, answering "Read" from its own thread on a
// private bus, the way the real portal wraps values (one variant more).
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The values handed out by `Read`. An invalid QVariant stands for a setting this portal
    // doesn't have. Once the portal's thread runs they belong to it, so a test changes them
    // through a call queued to that thread.
    QVariant colorScheme;
    QVariant accentColor;
    // How many times `Read` was called, whether or not it found a value. It is atomic because the
    // portal's thread raises it while the test's thread looks at it.
    QAtomicInt reads = 0;

public Q_SLOTS:
    // Exported on the bus as it is spelled, so the capital letter is part of the D-Bus method's
    // name. Another namespace or key leaves `value` invalid and is answered with an error.
    QDBusVariant Read(const QString& settingsNamespace, const QString& key)
    {
        reads.fetchAndAddRelease(1);
        QVariant value;
        if (settingsNamespace == QLatin1String("org.freedesktop.appearance"))
            value = key == QLatin1String("color-scheme") ? colorScheme
                : key == QLatin1String("accent-color")   ? accentColor
                                                         : QVariant();
        if (!value.isValid()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            // Once an error reply is sent, Qt D-Bus ignores the slot's return value, so this empty
            // one never reaches the caller.
            return {};
        }
        // The return type already puts one variant on the wire, and the inner QDBusVariant adds
        // the second. A color-scheme of 1 thus arrives as a variant holding a variant holding an
        // unsigned integer, and the reader has to unwrap twice.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }
};

// Packs three doubles as one D-Bus structure, the form the portal uses for an accent colour.
// Components run from 0 to 1: rgb(0.2, 0.4, 0.6) is 51, 102, 153, which the tests expect back as
// #336699. Values outside that range, such as -1, mean that no accent is chosen.
QVariant rgb(double r, double g, double b)
{
    QDBusArgument argument;
    argument.beginStructure();
    argument << r << g << b;
    argument.endStructure();
    return QVariant::fromValue(argument);
}

// A private message bus with no services to activate.
class PrivateBus {
public:
    // Starts the daemon and learns its address; `connect` is of use only after this returned true.
    // Any failure gives false: no daemon installed, no config file, no start or no output within
    // five seconds each, or an empty address. The tests then skip instead of failing.
    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return false;
        const QString config = dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // The policy lets any connection own any name, without which the fake portal couldn't
        // claim the real portal's name. The socket goes into this object's own temporary folder.
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:tmpdir="
                   + dir.path().toUtf8()
                   + "</listen>"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        // Closing flushes the text to disk before the daemon, started next, reads it.
        file.close();
        // With --nofork the daemon stays the very process QProcess started, so the destructor's
        // kill reaches it. --print-address=1 sends the address to standard output, where it is
        // read below.
        daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        // Under unix:tmpdir the daemon picks the socket's name itself, so the address can't be
        // known before it prints its first line.
        if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000))
            return false;
        // The line ends in a newline, which must not become part of the address.
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        return !address.isEmpty();
    }

    // Closes the connections by name while the daemon still runs, then ends the daemon and waits,
    // so that QProcess isn't destroyed with a live child. The members go in reverse order
    // afterwards, which removes the folder after the process is gone.
    ~PrivateBus()
    {
        for (const QString& name : names)
            QDBusConnection::disconnectFromBus(name);
        daemon.kill();
        daemon.waitForFinished(5000);
    }

    // Qt keeps connections by name for the whole process, and a name already in use gives back the
    // existing connection. A client that needs one of its own must pass a new name, as "client-2"
    // does.
    QDBusConnection connect(const QString& name)
    {
        names << name;
        return QDBusConnection::connectToBus(address, name);
    }

    QString address;

private:
    QTemporaryDir dir;
    QProcess daemon;
    QStringList names;
};

// The fake portal answering on its own thread, under the portal's name on `bus`.
class PortalService {
public:
    // Sets the values, moves the portal to its thread and then publishes it. The values are
    // written before the thread starts, so no lock is needed. The thread runs even when this
    // returns false, and the destructor ends it either way.
    bool start(QDBusConnection bus, const QVariant& colorScheme, const QVariant& accentColor)
    {
        m_bus = bus;
        // Made without a parent, since an object with one can't be moved to another thread. It is
        // deleted when the thread finishes, so `portal` must not be used after this service is
        // gone.
        portal = new FakePortal;
        portal->colorScheme = colorScheme;
        portal->accentColor = accentColor;
        portal->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, portal, &QObject::deleteLater);
        m_thread.start();
        // The object is registered before the name, so whoever sees the name on the bus finds the
        // object there. Without a connection the chain stops at its first term.
        return bus.isConnected()
            && bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal, QDBusConnection::ExportAllSlots)
            && bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    ~PortalService()
    {
        // A QThread destroyed while it runs ends the program, so the loop is told to quit and
        // waited for. Tests declare the service after the bus, which makes it go first, with the
        // daemon still running.
        m_thread.quit();
        m_thread.wait();
    }

    // Sends the portal's "SettingChanged" for `key` in the appearance namespace.
    bool sendChange(const QString& key, const QVariant& value)
    {
        // The signal leaves on the connection that owns the portal's name. Its value is wrapped in
        // one variant, not in two as `Read` does, and the portal's stored values stay as they
        // were: a client that reads afterwards still gets the old ones.
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                       QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << key << QVariant::fromValue(QDBusVariant(value));
        // True means the message was queued, not that anyone received it, so callers wait for the
        // effect with the QTRY macros.
        return m_bus.send(signal);
    }

    FakePortal* portal = nullptr;

private:
    // QDBusConnection has no default constructor. A name nobody registered gives an unconnected
    // one, which `start` replaces.
    QDBusConnection m_bus{QStringLiteral("not-connected")};
    QThread m_thread;
};

// Turns an evaluation into the environment a view would see, without a widget. The system colours
// follow the evaluated scheme and not the desktop's: a light theme with tanabata evaluates to dark
// and so gets the dark system colours.
KorvanelEnvironment environmentFor(const KorvanelAppearanceModifier::Evaluation& e)
{
    KorvanelEnvironment env;
    env.korvanelPalette = e.palette;
    env.korvanelAccent = e.accent;
    env.colorScheme = e.colorScheme;
    env.systemColors = KorvanelApplicationStyle::systemPalette(e.colorScheme);
    return env;
}

} // namespace

// Qt Test calls `init` and `cleanup` around each row, so settings and application palette don't
// carry over from one to the next. Slots run in the order they are declared, which the first test
// depends on.
class AppearanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // A new folder for each row means a settings file that doesn't exist yet, so values a test
        // doesn't set are the store's defaults.
        directory = std::make_unique<QTemporaryDir>();
        store = std::make_unique<SettingsStore>(directory->filePath(QStringLiteral("settings.json")));
    }

    void cleanup()
    {
        // Puts the application's look back first, then drops the store before the folder its file
        // lives in.
        KorvanelApplicationStyle::restoreOriginal();
        store.reset();
        directory.reset();
    }

    // Made before the window, the connection, the subscription and the first
    // reading are taken over by the first appearance object of the session
    // bus, with a change sent before that object existed; later objects read
    // for themselves. It is the first test, as the session bus is the
    // process's own and is chosen once, at its first use.
    void takesOverTheReadingMadeBeforeTheWindow()
    {
        PrivateBus bus;
        if (!bus.start())
            QSKIP("dbus-daemon is not available");
        PortalService service;
        QVERIFY(service.start(bus.connect(QStringLiteral("fake-portal")), QVariant::fromValue(uint(1)), rgb(0.2, 0.4, 0.6)));
        // Must come before `prefetch`, as the session bus address is looked up at the first use;
        // set later, it would leave the test talking to the desktop's real bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());

        KorvanelSystemAppearance::prefetch();
        // Two reads, one for the scheme and one for the accent. Waiting for both makes sure the
        // change below is sent after the first reading was asked for.
        QTRY_COMPARE(service.portal->reads.loadAcquire(), 2);
        QVERIFY(service.sendChange(QStringLiteral("color-scheme"), QVariant::fromValue(uint(2))));

        KorvanelSystemAppearance system;
        // Still the value first read (1, dark), though the change to 2 (light) was already sent:
        // it is taken in once the event loop runs. The spy is therefore in place in time to count
        // it, and QTRY_COMPARE below runs that loop.
        QCOMPARE(system.colorScheme(), ColorScheme::dark);
        QVERIFY(system.chosenAccent());
        QCOMPARE(hexString(*system.chosenAccent()), "#336699");
        QSignalSpy changed(&system, &KorvanelSystemAppearance::changed);
        QTRY_COMPARE(system.colorScheme(), ColorScheme::light);
        QCOMPARE(changed.count(), 1);

        KorvanelSystemAppearance later;
        // Two further reads show that `later` asked the portal for itself. It gets dark while
        // `system` is light, because sendChange announced a value the fake portal never stored.
        QCOMPARE(service.portal->reads.loadAcquire(), 4);
        QCOMPARE(later.colorScheme(), ColorScheme::dark);
        QCOMPARE(hexString(*later.chosenAccent()), "#336699");
        QVERIFY(service.sendChange(QStringLiteral("accent-color"), rgb(-1, -1, -1)));
        QTRY_VERIFY(!later.chosenAccent());
        QTRY_VERIFY(!system.chosenAccent());
    }

    void evaluatesSchemePaletteAndAccent_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("customHex");
        // `system` is the desktop's scheme that goes in, `scheme` the one expected to come out.
        QTest::addColumn<ColorScheme>("system");
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<QString>("background"); // empty: no palette
        QTest::addColumn<QString>("accentColor");
        const auto L = ColorScheme::light;
        const auto D = ColorScheme::dark;
        QTest::newRow("system theme, brand, dark desktop") << "system"
                                                           << "brand"
                                                           << "" << D << D << ""
                                                           << "#D94221";
        QTest::newRow("light theme, sakura, dark desktop") << "light"
                                                           << "sakura"
                                                           << "" << D << L << "#FDF5F7"
                                                           << "#BF225E";
        // The accent overrules both the theme and the desktop, which are light here.
        QTest::newRow("light theme, tanabata") << "light"
                                               << "tanabata"
                                               << "" << L << D << "#14122E"
                                               << "#9678F5";
        QTest::newRow("system theme, winter, light desktop") << "system"
                                                             << "winter"
                                                             << "" << L << L << "#F3F6FB"
                                                             << "#295FA3";
        QTest::newRow("system theme, winter, dark desktop") << "system"
                                                            << "winter"
                                                            << "" << D << D << "#10141C"
                                                            << "#65A3E3";
        // Five digits aren't a colour, so the brand's accent steps in; the dark theme still holds
        // against a light desktop.
        QTest::newRow("custom, unparsable") << "dark"
                                            << "custom"
                                            << "#12345" << L << D << ""
                                            << "#D94221";
        QTest::newRow("custom") << "light"
                                << "custom"
                                << "#123456" << D << L << ""
                                << "#123456";
        // An unknown theme follows the desktop, hence dark here, and an unknown accent gives the
        // brand's colour without a palette.
        QTest::newRow("unknown texts") << "sepia"
                                       << "neon"
                                       << "" << D << D << ""
                                       << "#D94221";
    }

    void evaluatesSchemePaletteAndAccent()
    {
        QFETCH(QString, theme);
        QFETCH(QString, accent);
        QFETCH(QString, customHex);
        QFETCH(ColorScheme, system);
        QFETCH(ColorScheme, scheme);
        QFETCH(QString, background);
        QFETCH(QString, accentColor);
        // The last argument is the desktop's accent. No row uses the automatic or system mode, so
        // it has no part in these results.
        const auto e = KorvanelAppearanceModifier::evaluate(theme, accent, customHex, system, {});
        QCOMPARE(e.colorScheme, scheme);
        QCOMPARE(e.palette ? hexString(e.palette->background) : QString(), background);
        QCOMPARE(hexString(e.accent), accentColor);
    }

    void stylesFollowThePalette()
    {
        const auto sakura = environmentFor(KorvanelAppearanceModifier::evaluate("light", "sakura", "", ColorScheme::light, {}));
        const auto tanabata =
            environmentFor(KorvanelAppearanceModifier::evaluate("light", "tanabata", "", ColorScheme::light, {}));
        const auto winterDark =
            environmentFor(KorvanelAppearanceModifier::evaluate("dark", "winter", "", ColorScheme::light, {}));
        const auto brand = environmentFor(KorvanelAppearanceModifier::evaluate("light", "brand", "", ColorScheme::light, {}));
        const QColor red(Qt::red);

        QCOMPARE(hexString(KorvanelButtonBackgroundStyle{sakura.korvanelAccent}.resolve(sakura)), "#BF225E");
        const QColor pressed = KorvanelButtonBackgroundStyle{sakura.korvanelAccent, true}.resolve(sakura);
        // Each channel keeps 88 %: 191 becomes 168 (A8), 34 becomes 30 (1E) and 94 becomes 83
        // (53).
        QCOMPARE(hexString(pressed), "#A81E53"); // #BF225E mixed with 12 % black
        // The palette's accent is swapped for its button background: #9678F5 turns into #7957D2.
        // Sakura's light palette uses one colour for both, so this and the dark winter case are
        // the ones that prove the swap.
        QCOMPARE(hexString(KorvanelButtonBackgroundStyle{tanabata.korvanelAccent}.resolve(tanabata)), "#7957D2");
        QCOMPARE(hexString(KorvanelButtonBackgroundStyle{winterDark.korvanelAccent}.resolve(winterDark)), "#3977BF");
        // A colour other than the palette's accent is kept as given, with or without a palette.
        QCOMPARE(KorvanelButtonBackgroundStyle{red}.resolve(sakura), red);
        QCOMPARE(KorvanelButtonBackgroundStyle{red}.resolve(brand), red);

        QCOMPARE(hexString(KorvanelAccentForegroundStyle{}.resolve(sakura)), "#FFF5F8");
        // The palette's own foreground goes with its own accent. On another colour, or without a
        // palette, the text is white.
        QCOMPARE(KorvanelAccentForegroundStyle{red}.resolve(sakura), QColor(Qt::white));
        QCOMPARE(KorvanelAccentForegroundStyle{}.resolve(brand), QColor(Qt::white));

        QCOMPARE(hexString(KorvanelCardStyle{0.5}.resolve(sakura)), "#F3E0E9");
        // With a palette the card is its solid card colour and the 0.5 has no effect. Without one,
        // that factor scales the alpha of the system's quaternary colour, as the next line checks.
        QCOMPARE(KorvanelCardStyle{0.5}.resolve(sakura).alpha(), 255);
        QCOMPARE(KorvanelCardStyle{0.5}.resolve(brand).alphaF(), quaternaryColor(brand).alphaF() * 0.5f);
        QCOMPARE(hexString(resolve(KorvanelTextStyle::secondary, sakura)), "#6B4856");
        QCOMPARE(KorvanelCanvasStyle{}.resolve(brand), brand.systemColors.color(QPalette::Window));
    }

    // Menu check marks, radio marks and separators stand out at least 3:1
    // from what they are drawn on in every dark palette (each accent's, the
    // system's own and a custom accent), on the menu and under the pointer;
    // and a menu draws its mark in that colour.
    void menuIndicatorsStandOutInEveryDarkPalette_data()
    {
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("customHex");
        for (const char* accent : {"automatic", "brand", "system", "sakura", "matcha", "winter", "sunset", "tanabata"})
            QTest::newRow(accent) << QString::fromLatin1(accent) << QString();
        // Two custom accents at opposite ends, one near white and one near the dark window itself.
        // A mark drawn in the plain accent would vanish in the second case.
        QTest::newRow("custom pale") << QStringLiteral("custom") << QStringLiteral("#F0F0E8");
        QTest::newRow("custom dark") << QStringLiteral("custom") << QStringLiteral("#202830");
    }
    void menuIndicatorsStandOutInEveryDarkPalette()
    {
        QFETCH(QString, accent);
        QFETCH(QString, customHex);
        const KorvanelEnvironment environment =
            environmentFor(KorvanelAppearanceModifier::evaluate("dark", accent, customHex, ColorScheme::dark, {}));
        const QPalette palette = KorvanelApplicationStyle::applicationPalette(environment);
        // Makes sure the palette is a dark one; otherwise the ratios below would say nothing about
        // dark menus.
        QVERIFY(palette.color(QPalette::Window).lightness() < 128);
        const auto colors = KorvanelApplicationStyle::menuIndicatorColors(palette);
        const double minimum = KorvanelApplicationStyle::minimumIndicatorContrast;
        const auto ratio = [](const QColor& a, const QColor& b) { return KorvanelApplicationStyle::contrastRatio(a, b); };
        QVERIFY2(ratio(colors.mark, colors.background) >= minimum,
                 qPrintable(QString::number(ratio(colors.mark, colors.background))));
        QVERIFY2(ratio(colors.selectedMark, colors.selectedBackground) >= minimum,
                 qPrintable(QString::number(ratio(colors.selectedMark, colors.selectedBackground))));
        QVERIFY2(ratio(colors.separator, colors.background) >= minimum,
                 qPrintable(QString::number(ratio(colors.separator, colors.background))));

        // Drawn: a checked item's mark in the mark colour.
        KorvanelApplicationStyle::apply(environment);
        // Never shown; it is handed to the style as the widget the mark is drawn for.
        QMenu menu;
        QStyleOptionButton box;
        box.rect = QRect(0, 0, 16, 16);
        box.palette = palette;
        box.state = QStyle::State_Enabled | QStyle::State_On;
        QImage image(16, 16, QImage::Format_ARGB32);
        // Filled with the menu's background, so a pixel the style leaves alone has a ratio of 1
        // and isn't counted.
        image.fill(colors.background);
        {
            // The inner block ends the painter before the image's pixels are read.
            QPainter painter(&image);
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, &menu);
        }
        int marked = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x)
                marked += ratio(image.pixelColor(x, y), colors.background) >= minimum ? 1 : 0;
        }
        // Six of the 256 pixels are enough. Smoothed edges blend into the background and can fall
        // below the minimum although the mark itself is clear.
        QVERIFY2(marked >= 6, qPrintable(QString::number(marked)));
    }

    // A tall scroll bar, which the application style draws in bands, comes
    // out pixel for pixel as Fusion draws it, light and dark, at either end
    // and in the middle of its range, and at twice the pixel density.
    void scrollBarsLookAsFusionDrawsThem_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("value");
        QTest::addColumn<qreal>("density");
        QTest::newRow("light top") << QStringLiteral("light") << 0 << 1.0;
        QTest::newRow("light middle") << QStringLiteral("light") << 500 << 1.0;
        QTest::newRow("dark bottom") << QStringLiteral("dark") << 1000 << 1.0;
        QTest::newRow("dark middle 2x") << QStringLiteral("dark") << 500 << 2.0;
    }
    void scrollBarsLookAsFusionDrawsThem()
    {
        QFETCH(QString, theme);
        QFETCH(int, value);
        QFETCH(qreal, density);
        // The brand accent brings no palette, so the bar is drawn in the system colours of the
        // row's theme.
        const KorvanelEnvironment environment = environmentFor(
            KorvanelAppearanceModifier::evaluate(theme, QStringLiteral("brand"), QString(), ColorScheme::light, {}));
        KorvanelApplicationStyle::apply(environment);
        // A separate Fusion style as the reference, since the application's own is the one under
        // test. The factory hands over ownership, hence the unique_ptr.
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, 1000);
        bar.setPageStep(300);
        bar.setValue(value);
        bar.resize(15, 611);
        // Filled by hand, as the scroll bar's own initStyleOption is protected. `initFrom` brings
        // size, palette and state; the range, position and steps have to be copied from the bar.
        // Both styles then draw from this same option.
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.subControls = QStyle::SC_All;
        option.orientation = Qt::Vertical;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = option.sliderValue = bar.value();
        option.pageStep = bar.pageStep();
        option.singleStep = bar.singleStep();
        const auto drawn = [&](const QStyle& style) {
            QImage image(QSize(15, 611) * density, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(density);
            // Magenta marks what a style leaves unpainted, so a gap between two bands would differ
            // from Fusion's picture.
            image.fill(Qt::magenta);
            QPainter painter(&image);
            style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &bar);
            return image;
        };
        QCOMPARE(drawn(*QApplication::style()), drawn(*fusion));
    }

    // The toolbar's extension arrows, which the application style reads
    // itself, are Fusion's: every size Fusion has and sizes between them,
    // enabled and disabled, right to left too, at one and two device pixels
    // a point.
    void toolbarExtensionArrowsAreFusions_data()
    {
        QTest::addColumn<int>("pixmap");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<qreal>("density");
        QTest::newRow("horizontal") << int(QStyle::SP_ToolBarHorizontalExtensionButton) << Qt::LeftToRight << 1.0;
        QTest::newRow("horizontal, right to left") << int(QStyle::SP_ToolBarHorizontalExtensionButton) << Qt::RightToLeft << 1.0;
        QTest::newRow("horizontal 2x") << int(QStyle::SP_ToolBarHorizontalExtensionButton) << Qt::LeftToRight << 2.0;
        QTest::newRow("vertical") << int(QStyle::SP_ToolBarVerticalExtensionButton) << Qt::LeftToRight << 1.0;
        QTest::newRow("vertical 2x") << int(QStyle::SP_ToolBarVerticalExtensionButton) << Qt::LeftToRight << 2.0;
    }
    void toolbarExtensionArrowsAreFusions()
    {
        QFETCH(int, pixmap);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(qreal, density);
        KorvanelApplicationStyle::install();
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QStyleOption option;
        // The direction reaches the style through this option alone; no widget is passed.
        option.direction = direction;
        const auto which = QStyle::StandardPixmap(pixmap);
        const QIcon ours = QApplication::style()->standardIcon(which, &option);
        const QIcon theirs = fusion->standardIcon(which, &option);
        // Two empty icons would agree in all that follows, so ours must hold something first.
        QVERIFY(!ours.isNull());
        QCOMPARE(ours.availableSizes(), theirs.availableSizes());
        for (const int size : {5, 8, 10, 12, 16, 20, 24, 32, 48}) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                const QImage drawn = ours.pixmap(QSize(size, size), density, mode).toImage();
                // QVERIFY2 rather than QCOMPARE, so that a failure names the size and mode inside
                // the loops.
                QVERIFY2(drawn == theirs.pixmap(QSize(size, size), density, mode).toImage(),
                         qPrintable(QStringLiteral("size %1, mode %2").arg(size).arg(int(mode))));
            }
        }
    }

    // A tall card, filled in bands, comes out as one rounded rectangle drawn
    // whole, at one and two device pixels a point.
    // Also a tall card of which a window's height is painted (a clip), and
    // one off whole pixels.
    void cardsFilledInBandsLookWhole_data()
    {
        QTest::addColumn<qreal>("density");
        QTest::addColumn<QRectF>("card");
        QTest::addColumn<QRect>("clip");
        const QRectF card(3, 2, 420, 233);
        // A null rectangle means no clip.
        QTest::newRow("1x") << 1.0 << card << QRect();
        QTest::newRow("2x") << 2.0 << card << QRect();
        // At 3.5 and 2.25 the card's edges cover pixels in part, so their smoothing has to match
        // as well.
        QTest::newRow("off whole pixels") << 1.0 << QRectF(3.5, 2.25, 420, 233) << QRect();
        QTest::newRow("tall, its top") << 1.0 << QRectF(0, 0, 420, 1200) << QRect(0, 0, 430, 300);
        // From 407 to 707 the clip holds straight sides and no corner. The last row's clip runs
        // from 990 to 1290, past the card's end at 1200, and so takes in the bottom corners.
        QTest::newRow("tall, its middle") << 2.0 << QRectF(0, 0, 420, 1200) << QRect(0, 407, 430, 300);
        QTest::newRow("tall, its end") << 1.0 << QRectF(0, 0, 420, 1200) << QRect(0, 990, 430, 300);
    }
    void cardsFilledInBandsLookWhole()
    {
        QFETCH(qreal, density);
        QFETCH(QRectF, card);
        QFETCH(QRect, clip);
        const KorvanelEnvironment environment =
            environmentFor(KorvanelAppearanceModifier::evaluate("light", "brand", "", ColorScheme::light, {}));
        const auto drawn = [&](bool whole) {
            // Eight points more than the card's lower edge: a bottom at 235 gives 243 rows, or 486
            // at twice the density. Paint that strays below the card is thus seen too.
            QImage image(QSize(430, int(card.bottom()) + 8) * density, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(density);
            image.fill(Qt::magenta);
            QPainter painter(&image);
            // Setting a null rectangle as the clip would shut out all painting, so it is skipped.
            if (!clip.isNull())
                painter.setClipRect(clip);
            if (whole) {
                // The reference: one smoothed rectangle without an outline. Its radius of 16 and
                // factor of 0.45 must be the same as those given to paintCard below.
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(KorvanelCardStyle{0.45}.resolve(environment));
                painter.drawRoundedRect(card, 16, 16);
            } else {
                KorvanelStyles::paintCard(painter, card, 16, 0.45, environment);
            }
            return image;
        };
        // Without a palette the card's fill is translucent. Bands that overlapped would blend
        // twice and show as darker or lighter lines, and bands with a gap would let the magenta
        // through.
        QCOMPARE(drawn(false), drawn(true));
    }

    // A card widget painted a part at a time (as a scroll area shows it)
    // looks as painted whole there.
    void aTallCardPaintedInPartLooksWhole()
    {
        KorvanelCardFrame frame(14, 0.45);
        frame.resize(420, 1200);
        const QRect part(0, 407, 420, 300);
        const auto rendered = [&](const QRegion& region) {
            QImage image(frame.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::magenta);
            // The offset is the region's own corner, so a part is painted where it lies in the
            // whole card and not at the image's top left.
            frame.render(&image, region.boundingRect().topLeft(), region);
            return image;
        };
        const QImage whole = rendered(QRegion(frame.rect()));
        // Outside `part` the first image is still plain magenta, so both are cut to it before they
        // are compared.
        QCOMPARE(rendered(QRegion(part)).copy(part), whole.copy(part));
    }

    // The themed palette reaches the whole application (menus included) at
    // once, and leaving it puts the platform's palette back.
    void applicationPaletteFollowsTheSettings()
    {
        const QPalette original = KorvanelApplicationStyle::originalPalette();
        const auto* proxy = qobject_cast<const QProxyStyle*>(QApplication::style());
        QVERIFY(proxy && proxy->baseStyle());
        QCOMPARE(proxy->baseStyle()->name().toLower(), QStringLiteral("fusion"));
        // Without a bus there is no portal to ask. This gives a light scheme and no accent on
        // whatever desktop the test runs.
        KorvanelSystemAppearance system(QDBusConnection(QStringLiteral("not-connected")));
        QCOMPARE(system.colorScheme(), ColorScheme::light);
        QVERIFY(!system.chosenAccent());

        QWidget root;
        auto* child = new QWidget(&root);
        PaletteChangeCounter counter;
        // Installed before the modifier is made, so its first palette change is counted as well
        // and can be taken off later as the starting value.
        root.installEventFilter(&counter);
        // Has no parent, so a theme can reach it only through the application's palette and not
        // through `root`.
        QMenu menu;
        auto* modifier = new KorvanelAppearanceModifier(&root, *store, system);
        QSignalSpy changes(modifier, &KorvanelAppearanceModifier::environmentChanged);
        // Delivers what is still posted, so that late events of the first setup don't count
        // towards the changes below.
        QCoreApplication::sendPostedEvents();
        const int initialPaletteChanges = counter.count;
        QVERIFY(!KorvanelEnvironment::of(child).korvanelPalette);
        QCOMPARE(KorvanelEnvironment::of(child).korvanelAccent, korvanelOrange());

        store->set(QStringLiteral("accentMode"), QStringLiteral("sakura"));
        // The application's palette has changed by the time `set` returns, so it is compared at
        // once. Widgets take it over through events, which is why the menu and the child are
        // waited for.
        QCOMPARE(hexString(QApplication::palette().color(QPalette::Window)), "#FDF5F7");
        QTRY_COMPARE(hexString(menu.palette().color(QPalette::Window)), "#FDF5F7");
        QTRY_COMPARE(hexString(child->palette().color(QPalette::Highlight)), "#BF225E");
        QCOMPARE(hexString(KorvanelEnvironment::of(child).korvanelPalette->background), "#FDF5F7");
        QCOMPARE(changes.count(), 1);

        store->set(QStringLiteral("themeMode"), QStringLiteral("dark"));
        QCOMPARE(hexString(QApplication::palette().color(QPalette::Window)), "#1D1318");
        QCOMPARE(hexString(QApplication::palette().color(QPalette::WindowText)), "#F1DCE5");
        QCOMPARE(changes.count(), 2);
        QCoreApplication::sendPostedEvents();
        const int paletteChanges = counter.count;
        // One for sakura and one for dark. More would mean the palette is set again without need,
        // and each such change makes the widgets update.
        QCOMPARE(paletteChanges - initialPaletteChanges, 2); // one per real change

        // An unchanged evaluation writes nothing.
        store->set(QStringLiteral("customAccentHex"), QStringLiteral("#000000"));
        // The custom colour counts only in custom mode. Under sakura the evaluation comes out the
        // same, so neither the signal nor the application's palette moves.
        QCOMPARE(changes.count(), 2);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(counter.count, paletteChanges);

        store->set(QStringLiteral("themeMode"), QStringLiteral("system"));
        store->set(QStringLiteral("accentMode"), QStringLiteral("brand"));
        // Highlight is left out of this list because it carries the brand's accent and not the
        // platform's colour, as the next check shows.
        for (auto role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Button})
            QCOMPARE(QApplication::palette().color(role), original.color(role));
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), korvanelOrange());

        // Dark without a palette: the system's dark colours, not the light ones.
        store->set(QStringLiteral("themeMode"), QStringLiteral("dark"));
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 128);
        QVERIFY(QApplication::palette().color(QPalette::WindowText).lightness() > 128);
        QVERIFY(!KorvanelEnvironment::of(child).korvanelPalette);
    }

    // The desktop's scheme and accent come from the portal, at start and as they change.
    void followsTheDesktopPortal()
    {
        // Passed to the appearance object as a named connection, so this test doesn't depend on
        // the session bus the first one chose.
        PrivateBus bus;
        if (!bus.start())
            QSKIP("dbus-daemon is not available");
        PortalService service;
        QVERIFY(service.start(bus.connect(QStringLiteral("fake-portal")), QVariant::fromValue(uint(1)), rgb(0.2, 0.4, 0.6)));
        FakePortal* portal = service.portal;

        {
            // Read by the time the constructor returns, as the checks follow without waiting. The
            // inner block ends this object and the widget before the portal's answers are changed
            // for the second part.
            KorvanelSystemAppearance system(bus.connect(QStringLiteral("client")));
            QCOMPARE(system.colorScheme(), ColorScheme::dark);
            QVERIFY(system.chosenAccent());
            QCOMPARE(hexString(*system.chosenAccent()), "#336699");
            QVERIFY(system.accent().isCustomAccent);

            store->set(QStringLiteral("accentMode"), QStringLiteral("winter"));
            QWidget root;
            auto* modifier = new KorvanelAppearanceModifier(&root, *store, system);
            // The theme was never set and so follows the desktop: winter in the dark scheme.
            QCOMPARE(hexString(modifier->environment().korvanelAccent), "#65A3E3");

            QSignalSpy changed(&system, &KorvanelSystemAppearance::changed);
            QVERIFY(service.sendChange(QStringLiteral("color-scheme"), QVariant::fromValue(uint(2))));
            QTRY_COMPARE(changed.count(), 1);
            // One signal from the desktop is enough to move the scheme, the accent in the
            // environment, the button colour and the application's palette to winter's light
            // values.
            QCOMPARE(system.colorScheme(), ColorScheme::light);
            QCOMPARE(hexString(modifier->environment().korvanelAccent), "#295FA3");
            QCOMPARE(
                hexString(KorvanelButtonBackgroundStyle{modifier->environment().korvanelAccent}.resolve(modifier->environment())),
                "#295FA3");
            QCOMPARE(hexString(QApplication::palette().color(QPalette::Window)), "#F3F6FB");

            // Components out of range mean no accent chosen.
            QVERIFY(service.sendChange(QStringLiteral("accent-color"), rgb(-1, -1, -1)));
            QTRY_COMPARE(changed.count(), 2);
            QVERIFY(!system.chosenAccent());
            QVERIFY(!system.accent().isCustomAccent);
        }

        // A portal without the accent key and with "no preference": light, no accent.
        QMetaObject::invokeMethod(
            portal,
            [portal] {
                // Run on the portal's thread, where `Read` uses these fields, so the two can't
                // overlap. The blocking call returns after both are set, and the object made next
                // reads the new values.
                portal->colorScheme = QVariant::fromValue(uint(0));
                // An invalid value makes `Read` answer with its "not found" error, which must
                // count as no accent.
                portal->accentColor = QVariant();
            },
            Qt::BlockingQueuedConnection);
        KorvanelSystemAppearance plain(bus.connect(QStringLiteral("client-2")));
        QCOMPARE(plain.colorScheme(), ColorScheme::light);
        QVERIFY(!plain.chosenAccent());
    }

private:
    // Declared before the store, so the store goes first even when `cleanup` hasn't run.
    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<SettingsStore> store;
};

// Starts a full QApplication, which the widgets, menus and styles here need.
QTEST_MAIN(AppearanceTest)
#include "tst_appearance.moc"
