/*
 * Passes each call on to static members of the client, so a change outlasts the test that made it
 * and holds for later requests until the matching reset is called.
 */
#include "support/KorvanelAPIClientTestSeam.h"

#include "base/Clock.h"
#include "client/KorvanelAPIClient.h"

namespace korvanel {

void KorvanelAPIClientTestSeam::setSessionTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds whole)
{
    KorvanelAPIClient::sessionTimeouts() = {idle, whole};
}

void KorvanelAPIClientTestSeam::resetSessionTimeouts()
{
    KorvanelAPIClient::sessionTimeouts() = {};
}

void KorvanelAPIClientTestSeam::setGateClock(Clock& clock)
{
    KorvanelAPIClient::setGateClock(clock);
}

void KorvanelAPIClientTestSeam::resetGateClock()
{
    KorvanelAPIClient::setGateClock(Clock::system());
}

} // namespace korvanel
