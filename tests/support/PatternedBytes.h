#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** Deterministic test bytes: every bit pattern, high bits included, with no period that lines up with the
    codec's 7-byte groups or 64-byte packets. Header-only, so the benchmarks and fuzzers can use it too. */
inline void fillPatterned (uint8_t* data, size_t size, uint32_t seed)
{
    uint32_t x = seed * 2654435761u + 1u;
    for (size_t i = 0; i < size; ++i)
    {
        x = x * 1664525u + 1013904223u;
        data[i] = (uint8_t) (x >> 24);
    }
}

inline std::vector<uint8_t> patternedData (size_t size, uint32_t seed = 1)
{
    std::vector<uint8_t> data (size);
    fillPatterned (data.data(), size, seed);
    return data;
}
