#include "support/KorvanelAPIClientTestSeam.h"

#include "client/KorvanelAPIClient.h"

namespace korvanel {

void KorvanelAPIClientTestSeam::setSessionTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds whole)
{
    KorvanelAPIClient::sessionTimeouts() = {idle, whole};
}

void KorvanelAPIClientTestSeam::resetSessionTimeouts() { KorvanelAPIClient::sessionTimeouts() = {}; }

} // namespace korvanel
