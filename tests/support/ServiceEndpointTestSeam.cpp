/*
 * Each change to the endpoint overwrites the one state the process shares with a fresh copy of the
 * built-in settings, so calls replace one another.
 */
#include "support/ServiceEndpointTestSeam.h"

#include "client/ServiceEndpoint.h"
#include "support/StandInService.h"
#include "support/TestCertificates.h"

namespace korvanel {

void ServiceEndpointTestSeam::pointAt(const StandInService& service)
{
    pointAt(service.baseUrl());
}

void ServiceEndpointTestSeam::pointAt(const QUrl& baseUrl)
{
    ServiceEndpoint::State& state = ServiceEndpoint::state();
    // Without this step, the CA and base URL of an earlier call would still be in place.
    state = ServiceEndpoint::builtIn();
    state.baseUrl = baseUrl;
    state.sslConfiguration.addCaCertificate(TestCertificates::instance().caCertificate());
}

void ServiceEndpointTestSeam::redirectOnly(const QUrl& baseUrl)
{
    ServiceEndpoint::State& state = ServiceEndpoint::state();
    state = ServiceEndpoint::builtIn();
    state.baseUrl = baseUrl;
}

void ServiceEndpointTestSeam::reset()
{
    ServiceEndpoint::state() = ServiceEndpoint::builtIn();
}

} // namespace korvanel
