/*
 * Builds the grade request and sorts failures by their HTTP status. Both drop rules read the
 * status through httpStatus(), where 0 stands for a failure without one, so such a failure matches
 * neither rule.
 */
#include "core/ReviewGrading.h"

#include "client/KorvanelError.h"

#include <algorithm>

namespace korvanel::ReviewGrading {

namespace {

// The HTTP status of a KorvanelError http; 0 for anything else.
qint64 httpStatus(const std::exception_ptr& failure)
{
    if (!failure)
        return 0;
    // An exception_ptr can only be inspected by rethrowing it; the catch-all keeps other types
    // from escaping.
    try {
        std::rethrow_exception(failure);
    } catch (const KorvanelError& error) {
        return error.kind() == KorvanelError::Kind::http ? error.status() : 0;
    } catch (...) {
    }
    return 0;
}

} // namespace

ReviewRequest request(const QString& cardID, int rating, double elapsedSeconds, const QDateTime& reviewedAt)
{
    ReviewRequest request;
    request.cardId = cardID;
    request.rating = rating;
    request.elapsedMs = ReviewRequest::elapsedMilliseconds(elapsedSeconds);
    request.reviewedAt = timestamp(reviewedAt);
    request.answerMode = QStringLiteral("self_grade");
    return request;
}

QString timestamp(const QDateTime& time)
{
    // Converting first is what makes Qt write the final Z; a local time would carry no zone.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

double elapsedSeconds(Clock::MonotonicTime start, Clock::MonotonicTime now)
{
    const auto interval = std::chrono::duration<double>(now - start).count();
    return std::max(0.0, interval);
}

bool dropsGrade(const std::exception_ptr& failure)
{
    const qint64 status = httpStatus(failure);
    // So 404 drops the grade, while 429, 503 and 0 keep it.
    return status >= 400 && status <= 499 && status != 429;
}

bool dropsUndo(const std::exception_ptr& failure)
{
    return httpStatus(failure) == 400;
}

} // namespace korvanel::ReviewGrading
