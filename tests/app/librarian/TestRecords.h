#pragma once

#include "PatchRecord.h"
#include "librarian/LibraryItemKind.h"
#include "support/PatternedBytes.h"

#include <algorithm>
#include <vector>

/** Records made by the test: the kind's tag, a name, patterned content and the checksum of bytes 8 to
    the end, computed here. Patches carry format version 3 unless told otherwise. */
namespace TestRecords
{
using Bytes = std::vector<uint8_t>;

inline void writeChecksum (Bytes& record)
{
    const auto sum = checksumSwappedWords (record.data() + 8, record.size() - 8);
    for (int i = 0; i < 4; ++i)
        record[(size_t) (4 + i)] = (uint8_t) (sum >> (8 * i));
}

inline Bytes make (LibraryItemKind kind, const juce::String& name, uint32_t seed, uint32_t patchVersion = 3)
{
    const auto& layout = LibraryKinds::layoutOf (kind);
    auto record = patternedData ((size_t) layout.recordSize, seed);
    for (int i = 0; i < 4; ++i)
        record[(size_t) i] = (uint8_t) (layout.tag >> (8 * i));
    for (int i = 0; i < 16; ++i)
        record[(size_t) (8 + i)] = (uint8_t) (i < name.length() ? name[i] : ' ');
    if (kind == LibraryItemKind::patches)
        for (int i = 0; i < 4; ++i)
            record[(size_t) (24 + i)] = (uint8_t) (patchVersion >> (8 * i));
    writeChecksum (record);
    return record;
}

/** A whole bank of records named "<word> <row>", row from 1; the rows listed in empty are zeros. */
inline Bytes makeBank (LibraryItemKind kind, uint32_t seed, std::initializer_list<int> empty = {})
{
    const auto& layout = LibraryKinds::layoutOf (kind);
    Bytes bank;
    for (int row = 0; row < layout.rows; ++row)
    {
        const bool isEmpty = std::find (empty.begin(), empty.end(), row) != empty.end();
        const auto record =
            isEmpty ? Bytes ((size_t) layout.recordSize)
                    : make (kind, juce::String (layout.word) + " " + juce::String (row + 1), seed + (uint32_t) row);
        bank.insert (bank.end(), record.begin(), record.end());
    }
    return bank;
}

inline Bytes slice (const Bytes& bank, LibraryItemKind kind, int row)
{
    const auto size = (size_t) LibraryKinds::layoutOf (kind).recordSize;
    return Bytes (bank.begin() + (long) (size * (size_t) row), bank.begin() + (long) (size * (size_t) (row + 1)));
}

/** The 16 name bytes of a record as characters. */
inline juce::String nameOf (const Bytes& record)
{
    juce::String name;
    for (int i = 8; i < 24; ++i)
        name << juce::String::charToString ((juce::juce_wchar) record[(size_t) i]);
    return name;
}

/** What a list row shows: "[07] " and the name. */
inline juce::String expectedRow (int row, const juce::String& name)
{
    return juce::String::formatted ("[%02d] ", row + 1) + name;
}
} // namespace TestRecords
