#pragma once
// A small dictionary served by the stand-in service for the model's lookup
// tests: dictionary search ("/api/v1/dict"), single and batched lookups
// ("/api/v1/lookup" with "q" or "ws") and grammar points, each answering from
// tables the test fills; anything not in a table is answered as the service
// does for an unknown word.

#include "SyncRig.h"
#include "support/DictionaryAnswers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QUrlQuery>

namespace korvanel::testing {

inline QJsonObject lookupHit(const QString& jp, const QString& kana, const QString& ru, std::optional<int> rank = {})
{
    const QJsonObject sense{{QStringLiteral("source"), QStringLiteral("jmdict")}, {QStringLiteral("ru"), ru}};
    const QJsonObject group{
        {QStringLiteral("jp"), jp}, {QStringLiteral("kana"), kana}, {QStringLiteral("senses"), QJsonArray{sense}}};
    QJsonObject hit{{QStringLiteral("jp"), jp},
                    {QStringLiteral("kana"), kana},
                    {QStringLiteral("ru"), ru},
                    {QStringLiteral("groups"), QJsonArray{group}}};
    if (rank)
        hit.insert(QStringLiteral("jitenRank"), *rank);
    return hit;
}

inline QJsonObject grammarPoint(const QString& slug, const QString& title)
{
    return QJsonObject{{QStringLiteral("slug"), slug}, {QStringLiteral("title"), title}};
}

inline QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

class LookupRig : public SyncRig {
public:
    // Dictionary search hits by the "q" text.
    QMap<QString, QJsonArray> dictionary;
    // Lookup hits by word (single "q" and batched "ws").
    QMap<QString, QJsonObject> entries;
    // Grammar points by the "q" text.
    QMap<QString, QJsonArray> grammar;
    // An answer in place of the table's, by "<route>:<text>" (route dict, lookup, ws or grammar).
    QMap<QString, StandInResponse> overrides;

    LookupRig()
    {
        service->route("GET", "/api/v1/dict", [this](const StandInRequest& request) {
            const QString q = queryValue(request, QStringLiteral("q")).value_or(QString());
            if (const auto over = overrides.constFind(QStringLiteral("dict:") + q); over != overrides.cend())
                return *over;
            return StandInResponse::json(compact({{QStringLiteral("query"), q}, {QStringLiteral("hits"), dictionary.value(q)}}));
        });
        service->route("GET", "/api/v1/lookup", [this](const StandInRequest& request) {
            if (const std::optional<QString> ws = queryValue(request, QStringLiteral("ws"))) {
                if (const auto over = overrides.constFind(QStringLiteral("ws:") + *ws); over != overrides.cend())
                    return *over;
                QJsonArray queries;
                QJsonObject hits;
                for (const QString& word : ws->split(u',')) {
                    queries.append(word);
                    hits.insert(word, entries.contains(word) ? QJsonValue(entries.value(word)) : QJsonValue());
                }
                return StandInResponse::json(compact({{QStringLiteral("queries"), queries}, {QStringLiteral("hits"), hits}}));
            }
            const QString q = queryValue(request, QStringLiteral("q")).value_or(QString());
            if (const auto over = overrides.constFind(QStringLiteral("lookup:") + q); over != overrides.cend())
                return *over;
            QJsonObject answer{{QStringLiteral("query"), q}};
            if (entries.contains(q))
                answer.insert(QStringLiteral("hit"), entries.value(q));
            return StandInResponse::json(compact(answer));
        });
        service->route("GET", "/api/v1/grammar/lookup", [this](const StandInRequest& request) {
            const QString q = queryValue(request, QStringLiteral("q")).value_or(QString());
            if (const auto over = overrides.constFind(QStringLiteral("grammar:") + q); over != overrides.cend())
                return *over;
            return StandInResponse::json(compact({{QStringLiteral("points"), grammar.value(q)}}));
        });
    }

    // "dict:<q>", "lookup:<q>", "ws:<words>" or "grammar:<q>" per request of those routes, in order.
    QStringList lookupLog() const
    {
        QStringList log;
        for (const StandInRequest& request : service->requests()) {
            const QByteArray path = request.path();
            if (path == "/api/v1/dict")
                log.append(QStringLiteral("dict:") + queryValue(request, QStringLiteral("q")).value_or(QString()));
            else if (path == "/api/v1/lookup" && queryValue(request, QStringLiteral("ws")))
                log.append(QStringLiteral("ws:") + *queryValue(request, QStringLiteral("ws")));
            else if (path == "/api/v1/lookup")
                log.append(QStringLiteral("lookup:") + queryValue(request, QStringLiteral("q")).value_or(QString()));
            else if (path == "/api/v1/grammar/lookup")
                log.append(QStringLiteral("grammar:") + queryValue(request, QStringLiteral("q")).value_or(QString()));
        }
        return log;
    }

    // The requests of one route kind ("dict:", "ws:", …) in order.
    QStringList logOf(const QString& prefix) const
    {
        QStringList filtered;
        for (const QString& line : lookupLog()) {
            if (line.startsWith(prefix))
                filtered.append(line);
        }
        return filtered;
    }

    template<class T>
    std::shared_ptr<TaskOutcome<T>> run(QCoro::Task<T> task)
    {
        auto outcome = watch(std::move(task));
        (void)QTest::qWaitFor([&] { return outcome->finished; }, kNetworkWait); // callers check `finished`
        return outcome;
    }
};

inline QStringList words(const QList<LookupHit>& hits)
{
    QStringList out;
    for (const LookupHit& hit : hits)
        out.append(hit.jp + u'/' + hit.kana);
    return out;
}

inline QStringList words(const QList<DictionaryHit>& hits)
{
    QStringList out;
    for (const DictionaryHit& hit : hits)
        out.append(hit.jp + u'/' + hit.kana);
    return out;
}

} // namespace korvanel::testing
