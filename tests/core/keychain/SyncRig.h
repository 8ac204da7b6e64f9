#pragma once
// The model's service work against the stand-in service: a model over the
// rig of ModelFixture.h with a stored token, and a stand-in that answers the
// six account reads with small records unless a test routes them otherwise.

#include "KorvanelModelTestPeer.h"
#include "ModelFixture.h"

#include "base/TaskOutcome.h"
#include "client/KorvanelAPIClient.h"
#include "client/KorvanelError.h"
#include "support/RequestBarrier.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"

#include <QNetworkAccessManager>

#include <memory>

namespace korvanel::testing {

inline const QByteArray meBody = "{\"name\":\"Аня\",\"vocabPerDay\":20,\"newPerDay\":5}";
inline const QByteArray overviewBody = "{\"name\":\"Аня\",\"targetLevel\":\"N3\"}";
inline const QByteArray statsBody = "{\"days\":90,\"streak\":4}";
inline const QByteArray todayBody = "{\"cards\":12}";
inline const QByteArray dueBody = "{\"grammar\":1,\"vocab\":2,\"total\":3}";
inline const QByteArray decksBody =
    "{\"decks\":[{\"id\":\"a\",\"name\":\"A\"},{\"id\":\"b\",\"name\":\"B\",\"isDefault\":true}]}";

// The six reads in their order: path and answer.
inline const QList<std::pair<QByteArray, QByteArray>> accountReads{
    {"/api/v1/me", meBody},       {"/api/v1/overview", overviewBody},
    {"/api/v1/stats", statsBody}, {"/api/v1/stats/today", todayBody},
    {"/api/v1/due", dueBody},     {"/api/v1/vocab/decks", decksBody},
};

inline QByteArray errorBody(const QByteArray& message)
{
    return "{\"message\":\"" + message + "\"}";
}

class SyncRig : public ModelRig {
public:
    static constexpr auto token = "sync-token";

    SyncRig()
    {
        service = std::make_unique<StandInService>();
        for (const auto& [path, body] : accountReads)
            service->route("GET", path, StandInResponse::json(body));
        ServiceEndpointTestSeam::pointAt(*service);
        KorvanelAPIClient::invalidateReads();
        tokenStore.save(QString::fromLatin1(token));
        make();
        peer = std::make_unique<KorvanelModelTestPeer>(*model);
    }
    ~SyncRig()
    {
        peer.reset();
        model.reset();
        // The kept-alive connections go before the stand-in does.
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
        service.reset();
    }

    // The requests so far, in order of arrival, without the sentinels of
    // settledRequestCount().
    QList<StandInRequest> requests() const
    {
        QList<StandInRequest> result;
        for (const StandInRequest& request : service->requests()) {
            if (request.path() != "/sentinel")
                result.append(request);
        }
        return result;
    }

    // The same number once nothing the model sent so far is still on its
    // way: a sentinel request through the client's session is waited for
    // (support/RequestBarrier.h). -1 when the sentinel did not come back.
    qsizetype settledRequestCount()
    {
        if (requestsBeforeSentinel(*service) < 0)
            return -1;
        return requests().size();
    }

    // The paths of the requests so far, in order of arrival.
    QList<QByteArray> paths() const
    {
        QList<QByteArray> result;
        for (const StandInRequest& request : requests())
            result.append(request.path());
        return result;
    }

    // The index of the first request for `path`; -1 when there is none.
    qsizetype indexOf(const QByteArray& path) const { return paths().indexOf(path); }

    std::unique_ptr<StandInService> service;
    std::unique_ptr<KorvanelModelTestPeer> peer;
};

inline QString httpText(int status, const QString& message)
{
    return KorvanelError::http(status, message).errorDescription();
}

} // namespace korvanel::testing
