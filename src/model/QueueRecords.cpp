/*
 * Derives what a queue item and a grade need beyond their plain fields: a stable identity, the
 * accent position and the clock reading to send. The undo token passes through here as a bare map
 * of members.
 */
#include "model/QueueRecords.h"

#include "model/IntegerText.h"

#include <cmath>
#include <limits>

namespace korvanel {

QString QueueItem::id() const
{
    if (cardId)
        return *cardId;
    if (remoteID)
        return *remoteID;
    // Kind "word", jp "猫" and kana "ねこ" give "word-猫-ねこ"; with none of the parts present the
    // result is "card--".
    const QString first = kind ? *kind : QStringLiteral("card");
    const QString second = jp ? *jp : front.value_or(QString());
    const QString third = kana ? *kana : reading.value_or(QString());
    return first + QLatin1Char('-') + second + QLatin1Char('-') + third;
}

std::optional<qint64> QueueItem::pitchAccent() const
{
    if (accent)
        return accent;
    if (!pitch)
        return std::nullopt;
    const JSONValue* member = pitch->member(QStringLiteral("accent"));
    if (!member)
        return std::nullopt;
    const std::optional<QString> shown = member->displayString();
    if (!shown)
        return std::nullopt;
    return integerFromText(*shown);
}

qint64 ReviewRequest::elapsedMilliseconds(double seconds)
{
    // Has to come before the cast: converting NaN or an infinity to qint64 is undefined.
    if (!std::isfinite(seconds) || seconds < 0)
        return 0;
    // 2.3456 s gives 2345; 4000 s is capped to 1800000.
    return qint64(std::trunc(std::min(seconds, 1800.0) * 1000.0));
}

ReviewUndo ReviewUndo::fromJSON(const JSONValue& value)
{
    const JSONValue::Object* members = value.object();
    if (!members)
        throw json::DecodeError(QStringLiteral("expected an object for the undo token"));
    return ReviewUndo{*members};
}

JSONValue ReviewUndo::toJSON() const
{
    return JSONValue::fromObject(payload);
}

bool operator==(const ReviewUndo& a, const ReviewUndo& b)
{
    return JSONValue::fromObject(a.payload) == JSONValue::fromObject(b.payload);
}

} // namespace korvanel
