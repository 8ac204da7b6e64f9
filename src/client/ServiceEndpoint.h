#pragma once
// Where the client sends its requests: the service's base URL, an HTTPS
// origin fixed when the application is built, and the TLS configuration put
// on every request (the system's trust store; peers are always verified).
// Both are process-wide and read afresh by every request. The only way to
// point them elsewhere is the test support's seam; nothing here reads an
// environment variable or a file.

#include <QSslConfiguration>
#include <QUrl>

namespace korvanel {

class ServiceEndpoint {
public:
    ServiceEndpoint() = delete;

    // The service's origin (scheme, host and, in tests, a port; no path).
    static QUrl baseUrl();
    // The configuration for every request to the service.
    static QSslConfiguration sslConfiguration();

    // Loads the TLS library on the thread pool, so the first request (made
    // when the main window appears) does not wait for it on the main thread.
    // Call once, after the application object exists.
    static void prepareInBackground();

private:
    friend class ServiceEndpointTestSeam; // tests/support only
    struct State {
        QUrl baseUrl;
        QSslConfiguration sslConfiguration;
    };
    static State& state();
    static State builtIn();
};

} // namespace korvanel
