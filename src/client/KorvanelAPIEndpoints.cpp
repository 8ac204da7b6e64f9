#include "client/KorvanelAPIEndpoints.h"

#include "client/KorvanelAPIClient.h"

namespace korvanel {

const KorvanelAPIClient& KorvanelAPIEndpoints::client() const
{
    // KorvanelAPIEndpoints exists only as the base of KorvanelAPIClient.
    return static_cast<const KorvanelAPIClient&>(*this);
}

} // namespace korvanel
