#pragma once
// A fake clock that also counts the sleeps it was asked for, so a test can
// tell one wake per deadline from polling.

#include "support/FakeClock.h"

namespace korvanel {

class CountingClock final : public Clock {
public:
    QDateTime now() const override { return fake.now(); }
    MonotonicTime monotonicNow() const override { return fake.monotonicNow(); }
    QCoro::Task<void> sleep(Duration duration, const CancelToken& token) override
    {
        ++sleeps;
        return fake.sleep(duration, token);
    }

    FakeClock fake;
    int sleeps = 0;
};

} // namespace korvanel
