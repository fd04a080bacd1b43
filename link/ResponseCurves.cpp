/*
 * Converts between control values and envelope time codes with an exponential curve and its
 * logarithmic inverse, shapes LFO frequency with a cubic curve, and formats durations as text.
 */
#include "ResponseCurves.h"

#include <algorithm>
#include <cmath>

int64_t expCurve (int32_t value) noexcept
{
    if (value <= 0)
        return ResponseCurves::longestTimeCode;

    const float exponent = (float) -value / ResponseCurves::timeCurveScale;
    return (int64_t) (std::exp (exponent) * (float) ResponseCurves::longestTimeCode);
}

int32_t logCurve (int32_t code) noexcept
{
    // The max with 1 keeps a code of 0 or below from taking the logarithm of an infinite ratio.
    const float ratio = (float) ResponseCurves::longestTimeCode / (float) std::max (code, (int32_t) 1);
    const float control = std::log (ratio) * ResponseCurves::timeCurveScale;
    return std::clamp ((int32_t) control, (int32_t) 0, ResponseCurves::controlMax);
}

int32_t lfoFrequencyCurve (int32_t value) noexcept
{
    const int32_t b = std::clamp (value, -ResponseCurves::lfoCurveLimit, ResponseCurves::lfoCurveLimit);
    // For example, b = 1000 gives 1000 × 1000 / 274 = 3649, then 1000 × 3649 / 900 = 4054, so the
    // result is 5054.
    return b + (b * (b * b / 274)) / 900;
}

juce::String formatDuration (uint32_t n)
{
    // Each range keeps about three significant digits: 12345 reads "123 ms", and 3456789 truncates
    // to 345 and reads "34.5 seconds".
    if (n < 1000)
        return juce::String ((float) n / 100.0f, 2) + " ms";
    if (n < 10000)
        return juce::String ((float) (n / 10) / 10.0f, 1) + " ms";
    if (n < 100000)
        return juce::String (n / 100) + " ms";
    if (n < 1000000)
        return juce::String ((float) (n / 1000) / 100.0f, 2) + " seconds";
    return juce::String ((float) (n / 10000) / 10.0f, 1) + " seconds";
}
