/*
 * Sends a numbered sentinel request through the client and looks it up in the service's list; its
 * index there is the number of requests recorded ahead of it.
 */
#include "support/RequestBarrier.h"

#include "base/TaskOutcome.h"
#include "client/KorvanelAPIClient.h"
#include "support/StandInService.h"
#include "support/Waits.h"

#include <QTest>
#include <QUrl>

namespace korvanel {

qsizetype requestsBeforeSentinel(StandInService& service)
{
    // Counts for the whole process, so a sentinel left in the list by an earlier call carries
    // another number and is not taken for this one.
    static int sent = 0;
    const QByteArray query = "n=" + QByteArray::number(++sent);
    service.route("GET", "/sentinel", StandInResponse(200, "{}"));

    APIRequest request;
    QUrl url = service.baseUrl();
    url.setPath(QStringLiteral("/sentinel"));
    url.setQuery(QString::fromLatin1(query));
    request.network = QNetworkRequest(url);
    const auto outcome = watch(KorvanelAPIClient::performNetwork(request));
    if (!QTest::qWaitFor([&] { return outcome->finished; }, kNetworkWait) || !outcome->succeeded()) {
        qWarning("the sentinel request did not come back");
        return -1;
    }
    const QList<StandInRequest> requests = service.requests();
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests[i].path() == "/sentinel" && requests[i].query() == query)
            return i;
    }
    qWarning("the sentinel request reached another service");
    return -1;
}

} // namespace korvanel
