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
    Record r{};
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
        { 1, 0, 0 },   { 2, 1, 0 },    { 3, 2, 18000 }, { 10, 9, 18000 }, { 17, 16, 18000 },
        { 29, 28, 0 }, { 30, 28, 0 },  { 31, 29, 0 },   { 33, 31, 0 },    { 34, 32, 0 },
        { 35, 32, 0 }, { 100, 32, 0 }, { 255, 32, 0 },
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

namespace
{
ParameterChange changeOf (int section, int code, int v)
{
    const int raw = v + 8192;
    return { (uint8_t) section, (uint8_t) code, (uint8_t) (raw >> 7), (uint8_t) (raw & 0x7F) };
}

constexpr int block (int b, int offset)
{
    return PatchLayout::blockStart (b) + offset;
}

struct ApplyCase
{
    int section;
    int code;
    int v;          // decoded value; the raw 14-bit value is v + 8192
    int position;   // record offset of the field
    int bytes;      // 0: the change writes nothing
    int64_t stored; // little-endian; for a bit field the bits that the change owns
    uint8_t keep;   // bits of a bit field's byte that must survive
};

// Section 0 addresses the global section: LFO k at 44 + 8k, EG k at 76 + 20k.
const ApplyCase globalCases[] = {
    { 0, 4, 4095, 46, 2, 4095, 0 },      { 0, 5, -40, 54, 2, -33, 0 },     { 0, 7, 5000, 70, 2, 4095, 0 },
    { 0, 12, -5, 76, 2, 0, 0 },          { 0, 15, 4095, 136, 2, 4095, 0 }, { 0, 20, 0, 80, 4, 312076, 0 },
    { 0, 29, 4095, 104, 4, 9, 0 },       { 0, 31, 8191, 144, 4, 9, 0 },    { 0, 36, -1, 78, 2, 0, 0 },
    { 0, 46, -8192, 128, 4, 312076, 0 }, { 0, 52, 3, 157, 1, 2, 0 },       { 0, 53, -1, 158, 2, 0, 0 },
    { 0, 53, 2, 158, 2, 2, 0 },          { 0, 54, 9, 162, 1, 1, 0 },       { 0, 64, 100, 168, 1, 89, 0 },
    { 0, 67, -3, 171, 1, 0, 0 },         { 0, 72, 2, 44, 1, 2, 0 },        { 0, 75, 3, 68, 1, 2, 0 },
    { 0, 76, 5, 49, 1, 0x01, 0xFE },     { 0, 79, 0, 73, 1, 0x00, 0xFE },  { 0, 80, 60, 45, 1, 49, 0 },
    { 0, 84, 2, 49, 1, 0x04, 0xF9 },     { 0, 87, 9, 73, 1, 0x04, 0xF9 },  { 0, 88, 8, 92, 1, 7, 0 },
    { 0, 96, 3, 94, 1, 3, 0 },           { 0, 97, -2, 114, 1, 0, 0 },      { 0, 104, 0, 93, 1, 0x20, 0 },
    { 0, 105, 1, 113, 1, 0x00, 0 },      { 0, 107, 7, 153, 1, 0xE0, 0 },   { 0, 110, 1, 95, 1, 1, 0 },
    { 0, 113, 5, 155, 1, 1, 0 },         { 0, 114, -100, 93, 1, 0xC0, 0 }, { 0, 117, 64, 153, 1, 64, 0 },
    { 0, 0, 100, 0, 0, 0, 0 },           { 0, 2, 100, 0, 0, 0, 0 },        { 0, 3, 100, 0, 0, 0, 0 },
    { 0, 8, 100, 0, 0, 0, 0 },           { 0, 55, 1, 0, 0, 0, 0 },         { 0, 118, 1, 0, 0, 0, 0 },
    { 0, 127, 1, 0, 0, 0, 0 },
};

// Blocks hold the offset -1234, so every main value is stored 1234 higher than it is limited to.
const ApplyCase blockCases[] = {
    { 2, 1, -8192, block (1, 0), 4, -4095 + 1234, 0 },
    { 2, 1, 8191, block (1, 0), 4, 4095 + 1234, 0 },
    { 2, 1, -7, block (1, 0), 4, -7 + 1234, 0 },
    { 3, 1, 8191, block (2, 0), 4, 36000 + 1234, 0 }, // raw 16383 × 3 limited to 36000
    { 3, 1, -8192, block (2, 0), 4, 1234, 0 },        // raw 0
    { 10, 1, 100 - 8192, block (9, 0), 4, 300 + 1234, 0 },
    { 17, 1, 12000 - 8192, block (16, 0), 4, 36000 + 1234, 0 },
    { 2, 5, -5000, block (1, 30), 2, -4095, 0 },
    { 2, 10, 4096, block (1, 4), 2, 4095, 0 },
    { 2, 11, 0, block (1, 8), 4, 312076, 0 },
    { 2, 11, -1, block (1, 8), 4, 312076, 0 },
    { 2, 11, -8192, block (1, 8), 4, 312076, 0 },
    { 2, 11, 4000, block (1, 8), 4, 12, 0 },
    { 2, 11, 4095, block (1, 8), 4, 9, 0 },
    { 2, 11, 8191, block (1, 8), 4, 9, 0 },
    { 2, 12, 4095, block (1, 12), 4, 9, 0 },
    { 2, 13, -7, block (1, 6), 2, 0, 0 },
    { 2, 14, 0, block (1, 16), 4, 312076, 0 },
    { 2, 20, 4095, block (1, 46), 2, 4095, 0 },
    { 2, 25, -1, block (1, 50), 2, 0, 0 },
    { 2, 26, -4096, block (1, 52), 2, -4095, 0 },
    { 2, 30, -300, block (1, 74), 2, -300, 0 }, // M1 is the third route
    { 2, 31, 300, block (1, 76), 2, 300, 0 },
    { 2, 32, 2, block (1, 73), 1, 1, 0 },
    { 2, 90, 9, block (1, 72), 1, 8, 0 },
    { 2, 35, 1, block (1, 80), 2, 1, 0 },   // M2
    { 2, 100, 3, block (1, 84), 1, 3, 0 },  // M3 destination
    { 2, 45, -1, block (1, 92), 2, -1, 0 }, // M4
    { 2, 105, -1, block (1, 90), 1, 0, 0 },
    { 2, 50, 5, block (1, 68), 2, 5, 0 }, // velocity is the second route
    { 2, 110, 4, block (1, 66), 1, 4, 0 },
    { 2, 55, 6, block (1, 62), 2, 6, 0 }, // note is the first
    { 2, 57, 1, block (1, 61), 1, 1, 0 },
    { 2, 115, 9, block (1, 60), 1, 8, 0 },
    { 2, 64, 8, block (1, 56), 1, 7, 0 },
    { 2, 65, 7, block (1, 57), 1, 6, 0 },
    { 2, 70, 300, block (1, 28), 1, 255, 0 },
    { 2, 71, 8, block (1, 20), 1, 7, 0 },
    { 2, 72, 3, block (1, 22), 1, 3, 0 },
    { 2, 75, 7, block (1, 21), 1, 0xE0, 0 },
    { 2, 75, 0, block (1, 21), 1, 0x20, 0 },
    { 2, 76, -100, block (1, 21), 1, 0xC0, 0 },
    { 2, 78, 2, block (1, 23), 1, 1, 0 },
    { 2, 80, 4, block (1, 44), 1, 3, 0 },
    { 2, 85, 50, block (1, 49), 1, 49, 0 },
    { 2, 86, 3, block (1, 48), 1, 2, 0 },
    { 2, 87, 5, block (1, 55), 1, 0x01, 0xFE },
    { 2, 88, 3, block (1, 54), 1, 2, 0 },
    { 2, 89, 2, block (1, 55), 1, 0x04, 0xF9 },
    { 2, 89, 0, block (1, 55), 1, 0x00, 0xF9 },
    { 2, 92, 4095, block (1, 96), 2, 4095, 0 },
    { 2, 93, -4095, block (1, 98), 2, -4095, 0 },
    { 1, 13, 100, block (0, 6), 2, 100, 0 },
    { 29, 13, 100, block (28, 6), 2, 100, 0 },
    { 30, 13, 100, block (28, 6), 2, 100, 0 },
    { 31, 13, 100, block (29, 6), 2, 100, 0 },
    { 33, 13, 100, block (31, 6), 2, 100, 0 },
    { 34, 13, 100, block (32, 6), 2, 100, 0 },
    { 35, 13, 100, block (32, 6), 2, 100, 0 },
    { 100, 13, 100, block (32, 6), 2, 100, 0 },
    { 100, 1, 8191, block (32, 0), 4, 4095 + 1234, 0 },
    { 2, 0, 100, 0, 0, 0, 0 },
    { 2, 2, 100, 0, 0, 0, 0 },
    { 2, 4, 100, 0, 0, 0, 0 },
    { 2, 116, 100, 0, 0, 0, 0 },
    { 2, 127, 100, 0, 0, 0, 0 },
};

void checkApply (const ApplyCase& c)
{
    const Record original = makeRecord();
    Record r = original;
    r[0] = 'x'; // tag and checksum stale, as the editor leaves a record between restamps
    r[5] ^= 0x5A;
    uint8_t scratch[PatchLayout::checksummedBytes];

    applyParameterChangeToRecord (r.data(), changeOf (c.section, c.code, c.v), scratch);

    Record expected = original;
    if (c.bytes > 0)
    {
        putInt (expected.data() + c.position, c.stored, c.bytes);
        if (c.keep != 0)
            expected[(size_t) c.position] = (uint8_t) ((original[(size_t) c.position] & c.keep) | c.stored);
    }
    EXPECT_EQ (changedBytes (r, expected), "");
    EXPECT_TRUE (isValidPatchRecord (r.data()));
}
} // namespace

