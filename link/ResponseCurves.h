#pragma once

#include <cstdint>
#include <juce_core/juce_core.h>

// The curves between the 0..4095 control scale and the synthesizer's own units: envelope time codes,
// LFO frequency steps, and the text of a duration. The time curves run in single precision because the
// stored codes and the texts shown for them depend on its rounding.

namespace ResponseCurves
{
constexpr float timeCurveScale = 394.76f;
constexpr int32_t longestTimeCode = 312076; // the code of control value 0
constexpr int32_t controlMax = 4095;
constexpr int32_t lfoCurveLimit = 8379; // keeps every product of the LFO curve within 32 bits
} // namespace ResponseCurves

/** Time code of a control value: 312076 for values up to 0, else 312076 × e^(−value / 394.76) truncated. */
int64_t expCurve (int32_t value) noexcept;

/** Control value 0..4095 of a time code: 394.76 × ln (312076 / max (code, 1)) truncated, then limited.
    Inverse of expCurve only up to truncation: expCurve (4000) is 12, which reads back as 4013. */
int32_t logCurve (int32_t code) noexcept;

/** The LFO frequency step of a control value limited to ±8379: b + b × (b² div 274) div 900. */
int32_t lfoFrequencyCurve (int32_t value) noexcept;

/** Text of a duration given in hundredths of a millisecond, e.g. "9.99 ms", "123 ms", "34.6 seconds". */
juce::String formatDuration (uint32_t hundredthsOfMs);
