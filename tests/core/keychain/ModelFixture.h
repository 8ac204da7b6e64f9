#pragma once
// What the model's tests share: a model over a settings store in a temporary
// folder, a fake clock and the real Secret Service of the keyring fixture;
// the token item seen from outside the model; and running one test function
// in a child process (for a Secret Service that fails).

#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "client/KorvanelError.h"
#include "core/DeckCardsCacheStore.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "model/SettingsEnumerations.h"
#include "support/FakeClock.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QDir>
#include <QStandardPaths>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gio/gio.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace korvanel::testing {

inline const QString ready = QStringLiteral("Готово.");

// Runs `secret-tool <command> … service local.korvanel.mac account api-token`.
inline QByteArray secretTool(const QString& command, const QStringList& extra = {})
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               QStringList{command} + extra
                   + QStringList{QStringLiteral("service"), QStringLiteral("local.korvanel.mac"), QStringLiteral("account"),
                                 QStringLiteral("api-token")});
    tool.closeWriteChannel();
    tool.waitForFinished(30000);
    return tool.readAllStandardOutput();
}

// The stored token as a store of its own reads it, not the model's copy.
inline std::optional<QString> storedToken()
{
    KeychainTokenStore second;
    return second.read();
}

// Stores `token` from outside the model.
inline void storeToken(const QString& token)
{
    KeychainTokenStore other;
    other.save(token);
}

// A cache of one deck with one card, as the decks subsystem saves it.
inline DeckCardsCacheStore::Cache oneDeckCache(const QString& deckID, const QString& front)
{
    DeckCard card;
    card.cardId = deckID + QStringLiteral("-card");
    card.front = front;
    return {{deckID, {card}}};
}

// Removes every deck-cards cache file (they live in the keyring fixture's
// temporary data folder).
inline void removeCacheFiles()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
}

// Closes this process's connection to the session bus, as when the desktop
// session goes away: every later Secret Service call fails.
inline bool closeSessionBus()
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    const bool closed = g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return closed;
}

// Runs `task` to its end, letting the event loop run meanwhile (also when
// the task has already ended, which QCoro::waitFor of QCoro 0.8 does not
// notice); the exception it ended with, or null.
template<class T>
std::exception_ptr awaitEnd(QCoro::Task<T> task)
{
    using Outcome = std::shared_ptr<std::optional<std::exception_ptr>>;
    const Outcome done = std::make_shared<std::optional<std::exception_ptr>>();
    const auto drive = [](QCoro::Task<T> awaited, Outcome outcome) -> QCoro::Task<void> {
        try {
            co_await std::move(awaited);
            *outcome = std::exception_ptr();
        } catch (...) {
            *outcome = std::current_exception();
        }
    };
    auto driver = drive(std::move(task), done);
    (void)QTest::qWaitFor([&] { return done->has_value(); }, 10000); // judged by `done` below
    return done->value_or(std::make_exception_ptr(std::runtime_error("the task did not end")));
}

// Points the client at a stand-in service for the life of this object; at
// its end the client's kept-alive connections are dropped before the
// stand-in goes, so LeakSanitizer finds no TLS state of theirs at exit.
class StandInScope {
public:
    StandInScope() { ServiceEndpointTestSeam::pointAt(service); }
    ~StandInScope()
    {
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
    }
    StandInService service;
};

// Whether `error` is a KorvanelError.
inline bool isKorvanelError(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const KorvanelError&) {
        return true;
    } catch (...) {
    }
    return false;
}

inline constexpr char childModeVariable[] = "KORVANEL_MODEL_TEST_CHILD";

inline bool isChild()
{
    return qEnvironmentVariableIsSet(childModeVariable);
}

// Runs the test function `function` of this executable in a child process
// with `environment`; true when it passed.
inline bool runInChild(const QString& function, QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
{
    QProcess child;
    environment.insert(QString::fromLatin1(childModeVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {function});
    const bool finished = child.waitForFinished(60000);
    const QByteArray output = child.readAll();
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        qWarning("child run of %s failed:\n%s", qPrintable(function), output.constData());
        return false;
    }
    return true;
}

// A fresh settings store, clock and token item for every test; the model is
// made when the test has prepared what it should find.
class ModelRig {
public:
    ModelRig()
    {
        QVERIFY(m_dir.isValid());
        settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.json")));
        KorvanelLocalization::setSettingsStore(settings.get());
        setPreferredLanguagesSource([] { return QStringList{QStringLiteral("ru-RU")}; });
    }
    ~ModelRig()
    {
        model.reset();
        KorvanelLocalization::setSettingsStore(nullptr);
        setPreferredLanguagesSource({});
    }

    // The model over this rig, as the application makes it at start-up.
    KorvanelModel& make()
    {
        model = std::make_unique<KorvanelModel>(*settings, clock, tokenStore);
        return *model;
    }

private:
    QTemporaryDir m_dir;

public:
    std::unique_ptr<SettingsStore> settings;
    FakeClock clock;
    KeychainTokenStore tokenStore;
    std::unique_ptr<KorvanelModel> model;
};

} // namespace korvanel::testing
