#pragma once

#include <cstddef>
#include <cstdint>
#include <juce_core/juce_core.h>

// Byte layouts of the synthesizer's patch, pattern and sequence records, the checksum that guards them
// and every codec transfer, and the small operations the rest of the program performs on records.
// All functions work on caller-owned buffers and keep no state.

namespace PatchLayout
{
constexpr int recordSize = 4096;
constexpr int tagOffset = 0;
constexpr int checksumOffset = 4;
constexpr int nameOffset = 8;
constexpr int nameLength = 16;
constexpr int versionOffset = 24;
constexpr uint32_t currentVersion = 3;
constexpr int versionClearedByteOffset = 37;

constexpr int globalLfoOffset = 44; // + 8k, k = 0..3
constexpr int globalLfoStride = 8;
constexpr int globalEgOffset = 76; // + 20k, k = 0..3
constexpr int globalEgStride = 20;
constexpr int globalEgShapeByte = 17;
constexpr int numGlobalUnits = 4;

constexpr int firstBlockOffset = 208;
constexpr int blockSize = 108;
constexpr int numBlocks = 36;
constexpr int blockEgShapeByte = 21;
constexpr int blockOffsetValueByte = 58; // int16 offset of the main value

constexpr int mappingOffset = 4044;
constexpr int mappingBytes = 36;
constexpr int numMappingEntries = 24;

constexpr int checksummedBytes = recordSize - nameOffset; // 4088

constexpr int blockStart (int block) noexcept { return firstBlockOffset + blockSize * block; }
} // namespace PatchLayout

namespace PatternLayout
{
constexpr int recordSize = 2048;
constexpr uint32_t tag = 0xF3559321;
} // namespace PatternLayout

namespace SequenceLayout
{
constexpr int recordSize = 53248;
constexpr uint32_t tag = 0xFE099312;
} // namespace SequenceLayout

namespace BankLayout
{
constexpr int patchesPerBank = 50;
constexpr int patternsPerBank = 8;
constexpr int sequencesPerBank = 8;
constexpr int patchBankSize = PatchLayout::recordSize * patchesPerBank;          // 204800
constexpr int patternBankSize = PatternLayout::recordSize * patternsPerBank;     // 16384
constexpr int sequenceBankSize = SequenceLayout::recordSize * sequencesPerBank;  // 425984
} // namespace BankLayout

/** The "dpa5" tag of a patch record, as it stands in bytes 0..3. */
constexpr uint8_t patchRecordTag[4] = { 'd', 'p', 'a', '5' };

/** Plain byte-wise CRC-32/MPEG-2 (poly 0x04C11DB7, init 0xFFFFFFFF, no reflection, no final XOR). */
uint32_t crc32Bytes (const uint8_t* data, size_t length) noexcept;

/** Fills a 256-entry table for crc32Bytes. The program's own table is a compile-time constant. */
void buildCrcTable (uint32_t table[256]) noexcept;

/** The checksum of records and transfers: CRC-32/MPEG-2 with the bytes of every 4-byte group reversed.
    Only whole groups are read; a trailing partial group is ignored (callers pass multiples of 4). */
uint32_t checksumSwappedWords (const uint8_t* data, size_t length);

/** Checksum of bytes 8..4095 of a patch record; scratch must hold 4088 bytes. Allocates nothing. */
uint32_t patchRecordChecksum (uint8_t* scratch, const uint8_t* record) noexcept;

bool isValidPatchRecord (const uint8_t* record);

/** Writes the tag and the checksum of bytes 8..4095 into a patch record. */
void stampPatchRecord (uint8_t* scratch, uint8_t* record) noexcept;

void putChecksum (uint32_t value, uint8_t* record) noexcept;
uint32_t readUint32 (int position, const uint8_t* data) noexcept;
void writeUint32 (int position, uint8_t* data, uint32_t value) noexcept;

/** The 16 name characters of any record; bytes outside 0x20..0x7E read as spaces. */
juce::String getRecordName (const uint8_t* record);

/** Writes a text as the record's name: first 16 characters, UTF-8, whole characters only, non-ASCII as spaces. */
void setRecordName (const juce::String& text, uint8_t* record);

/** Writes 16 given bytes as the name; any byte outside 0x20..0x7E leaves a space. */
void copyPrintableName (const uint8_t* sixteenBytes, uint8_t* record) noexcept;

/** Brings a patch record of format version 0..2 to version 3 in place and restamps its checksum. */
void upgradePatchRecord (uint8_t* record) noexcept;

/** Controller-mapping entries: 24 entries of 12 bits (page × 64 + destination) packed into 36 bytes.
    An entry number outside 0..23 reads as 0 and is never written. */
int getMappingEntry (const uint8_t* area, int entry) noexcept;
void setMappingEntry (uint8_t* area, int entry, int value) noexcept;
int getMappingEntryPage (int entry, const uint8_t* area) noexcept;
int getMappingEntryDestination (int entry, const uint8_t* area) noexcept;
void setMappingEntryPage (uint8_t* area, int entry, int page) noexcept;
void setMappingEntryDestination (uint8_t* area, int entry, int destination) noexcept;
