#pragma once
// What the editor sheets' tests share: a model signed in to the sample
// account on the stand-in service (deck list loaded), over a settings store
// in a temporary folder and a fake clock, a shown window to present sheets
// in, and scripted answers that wait until the test releases them.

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

#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

namespace korvanel::testing {

class DeckSheetsRig {
public:
    DeckSheetsRig()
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
    ~DeckSheetsRig()
    {
        model.reset();
        // The kept-alive connections go before the stand-in does.
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
        service.reset();
        KorvanelLocalization::setSettingsStore(nullptr);
    }

    // Loads the sample account's deck list.
    bool loadDecks()
    {
        m_tasks.push_back(model->loadDecks());
        return QTest::qWaitFor([this] { return !model->decks().isEmpty(); }, kNetworkWait);
    }

    std::optional<Deck> deck(const QString& id) const
    {
        for (const Deck& deck : model->decks()) {
            if (deck.id == id)
                return deck;
        }
        return std::nullopt;
    }

    // Opens `id` as the deck screens do and waits for its cards.
    bool openDeck(const QString& id)
    {
        const std::optional<Deck> opened = deck(id);
        if (!opened)
            return false;
        model->openDeck(opened);
        m_tasks.push_back(model->loadDeckCards(*opened));
        return QTest::qWaitFor([this] { return !model->selectedDeckCards().isEmpty() && !model->isLoadingDeckCards(); },
                               kNetworkWait);
    }

    // Answers `method` `path` with `answers` in turn (the last one again when
    // more requests come), each held until released.
    void holdAnswers(const QByteArray& method, const QByteArray& path, QList<StandInResponse> answers)
    {
        auto queue = std::make_shared<QList<StandInResponse>>(std::move(answers));
        service->route(method, path, [queue](const StandInRequest&) {
            StandInResponse next = queue->size() > 1 ? queue->takeFirst() : queue->first();
            return next.heldUntilReleased();
        });
    }

    // Waits for one held answer and releases it.
    bool releaseNext()
    {
        if (!QTest::qWaitFor([this] { return service->heldCount() > 0; }, kNetworkWait))
            return false;
        service->releaseAll();
        return true;
    }

    bool waitForHeld() const
    {
        return QTest::qWaitFor([this] { return service->heldCount() > 0; }, kNetworkWait);
    }

    // The JSON body of the last request with a body for `path`.
    QJsonObject lastBody(const QByteArray& path) const
    {
        const QList<StandInRequest> all = service->requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if (it->path() == path && it->method != "GET")
                return QJsonDocument::fromJson(it->body).object();
        }
        return {};
    }

    // How many requests with a body have come for `path`.
    int requestsFor(const QByteArray& path) const
    {
        int count = 0;
        for (const StandInRequest& request : service->requests())
            count += request.path() == path && request.method != "GET" ? 1 : 0;
        return count;
    }

private:
    QTemporaryDir m_dir;
    std::vector<QCoro::Task<void>> m_tasks;

public:
    std::unique_ptr<StandInService> service;
    std::unique_ptr<SettingsStore> settings;
    FakeClock clock;
    KeychainTokenStore tokenStore;
    std::unique_ptr<KorvanelModel> model;
    QWidget window;
};

inline StandInResponse jsonAnswer(const QByteArray& body, int status = 200)
{
    return StandInResponse::json(body, status);
}

} // namespace korvanel::testing
