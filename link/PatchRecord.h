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

constexpr int globalSectionOffset = 28; // 28..207
constexpr int globalLfoOffset = 44;     // + 8k, k = 0..3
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

// Fields of a global LFO, relative to its start.
constexpr int lfoTriggerByte = 0;
constexpr int lfoWaveformByte = 1;
constexpr int lfoRateOffset = 2; // int16
constexpr int lfoFlagsByte = 5;

// Fields of an EG, relative to its start: a global EG, or the block's own EG at blockEgOffset.
constexpr int egDelayOffset = 0;    // int16
constexpr int egSustainOffset = 2;  // int16
constexpr int egAttackOffset = 4;   // int32 time
constexpr int egDecayOffset = 8;    // int32 time
constexpr int egReleaseOffset = 12; // int32 time
constexpr int egTriggerModeByte = 16;
constexpr int egShapeByte = 17; // int8
constexpr int egRepeatRestartByte = 18;
constexpr int egUnipolarByte = 19;
static_assert (egShapeByte == globalEgShapeByte);

// Bits of an LFO flags byte; the other bits are preserved.
constexpr uint8_t lfoSingleShotMask = 0x01;
constexpr uint8_t lfoPitchTrackMask = 0x06;

// Patch settings of the global section, named after the global codes that write them.
constexpr int settingCode52Byte = 157;
constexpr int settingCode53Offset = 158; // int16
constexpr int settingCode54Byte = 162;
constexpr int settingCodes64To67Offset = 168; // four bytes, one per code
constexpr int numSettingCodes64To67 = 4;

// Fields of a parameter block, relative to its start.
constexpr int blockMainValueOffset = 0; // int32
constexpr int blockEgOffset = 4;
static_assert (blockEgOffset + egShapeByte == blockEgShapeByte);
constexpr int blockEgChoiceByte = 28;
constexpr int blockEgDepthOffset = 30; // int16
constexpr int blockLfoxChoiceByte = 44;
constexpr int blockLfoxAmountOffset = 46; // int16
constexpr int blockLfoTriggerByte = 48;
constexpr int blockLfoWaveformByte = 49;
constexpr int blockLfoFrequencyOffset = 50; // int16
constexpr int blockLfoAmountOffset = 52;    // int16
constexpr int blockLfoCrossModByte = 54;
constexpr int blockLfoFlagsByte = 55;
constexpr int blockOptionByte = 56;
constexpr int blockNoteTrackingByte = 57;
constexpr int blockRoutesOffset = 60; // note, velocity, M1, M2, M3, M4
constexpr int routeStride = 6;
constexpr int numRoutes = 6;
constexpr int blockFmFromLfoxOffset = 96; // int16
constexpr int blockFmFromEgOffset = 98;   // int16

// Fields of a modulation route, relative to its start.
constexpr int routeDestinationByte = 0;
constexpr int routeUnipolarByte = 1;
constexpr int routeDepthOffset = 2;          // int16
constexpr int routeAlternateDepthOffset = 4; // int16

constexpr int mappingOffset = 4044;
constexpr int mappingBytes = 36;
constexpr int numMappingEntries = 24;

constexpr int checksummedBytes = recordSize - nameOffset; // 4088

constexpr int blockStart (int block) noexcept
{
    return firstBlockOffset + blockSize * block;
}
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
constexpr int patchBankSize = PatchLayout::recordSize * patchesPerBank;         // 204800
constexpr int patternBankSize = PatternLayout::recordSize * patternsPerBank;    // 16384
constexpr int sequenceBankSize = SequenceLayout::recordSize * sequencesPerBank; // 425984
} // namespace BankLayout

/** The "dpa5" tag of a patch record, as it stands in bytes 0..3. */
constexpr uint8_t patchRecordTag[4] = { 'd', 'p', 'a', '5' };

/** Plain byte-wise CRC-32/MPEG-2 (poly 0x04C11DB7, init 0xFFFFFFFF, no reflection, no final XOR), the core
    of the two checksums below. All three fold in eight bytes at a time with compile-time tables. */
uint32_t crc32Bytes (const uint8_t* data, size_t length) noexcept;

/** Fills the 256-entry byte-at-a-time table of crc32Bytes. The program's own tables are compile-time
    constants. */
void buildCrcTable (uint32_t table[256]) noexcept;

/** The checksum of records and transfers: CRC-32/MPEG-2 with the bytes of every 4-byte group reversed.
    Only whole groups are read; a trailing partial group is ignored (callers pass multiples of 4). */
uint32_t checksumSwappedWords (const uint8_t* data, size_t length);

/** The same checksum over data given in parts, in order: start from checksumStartValue and pass each part
    with the value returned for the one before. Every part but the last must be a multiple of 4 bytes. */
constexpr uint32_t checksumStartValue = 0xFFFFFFFFu;
uint32_t continueChecksumSwappedWords (uint32_t checksum, const uint8_t* data, size_t length) noexcept;

/** Checksum of bytes 8..4095 of a patch record. Allocates nothing and leaves scratch (4088 bytes)
    untouched: the groups are read reversed where they lie. */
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

/** The signed EG shape byte for the older three-way shape: 1 gives 0x00 (linear), 2 gives 0xE0 (-32),
    0 and every other value 0x20 (+32). */
uint8_t shapeFromThreeWay (int threeWay) noexcept;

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
