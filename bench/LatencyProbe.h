#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

// What the latency benchmarks share: a probe that the in-memory output calls for each message of interest,
// which the benchmark thread waits on, and the percentiles of the samples taken.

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

inline double percentile (std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0.0;
    const auto index = std::min (samples.size() - 1, (size_t) (fraction * (double) samples.size()));
    std::nth_element (samples.begin(), samples.begin() + (long) index, samples.end());
    return samples[index];
}