TEST (ApplyParameterChange, GlobalSectionCodes)
{
    for (const auto& c : globalCases)
    {
        SCOPED_TRACE (testing::Message() << "code " << c.code << " v " << c.v);
        checkApply (c);
    }
}

TEST (ApplyParameterChange, BlockCodesAndSections)
{
    for (const auto& c : blockCases)
    {
        SCOPED_TRACE (testing::Message() << "section " << c.section << " code " << c.code << " v " << c.v);
        checkApply (c);
    }
}

TEST (ApplyParameterChange, OnlyTheChoicesOfABlockAskForAPanelRefresh)
{
    struct Case
    {
        int section;
        int code;
        bool refresh;
    };
    const Case cases[] = {
        { 2, 70, true },  { 35, 70, true }, { 2, 80, true },  { 100, 80, true }, { 0, 70, false },
        { 0, 80, false }, { 2, 1, false },  { 2, 71, false }, { 2, 85, false },  { 2, 0, false },
    };
    uint8_t scratch[PatchLayout::checksummedBytes];
    for (const auto& c : cases)
    {
        Record r = makeRecord();
        EXPECT_EQ (applyParameterChangeToRecord (r.data(), changeOf (c.section, c.code, 1), scratch), c.refresh)
            << "section " << c.section << " code " << c.code;
    }
}

TEST (ApplyParameterChange, ValueBytesOutsideSevenBitsAreLimitedNotWrapped)
{
    // A change built from anything but MIDI data bytes may carry full bytes; the sums must not wrap.
    const ParameterChange full{ 2, 1, 255, 255 };
    EXPECT_EQ (decodeSigned14 (-4095, 4095, full), 4095);
    EXPECT_EQ (decodeSigned14 (INT32_MIN, INT32_MAX, full), 255 * 128 + 255 - 8192);
    EXPECT_EQ (decodeTimeValue (full), 36000);

    const ParameterChange zero{ 3, 1, 0, 0 };
    EXPECT_EQ (decodeSigned14 (INT32_MIN, INT32_MAX, zero), -8192);
    EXPECT_EQ (decodeTimeValue (zero), 0);
    EXPECT_EQ (decodeTimeValue ({ 3, 1, 93, 95 }), 35997); // raw 11999, just below the limit
}
