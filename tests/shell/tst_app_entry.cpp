// The application entry's own parts: the display platform it asks for, the
// termination signals turned into a quit on the main thread, and the
// interface language followed at once without rebuilding any widget.

#include "base/SettingsStore.h"
#include "model/KorvanelLocalization.h"
#include "model/SettingsEnumerations.h"
#include "shell/InterfaceLanguageFollower.h"
#include "ui/KorvanelLabel.h"
#include "shell/PlatformChoice.h"
#include "shell/TerminationSignals.h"

#include <QLocale>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <csignal>

using namespace korvanel;

// Checks three separate pieces: a platform decision fed from a table, delivery of a signal really
// raised in this process, and a language change driven through a settings store. Each _data slot
// fills the table that the slot of the same name reads with QFETCH, one run per row. The language
// tests change process-wide state, so cleanup() detaches the store and the language source after
// every run. The widget test relies on the QApplication that QTEST_MAIN creates.
class AppEntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // QtTest calls this even after a failed check ended a run early, so no later test meets
        // the pointer to a store that lived on another test's stack.
        KorvanelLocalization::setSettingsStore(nullptr);
        setPreferredLanguagesSource({});
    }

    // Either Wayland sign is enough alone: a display name or the session type. A platform already
    // set, a -platform argument or an empty X display each turn the answer to false.
    void choosesXcbOnlyUnderWaylandWithoutTheUsersChoice_data()
    {
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("qpaPlatform");
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<QByteArray>("xDisplay");
        QTest::addColumn<bool>("xcb");
        QTest::newRow("x11 session") << QByteArray() << QByteArray("x11") << QByteArray() << QList<QByteArray>{}
                                     << QByteArray(":0") << false;
        QTest::newRow("wayland display") << QByteArray("wayland-0") << QByteArray() << QByteArray() << QList<QByteArray>{}
                                         << QByteArray(":0") << true;
        QTest::newRow("wayland session type")
            << QByteArray() << QByteArray("wayland") << QByteArray() << QList<QByteArray>{} << QByteArray(":0") << true;
        // Both Wayland signs are present, so only the platform value can explain the false.
        QTest::newRow("platform set by the user") << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray("wayland")
                                                  << QList<QByteArray>{} << QByteArray(":0") << false;
        QTest::newRow("-platform given") << QByteArray("wayland-0") << QByteArray() << QByteArray()
                                         << QList<QByteArray>{"-platform", "wayland"} << QByteArray(":0") << false;
        // Other arguments must not count as a choice of platform.
        QTest::newRow("other arguments") << QByteArray("wayland-0") << QByteArray() << QByteArray()
                                         << QList<QByteArray>{"-style", "fusion"} << QByteArray(":0") << true;
        QTest::newRow("wayland without XWayland")
            << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray() << QList<QByteArray>{} << QByteArray() << false;
    }

    void choosesXcbOnlyUnderWaylandWithoutTheUsersChoice()
    {
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, qpaPlatform);
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QByteArray, xDisplay);
        QFETCH(bool, xcb);
        QCOMPARE(PlatformChoice::selectsXcb(waylandDisplay, sessionType, qpaPlatform, arguments, xDisplay), xcb);
    }

    void terminationSignalsArriveOnTheMainThread_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void terminationSignalsArriveOnTheMainThread()
    {
        QFETCH(int, signalNumber);
        TerminationSignals signals;
        // SIGTERM and SIGINT end the process by default, so a failed installation has to stop the
        // test before the raise.
        QVERIFY(signals.isInstalled());
        QSignalSpy requested(&signals, &TerminationSignals::terminationRequested);
        ::raise(signalNumber); // the process lives on: the handler only writes to the pipe
        // The handler only writes to the pipe, so the Qt signal comes later, from the event loop
        // that QTRY_COMPARE keeps running.
        QTRY_COMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toInt(), signalNumber);
    }

    // An explicit language wins over the preferred list; "system" and unknown text both consult
    // that list.
    void resolvesTheStoredLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("en") << "en" << QStringList{"ru-RU"} << "en";
        QTest::newRow("ja") << "ja" << QStringList{"en-US"} << "ja";
        QTest::newRow("system on a Japanese system") << "system" << QStringList{"ja-JP"} << "ja";
        // Matching ignores letter case and region, so "EN-gb" gives "en".
        QTest::newRow("system on an English system") << "system" << QStringList{"EN-gb"} << "en";
        // Russian is the answer when the preferred language is not offered.
        QTest::newRow("system on a German system") << "system" << QStringList{"de-DE"} << "ru";
        QTest::newRow("unknown text") << "de" << QStringList{"ja-JP"} << "ja";
    }

    void resolvesTheStoredLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, preferred);
        QFETCH(QString, identifier);
        setPreferredLanguagesSource([preferred] { return preferred; });
        QCOMPARE(InterfaceLanguageFollower::localeIdentifier(stored), identifier);
    }

    void aLanguageChangeRetranslatesTheWidgetsInPlace()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        KorvanelLocalization::setSettingsStore(&settings);
        setPreferredLanguagesSource([] { return QStringList{QStringLiteral("ru-RU")}; });
        // Stored before the follower exists, so the check after its construction covers the
        // starting language and not a change.
        settings.set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        InterfaceLanguageFollower follower(settings);
        QCOMPARE(QLocale().name().left(2), QStringLiteral("ru"));

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // The label is given a key, not finished text, which lets it translate again later. Adding
        // it to the layout makes the window its owner.
        auto* label = new KorvanelLabel(InterfaceText::key(QStringLiteral("Настройки")));
        layout->addWidget(label);
        window.show();
        // A QPointer turns null when its object is deleted, so a label that was replaced would
        // fail the last check.
        const QPointer<KorvanelLabel> same(label);
        QCOMPARE(label->text(), QStringLiteral("Настройки"));

        settings.set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        QTRY_COMPARE(label->text(), QStringLiteral("Settings"));
        QCOMPARE(QLocale().name().left(2), QStringLiteral("en"));
        settings.set(QStringLiteral("interfaceLanguage"), QStringLiteral("ja"));
        QTRY_COMPARE(label->text(), QStringLiteral("設定"));
        QVERIFY(same); // the same widget, only its text changed
        // The default locale belongs to the whole process and cleanup() does not reset it.
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_MAIN(AppEntryTest)
#include "tst_app_entry.moc"
