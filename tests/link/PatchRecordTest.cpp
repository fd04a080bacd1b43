/*
 * Tests the patch record helpers: the CRC-32 checksum over byte-reversed 4-byte groups, stamping
 * and validating records, upgrading older record versions, the 16-byte name field and the packed
 * 12-bit mapping entries. Small reference routines written bit by bit (bitwiseCrc, reversedGroups,
 * packedEntry, packEntry) serve as independent oracles for the table-driven and byte-arithmetic
 * code under test. They are compared over fixed, patterned and random inputs. Records are filled
 * with a byte pattern and then stamped, so a check that a record is valid depends on what
 * stampPatchRecord writes into the header.
 */
#include "PatchRecord.h"
#include "support/PatternedBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using Record = std::array<uint8_t, PatchLayout::recordSize>;

// CRC-32/MPEG-2 the slow way, one bit at a time, as the checksum's definition states it.
uint32_t bitwiseCrc (const std::vector<uint8_t>& fed)
{
    // The register starts at all ones, is shifted MSB-first with polynomial 0x04C11DB7 and gets no
    // final inversion, so the return value is simply the register after the last byte.
    uint32_t crc = 0xFFFFFFFFu;
    for (const auto byte : fed)
    {
        // Each byte enters the top 8 bits of the register; the eight shifts then consume it,
        // XORing in the polynomial whenever a set top bit falls out.
        crc ^= (uint32_t) byte << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The bytes of every whole 4-byte group in reverse order; a trailing partial group is left out.
std::vector<uint8_t> reversedGroups (const uint8_t* data, size_t length)
{
    std::vector<uint8_t> fed;
    // The condition i + 4 <= length stops before a partial group, so a length of 7 feeds only
    // bytes 3, 2, 1, 0.
    for (size_t i = 0; i + 4 <= length; i += 4)
        fed.insert (fed.end(), { data[i + 3], data[i + 2], data[i + 1], data[i] });
    return fed;
}

// Fills the record with the i*7+3 pattern, writes the name and version, and only then stamps it,
// so the stamped checksum reflects those fields.
Record makeStampedRecord (uint32_t version)
{
    Record r{};
    for (int i = 0; i < PatchLayout::recordSize; ++i)
        r[(size_t) i] = (uint8_t) (i * 7 + 3);
    setRecordName ("Test", r.data());
    writeUint32 (PatchLayout::versionOffset, r.data(), version);
    uint8_t scratch[PatchLayout::checksummedBytes];
    stampPatchRecord (scratch, r.data());
    return r;
}
} // namespace

TEST (Checksum, CrcCheckValueAndWordSwap)
{
    const char* digits = "123456789";
    // This is the usual check value for this CRC over the nine ASCII digits.
    EXPECT_EQ (crc32Bytes ((const uint8_t*) digits, 9), 0x0376E6E7u);
    // A length of 0 holds no whole group, so the swapped checksum returns its start value
    // 0xFFFFFFFF unchanged.
    EXPECT_EQ (checksumSwappedWords ((const uint8_t*) digits, 0), 0xFFFFFFFFu);

    const uint8_t abcd[] = { 'a', 'b', 'c', 'd' };
    const uint8_t dcba[] = { 'd', 'c', 'b', 'a' };
    // The swapped checksum of "abcd" must equal the plain CRC of "dcba", which ties the two
    // functions to each other.
    EXPECT_EQ (checksumSwappedWords (abcd, 4), 0xA62F1C36u);
    EXPECT_EQ (crc32Bytes (dcba, 4), 0xA62F1C36u);

    uint32_t table[256];
    // In an MSB-first table, entry i is byte i shifted through eight steps, so entry 0 is 0 and
    // entry 1 is the polynomial itself.
    buildCrcTable (table);
    EXPECT_EQ (table[0], 0u);
    EXPECT_EQ (table[1], 0x04C11DB7u);
}

TEST (Checksum, EveryLengthAndStartGivesTheBitwiseCrc)
{
    // Random lengths up to a patch record and starts off any word boundary: the folding eight bytes at a
    // time must agree with the definition for every tail and every alignment.
    std::mt19937 random (20240614);
    // Lengths 0..4096 and starts 0..7 hit every tail under eight bytes and every misalignment; the
    // 8 spare bytes in the buffer keep start + length inside it.
    std::uniform_int_distribution<size_t> lengths (0, 4096), starts (0, 7);
    const auto buffer = patternedData (4096 + 8, 11);

    for (int round = 0; round < 400; ++round)
    {
        // The first 16 rounds take lengths 0..15 in order, so the short inputs are always covered
        // rather than left to chance.
        const size_t length = round < 16 ? (size_t) round : lengths (random);
        const auto* data = buffer.data() + starts (random);
        SCOPED_TRACE (testing::Message() << "length " << length << ", start " << (data - buffer.data()));

        const auto swappedExpected = bitwiseCrc (reversedGroups (data, length));
        // The plain CRC is checked against the bitwise CRC of the bytes in order, and the swapped
        // variant against the same CRC of the reversed groups.
        EXPECT_EQ (crc32Bytes (data, length), bitwiseCrc ({ data, data + length }));
        EXPECT_EQ (checksumSwappedWords (data, length), swappedExpected);

        // In two parts, the first a whole number of groups.
        const size_t split = 4 * std::uniform_int_distribution<size_t> (0, length / 4) (random);
        // Continuing from checksumStartValue in two calls must match the one-shot result, so the
        // running value is the only state carried between calls.
        const auto first = continueChecksumSwappedWords (checksumStartValue, data, split);
        EXPECT_EQ (continueChecksumSwappedWords (first, data + split, length - split), swappedExpected);
    }
}

TEST (Checksum, RecordChecksumIsTheBitwiseCrcOfItsReversedGroups)
{
    Record r{};
    uint8_t scratch[PatchLayout::checksummedBytes];
    for (uint32_t seed = 1; seed <= 8; ++seed)
    {
        fillPatterned (r.data(), r.size(), seed);
        // The checksum covers checksummedBytes starting at offset 8, so header bytes 0..7 are left
        // out; seeds 1..8 vary the content.
        EXPECT_EQ (patchRecordChecksum (scratch, r.data()),
                   bitwiseCrc (reversedGroups (r.data() + 8, PatchLayout::checksummedBytes)));
    }
}

TEST (Checksum, PartialGroupIsNeverRead)
{
    // Only the first 4 bytes count; the 5th (past an odd-sized heap block) must not be touched.
    std::vector<uint8_t> five{ 'a', 'b', 'c', 'd', 'e' };
    // Getting the same value as for "abcd" shows that the fifth byte adds nothing to the checksum.
    EXPECT_EQ (checksumSwappedWords (five.data(), five.size()), 0xA62F1C36u);
}

TEST (Checksum, RecordChecksumMatchesSwappedWordsAndStoresLittleEndian)
{
    auto r = makeStampedRecord (3);
    uint8_t scratch[PatchLayout::checksummedBytes];
    const auto sum = patchRecordChecksum (scratch, r.data());
    EXPECT_EQ (sum, checksumSwappedWords (r.data() + 8, PatchLayout::checksummedBytes));
    // Stored little-endian at offsets 4..7: the low byte of the sum is at 4 and the high byte at
    // 7.
    EXPECT_EQ (r[4], (uint8_t) (sum & 0xFF));
    EXPECT_EQ (r[7], (uint8_t) (sum >> 24));
    EXPECT_EQ (readUint32 (4, r.data()), sum);
    // Stamping writes the tag "dpa5" into bytes 0..3, overwriting the pattern that was there.
    EXPECT_EQ (std::memcmp (r.data(), "dpa5", 4), 0);
}

TEST (PatchRecordValidity, AnyChangedByteInvalidates)
{
    const auto original = makeStampedRecord (3);
    ASSERT_TRUE (isValidPatchRecord (original.data()));

    // Bit 0 of every byte, including the tag, the stored checksum and the version, is flipped in
    // turn; each single flip must make the record invalid.
    for (int pos = 0; pos < PatchLayout::recordSize; ++pos)
    {
        auto r = original;
        r[(size_t) pos] ^= 0x01;
        EXPECT_FALSE (isValidPatchRecord (r.data())) << "byte " << pos;
    }
}

TEST (PatchRecordUpgrade, VersionThreeIsUntouched)
{
    auto r = makeStampedRecord (3);
    // Byte 93 is one of the shape bytes that older versions remap, so an unchanged record shows
    // that version 3 is skipped entirely.
    r[93] = 2;
    const auto before = r;
    upgradePatchRecord (r.data());
    EXPECT_EQ (r, before);
}

TEST (PatchRecordUpgrade, RemapsShapesClearsByte37AndRestamps)
{
    struct Case
    {
        uint32_t version;
        bool clears37;
    };
    // Versions 0 and 1 also clear byte 37; version 2 only remaps the shapes.
    for (auto c : { Case{ 0, true }, Case{ 1, true }, Case{ 2, false } })
    {
        auto r = makeStampedRecord (c.version);
        r[37] = 0x55;
        // Old shape codes 1, 2, 0, 5 go into the four global positions at 93 + 20k and into each
        // block at 229 + 108b; the expected results are 0x00, 0xE0, 0x20, 0x20.
        const uint8_t oldShapes[] = { 1, 2, 0, 5 };
        for (int k = 0; k < 4; ++k)
            r[(size_t) (93 + 20 * k)] = oldShapes[k];
        for (int b = 0; b < PatchLayout::numBlocks; ++b)
            r[(size_t) (229 + 108 * b)] = oldShapes[b % 4];

        upgradePatchRecord (r.data());

        const uint8_t newShapes[] = { 0x00, 0xE0, 0x20, 0x20 };
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (r[(size_t) (93 + 20 * k)], newShapes[k]);
        for (int b = 0; b < PatchLayout::numBlocks; ++b)
            EXPECT_EQ (r[(size_t) (229 + 108 * b)], newShapes[b % 4]) << "block " << b;
        EXPECT_EQ (r[37], c.clears37 ? 0 : 0x55) << "version " << c.version;
        // After the upgrade, offset 24 holds version 3 and the record is restamped, so it
        // validates.
        EXPECT_EQ (readUint32 (24, r.data()), 3u);
        EXPECT_TRUE (isValidPatchRecord (r.data()));
    }
}

TEST (PatchRecordUpgrade, KeepsTagSoAWrongTagStaysInvalid)
{
    auto r = makeStampedRecord (1);
    // The tag is broken after stamping; the upgrade restamps the checksum but leaves the tag
    // alone, so the record stays invalid.
    r[0] = 'x';
    upgradePatchRecord (r.data());
    EXPECT_EQ (r[0], 'x');
    EXPECT_FALSE (isValidPatchRecord (r.data()));
}

TEST (RecordName, WritesAndReadsNames)
{
    struct Case
    {
        juce::String text;
        const char* expected;
    };
    // Names are cut at 16 bytes and padded with spaces; each byte of a multi-byte UTF-8 character
    // becomes a space, as the expected strings show.
    const Case cases[] = {
        { "ABC", "ABC             " },
        { "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP" },
        { juce::String::fromUTF8 ("caf\xc3\xa9"), "caf             " },             // é: two bytes, two spaces
        { juce::String::fromUTF8 ("ABCDEFGHIJKLMNO\xc3\xa9"), "ABCDEFGHIJKLMNO " }, // é does not fit whole
        { "", "                " },
    };
    for (const auto& c : cases)
    {
        Record r{};
        setRecordName (c.text, r.data());
        EXPECT_EQ (std::string ((const char*) r.data() + 8, 16), std::string (c.expected)) << c.text;
        EXPECT_EQ (getRecordName (r.data()), juce::String (c.expected));
    }

    Record zeros{};
    // An all-zero name field reads back as 16 spaces.
    EXPECT_EQ (getRecordName (zeros.data()), juce::String ("                "));
}

TEST (RecordName, CopyPrintableNameReplacesControlBytes)
{
    Record r{};
    // The bytes 0, 0x7F, 0x80 and 0x1F become spaces, while ' ' and '~' are copied unchanged.
    const uint8_t given[16] = { 'A', 0, 0x7F, 0x80, 'B', 0x1F, ' ', '~', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J' };
    copyPrintableName (given, r.data());
    EXPECT_EQ (std::string ((const char*) r.data() + 8, 16), "A   B  ~CDEFGHIJ");
    // Bytes 7 and 24, on either side of the 16-byte field at offset 8, must stay zero.
    EXPECT_EQ (r[7], 0);
    EXPECT_EQ (r[24], 0);
}

TEST (MappingEntries, PackedTwelveBitEntries)
{
    // Two entries share 3 bytes, each holding a 6-bit page above a 6-bit destination; page 2 with
    // destination 5 gives 0x085 = 133, split as byte 0 = 0x08 and the high nibble of byte 1 = 5.
    uint8_t area[PatchLayout::mappingBytes]{};
    setMappingEntryPage (area, 0, 2);
    setMappingEntryDestination (area, 0, 5);
    EXPECT_EQ (area[0], 0x08);
    EXPECT_EQ (area[1] >> 4, 5);

    // Entry 1 takes the low nibble of byte 1 and all of byte 2: page 35 with destination 63 gives
    // 0x8FF = 2303.
    setMappingEntryPage (area, 1, 35);
    setMappingEntryDestination (area, 1, 63);
    EXPECT_EQ (area[1] & 0x0F, 8);
    EXPECT_EQ (area[2], 0xFF);
    EXPECT_EQ (getMappingEntry (area, 0), 133);
    EXPECT_EQ (getMappingEntry (area, 1), 2303);

    // The last pair uses bytes 33..35.
    setMappingEntry (area, 22, 0xABC);
    setMappingEntry (area, 23, 0x123);
    EXPECT_EQ (area[33], 0xAB);
    EXPECT_EQ (area[34], 0xC1);
    EXPECT_EQ (area[35], 0x23);
    EXPECT_EQ (getMappingEntryPage (22, area), 0xABC >> 6);
    EXPECT_EQ (getMappingEntryDestination (23, area), 0x123 & 0x3F);
    // Entry 21 was never written and must still read 0.
    EXPECT_EQ (getMappingEntry (area, 21), 0);
}

TEST (MappingEntries, HalvesLeaveEveryOtherBitAlone)
{
    // Starting from all ones shows that each half-writer clears only its own 6 bits; entry 1's
    // page spans the low nibble of byte 1 and the top two bits of byte 2.
    uint8_t area[PatchLayout::mappingBytes];
    std::memset (area, 0xFF, sizeof (area));
    setMappingEntryPage (area, 1, 0);
    EXPECT_EQ (area[0], 0xFF);
    EXPECT_EQ (area[1], 0xF0);
    EXPECT_EQ (area[2], 0x3F);

    std::memset (area, 0xFF, sizeof (area));
    setMappingEntryDestination (area, 0, 0);
    EXPECT_EQ (area[0], 0xFC);
    EXPECT_EQ (area[1], 0x0F);
    EXPECT_EQ (area[2], 0xFF);
}

namespace
{
// The 36 bytes read as one 288-bit big-endian number, entry c the 12 bits from bit 12c on: the layout
// written bit by bit, independent of the byte arithmetic under test.
int packedEntry (const uint8_t* area, int entry)
{
    int value = 0;
    // Reads bits 12*entry to 12*entry + 11 MSB-first across the bytes, with bit 0 as the top bit
    // of byte 0.
    for (int bit = 12 * entry; bit < 12 * entry + 12; ++bit)
        value = (value << 1) | ((area[bit / 8] >> (7 - bit % 8)) & 1);
    return value;
}

void packEntry (uint8_t* area, int entry, int value)
{
    for (int i = 0; i < 12; ++i)
    {
        const int bit = 12 * entry + i;
        const auto mask = (uint8_t) (0x80 >> (bit % 8));
        // Sets or clears one bit of the byte, leaving its other seven bits as they were.
        area[bit / 8] = (uint8_t) (((value >> (11 - i)) & 1) != 0 ? area[bit / 8] | mask : area[bit / 8] & ~mask);
    }
}
} // namespace

TEST (MappingEntries, EveryEntryOfRandomAreasAgreesWithABitwisePacker)
{
    juce::Random random (0x5eed);
    for (int trial = 0; trial < 50; ++trial)
    {
        for (int entry = 0; entry < PatchLayout::numMappingEntries; ++entry)
        {
            std::array<uint8_t, PatchLayout::mappingBytes> area{};
            for (auto& b : area)
                b = (uint8_t) random.nextInt (256);
            // Values past 6 bits, negative ones too: only their low 6 bits are written.
            const int page = random.nextInt (512) - 256, destination = random.nextInt (512) - 256;
            const int page6 = page & 0x3F, destination6 = destination & 0x3F;

            auto expected = area;
            // The expected result of a page write is the new page together with the destination
            // that was read before the write.
            packEntry (expected.data(), entry, (page6 << 6) | (packedEntry (area.data(), entry) & 0x3F));
            setMappingEntryPage (area.data(), entry, page);
            ASSERT_EQ (area, expected) << "page of entry " << entry;

            packEntry (expected.data(), entry, (page6 << 6) | destination6);
            setMappingEntryDestination (area.data(), entry, destination);
            ASSERT_EQ (area, expected) << "destination of entry " << entry;

            EXPECT_EQ (getMappingEntryPage (entry, area.data()), page6);
            EXPECT_EQ (getMappingEntryDestination (entry, area.data()), destination6);
            // Every entry, not just the one written, is compared with the oracle, so a write that
            // spills into a neighbouring entry fails.
            for (int other = 0; other < PatchLayout::numMappingEntries; ++other)
                EXPECT_EQ (getMappingEntry (area.data(), other), packedEntry (area.data(), other));
        }
    }
}

TEST (MappingEntries, OutOfRangeEntriesAreIgnored)
{
    // The extra 8 bytes let the test catch a write past the end caused by an out-of-range index
    // such as 24 or 100.
    uint8_t area[PatchLayout::mappingBytes + 8];
    std::memset (area, 0x5A, sizeof (area));
    for (int entry : { -1, -24, 24, 100 })
    {
        setMappingEntry (area, entry, 0xFFF);
        setMappingEntryPage (area, entry, 63);
        setMappingEntryDestination (area, entry, 63);
        // An ignored index also reads back as 0, and all bytes, including the extra ones, must
        // keep their 0x5A fill.
        EXPECT_EQ (getMappingEntry (area, entry), 0);
    }
    for (auto b : area)
        EXPECT_EQ (b, 0x5A);
}
