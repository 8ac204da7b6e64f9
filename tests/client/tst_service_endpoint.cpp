// The client's endpoint: the built-in service with the system's trust store,
// and the test seam that alone can point it at the stand-in.

#include "support/Waits.h"
#include "client/ServiceEndpoint.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/TestCertificates.h"

#include "BuildConfig.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace korvanel;

class ServiceEndpointTest : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_network;

    std::unique_ptr<QNetworkReply> get(const QUrl& url)
    {
        QNetworkRequest request(url);
        request.setSslConfiguration(ServiceEndpoint::sslConfiguration());
        return std::unique_ptr<QNetworkReply>(m_network.get(request));
    }

private Q_SLOTS:
    void cleanup() { ServiceEndpointTestSeam::reset(); }

    void usesTheBuiltInServiceAndVerifiesPeers()
    {
        QCOMPARE(ServiceEndpoint::baseUrl(), QUrl(QString::fromUtf8(build::serviceURL)));
        QCOMPARE(ServiceEndpoint::baseUrl().scheme(), QStringLiteral("https"));
        const QSslConfiguration configuration = ServiceEndpoint::sslConfiguration();
        QCOMPARE(configuration.peerVerifyMode(), QSslSocket::VerifyPeer);
        QVERIFY(!configuration.caCertificates().contains(TestCertificates::instance().caCertificate()));
    }

    void refusesTheStandInWithoutTheSeam()
    {
        StandInService service;
        auto reply = get(service.baseUrl().resolved(QUrl(QStringLiteral("/api/v1/me"))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kNetworkWait);
        QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(service.requestCount(), 0);
    }

    void reachesTheStandInThroughTheSeam()
    {
        StandInService service;
        service.route("GET", "/api/v1/me", StandInResponse::json("{}"));
        ServiceEndpointTestSeam::pointAt(service);
        QCOMPARE(ServiceEndpoint::baseUrl(), service.baseUrl());
        QCOMPARE(ServiceEndpoint::sslConfiguration().peerVerifyMode(), QSslSocket::VerifyPeer);

        auto reply = get(ServiceEndpoint::baseUrl().resolved(QUrl(QStringLiteral("/api/v1/me"))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kNetworkWait);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("{}"));
        QCOMPARE(service.requestCount(), 1);

        ServiceEndpointTestSeam::reset();
        QCOMPARE(ServiceEndpoint::baseUrl(), QUrl(QString::fromUtf8(build::serviceURL)));
    }
};

QTEST_GUILESS_MAIN(ServiceEndpointTest)
#include "tst_service_endpoint.moc"
