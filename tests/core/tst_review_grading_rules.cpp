// The review grade's rules without a model: the request built from the
// clock's readings, the failures that drop a grade or an undo record, and
// the clock's interval.

#include "base/Errors.h"
#include "client/KorvanelError.h"
#include "core/ReviewGrading.h"
#include "model/JSONCodec.h"

#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

// Checks the rules of a review grade as plain functions: building the request from a measured
// time, measuring that time, and deciding from a failure whether a grade or an undo record is
// dropped. Test rows cannot conveniently hold exceptions, so they name a kind from this enum and
// failureOf() turns it into the exception pointer the rules take. The grade and undo rules judge
// the same pointer separately, because a failure can end one and not the other.
enum class Failure { none, http, invalidResponse, transportTimeout, transportCancel, cancelled };

// The status matters for Failure::http alone; the other rows pass 0. The exceptions are wrapped
// without being thrown here.
std::exception_ptr failureOf(Failure failure, int status)
{
    switch (failure) {
    case Failure::none: return {};
    case Failure::http: return std::make_exception_ptr(KorvanelError::http(status, QStringLiteral("x")));
    case Failure::invalidResponse: return std::make_exception_ptr(KorvanelError::invalidResponse());
    case Failure::transportTimeout:
        // A timeout and a cancelled transfer carry the same network error code; the abort reason
        // is what tells them apart.
        return std::make_exception_ptr(
            TransportError(QNetworkReply::OperationCanceledError, QStringLiteral("timed out"), AbortReason::timedOut));
    case Failure::transportCancel:
        return std::make_exception_ptr(TransportError(QNetworkReply::OperationCanceledError, QStringLiteral("cancelled")));
    case Failure::cancelled: return std::make_exception_ptr(CancelledError());
    }
    // Not reached for a named kind, but the function needs a return for a value outside the enum.
    return {};
}

} // namespace

// Lets Failure be used as a test data column. It stands outside the unnamed namespace because it
// specialises a Qt template from global scope.
Q_DECLARE_METATYPE(Failure)

class ReviewGradingRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void request_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::newRow("zero") << 0.0 << qint64(0);
        // 1.2349 s is 1234.9 ms; the fraction is cut off, where rounding would give 1235.
        QTest::newRow("truncated") << 1.2349 << qint64(1234);
        QTest::newRow("cap") << 1800.0 << qint64(1800000);
        // The cap is 1800 s, half an hour: a longer time is shortened to it, not refused.
        QTest::newRow("over the cap") << 2400.0 << qint64(1800000);
        QTest::newRow("negative") << -3.0 << qint64(0);
        QTest::newRow("NaN") << std::nan("") << qint64(0);
        // Infinity becomes 0 and not the cap, so the value must be tested for being finite before
        // it is clamped. That test covers NaN as well, whose conversion to an integer would be
        // undefined.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << qint64(0);
    }
    void request()
    {
        QFETCH(double, seconds);
        QFETCH(qint64, elapsedMs);
        const QDateTime at(QDate(2025, 1, 31), QTime(9, 15, 4, 512), Qt::UTC);
        const ReviewRequest request = ReviewGrading::request(QStringLiteral("c1"), 3, seconds, at);
        QCOMPARE(request.cardId, QStringLiteral("c1"));
        QCOMPARE(request.rating, 3);
        QCOMPARE(request.elapsedMs, elapsedMs);
        QCOMPARE(request.reviewedAt, QStringLiteral("2025-01-31T09:15:04.512Z"));
        QCOMPARE(request.answerMode, QStringLiteral("self_grade"));
        // Compares the exact bytes, which fixes the order of the members and keeps elapsedMs a
        // number.
        QCOMPARE(json::encode(request),
                 QByteArray("{\"cardId\":\"c1\",\"rating\":3,\"elapsedMs\":") + QByteArray::number(elapsedMs)
                     + ",\"reviewedAt\":\"2025-01-31T09:15:04.512Z\",\"answerMode\":\"self_grade\"}");
    }

    void timestampIsUTC()
    {
        // A local time is written in UTC; whole seconds still carry ".000".
        const QDateTime local(QDate(2025, 6, 1), QTime(12, 0), QTimeZone(3 * 3600));
        // The zone is three hours ahead of UTC, so 12:00 becomes 09:00.
        QCOMPARE(ReviewGrading::timestamp(local), QStringLiteral("2025-06-01T09:00:00.000Z"));
    }

    void interval()
    {
        // Start comes first, then end, in any chrono unit: 12.5 s - 10 s is 2.5 s. An end before
        // the start gives 0, not -1.
        QCOMPARE(ReviewGrading::elapsedSeconds(10s, 12500ms), 2.5);
        QCOMPARE(ReviewGrading::elapsedSeconds(10s, 9s), 0.0);
    }

    void dropping_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("dropsGrade");
        QTest::addColumn<bool>("dropsUndo");
        // 400 is the one status in this table that drops an undo record; 401, 409 and 499 drop the
        // grade and keep the undo.
        QTest::newRow("400") << Failure::http << 400 << true << true;
        QTest::newRow("401") << Failure::http << 401 << true << false;
        QTest::newRow("409") << Failure::http << 409 << true << false;
        QTest::newRow("499") << Failure::http << 499 << true << false;
        // 429 lies inside the 4xx range but keeps the grade. The rows 399, 499 and 500 pin down
        // the edges of that range.
        QTest::newRow("429") << Failure::http << 429 << false << false;
        QTest::newRow("399") << Failure::http << 399 << false << false;
        QTest::newRow("500") << Failure::http << 500 << false << false;
        QTest::newRow("503") << Failure::http << 503 << false << false;
        QTest::newRow("not ok / undecodable") << Failure::invalidResponse << 0 << false << false;
        QTest::newRow("timed out") << Failure::transportTimeout << 0 << false << false;
        QTest::newRow("transfer cancelled") << Failure::transportCancel << 0 << false << false;
        QTest::newRow("we cancelled") << Failure::cancelled << 0 << false << false;
        // A null pointer, which must be checked for before any rethrow, since rethrowing null is
        // undefined.
        QTest::newRow("no failure") << Failure::none << 0 << false << false;
    }
    void dropping()
    {
        QFETCH(Failure, failure);
        QFETCH(int, status);
        QFETCH(bool, dropsGrade);
        QFETCH(bool, dropsUndo);
        const std::exception_ptr error = failureOf(failure, status);
        QCOMPARE(ReviewGrading::dropsGrade(error), dropsGrade);
        QCOMPARE(ReviewGrading::dropsUndo(error), dropsUndo);
    }
};

QTEST_GUILESS_MAIN(ReviewGradingRulesTest)
#include "tst_review_grading_rules.moc"
