#pragma once

#include <algorithm>
#include <vector>

/** The sample below which the given share of the samples lies (0.99 for the 99th percentile). */
inline double percentile (std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0.0;
    const auto index = std::min (samples.size() - 1, (size_t) (fraction * (double) samples.size()));
    std::nth_element (samples.begin(), samples.begin() + (long) index, samples.end());
    return samples[index];
}
