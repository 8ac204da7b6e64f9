#pragma once
// Lets tests shorten the service client's session timeouts (30 s idle, 60 s
// for a whole transfer), so that the timeout paths run in a moment. Exists
// only in the test support library.

#include <chrono>

namespace korvanel {

class KorvanelAPIClientTestSeam {
public:
    KorvanelAPIClientTestSeam() = delete;

    static void setSessionTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds whole);
    // Back to the product's timeouts.
    static void resetSessionTimeouts();
};

} // namespace korvanel
