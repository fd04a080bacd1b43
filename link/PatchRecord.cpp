#include "PatchRecord.h"

#include <array>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t crcPolynomial = 0x04C11DB7u;
constexpr size_t crcSlices = 8;

constexpr size_t crcTableSize = 256;

// Table k gives the CRC of byte i followed by k zero bytes, so that eight bytes are folded in with eight
// look-ups instead of eight dependent steps. Table 0 is the plain byte-at-a-time table. The eight lie one
// after another in one array, table k from entry 256 k.
constexpr std::array<uint32_t, crcSlices * crcTableSize> makeCrcTables() noexcept
{
    std::array<uint32_t, crcSlices * crcTableSize> tables{};
    for (uint32_t i = 0; i < crcTableSize; ++i)
    {
        uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x80000000u) != 0 ? (value << 1) ^ crcPolynomial : value << 1;
        tables[i] = value;
    }
    for (size_t i = crcTableSize; i < tables.size(); ++i)
    {
        const uint32_t previous = tables[i - crcTableSize];
        tables[i] = (previous << 8) ^ tables[previous >> 24];
    }
    return tables;
}

// Built by the compiler, so two threads' first checksums cannot race on their construction.
constexpr auto crcTables = makeCrcTables();

// Table k, entry i. Every index is a byte, so the look-ups go through a plain pointer, which sanitizer
// builds do not bounds-check on each of the eight per step.
inline uint32_t crcEntry (int table, uint32_t index) noexcept
{
    return crcTables.data()[(size_t) table * crcTableSize + index];
}

inline uint32_t crcStep (uint32_t crc, uint8_t byte) noexcept
{
    return (crc << 8) ^ crcEntry (0, ((crc >> 24) ^ byte) & 0xFFu);
}

// The four bytes at p in the order the CRC takes them, most significant first: as they stand for the
// plain CRC, reversed for the checksum of swapped words.
template <bool swapped> inline uint32_t fedWord (const uint8_t* p) noexcept
{
    if constexpr (swapped)
        return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
    else
        return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3];
}

inline uint32_t foldWord (uint32_t word, int firstTable) noexcept
{
    return crcEntry (firstTable + 3, word >> 24) ^ crcEntry (firstTable + 2, (word >> 16) & 0xFFu) ^
           crcEntry (firstTable + 1, (word >> 8) & 0xFFu) ^ crcEntry (firstTable, word & 0xFFu);
}

// Eight bytes at a time, then what is left: a whole 4-byte group at once, and for the plain CRC the last
// bytes one by one. The swapped checksum never reads a trailing partial group.
template <bool swapped> uint32_t crcSliced (uint32_t crc, const uint8_t* data, size_t length) noexcept
{
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
        crc = foldWord (crc ^ fedWord<swapped> (data + i), 4) ^ foldWord (fedWord<swapped> (data + i + 4), 0);

    if (i + 4 <= length)
    {
        crc = foldWord (crc ^ fedWord<swapped> (data + i), 0);
        i += 4;
    }

    if constexpr (! swapped)
        for (; i < length; ++i)
            crc = crcStep (crc, data[i]);

    return crc;
}
} // namespace

uint8_t shapeFromThreeWay (int threeWay) noexcept
{
    if (threeWay == 1)
        return 0x00;
    if (threeWay == 2)
        return 0xE0;
    return 0x20;
}

void buildCrcTable (uint32_t table[256]) noexcept
{
    for (size_t i = 0; i < crcTableSize; ++i)
        table[i] = crcEntry (0, (uint32_t) i);
}

uint32_t crc32Bytes (const uint8_t* data, size_t length) noexcept
{
    return crcSliced<false> (checksumStartValue, data, length);
}

uint32_t checksumSwappedWords (const uint8_t* data, size_t length)
{
    // Each group is read reversed where it lies: the CRC sees the reversed bytes without a copy, and the
    // caller's data stays untouched.
    return crcSliced<true> (checksumStartValue, data, length);
}

uint32_t continueChecksumSwappedWords (uint32_t checksum, const uint8_t* data, size_t length) noexcept
{
    return crcSliced<true> (checksum, data, length);
}

uint32_t patchRecordChecksum (uint8_t* scratch, const uint8_t* record) noexcept
{
    // The groups are read reversed in place, so the scratch area is not needed.
    juce::ignoreUnused (scratch);
    return crcSliced<true> (checksumStartValue, record + PatchLayout::nameOffset,
                            (size_t) PatchLayout::checksummedBytes);
}

bool isValidPatchRecord (const uint8_t* record)
{
    if (std::memcmp (record, patchRecordTag, 4) != 0)
        return false;
    const auto sum = checksumSwappedWords (record + PatchLayout::nameOffset, PatchLayout::checksummedBytes);
    return readUint32 (PatchLayout::checksumOffset, record) == sum;
}

void stampPatchRecord (uint8_t* scratch, uint8_t* record) noexcept
{
    std::memcpy (record, patchRecordTag, 4);
    putChecksum (patchRecordChecksum (scratch, record), record);
}

void putChecksum (uint32_t value, uint8_t* record) noexcept
{
    writeUint32 (PatchLayout::checksumOffset, record, value);
}

