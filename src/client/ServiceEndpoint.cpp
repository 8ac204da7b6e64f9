#include "client/ServiceEndpoint.h"

#include "BuildConfig.h"

#include <QSslSocket>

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

QUrl ServiceEndpoint::baseUrl() { return state().baseUrl; }

QSslConfiguration ServiceEndpoint::sslConfiguration() { return state().sslConfiguration; }

} // namespace korvanel
