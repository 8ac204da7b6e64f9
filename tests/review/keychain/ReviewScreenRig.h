#pragma once
// The review screen over a real model against the stand-in service with the
// sample account: the settings store in a temporary folder, the fake clock,
// the account's token in the private Secret Service, and the screen shown
// in a window that is made active (so the application counts as active).

#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "lookup/AudioClip.h"
#include "model/KorvanelLocalization.h"
#include "review/ReviewModuleView.h"
#include "support/FakeClock.h"
#include "support/SampleAccount.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace korvanel::testing {

class ReviewScreenRig {
public:
    ReviewScreenRig()
    {
        QVERIFY(m_dir.isValid());
        service = std::make_unique<StandInService>();
        SampleAccount::install(*service, clock.now());
        ServiceEndpointTestSeam::pointAt(*service);
        KorvanelAPIClient::invalidateReads();
        settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.json")));
        settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(settings.get());
        tokenStore.save(SampleAccount::token());
        model = std::make_unique<KorvanelModel>(*settings, clock, tokenStore);
    }
    ~ReviewScreenRig()
    {
        view.reset();
        model.reset();
        KorvanelLocalization::setSettingsStore(nullptr);
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
        service.reset();
    }

    // Shows the screen in an active window and waits for the first queue.
    bool showLoaded()
    {
        view = std::make_unique<ReviewModuleView>(*model, *settings);
        view->resize(900, 900);
        view->show();
        view->activateWindow();
        if (!QTest::qWaitForWindowExposed(view.get()) || !QTest::qWaitForWindowActive(view.get()))
            return false;
        if (!QTest::qWaitFor([this] { return model->hasLoadedReviewQueue() && !model->isLoadingModule(); }, kNetworkWait))
            return false;
        return !model->queueItems().isEmpty();
    }

    QList<StandInRequest> requestsTo(const QByteArray& path) const
    {
        QList<StandInRequest> result;
        for (const StandInRequest& request : service->requests()) {
            if (request.path() == path)
                result.append(request);
        }
        return result;
    }

    QString firstCardID() const
    {
        return model->queueItems().isEmpty() ? QString() : model->queueItems().first().cardId.value_or(QString());
    }

private:
    QTemporaryDir m_dir;

public:
    FakeClock clock;
    std::unique_ptr<StandInService> service;
    std::unique_ptr<SettingsStore> settings;
    KeychainTokenStore tokenStore;
    std::unique_ptr<KorvanelModel> model;
    std::unique_ptr<ReviewModuleView> view;
};

} // namespace korvanel::testing
