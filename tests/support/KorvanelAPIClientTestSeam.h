#pragma once
// Lets tests shorten the service client's session timeouts (30 s idle, 60 s
// for a whole transfer), so that the timeout paths run in a moment, and run
// the client's two request gates on a clock of their own (a FakeClock), so
// that a 429's delay and the spacing of ordered pages pass when the test
// advances that clock. Exists only in the test support library.

#include <chrono>

namespace korvanel {

class Clock;

class KorvanelAPIClientTestSeam {
public:
    KorvanelAPIClientTestSeam() = delete;

    static void setSessionTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds whole);
    // Back to the product's timeouts.
    static void resetSessionTimeouts();

    // Fresh gates (no deadlines, no spacing held) on `clock`, which must
    // outlive them; call while no request is under way.
    static void setGateClock(Clock& clock);
    // Fresh gates on the system clock, as in the application.
    static void resetGateClock();
};

} // namespace korvanel
