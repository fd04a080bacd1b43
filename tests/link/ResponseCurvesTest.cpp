/*
 * Pins the response-curve functions to worked values at fixed points and at both ends of the int32
 * range. expCurve maps a control value to a time code that falls as the value rises, and logCurve
 * maps a code back to a control value. lfoFrequencyCurve maps a signed value to a signed step, and
 * formatDuration renders hundredths of a millisecond as text. The second test walks every control
 * value to check that expCurve never rises and that logCurve reads it back within a tolerance that
 * widens toward the top.
 */
#include "ResponseCurves.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST (ResponseCurves, TimeCurvesAtWorkedValues)
{
    struct Case
    {
        int32_t value;
        int64_t code;
    };
    // Zero, -1 and INT32_MIN all give the same code, so any value at or below 0 reads as 0. Larger
    // values give smaller codes: 4000 gives 12 and 4095 gives 9.
    const Case expCases[] = {
        { 0, 312076 }, { -1, 312076 }, { INT32_MIN, 312076 },
        { 4000, 12 },  { 4095, 9 },    { 17, 298922 }, // in double precision 298921
    };
    for (const auto& c : expCases)
        EXPECT_EQ (expCurve (c.value), c.code) << c.value;

    // logCurve clamps the other way: codes at or below 9 give 4095, and codes at or above 312076
    // give 0, up to INT32_MAX.
    const Case logCases[] = {
        { 12, 4013 }, { 1021, 2259 }, // in double precision 2258
        { 9, 4095 },  { 1, 4095 },    { 0, 4095 }, { INT32_MIN, 4095 }, { 312076, 0 }, { 312077, 0 }, { INT32_MAX, 0 },
    };
    for (const auto& c : logCases)
        EXPECT_EQ (logCurve (c.value), c.code) << c.value;
}

TEST (ResponseCurves, ExpCurveFallsAndLogCurveReadsItBackClosely)
{
    int64_t previous = expCurve (0);
    for (int32_t v = 1; v <= ResponseCurves::controlMax; ++v)
    {
        const auto code = expCurve (v);
        ASSERT_LE (code, previous) << v;
        // Nine is the smallest code in the table above, so no control value may fall below it.
        ASSERT_GE (code, 9) << v;
        // Small codes are coarse, so near the top the round trip may land a few dozen steps off.
        ASSERT_NEAR (logCurve ((int32_t) code), v, v < 2000 ? 1 : v < 3000 ? 2 : 40) << v;
        previous = code;
    }
}

TEST (ResponseCurves, LfoFrequencyCurveStaysWithin32Bits)
{
    struct Case
    {
        int32_t value;
        int32_t step;
    };
    // The step saturates at 8379 and mirrors for negative input, so -8379 and INT32_MIN both give
    // -2393898 without overflowing.
    const Case cases[] = {
        { 0, 0 },          { 100, 104 },           { 1000, 5054 },      { 8379, 2393898 },
        { 8380, 2393898 }, { INT32_MAX, 2393898 }, { -8379, -2393898 }, { INT32_MIN, -2393898 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lfoFrequencyCurve (c.value), c.step) << c.value;
}

TEST (ResponseCurves, FormatDurationAtEachRangeBoundary)
{
    struct Case
    {
        uint32_t hundredthsOfMs;
        const char* text;
    };
    // The output keeps three significant digits below 1000 seconds and cuts rather than rounds:
    // 3467511 hundredths is 34.67511 s and shows "34.6". The unit changes to seconds at 100000,
    // which is one second.
    const Case cases[] = {
        { 0, "0.00 ms" },
        { 999, "9.99 ms" },
        { 1000, "10.0 ms" },
        { 9999, "99.9 ms" },
        { 10000, "100 ms" },
        { 12345, "123 ms" },
        { 99999, "999 ms" },
        { 100000, "1.00 seconds" },
        { 999999, "9.99 seconds" },
        { 1000000, "10.0 seconds" },
        { 3467511, "34.6 seconds" },
        { UINT32_MAX, "42949.6 seconds" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatDuration (c.hundredthsOfMs), juce::String (c.text)) << c.hundredthsOfMs;
}
