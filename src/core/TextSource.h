#pragma once
// A way of taking text from outside the application for a lookup: one read
// that gives a capture, nothing (no text at the moment; the caller may ask
// again later), or fails (the source cannot work at all, for example without
// an accessibility bus). Sources never judge a capture (own window, blank
// text, same as before): their callers do.

#include "model/CapturedText.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace korvanel {

class TextSource {
public:
    virtual ~TextSource() = default;

    // Main thread. Captured text is never logged.
    virtual QCoro::Task<std::optional<CapturedText>> extract() = 0;

    // The source reads another application through the accessibility bus:
    // the mining command asks it only while the bus answers.
    virtual bool needsAccessibility() const { return false; }
    // The source recognises the screen: the mining command takes that road
    // itself, after the selection sources.
    virtual bool readsScreen() const { return false; }
};

} // namespace korvanel
