// The token store against a real Secret Service (gnome-keyring in a private
// D-Bus session, see tests/support/with-keyring.sh). Two cases run in a child
// process of this test: one with no bus at all, one whose bus connection is
// closed after a successful save.

#include "support/Waits.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelError.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gio/gio.h>
#include <libsecret/secret.h>

using namespace korvanel;

namespace {

// Name and value alternate, as secret-tool expects them. They must match the store's default
// service and account and the pairs in storeRawBytes(), or the tool and the store would look at
// different items.
const QStringList itemAttributes = {QStringLiteral("service"), QStringLiteral("local.korvanel.mac"), QStringLiteral("account"),
                                    QStringLiteral("api-token")};

// Set in the environment of the child runs.
constexpr char childModeVariable[] = "KORVANEL_KEYCHAIN_TEST_CHILD";

// An exit code of -1 stands for a tool that did not start, timed out or crashed, so a comparison
// with 0 fails for all three.
struct ToolResult {
    int exitCode = -1;
    QByteArray output;
};

// Runs one command on the token's item. Options go between the command and the attributes. Only
// standard output is returned, so messages on standard error cannot disturb an exact comparison of
// the secret.
ToolResult secretTool(const QString& command, const QStringList& extra = {})
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), QStringList{command} + extra + itemAttributes);
    // Ends the tool's input at once, so a command that reads it gets an end of file instead of
    // waiting.
    tool.closeWriteChannel();
    if (!tool.waitForFinished(30000))
        return {};
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1, tool.readAllStandardOutput()};
}

// How many items carry the token's attributes.
int itemCount()
{
    // Without --all the search stops at one item, and a duplicate left by a wrong save would go
    // unnoticed.
    const ToolResult found = secretTool(QStringLiteral("search"), {QStringLiteral("--all")});
    int count = 0;
    for (const QByteArray& line : found.output.split('\n'))
        count += line.startsWith("secret = ") ? 1 : 0;
    return count;
}

// Writes raw bytes as the item's secret, past the store's own encoding.
bool storeRawBytes(const QByteArray& bytes)
{
    // Zeroed because libsecret reads the attributes up to the first entry without a name; only two
    // are filled in below.
    SecretSchema schema{};
    schema.name = "org.freedesktop.Secret.Generic";
    // Leaves the schema's name out of the matching, so an item with these attributes is replaced
    // even if it was stored under another schema.
    schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    // The length is passed explicitly, so the bytes need be neither valid UTF-8 nor free of zeros.
    SecretValue* value = secret_value_new(bytes.constData(), bytes.size(), "text/plain");
    GError* error = nullptr;
    // The attributes are name and value pairs closed by a nullptr; without it the call would read
    // past its arguments.
    const gboolean stored = secret_password_store_binary_sync(&schema, SECRET_COLLECTION_DEFAULT, "raw", value, nullptr, &error,
                                                              "service", "local.korvanel.mac", "account", "api-token", nullptr);
    // Released on success and failure alike, since the caller of secret_value_new() owns a
    // reference.
    secret_value_unref(value);
    if (error)
        g_error_free(error);
    return stored;
}

