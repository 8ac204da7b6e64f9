#pragma once
// A certificate authority and a server certificate for 127.0.0.1 and
// localhost, made with the openssl command line when a test process first
// asks for them and kept in memory for the rest of the process. No key ever
// lands in the source tree; the files exist only in a temporary folder while
// they are made.

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace korvanel {

class TestCertificates {
public:
    // The one set of the process. Aborts the test process when openssl fails.
    static const TestCertificates& instance();

    const QSslCertificate& caCertificate() const { return m_ca; }
    const QSslCertificate& serverCertificate() const { return m_server; }
    const QSslKey& serverKey() const { return m_serverKey; }

    // What a TLS server needs: the server certificate with its key, HTTP/1.1 only.
    QSslConfiguration serverConfiguration() const;
    // The system's default client configuration with the run's CA added.
    QSslConfiguration clientConfiguration() const;

private:
    TestCertificates();

    QSslCertificate m_ca;
    QSslCertificate m_server;
    QSslKey m_serverKey;
};

} // namespace korvanel
