#include "ParameterChange.h"
#include "PatchRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
using Record = std::array<uint8_t, PatchLayout::recordSize>;

constexpr int16_t blockOffset = -1234; // subtracting it must add 1234
constexpr int32_t longestTime = 312076;

// Every byte holds a distinct-looking value, so a stray write or a lost preserved bit shows.
Record makeRecord()
{
    Record r {};
    for (int i = 0; i < PatchLayout::recordSize; ++i)
        r[(size_t) i] = (uint8_t) (i * 7 + 3);
    writeUint32 (PatchLayout::versionOffset, r.data(), PatchLayout::currentVersion);
    for (int b = 0; b < PatchLayout::numBlocks; ++b)
    {
        r[(size_t) (PatchLayout::blockStart (b) + 58)] = (uint8_t) (blockOffset & 0xFF);
        r[(size_t) (PatchLayout::blockStart (b) + 59)] = (uint8_t) ((blockOffset >> 8) & 0xFF);
    }
    uint8_t scratch[PatchLayout::checksummedBytes];
    stampPatchRecord (scratch, r.data());
    return r;
}

void putInt (uint8_t* p, int64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = (uint8_t) (((uint64_t) value >> (8 * i)) & 0xFF);
}

// The bytes outside the header that differ between two records, as "first..last" runs.
std::string changedBytes (const Record& a, const Record& b)
{
    std::string runs;
    for (int i = PatchLayout::nameOffset; i < PatchLayout::recordSize; ++i)
    {
        if (a[(size_t) i] == b[(size_t) i])
            continue;
        int last = i;
        while (last + 1 < PatchLayout::recordSize && a[(size_t) last + 1] != b[(size_t) last + 1])
            ++last;
        runs += std::to_string (i) + ".." + std::to_string (last) + " ";
        i = last;
    }
    return runs;
}

// A block as a reset must leave it: written fields at their defaults, preserved bytes as they were.
Record expectedAfterReset (const Record& original, int block, int32_t mainValue)
{
    Record r = original;
    uint8_t* b = r.data() + PatchLayout::blockStart (block);
    putInt (b, mainValue - blockOffset, 4);
    std::memset (b + 4, 0, 4); // EG delay and sustain
    for (int t = 8; t < 20; t += 4)
        putInt (b + t, longestTime, 4);
    std::memset (b + 20, 0, 4); // trigger mode, shape, repeat/restart, unipolar
    b[28] = 255;                // the block's own EG
    std::memset (b + 30, 0, 2);
    b[44] = 0;
    std::memset (b + 46, 0, 9); // LFOx amount .. cross modulation
    b[55] &= 0xF8;              // single-shot and pitch track cleared, the rest kept
    std::memset (b + 56, 0, 2);
    std::memset (b + 60, 0, 40); // six routes and both frequency modulations
    return r;
}
} // namespace

TEST (ResetPatchSection, WritesDefaultsIntoTheSectionsBlockOnly)
{
    struct Case
    {
        int section;
        int block;
        int32_t mainValue;
    };
    const Case cases[] = {
        { 1, 0, 0 },   { 2, 1, 0 },   { 3, 2, 18000 }, { 10, 9, 18000 }, { 17, 16, 18000 }, { 29, 28, 0 },  { 30, 28, 0 },
        { 31, 29, 0 }, { 33, 31, 0 }, { 34, 32, 0 },   { 35, 32, 0 },    { 100, 32, 0 },    { 255, 32, 0 },
    };
    const Record original = makeRecord();
    uint8_t scratch[PatchLayout::checksummedBytes];

    for (const auto& c : cases)
    {
        Record r = original;
        resetPatchSectionInRecord (r.data(), c.section, scratch);
        const Record expected = expectedAfterReset (original, c.block, c.mainValue);
        EXPECT_EQ (changedBytes (r, expected), "") << "section " << c.section;
        EXPECT_TRUE (isValidPatchRecord (r.data())) << "section " << c.section;
    }
}

TEST (ResetPatchSection, GlobalSectionChangesNoFieldButRestamps)
{
    Record r = makeRecord();
    const Record original = r;
    r[4] ^= 0xFF; // a stale checksum, as the editor leaves it
    uint8_t scratch[PatchLayout::checksummedBytes];

    resetPatchSectionInRecord (r.data(), 0, scratch);

    EXPECT_EQ (r, original);
}