// Turns a thrown KorvanelError into a value and gives nullopt when the call went through. Other
// exceptions pass on and fail the test. The kind is left to the caller to check.
template<typename Call>
std::optional<KorvanelError> keychainFailure(Call call)
{
    try {
        call();
    } catch (const KorvanelError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

// In the normal run init() empties the keychain before each test and row, so tests may run in any
// order. The two tests that need a broken bus start this same program again for one function and
// take their other branch there.
class KeychainTokenStoreTest : public QObject {
    Q_OBJECT

    static bool isChild() { return qEnvironmentVariableIsSet(childModeVariable); }

    // Runs `function` of this test in a child process with `environment`; true when it passed.
    static bool runInChild(const QString& function, const QProcessEnvironment& environment)
    {
        QProcess child;
        QProcessEnvironment childEnvironment = environment;
        // The mark sends init() and the test function into their child branch. Without it the
        // child would start a child of its own, and so on.
        childEnvironment.insert(QString::fromLatin1(childModeVariable), QStringLiteral("1"));
        child.setProcessEnvironment(childEnvironment);
        // Both channels are merged so that the warning below can show everything the failed child
        // printed.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Qt Test takes a function name, or name:tag for a single data row, and exits with 0 only
        // when nothing failed.
        child.start(QCoreApplication::applicationFilePath(), {function});
        const bool finished = child.waitForFinished(60000);
        const QByteArray output = child.readAll();
        // The exit code means something only after a normal exit, so a crash is tested for first.
        if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            qWarning("child run of %s failed:\n%s", qPrintable(function), output.constData());
            return false;
        }
        return true;
    }

private Q_SLOTS:
    void init()
    {
        // A child may have no bus for secret-tool to use, and the parent has already cleared the
        // item before starting it.
        if (isChild())
            return;
        // The count that follows, not the exit code, decides whether the clear worked.
        secretTool(QStringLiteral("clear"));
        QCOMPARE(itemCount(), 0);
    }

    void findsNoTokenOnFirstStartAndAsksAgain()
    {
        KeychainTokenStore store;
        QCOMPARE(store.service, QStringLiteral("local.korvanel.mac"));
        QCOMPARE(store.account, QStringLiteral("api-token"));
        // Finding nothing is a normal result, not an error, and it is not kept as an answer: the
        // last read of this test finds what another store has saved meanwhile.
        QCOMPARE(store.read(), std::nullopt);
        QCOMPARE(store.cachedToken(), std::nullopt);

        KeychainTokenStore other;
        other.save(QStringLiteral("kv_saved_elsewhere"));
        QCOMPARE(store.read(), std::optional<QString>(QStringLiteral("kv_saved_elsewhere")));
    }

    // The spaces would reveal trimming, and the key emoji takes two UTF-16 units and four UTF-8
    // bytes. The empty token is stored as an item of its own, so reading it gives an optional
    // holding an empty text, not nullopt.
    void storesExactlyTheTokenGiven_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("plain") << QStringLiteral("kv_3f9a0c1d2e");
        QTest::newRow("surrounding spaces") << QStringLiteral("  kv token \t");
        QTest::newRow("not ASCII") << QStringLiteral("токен-トークン-🔑");
        QTest::newRow("empty") << QString();
    }

    void storesExactlyTheTokenGiven()
    {
        QFETCH(QString, token);
        KeychainTokenStore store;
        store.save(token);
        QCOMPARE(store.cachedToken(), std::optional<QString>(token));

        // Read by another program, so an encoding mistake that save() and read() share cannot
        // cancel itself out. The comparison allows no extra byte, not even a final newline.
        const ToolResult printed = secretTool(QStringLiteral("lookup"));
        QCOMPARE(printed.exitCode, 0);
        QCOMPARE(printed.output, token.toUtf8());

        KeychainTokenStore fresh;
        QCOMPARE(fresh.read(), std::optional<QString>(token));
        QCOMPARE(fresh.cachedToken(), std::optional<QString>(token));
    }

    void replacesTheValueOfAnExistingItem()
    {
        QProcess tool; // an item made by another program with the same attributes
        // Started by hand because secretTool() closes the input immediately, while store takes the
        // secret from it.
        tool.start(QStringLiteral("secret-tool"),
                   QStringList{QStringLiteral("store"), QStringLiteral("--label=other")} + itemAttributes);
        tool.write("from-secret-tool");
        // The end of the input marks the end of the secret; the tool would otherwise wait for
        // more.
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);

        KeychainTokenStore first;
        QCOMPARE(first.read(), std::optional<QString>(QStringLiteral("from-secret-tool")));
        first.save(QStringLiteral("one"));
        KeychainTokenStore second;
        second.save(QStringLiteral("two"));
        second.save(QStringLiteral("two")); // always written, also when unchanged

        // The foreign item, with its own label, was overwritten by three saves from two stores and
        // never joined by a second one.
        QCOMPARE(itemCount(), 1);
        QCOMPARE(secretTool(QStringLiteral("lookup")).output, QByteArray("two"));
        QCOMPARE(KeychainTokenStore().read(), std::optional<QString>(QStringLiteral("two")));
        QCOMPARE(first.read(), std::optional<QString>(QStringLiteral("one"))); // its own copy until it saves or removes
    }

    void keepsItsCopyAfterTheItemIsRemovedElsewhere()
    {
        KeychainTokenStore saved;
        saved.save(QStringLiteral("kv_saved"));
        // One store got its copy from saving and the other from reading; both must outlive the
        // item. Only a new store, with no copy, notices that it is gone.
        KeychainTokenStore readBack;
        QCOMPARE(readBack.read(), std::optional<QString>(QStringLiteral("kv_saved")));

        QCOMPARE(secretTool(QStringLiteral("clear")).exitCode, 0);
        QCOMPARE(itemCount(), 0);
        QCOMPARE(saved.read(), std::optional<QString>(QStringLiteral("kv_saved")));
        QCOMPARE(readBack.read(), std::optional<QString>(QStringLiteral("kv_saved")));
        QCOMPARE(KeychainTokenStore().read(), std::nullopt);
    }

    // Each row breaks UTF-8 in its own way, so a decoder that checks only some of the rules is
    // caught. One that puts in replacement characters would hand back an altered token instead of
    // nothing.
    void readsDataThatIsNotUtf8AsNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("invalid byte") << QByteArray("kv_\xff");
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf");
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80");
        QTest::newRow("truncated sequence") << QByteArray("kv_\xe3\x81");
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
        QTest::newRow("lone continuation byte") << QByteArray("\x80kv");
    }

    void readsDataThatIsNotUtf8AsNothing()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(storeRawBytes(bytes));
        KeychainTokenStore store;
        QCOMPARE(store.read(), std::nullopt);
        QCOMPARE(store.cachedToken(), std::nullopt);
        // The next read asks again and sees a repaired item.
        QVERIFY(storeRawBytes("kv_fixed"));
        QCOMPARE(store.read(), std::optional<QString>(QStringLiteral("kv_fixed")));
    }

    void keepsAByteOrderMarkAsPartOfTheToken()
    {
        // The escape ends before k, which is not a hex digit. A decoder that takes these three
        // leading bytes as a mark of the encoding would drop them and return just kv.
        QVERIFY(storeRawBytes("\xef\xbb\xbfkv"));
        QCOMPARE(KeychainTokenStore().read(), std::optional<QString>(QStringLiteral("\uFEFFkv")));
    }

    void removesTheItemAndItsCopy()
    {
        KeychainTokenStore store;
        store.save(QStringLiteral("kv_to_remove"));
        store.remove();
        QCOMPARE(store.cachedToken(), std::nullopt);
        QCOMPARE(itemCount(), 0);
        QVERIFY(secretTool(QStringLiteral("lookup")).output.isEmpty());
        // With the copy dropped this read has to ask the service again, so it confirms that the
        // item itself is gone.
        QCOMPARE(store.read(), std::nullopt);
    }

    void removesQuietlyWhenThereIsNoItem()
    {
        KeychainTokenStore store;
        store.save(QStringLiteral("kv_cached"));
        // The item goes while the store still holds its copy, so the first remove() has only the
        // copy to drop and the second has nothing at all. Neither may throw.
        QCOMPARE(secretTool(QStringLiteral("clear")).exitCode, 0);
        store.remove();
        QCOMPARE(store.cachedToken(), std::nullopt);
        store.remove();
        QCOMPARE(store.read(), std::nullopt);
    }

    // The read started early at start-up stands for the first read, unless
    // the store changes the item first.
    void aPrefetchedReadStandsForTheFirstRead()
    {
        KeychainTokenStore empty;
        empty.prefetch();
        QCOMPARE(empty.read(), std::nullopt);
        KeychainTokenStore().save(QStringLiteral("kv_stored"));
        QCOMPARE(empty.read(), std::optional<QString>(QStringLiteral("kv_stored"))); // nothing found: asked again

        KeychainTokenStore store;
        // A new store is needed here, as the earlier one already holds its copy. The prefetched
        // value becomes the cached token once it has been read.
        store.prefetch();
        QCOMPARE(store.read(), std::optional<QString>(QStringLiteral("kv_stored")));
        QCOMPARE(store.cachedToken(), std::optional<QString>(QStringLiteral("kv_stored")));

        KeychainTokenStore saving;
        // The early read may already have fetched kv_stored, so the save must make its result
        // void; otherwise read() would return the older token.
        saving.prefetch();
        saving.save(QStringLiteral("kv_newer"));
        QCOMPARE(saving.read(), std::optional<QString>(QStringLiteral("kv_newer")));
        QCOMPARE(secretTool(QStringLiteral("lookup")).output, QByteArray("kv_newer"));

        KeychainTokenStore removing;
        // The same for a removal: the early read may hold kv_newer, which must not come back after
        // the item is gone.
        removing.prefetch();
        removing.remove();
        QCOMPARE(removing.read(), std::nullopt);
    }

    void failsWithAKeychainErrorWithoutABus_data()
    {
        QTest::addColumn<bool>("missingSocket");
        QTest::newRow("address of a missing socket") << true;
        QTest::newRow("no address and no display") << false;
    }

    void failsWithAKeychainErrorWithoutABus()
    {
        QFETCH(bool, missingSocket);
        if (!isChild()) {
            // GIO also looks for a socket named bus in XDG_RUNTIME_DIR, and it can launch a bus
            // through an X display. An empty directory and no display variables close both ways,
            // so the address variable alone tells the two rows apart.
            QTemporaryDir empty;
            QVERIFY(empty.isValid());
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("DISPLAY"));
            environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), empty.path());
            if (missingSocket)
                environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                   QStringLiteral("unix:path=") + empty.filePath(QStringLiteral("no-bus")));
            else
                environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
            // The row's tag goes along, so the child runs this one row. The temporary directory
            // outlives the child because runInChild() waits for it.
            QVERIFY(runInChild(QStringLiteral("failsWithAKeychainErrorWithoutABus:") + QString::fromUtf8(QTest::currentDataTag()),
                               environment));
            return;
        }
        KeychainTokenStore prefetched;
        // Called outside keychainFailure(), so an exception here would fail the test: a failed
        // early read has to stay silent until read() reports it.
        prefetched.prefetch();
        const auto prefetchedFailure = keychainFailure([&] { prefetched.read(); });
        QVERIFY(prefetchedFailure);
        QCOMPARE(prefetchedFailure->kind(), KorvanelError::Kind::keychain);

        KeychainTokenStore store;
        const auto readFailure = keychainFailure([&] { store.read(); });
        QVERIFY(readFailure);
        QCOMPARE(readFailure->kind(), KorvanelError::Kind::keychain);
        const auto saveFailure = keychainFailure([&] { store.save(QStringLiteral("kv")); });
        QVERIFY(saveFailure);
        QCOMPARE(saveFailure->kind(), KorvanelError::Kind::keychain);
        // A save that failed must not leave its token behind as if it were stored.
        QCOMPARE(store.cachedToken(), std::nullopt);
        const auto removeFailure = keychainFailure([&] { store.remove(); });
        QVERIFY(removeFailure);
        QCOMPARE(removeFailure->kind(), KorvanelError::Kind::keychain);
    }

    void aFailedRemoveStillDropsTheCopyAndAFailedSaveKeepsIt()
    {
        // GIO shares one session bus connection within a process, so closing it here would break
        // the tests that run later. The child takes the loss, and the parent, whose connection
        // still works, looks at the item afterwards.
        if (!isChild()) {
            QVERIFY(runInChild(QStringLiteral("aFailedRemoveStillDropsTheCopyAndAFailedSaveKeepsIt"),
                               QProcessEnvironment::systemEnvironment()));
            QCOMPARE(secretTool(QStringLiteral("lookup")).output, QByteArray("kv_before")); // the item the child could not remove
            return;
        }
        KeychainTokenStore store;
        // Saving first puts an item in the keychain and a copy in the store, the two things whose
        // fate the failures below are checked for.
        store.save(QStringLiteral("kv_before"));
        // Lose the connection to the Secret Service, as when the desktop session ends.
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // This is the shared connection with an added reference, which is given back below.
        // Closing it from this side does not end the process, as the loss of a session bus by the
        // remote end does by default.
        QVERIFY(bus);
        QVERIFY(g_dbus_connection_close_sync(bus, nullptr, nullptr));
        g_object_unref(bus);

        const auto saveFailure = keychainFailure([&] { store.save(QStringLiteral("kv_after")); });
        QVERIFY(saveFailure);
        QCOMPARE(saveFailure->kind(), KorvanelError::Kind::keychain);
        // The copy stays at the old token because that is still what the keychain holds.
        QCOMPARE(store.cachedToken(), std::optional<QString>(QStringLiteral("kv_before")));

        const auto removeFailure = keychainFailure([&] { store.remove(); });
        QVERIFY(removeFailure);
        QCOMPARE(removeFailure->kind(), KorvanelError::Kind::keychain);
        QCOMPARE(store.cachedToken(), std::nullopt);
        // With the copy dropped, read() has to go to the lost service and fails. A copy still in
        // place would have answered without an error.
        const auto readFailure = keychainFailure([&] { store.read(); });
        QVERIFY(readFailure);
        QCOMPARE(readFailure->kind(), KorvanelError::Kind::keychain);
    }
};

// Creates a QCoreApplication, which needs no display, so the children without DISPLAY can start;
// runInChild() also needs it to find the program's own path.
QTEST_GUILESS_MAIN(KeychainTokenStoreTest)
#include "tst_keychain_token_store.moc"
