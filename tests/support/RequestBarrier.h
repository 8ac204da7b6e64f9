#pragma once
// Proves that nothing more is on its way to a stand-in service, without
// sleeping: one sentinel request goes out through the client's shared
// session (the same HTTP session, gates and address check as every request
// of the application) and is waited for. A request the code under test sent
// before it left before the sentinel, so once the sentinel has arrived, so
// has every earlier one.

#include <QtGlobal>

namespace korvanel {

class StandInService;

// Sends "GET /sentinel?n=<a number of its own>" to `service` (on the host
// the client is pointed at) and waits for its answer; returns the number of
// requests that arrived before the sentinel, or -1 (with a warning) when it
// did not arrive. The sentinel stays in the service's list of requests.
qsizetype requestsBeforeSentinel(StandInService& service);

} // namespace korvanel
