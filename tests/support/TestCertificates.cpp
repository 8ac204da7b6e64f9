/*
 * Creates a throwaway certificate authority and a server certificate signed by it by running the
 * openssl command line, then loads the results into memory. The constructor does this in a fixed
 * order, since signing needs both the authority's files and the server's request. The
 * configuration methods read the loaded members and return a fresh Qt configuration for one side
 * of a TLS connection.
 */
#include "support/TestCertificates.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>

namespace korvanel {

namespace {

// Runs one openssl command with `dir` as its working directory, so the arguments can use bare file
// names. A failed start, a run over 30 seconds, a crash or a nonzero exit code ends the process
// through qFatal.
void runOpenssl(const QString& dir, const QStringList& arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(dir);
    // Merged so that what openssl writes to stderr shows up in the readAll() of the failure
    // message.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        qFatal("openssl %s failed: %s", qPrintable(arguments.value(0)), openssl.readAll().constData());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

} // namespace

const TestCertificates& TestCertificates::instance()
{
    // A local static is built on the first call only; concurrent first callers wait until it is
    // complete.
    static const TestCertificates certificates;
    return certificates;
}

TestCertificates::TestCertificates()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("cannot make a temporary folder for the test certificates");
    const QString path = dir.path();

    // -nodes leaves the key files without a passphrase, so openssl does not prompt and QSslKey can
    // load them as they are.
    const QStringList ecKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                               QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

    runOpenssl(path,
               QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
                   + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                 QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                                 QStringLiteral("/CN=Korvanel Test CA"), QStringLiteral("-addext"),
                                 QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                                 QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});

    runOpenssl(path,
               QStringList{QStringLiteral("req")} + ecKey
                   + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                 QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});

    // The extensions go to the signing step because openssl x509 -req does not copy them from the
    // request by default. Clients match the host they connect to against subjectAltName, hence the
    // IP entry for 127.0.0.1.
    QFile extensions(path + QStringLiteral("/server.ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        qFatal("cannot write the certificate extensions");
    extensions.write("basicConstraints=critical,CA:FALSE\n"
                     "keyUsage=critical,digitalSignature,keyEncipherment\n"
                     "extendedKeyUsage=serverAuth\n"
                     "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    // Closing flushes the text to disk before the openssl process reads it.
    extensions.close();

    runOpenssl(path,
               {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"),
                QStringLiteral("server.ext"), QStringLiteral("-out"), QStringLiteral("server.pem")});

    m_ca = QSslCertificate(readFile(path + QStringLiteral("/ca.pem")), QSsl::Pem);
    m_server = QSslCertificate(readFile(path + QStringLiteral("/server.pem")), QSsl::Pem);
    m_serverKey = QSslKey(readFile(path + QStringLiteral("/server.key")), QSsl::Ec, QSsl::Pem);
    // These constructors report no error; data they cannot parse gives a null object.
    if (m_ca.isNull() || m_server.isNull() || m_serverKey.isNull())
        qFatal("the test certificates made by openssl could not be loaded");
    // The folder and the private keys on disk go away with `dir`.
}

QSslConfiguration TestCertificates::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_server);
    configuration.setPrivateKey(m_serverKey);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // the server asks clients for no certificate
    configuration.setAllowedNextProtocols({QByteArray(QSslConfiguration::NextProtocolHttp1_1)});
    return configuration;
}

QSslConfiguration TestCertificates::clientConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Added to this copy only, so the process-wide default configuration stays as it was.
    configuration.addCaCertificate(m_ca);
    return configuration;
}

} // namespace korvanel
