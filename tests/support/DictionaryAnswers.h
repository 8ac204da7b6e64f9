#pragma once
// Pieces of the dictionary answers the stand-in service gives in the tests
// of the lookup model and of the dictionary screen.

#include "support/StandInService.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace korvanel::testing {

// The decoded value of query item `name` of a request, or nothing.
inline std::optional<QString> queryValue(const StandInRequest& request, const QString& name)
{
    const QUrlQuery query(QString::fromLatin1(request.query()));
    if (!query.hasQueryItem(name))
        return std::nullopt;
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

// One hit of a dictionary search, with its Jiten rank when given.
inline QJsonObject dictHit(const QString& jp, const QString& kana, const QString& ru, std::optional<int> rank = {})
{
    QJsonObject hit{{QStringLiteral("jp"), jp}, {QStringLiteral("kana"), kana}, {QStringLiteral("ru"), ru}};
    if (rank)
        hit.insert(QStringLiteral("jitenRank"), *rank);
    return hit;
}

} // namespace korvanel::testing
