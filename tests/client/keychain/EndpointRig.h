#pragma once
// Shared by the endpoint tests: a client whose token is stored in the real
// Secret Service, a fresh stand-in service for every test function, and the
// two checks every endpoint test makes: a call that is sent (its method, raw
// target, body and the record decoded from the answer) and a call that is
// refused before anything is sent.
//
// A call is a captureless coroutine lambda that takes the client by value
// and reduces the decoded record to a text, so that one table can hold
// calls of every result type.

#include "base/TaskOutcome.h"
#include "client/APIReadCache.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "support/LogCapture.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"

#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace korvanel {

using EndpointCall = std::function<QCoro::Task<QString>(KorvanelAPIClient)>;

// The failure a refused call is expected to end with.
struct ExpectedError {
    ExpectedError(KorvanelError::Kind kind = KorvanelError::Kind::invalidResponse, qint64 status = 0, QString detail = {})
        : kind(kind)
        , status(status)
        , detail(std::move(detail))
    {
    }

    KorvanelError::Kind kind;
    qint64 status;
    QString detail;
};

} // namespace korvanel

// Declared before the rig's table helpers below first use the types.
Q_DECLARE_METATYPE(korvanel::EndpointCall)
Q_DECLARE_METATYPE(korvanel::ExpectedError)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace korvanel {

// The KorvanelError an outcome failed with, if it failed with one.
template<class T>
std::optional<KorvanelError> korvanelErrorOf(const TaskOutcome<T>& outcome)
{
    try {
        if (outcome.error)
            std::rethrow_exception(outcome.error);
    } catch (const KorvanelError& error) {
        return error;
    } catch (...) {
    }
    return std::nullopt;
}

// The value of the request's header `name`, or "<absent>".
inline QByteArray headerOf(const StandInRequest& request, const QByteArray& name)
{
    return request.header(name).value_or(QByteArrayLiteral("<absent>"));
}

class EndpointRig {
public:
    static constexpr auto token = "test-token";

    KeychainTokenStore store;
    KorvanelAPIClient client{store};
    std::unique_ptr<StandInService> service;

    // A new stand-in that answers every request with `answer` (status 200,
    // JSON), an empty read cache and the token stored.
    void start(const QByteArray& answer = "{}")
    {
        service = std::make_unique<StandInService>();
        setAnswer(answer);
        ServiceEndpointTestSeam::pointAt(*service);
        KorvanelAPIClient::invalidateReads();
        store.save(QString::fromLatin1(token));
    }

    void stop()
    {
        ServiceEndpointTestSeam::reset();
        service.reset();
    }

    void setAnswer(const QByteArray& answer)
    {
        service->setFallback([answer](const StandInRequest&) { return StandInResponse::json(answer); });
    }

    // The columns of a table of sent requests: the call, the stand-in's
    // answer, then what `verifySent` checks.
    static void addSentColumns()
    {
        QTest::addColumn<EndpointCall>("call");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<std::optional<QByteArray>>("body");
        QTest::addColumn<QString>("decoded");
    }

    // The current row of such a table: a new stand-in with its answer, then
    // `verifySent` with the rest of the row.
    void verifySentRow()
    {
        QFETCH(EndpointCall, call);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(std::optional<QByteArray>, body);
        QFETCH(QString, decoded);
        start(answer);
        verifySent(call, method, target, body, decoded);
    }

    // Runs `call` against the stand-in and checks the one request it sent
    // and the text of the decoded record. `body` absent: the request has no
    // body and no "Content-Type"; present: exactly these bytes, sent as JSON.
    void verifySent(const EndpointCall& call, const QByteArray& method, const QByteArray& target,
                    const std::optional<QByteArray>& body, const QString& decoded)
    {
        const auto outcome = watch(call(client));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
        QCOMPARE(*outcome->value, decoded);
        QCOMPARE(service->requestCount(), 1);
        const StandInRequest sent = service->request(0);
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.target, target);
        QCOMPARE(headerOf(sent, "Authorization"), QByteArray("Bearer ") + token);
        QCOMPARE(headerOf(sent, "Accept"), QByteArray("application/json"));
        if (body) {
            QCOMPARE(sent.body, *body);
            QCOMPARE(headerOf(sent, "Content-Type"), QByteArray("application/json"));
        } else {
            QCOMPARE(sent.body, QByteArray());
            QCOMPARE(headerOf(sent, "Content-Type"), QByteArray("<absent>"));
        }
    }

    // Runs `call` and checks that it fails at once with `expected`, writes
    // no log line, leaves the read cache alone and sends nothing: a request
    // made afterwards (with the token stored) is the first the stand-in sees.
    void verifyRefused(const EndpointCall& call, const ExpectedError& expected)
    {
        LogCapture log;
        const quint64 generation = KorvanelAPIClient::reads().generation();
        const auto outcome = watch(call(client));
        QVERIFY(outcome->finished);
        const std::optional<KorvanelError> error = korvanelErrorOf(*outcome);
        QVERIFY2(error, qPrintable(outcome->errorText()));
        QCOMPARE(error->kind(), expected.kind);
        QCOMPARE(error->status(), expected.status);
        QCOMPARE(error->detail(), expected.detail);
        QCOMPARE(log.texts(), QStringList());
        QCOMPARE(KorvanelAPIClient::reads().generation(), generation);

        store.save(QString::fromLatin1(token)); // the call may have run without one
        const auto sentinel = watch(client.request(QStringLiteral("/sentinel")));
        QTRY_VERIFY_WITH_TIMEOUT(sentinel->finished, kNetworkWait);
        QCOMPARE(service->requestCount(), 1);
        QCOMPARE(service->request(0).target, QByteArray("/sentinel"));
    }
};

} // namespace korvanel
