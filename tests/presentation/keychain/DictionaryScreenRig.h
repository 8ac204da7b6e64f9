#pragma once
// What the dictionary screen's tests share: a model signed in on the
// stand-in service, which answers dictionary searches ("/api/v1/dict"),
// single and batched lookups ("/api/v1/lookup" with "q" or "ws") and grammar
// points from tables the test fills, with an answer of its own (delayed,
// held, failed) per "<route>:<text>"; a settings store in a temporary
// folder, a fake clock for the search's debounce, and a shown window.

#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "support/DictionaryAnswers.h"
#include "support/FakeClock.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

namespace korvanel::testing {

inline QJsonObject lookupEntry(const QString& jp, const QString& kana, const QString& ru, std::optional<int> rank = {})
{
    const QJsonObject sense{{QStringLiteral("source"), QStringLiteral("jmdict")}, {QStringLiteral("ru"), ru}};
    QJsonObject group{{QStringLiteral("jp"), jp}, {QStringLiteral("kana"), kana}, {QStringLiteral("senses"), QJsonArray{sense}}};
    QJsonObject hit{{QStringLiteral("jp"), jp}, {QStringLiteral("kana"), kana}, {QStringLiteral("ru"), ru}};
    if (rank) {
        hit.insert(QStringLiteral("jitenRank"), *rank);
        group.insert(QStringLiteral("jitenRank"), *rank);
    }
    hit.insert(QStringLiteral("groups"), QJsonArray{group});
    return hit;
}

inline QJsonObject grammarPointJSON(const QString& slug, const QString& title, const QString& level = {},
                                    const QString& meaning = {})
{
    QJsonObject point{{QStringLiteral("slug"), slug}, {QStringLiteral("title"), title}};
    if (!level.isEmpty())
        point.insert(QStringLiteral("level"), level);
    if (!meaning.isEmpty())
        point.insert(QStringLiteral("meaningRu"), meaning);
    return point;
}

inline QByteArray compactJSON(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

class DictionaryScreenRig {
public:
    // Dictionary search hits by the "q" text.
    QMap<QString, QJsonArray> dictionary;
    // Lookup hits by word (single "q" and batched "ws").
    QMap<QString, QJsonObject> entries;
    // Grammar points by the "q" text.
    QMap<QString, QJsonArray> grammar;
    // An answer in place of the table's, by "<route>:<text>" (route dict, lookup, ws or grammar).
    QMap<QString, StandInResponse> overrides;
    // A delay for every answer of a route ("dict", "lookup", "ws", "grammar").
    QMap<QString, std::chrono::milliseconds> delays;

    DictionaryScreenRig()
    {
        service = std::make_unique<StandInService>();
        service->route("GET", "/api/v1/dict", [this](const StandInRequest& request) {
            const QString q = queryValue(request, QStringLiteral("q")).value_or(QString());
            return answer(QStringLiteral("dict"), q,
                          compactJSON({{QStringLiteral("query"), q}, {QStringLiteral("hits"), dictionary.value(q)}}));
        });
        service->route("GET", "/api/v1/lookup", [this](const StandInRequest& request) {
            if (const std::optional<QString> ws = queryValue(request, QStringLiteral("ws"))) {
                QJsonArray queries;
                QJsonObject hits;
                for (const QString& word : ws->split(u',')) {
                    queries.append(word);
                    hits.insert(word, entries.contains(word) ? QJsonValue(entries.value(word)) : QJsonValue());
                }
                return answer(QStringLiteral("ws"), *ws,
                              compactJSON({{QStringLiteral("queries"), queries}, {QStringLiteral("hits"), hits}}));
            }
            const QString q = queryValue(request, QStringLiteral("q")).value_or(QString());
            QJsonObject body{{QStringLiteral("query"), q}};
            if (entries.contains(q))
                body.insert(QStringLiteral("hit"), entries.value(q));
            return answer(QStringLiteral("lookup"), q, compactJSON(body));
        });
        service->route("GET", "/api/v1/grammar/lookup", [this](const StandInRequest& request) {
            const QString q = queryValue(request, QStringLiteral("q")).value_or(QString());
            return answer(QStringLiteral("grammar"), q, compactJSON({{QStringLiteral("points"), grammar.value(q)}}));
        });
        ServiceEndpointTestSeam::pointAt(*service);
        KorvanelAPIClient::invalidateReads();
        settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.json")));
        settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(settings.get());
        tokenStore.save(QStringLiteral("kv_test_dictionary_screen"));
        model = std::make_unique<KorvanelModel>(*settings, clock, tokenStore);
        window.resize(900, 900);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window); // offscreen windows are exposed at once
    }
    ~DictionaryScreenRig()
    {
        model.reset();
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
        service.reset();
        KorvanelLocalization::setSettingsStore(nullptr);
    }

    // "dict:<q>", "lookup:<q>", "ws:<words>" or "grammar:<q>" per request of those routes, in order.
    QStringList log() const
    {
        QStringList lines;
        for (const StandInRequest& request : service->requests()) {
            const QByteArray path = request.path();
            if (path == "/api/v1/dict")
                lines.append(QStringLiteral("dict:") + queryValue(request, QStringLiteral("q")).value_or(QString()));
            else if (path == "/api/v1/lookup" && queryValue(request, QStringLiteral("ws")))
                lines.append(QStringLiteral("ws:") + *queryValue(request, QStringLiteral("ws")));
            else if (path == "/api/v1/lookup")
                lines.append(QStringLiteral("lookup:") + queryValue(request, QStringLiteral("q")).value_or(QString()));
            else if (path == "/api/v1/grammar/lookup")
                lines.append(QStringLiteral("grammar:") + queryValue(request, QStringLiteral("q")).value_or(QString()));
        }
        return lines;
    }

    // The Russian text as the interface shows it.
    static QString shown(const QString& russian) { return KorvanelLocalization::text(russian); }

private:
    StandInResponse answer(const QString& route, const QString& text, const QByteArray& body) const
    {
        if (const auto over = overrides.constFind(route + u':' + text); over != overrides.cend())
            return *over;
        StandInResponse response = StandInResponse::json(body);
        if (const auto delay = delays.constFind(route); delay != delays.cend())
            response = response.delayedBy(*delay);
        return response;
    }

    QTemporaryDir m_dir;

public:
    std::unique_ptr<StandInService> service;
    std::unique_ptr<SettingsStore> settings;
    FakeClock clock;
    KeychainTokenStore tokenStore;
    std::unique_ptr<KorvanelModel> model;
    QWidget window;
};

} // namespace korvanel::testing
