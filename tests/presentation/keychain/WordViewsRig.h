#pragma once
// What the word views' tests share: a model signed in to the sample account
// on the stand-in service, over a settings store in a temporary folder and a
// fake clock, and a shown window to place views and sheets in.

#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "support/FakeClock.h"
#include "support/SampleAccount.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

namespace korvanel::testing {

class WordViewsRig {
public:
    WordViewsRig()
    {
        service = std::make_unique<StandInService>();
        SampleAccount::install(*service, clock.now());
        ServiceEndpointTestSeam::pointAt(*service);
        KorvanelAPIClient::invalidateReads();
        settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.json")));
        settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(settings.get());
        tokenStore.save(SampleAccount::token());
        model = std::make_unique<KorvanelModel>(*settings, clock, tokenStore);
        window.resize(900, 800);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window); // offscreen windows are exposed at once
    }
    ~WordViewsRig()
    {
        model.reset();
        // The kept-alive connections go before the stand-in does.
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
        service.reset();
        KorvanelLocalization::setSettingsStore(nullptr);
    }

    // The sample account's full entry for `word`, as a card's details load it.
    std::optional<LookupHit> lookUp(const QString& word)
    {
        auto result = std::make_shared<std::optional<std::optional<LookupHit>>>();
        const auto drive = [](QCoro::Task<std::optional<LookupHit>> task,
                              std::shared_ptr<std::optional<std::optional<LookupHit>>> into) -> QCoro::Task<void> {
            *into = co_await std::move(task);
        };
        auto driver = drive(model->lookupCardDetails(word, std::nullopt), result);
        if (!QTest::qWaitFor([&] { return result->has_value(); }, kNetworkWait))
            return std::nullopt;
        return **result;
    }

    // How many requests for `path` have arrived so far.
    int requestsFor(const QByteArray& path) const
    {
        int count = 0;
        for (const StandInRequest& request : service->requests())
            count += request.path() == path ? 1 : 0;
        return count;
    }

    // The JSON body of the last request for `path`.
    QJsonObject lastBody(const QByteArray& path) const
    {
        const QList<StandInRequest> all = service->requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if (it->path() == path)
                return QJsonDocument::fromJson(it->body).object();
        }
        return {};
    }

private:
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
