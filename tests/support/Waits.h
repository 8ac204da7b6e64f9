#pragma once
// How long a test waits for something that crosses a socket. Generous: TLS
// handshakes are slow under the sanitizers on a loaded machine, and a passing
// test never waits this long.
inline constexpr int kNetworkWait = 30000;
