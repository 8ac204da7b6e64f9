#include "client/ServiceEndpoint.h"

#include "BuildConfig.h"

#include <QSslSocket>
#include <QThreadPool>

namespace korvanel {

ServiceEndpoint::State ServiceEndpoint::builtIn()
{
    State state{QUrl(QString::fromUtf8(build::serviceURL)), QSslConfiguration::defaultConfiguration()};
    state.sslConfiguration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return state;
}

ServiceEndpoint::State& ServiceEndpoint::state()
{
    static State state = builtIn();
    return state;
}

void ServiceEndpoint::prepareInBackground()
{
    // Loading the backend and the library is guarded inside Qt; the
    // configuration itself is still made on the main thread, on first use.
    QThreadPool::globalInstance()->start([] { (void)QSslConfiguration::defaultConfiguration(); });
}

QUrl ServiceEndpoint::baseUrl()
{
    return state().baseUrl;
}

QSslConfiguration ServiceEndpoint::sslConfiguration()
{
    return state().sslConfiguration;
}

} // namespace korvanel
