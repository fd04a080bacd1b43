#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// What the latency benchmarks share: a probe that the in-memory output calls for each message of interest,
// and which the benchmark thread waits on.

using BenchClock = std::chrono::steady_clock;

/** Counts the messages seen and remembers when the last one came. */
struct LastControllerSeen
{
    std::mutex mutex;
    std::condition_variable arrived;
    uint64_t count = 0;
    BenchClock::time_point at;

    void record()
    {
        const auto now = BenchClock::now();
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++count;
            at = now;
        }
        arrived.notify_one();
    }

    /** Waits until that many have been seen; returns when the last one came. */
    BenchClock::time_point waitFor (uint64_t expectedCount)
    {
        std::unique_lock<std::mutex> lock (mutex);
        arrived.wait (lock, [&] { return count >= expectedCount; });
        return at;
    }
};
