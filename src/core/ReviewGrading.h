#pragma once
// The rules of a review grade that need no model: the request built once
// from the clock's readings, which failures drop a grade or an undo record,
// and the running interval of the review clock.

#include "base/Clock.h"
#include "model/QueueRecords.h"

#include <QDateTime>
#include <QString>

#include <exception>

namespace korvanel::ReviewGrading {

// The grade the service receives: `elapsedSeconds` capped at 1800 s and
// truncated to milliseconds (0 when negative or not finite), `reviewedAt`
// the wall time in UTC with milliseconds and "Z", answer mode "self_grade".
ReviewRequest request(const QString& cardID, int rating, double elapsedSeconds, const QDateTime& reviewedAt);

// ISO 8601 in UTC with milliseconds and the zone letter Z
// (2025-01-31T09:15:04.512Z).
QString timestamp(const QDateTime& time);

// The seconds from `start` to `now` of the monotonic clock; never negative.
double elapsedSeconds(Clock::MonotonicTime start, Clock::MonotonicTime now);

// The service refused the grade itself: an HTTP status from 400 to 499
// other than 429. Every other failure (429, 5xx, transport errors, a
// cancelled or timed-out transfer, an undecodable or not-ok answer) keeps
// the grade for resending.
bool dropsGrade(const std::exception_ptr& failure);

// Only an HTTP 400 makes the undo record useless.
bool dropsUndo(const std::exception_ptr& failure);

} // namespace korvanel::ReviewGrading
