#pragma once
// The only way to point the client somewhere other than the built-in service:
// sets the process's base URL and adds the run's test CA to the trust list of
// the client's TLS configuration. Exists only in the test support library.

#include <QUrl>

namespace korvanel {

class StandInService;

class ServiceEndpointTestSeam {
public:
    ServiceEndpointTestSeam() = delete;

    // Sends the client's requests to `service` and trusts the run's CA.
    static void pointAt(const StandInService& service);
    // Sends the client's requests to `baseUrl` (an origin) and trusts the run's CA.
    static void pointAt(const QUrl& baseUrl);
    // Sends the client's requests to `baseUrl` and leaves the trust list as it
    // is: for runs whose requests never reach a TLS handshake (a closed port),
    // which need not pay for making the run's certificates.
    static void redirectOnly(const QUrl& baseUrl);
    // Back to the built-in base URL and the system's TLS configuration.
    static void reset();
};

} // namespace korvanel