uint32_t readUint32 (int position, const uint8_t* data) noexcept
{
    const uint8_t* p = data + position;
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

void writeUint32 (int position, uint8_t* data, uint32_t value) noexcept
{
    uint8_t* p = data + position;
    p[0] = (uint8_t) (value & 0xFF);
    p[1] = (uint8_t) ((value >> 8) & 0xFF);
    p[2] = (uint8_t) ((value >> 16) & 0xFF);
    p[3] = (uint8_t) ((value >> 24) & 0xFF);
}

juce::String getRecordName (const uint8_t* record)
{
    char name[PatchLayout::nameLength + 1];
    for (int i = 0; i < PatchLayout::nameLength; ++i)
    {
        const auto c = record[PatchLayout::nameOffset + i];
        name[i] = (c >= 0x20 && c <= 0x7E) ? (char) c : ' ';
    }
    name[PatchLayout::nameLength] = 0;
    return juce::String (name, (size_t) PatchLayout::nameLength);
}

void copyPrintableName (const uint8_t* sixteenBytes, uint8_t* record) noexcept
{
    uint8_t* name = record + PatchLayout::nameOffset;
    for (int i = 0; i < PatchLayout::nameLength; ++i)
    {
        const auto c = sixteenBytes[i];
        name[i] = (c >= 0x20 && c <= 0x7E) ? c : (uint8_t) ' ';
    }
}

void setRecordName (const juce::String& text, uint8_t* record)
{
    uint8_t buffer[PatchLayout::nameLength + 1];
    std::memset (buffer, ' ', sizeof (buffer));

    int used = 0;
    auto chars = text.getCharPointer();
    for (int count = 0; count < PatchLayout::nameLength && ! chars.isEmpty(); ++count)
    {
        const juce::juce_wchar c = chars.getAndAdvance();
        const auto bytes = (int) juce::CharPointer_UTF8::getBytesRequiredFor (c);
        if (used + bytes > PatchLayout::nameLength)
            break;
        juce::CharPointer_UTF8 dest (reinterpret_cast<juce::CharPointer_UTF8::CharType*> (buffer + used));
        dest.write (c);
        used += bytes;
    }
    buffer[used] = 0;
    copyPrintableName (buffer, record);
}

void upgradePatchRecord (uint8_t* record) noexcept
{
    const uint32_t version = readUint32 (PatchLayout::versionOffset, record);
    if (version >= PatchLayout::currentVersion)
        return;

    if (version <= 1)
        record[PatchLayout::versionClearedByteOffset] = 0;

    for (int k = 0; k < PatchLayout::numGlobalUnits; ++k)
    {
        auto& shape =
            record[PatchLayout::globalEgOffset + PatchLayout::globalEgStride * k + PatchLayout::globalEgShapeByte];
        shape = shapeFromThreeWay (shape);
    }
    for (int b = 0; b < PatchLayout::numBlocks; ++b)
    {
        auto& shape = record[PatchLayout::blockStart (b) + PatchLayout::blockEgShapeByte];
        shape = shapeFromThreeWay (shape);
    }

    writeUint32 (PatchLayout::versionOffset, record, PatchLayout::currentVersion);
    putChecksum (checksumSwappedWords (record + PatchLayout::nameOffset, PatchLayout::checksummedBytes), record);
}

int getMappingEntry (const uint8_t* area, int entry) noexcept
{
    if (entry < 0 || entry >= PatchLayout::numMappingEntries)
        return 0;
    const int i = (3 * entry) / 2;
    if ((entry & 1) == 0)
        return area[i] * 16 + (area[i + 1] >> 4);
    return (area[i] & 0x0F) * 256 + area[i + 1];
}

void setMappingEntry (uint8_t* area, int entry, int value) noexcept
{
    if (entry < 0 || entry >= PatchLayout::numMappingEntries)
        return;
    value &= 0x0FFF;
    const int i = (3 * entry) / 2;
    if ((entry & 1) == 0)
    {
        area[i] = (uint8_t) (value >> 4);
        area[i + 1] = (uint8_t) ((area[i + 1] & 0x0F) | ((value & 0x0F) << 4));
    }
    else
    {
        area[i] = (uint8_t) ((area[i] & 0xF0) | (value >> 8));
        area[i + 1] = (uint8_t) (value & 0xFF);
    }
}

int getMappingEntryPage (int entry, const uint8_t* area) noexcept
{
    return getMappingEntry (area, entry) >> 6;
}

int getMappingEntryDestination (int entry, const uint8_t* area) noexcept
{
    return getMappingEntry (area, entry) & 0x3F;
}

void setMappingEntryPage (uint8_t* area, int entry, int page) noexcept
{
    const int value = getMappingEntry (area, entry);
    setMappingEntry (area, entry, ((page & 0x3F) << 6) | (value & 0x3F));
}

void setMappingEntryDestination (uint8_t* area, int entry, int destination) noexcept
{
    const int value = getMappingEntry (area, entry);
    setMappingEntry (area, entry, (value & 0xFC0) | (destination & 0x3F));
}
