// The client's endpoint: the built-in service with the system's trust store,
// and the test seam that alone can point it at the stand-in.

#include "support/Waits.h"
#include "client/ServiceEndpoint.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/TestCertificates.h"

#include "BuildConfig.h"

#include <QSslSocket>
#include <QTest>

using namespace korvanel;

class ServiceEndpointTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The seam changes state shared by the whole process, so it is undone after every test.
    void cleanup() { ServiceEndpointTestSeam::reset(); }

    void usesTheBuiltInServiceAndVerifiesPeers()
    {
        QCOMPARE(ServiceEndpoint::baseUrl(), QUrl(QString::fromUtf8(build::serviceURL)));
        QCOMPARE(ServiceEndpoint::baseUrl().scheme(), QStringLiteral("https"));
        const QSslConfiguration configuration = ServiceEndpoint::sslConfiguration();
        QCOMPARE(configuration.peerVerifyMode(), QSslSocket::VerifyPeer);
        // If the test authority were trusted by default, the refusal in the next test could not
        // happen.
        QVERIFY(!configuration.caCertificates().contains(TestCertificates::instance().caCertificate()));
    }

    void refusesTheStandInWithoutTheSeam()
    {
        StandInService service;
        QSslSocket socket; // on this thread, with the configuration every request carries
        socket.setSslConfiguration(ServiceEndpoint::sslConfiguration());
        QList<QSslError> errors;
        connect(&socket, &QSslSocket::sslErrors, this, [&](const QList<QSslError>& reported) { errors = reported; });
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), service.port());
        // The error arrives through the event loop. Nothing calls ignoreSslErrors(), so Qt then
        // closes the connection, which the next line waits for.
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), kNetworkWait);
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, kNetworkWait);
        QVERIFY(!socket.isEncrypted());
        QCOMPARE(service.connectionCount(), 0);
    }

    void reachesTheStandInThroughTheSeam()
    {
        StandInService service;
        ServiceEndpointTestSeam::pointAt(service);
        QCOMPARE(ServiceEndpoint::baseUrl(), service.baseUrl());
        const QSslConfiguration configuration = ServiceEndpoint::sslConfiguration();
        // The seam adds a trusted authority; it must not get its way by switching peer
        // verification off.
        QCOMPARE(configuration.peerVerifyMode(), QSslSocket::VerifyPeer);
        QVERIFY(configuration.caCertificates().contains(TestCertificates::instance().caCertificate()));

        QSslSocket socket;
        socket.setSslConfiguration(configuration);
        QList<QSslError> errors;
        connect(&socket, &QSslSocket::sslErrors, this, [&](const QList<QSslError>& reported) { errors = reported; });
        // QUrl::port() returns an int, hence the cast; the URL must name its port, as -1 stands
        // for none.
        socket.connectToHostEncrypted(ServiceEndpoint::baseUrl().host(), quint16(ServiceEndpoint::baseUrl().port()));
        QTRY_VERIFY_WITH_TIMEOUT(socket.isEncrypted(), kNetworkWait);
        QVERIFY(errors.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(service.connectionCount(), 1, kNetworkWait);

        // Called here as well as in cleanup() to show that it restores both the URL and the
        // trusted authorities.
        ServiceEndpointTestSeam::reset();
        QCOMPARE(ServiceEndpoint::baseUrl(), QUrl(QString::fromUtf8(build::serviceURL)));
        QVERIFY(!ServiceEndpoint::sslConfiguration().caCertificates().contains(TestCertificates::instance().caCertificate()));
    }
};

QTEST_GUILESS_MAIN(ServiceEndpointTest)
#include "tst_service_endpoint.moc"
