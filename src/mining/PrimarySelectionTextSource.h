#pragma once
// The X11 PRIMARY selection as a text source, for applications that do not
// expose their selection on the accessibility bus. PRIMARY keeps its text
// after the user deselects it, so it is read only when it changed since this
// source last looked (a new owner, or its owner selecting anew), never while
// this process owns it, and on a worker with a bound, so an owner that does
// not answer never holds up the main thread. A capture has the source
// `accessibility` (it is a selection) and the active window's title, or this
// application's display name for one of its own windows.

#include "core/TextSource.h"

#include <chrono>
#include <memory>

namespace korvanel {

class X11SelectionReader;

class PrimarySelectionTextSource : public TextSource {
public:
    static constexpr std::chrono::milliseconds defaultBound{250};

    // Its own connection to the display named by DISPLAY (none: the source
    // always gives nothing).
    explicit PrimarySelectionTextSource(std::chrono::milliseconds bound = defaultBound);
    ~PrimarySelectionTextSource() override;

    // Never fails.
    QCoro::Task<std::optional<CapturedText>> extract() override;

private:
    std::shared_ptr<X11SelectionReader> m_reader;
    std::chrono::milliseconds m_bound;
};

} // namespace korvanel
