#pragma once

/** What the worker hands to the timer in the one-slot hand-over; 0 is nothing. */
enum class HandOverKind : int
{
    none = 0,
    patch = 1,
    patchBank = 2,
    setup = 3,
    info = 4,
    bulk = 5,
    screenshot = 6,
    sequence = 7,
    pattern = 8,
    patternBank = 9,
    sequenceBank = 10,
    status = 11
};
