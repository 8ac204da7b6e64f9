// The selection sources against other processes on a real X server: a Qt
// reader whose Japanese selection is read over the accessibility bus (never
// from its password field), PRIMARY and CLIPBOARD set by xclip, PRIMARY
// held by this process or by an owner that never answers, and the active
// window's title.

#include "core/ClipboardTextSource.h"
#include "mining/AccessibilityTextSource.h"
#include "mining/PrimarySelectionTextSource.h"

#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atspi/atspi.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <memory>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

constexpr int startWait = 30000; // the bus, the registry and a sanitized Qt reader starting

// One read, its failure counted as nothing.
std::optional<CapturedText> read(TextSource& source)
{
    try {
        return QCoro::waitFor(source.extract());
    } catch (...) {
        return std::nullopt;
    }
}

// Reads until a read gives a capture (a read may take a change, so it is
// never repeated to check); nothing when none came within `timeout`.
std::optional<CapturedText> firstCapture(TextSource& source, int timeout)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < timeout) {
        if (std::optional<CapturedText> captured = read(source))
            return captured;
        QTest::qWait(20);
    }
    return std::nullopt;
}

QString firstValue(TextSource& source, int timeout)
{
    const std::optional<CapturedText> captured = firstCapture(source, timeout);
    return captured ? captured->value : QString();
}

// A process of the test's own, stopped at the end.
struct Child {
    QProcess process;
    // Waits until the child has printed `line`.
    bool printed(const QByteArray& line, int timeout)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!output.contains(line) && elapsed.elapsed() < timeout) {
            process.waitForReadyRead(50);
            output += process.readAllStandardOutput();
        }
        return output.contains(line);
    }
    QByteArray output;
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

void startXclip(Child& child, const char* selection, const QByteArray& text)
{
    child.process.start(
        QStringLiteral("xclip"),
        {QStringLiteral("-quiet"), QStringLiteral("-selection"), QString::fromLatin1(selection), QStringLiteral("-i")});
    QVERIFY(child.process.waitForStarted());
    child.process.write(text);
    child.process.closeWriteChannel();
}

// A connection of the test's own to the display.
struct TestDisplay {
    TestDisplay() : connection(xcb_connect(nullptr, nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    ~TestDisplay() { xcb_disconnect(connection); }
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr);
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }
    xcb_window_t window()
    {
        const xcb_window_t id = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        return id;
    }
    // Waits until the server has done everything sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    xcb_connection_t* connection;
    xcb_window_t root = XCB_WINDOW_NONE;
};

// The reader's focused element as the bus shows it: its role, or -1.
int focusedRoleOf(qint64 pid)
{
    AtspiAccessible* desktop = atspi_get_desktop(0);
    int role = -1;
    const int applications = atspi_accessible_get_child_count(desktop, nullptr);
    for (int a = 0; a < applications && role < 0; ++a) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, a, nullptr);
        if (!application)
            continue;
        if (atspi_accessible_get_process_id(application, nullptr) == guint(pid)) {
            // Depth first, bounded: the reader's tree is small.
            QList<AtspiAccessible*> stack{static_cast<AtspiAccessible*>(g_object_ref(application))};
            int budget = 200;
            while (!stack.isEmpty()) {
                AtspiAccessible* node = stack.takeLast();
                AtspiStateSet* states = atspi_accessible_get_state_set(node);
                if (role < 0 && states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED))
                    role = int(atspi_accessible_get_role(node, nullptr));
                if (states)
                    g_object_unref(states);
                const int children = role < 0 && --budget > 0 ? atspi_accessible_get_child_count(node, nullptr) : 0;
                for (int i = 0; i < children; ++i) {
                    if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr))
                        stack.append(child);
                }
                g_object_unref(node);
            }
        }
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return role;
}

} // namespace

class SelectionSourcesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvanel")); }

    void theFocusedSelectionOfAnotherApplicationIsRead()
    {
        QVERIFY(AccessibilityTextSource::isBusAvailable());
        Child reader;
        // A character outside the BMP before the selection: 日本語 starts at
        // character 4, UTF-16 unit 5.
        reader.process.start(QStringLiteral(KORVANEL_TEXT_FIELD_HELPER),
                             {QStringLiteral("𠮷野家で日本語を学ぶ"), QStringLiteral("5"), QStringLiteral("3")});
        reader.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QVERIFY(reader.process.waitForStarted());
        QVERIFY(reader.printed("focus field", startWait));

        AccessibilityTextSource source;
        QCOMPARE(firstValue(source, startWait), QStringLiteral("日本語"));
        const std::optional<CapturedText> captured = read(source);
        QVERIFY(captured);
        QCOMPARE(captured->source, CapturedText::Source::accessibility);
        QCOMPARE(captured->sourceTitle, std::optional<QString>(QStringLiteral("korvanel-test-reader")));

        // The password field, focused with all of it selected, gives nothing.
        reader.process.write("password\n");
        QVERIFY(reader.printed("focus password", startWait));
        QTRY_COMPARE_WITH_TIMEOUT(focusedRoleOf(reader.process.processId()), int(ATSPI_ROLE_PASSWORD_TEXT), startWait);
        QVERIFY(!read(source));
        QVERIFY(!read(source));

        // Back in the text field its selection is read again.
        reader.process.write("field\n");
        QCOMPARE(firstValue(source, startWait), QStringLiteral("日本語"));
    }

    void primaryIsReadOnlyAfterItChanged()
    {
        PrimarySelectionTextSource source;
        QVERIFY(!read(source)); // nothing changed since the source began

        Child first;
        startXclip(first, "primary", "  食べる\n");
        QCOMPARE(firstValue(source, startWait), QStringLiteral("  食べる\n"));
        // The same owner and text: not read again.
        QVERIFY(!read(source));

        // This process's own selection is never read, and counts as used.
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("自分の選択"), QClipboard::Selection);
        QVERIFY(clipboard->ownsSelection()); // a round trip: the server has the new owner
        QVERIFY(!read(source));
        QVERIFY(!read(source));

        Child second;
        startXclip(second, "primary", "次");
        QCOMPARE(firstValue(source, startWait), QStringLiteral("次"));
    }

    // Another client taking PRIMARY from this process is read at once, even
    // before Qt's clipboard has heard that it lost the selection.
    void aSelectionTakenFromUsIsReadBeforeQtHearsOfIt()
    {
        PrimarySelectionTextSource source;
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("自分の選択"), QClipboard::Selection);
        QVERIFY(clipboard->ownsSelection());
        QVERIFY(!read(source));

        TestDisplay display;
        const auto owner = [&display] {
            xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
                display.connection, xcb_get_selection_owner(display.connection, XCB_ATOM_PRIMARY), nullptr);
            const xcb_window_t window = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
            std::free(reply);
            return window;
        };
        const xcb_window_t ours = owner();
        Child other;
        startXclip(other, "primary", "別の選択");
        other.process.waitForBytesWritten(startWait); // the text reaches xclip without the event loop
        // Waits on the server alone: Qt's events stay unprocessed, so the
        // clipboard still believes it owns PRIMARY.
        QElapsedTimer elapsed;
        elapsed.start();
        while (owner() == ours && elapsed.elapsed() < startWait)
            QThread::msleep(10);
        QVERIFY(owner() != ours);
        QVERIFY(clipboard->ownsSelection());

        const std::optional<CapturedText> captured = read(source);
        QVERIFY(captured);
        QCOMPARE(captured->value, QStringLiteral("別の選択"));
    }

    void primaryCarriesTheActiveWindowsTitle_data()
    {
        QTest::addColumn<bool>("ownProcess");
        QTest::addColumn<QString>("title");
        QTest::newRow("another application") << false << QStringLiteral("Читалка — книга");
        QTest::newRow("one of this application's windows") << true << QStringLiteral("Korvanel");
    }
    void primaryCarriesTheActiveWindowsTitle()
    {
        QFETCH(bool, ownProcess);
        // This display has no window manager: the test stands in for one.
        TestDisplay display;
        const xcb_window_t active = display.window();
        const QByteArray name = QStringLiteral("Читалка — книга").toUtf8();
        xcb_change_property(display.connection, XCB_PROP_MODE_REPLACE, active, display.atom("_NET_WM_NAME"),
                            display.atom("UTF8_STRING"), 8, quint32(name.size()), name.constData());
        const quint32 pid = ownProcess ? quint32(::getpid()) : 1;
        xcb_change_property(display.connection, XCB_PROP_MODE_REPLACE, active, display.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                            1, &pid);
        xcb_change_property(display.connection, XCB_PROP_MODE_REPLACE, display.root, display.atom("_NET_ACTIVE_WINDOW"),
                            XCB_ATOM_WINDOW, 32, 1, &active);
        display.sync();

        PrimarySelectionTextSource source;
        Child owner;
        startXclip(owner, "primary", "題名");
        const std::optional<CapturedText> captured = firstCapture(source, startWait);
        QVERIFY(captured);
        QCOMPARE(captured->value, QStringLiteral("題名"));
        QTEST(captured->sourceTitle.value_or(QString()), "title");
        xcb_delete_property(display.connection, display.root, display.atom("_NET_ACTIVE_WINDOW"));
        display.sync();
    }

    void anOwnerThatNeverAnswersIsGivenUpWithinTheBound()
    {
        PrimarySelectionTextSource source;
        TestDisplay hung;
        const xcb_window_t window = hung.window();
        xcb_set_selection_owner(hung.connection, window, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
        hung.sync(); // it owns PRIMARY now, and never reads the request

        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, &timer, [&ticks] { ++ticks; });
        timer.start();
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!read(source));
        const qint64 took = elapsed.elapsed();
        QVERIFY2(took >= 200 && took < 2000, qPrintable(QString::number(took)));
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks))); // the main thread went on meanwhile
    }

    void theClipboardOfAnotherApplicationIsRead()
    {
        Child owner;
        startXclip(owner, "clipboard", "\nコピー\n");
        ClipboardTextSource source(QGuiApplication::clipboard());
        const std::optional<CapturedText> captured = firstCapture(source, startWait);
        QVERIFY(captured);
        QCOMPARE(captured->value, QStringLiteral("\nコピー\n"));
        QCOMPARE(captured->sourceTitle, std::optional<QString>(QStringLiteral("Буфер обмена")));
    }
};

QTEST_MAIN(SelectionSourcesTest)
#include "tst_selection_sources.moc"
