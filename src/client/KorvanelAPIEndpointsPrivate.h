#pragma once
// What the endpoint operations' sources share: the full client and the
// record codec's reading of a whole answer. Included only by those sources.

#include "client/KorvanelAPIClient.h"
#include "model/JSONCodec.h"

#include <QByteArray>

namespace korvanel::endpoints {

// A whole answer read as a T by the record codec, for KorvanelAPIClient::decode.
template<class T>
T decodeRecord(const QByteArray& bytes)
{
    return json::decode<T>(bytes);
}

} // namespace korvanel::endpoints
