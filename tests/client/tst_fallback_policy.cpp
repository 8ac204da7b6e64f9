/*
 * Checks which failures let a caller go on to an alternative: among the cases tried, HTTP 404
 * alone does. Each data row carries an index, and the test function uses it to pick one exception
 * from an array and pass it to APIFallbackPolicy::mayTryAlternative(). Rows and array are tied by
 * position only, so a new case has to be added to both at the same place.
 */
#include "base/Errors.h"
#include "client/APIRequestPolicy.h"
#include "client/KorvanelError.h"

#include <QTest>

#include <stdexcept>

using namespace korvanel;

class FallbackPolicyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mayTryAlternative_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("http 404") << 0 << true;
        QTest::newRow("http 400") << 1 << false;
        QTest::newRow("http 401") << 2 << false;
        QTest::newRow("http 429") << 3 << false;
        QTest::newRow("http 500") << 4 << false;
        QTest::newRow("invalid response") << 5 << false;
        QTest::newRow("missing token") << 6 << false;
        // This case and the next share OperationCanceledError and differ only in their
        // AbortReason; neither allows an alternative.
        QTest::newRow("timed-out transfer") << 7 << false;
        QTest::newRow("cancelled transfer") << 8 << false;
        QTest::newRow("no connection") << 9 << false;
        QTest::newRow("cancellation") << 10 << false;
        // A plain std::runtime_error has to give false, not escape from the policy.
        QTest::newRow("other error") << 11 << false;
        // A null exception_ptr must be recognised before any rethrow, because
        // std::rethrow_exception() on null is undefined behaviour.
        QTest::newRow("no error") << 12 << false;
    }

    void mayTryAlternative()
    {
        QFETCH(int, index);
        QFETCH(bool, allowed);
        const std::exception_ptr errors[] = {
            std::make_exception_ptr(KorvanelError::http(404, QStringLiteral("Not found"))),
            std::make_exception_ptr(KorvanelError::http(400, {})),
            std::make_exception_ptr(KorvanelError::http(401, {})),
            std::make_exception_ptr(KorvanelError::http(429, {})),
            std::make_exception_ptr(KorvanelError::http(500, {})),
            std::make_exception_ptr(KorvanelError::invalidResponse()),
            std::make_exception_ptr(KorvanelError::missingToken()),
            std::make_exception_ptr(TransportError(QNetworkReply::OperationCanceledError, {}, AbortReason::timedOut)),
            std::make_exception_ptr(TransportError(QNetworkReply::OperationCanceledError, {}, AbortReason::cancelled)),
            std::make_exception_ptr(TransportError(QNetworkReply::HostNotFoundError, {})),
            std::make_exception_ptr(CancelledError()),
            std::make_exception_ptr(std::runtime_error("other")),
            std::exception_ptr(),
        };
        QCOMPARE(APIFallbackPolicy::mayTryAlternative(errors[index]), allowed);
    }
};

QTEST_GUILESS_MAIN(FallbackPolicyTest)
#include "tst_fallback_policy.moc"
