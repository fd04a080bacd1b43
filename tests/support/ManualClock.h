#pragma once

#include "MillisecondClock.h"

#include <atomic>

/** A millisecond counter that stands still until a test moves it; readable from any thread. */
class ManualClock : public MillisecondClock
{
public:
    explicit ManualClock (uint32_t startMs = 1000) : now (startMs) {}

    uint32_t getMillisecondCounter() const override { return now.load(); }

    void set (uint32_t ms) { now.store (ms); }
    void advance (uint32_t ms) { now.fetch_add (ms); }

private:
    std::atomic<uint32_t> now;
};
