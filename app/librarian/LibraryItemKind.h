#pragma once

#include "PatchRecord.h"

#include <array>
#include <cstdint>
#include <juce_core/juce_core.h>

/** The three kinds of item the librarian keeps a bank of, as the synthesizer stores them. */
enum class LibraryItemKind : int32_t
{
    patches = 0,
    patterns = 1,
    sequences = 2
};

constexpr int numLibraryItemKinds = 3;

/** What every kind's records look like: their size, how many make a bank, the tag in their first four
    bytes (stored little-endian) and the words for them. Every record holds the checksum of its bytes
    from 8 to its end at bytes 4..7, and its name at bytes 8..23. */
struct LibraryKindLayout
{
    int recordSize;
    int rows;
    uint32_t tag;
    const char* word;   // "patch"
    const char* plural; // "patches"

    constexpr int bankSize() const noexcept { return recordSize * rows; }
};

namespace LibraryKinds
{
constexpr uint32_t patchTag = 0x35617064; // "dpa5" read little-endian

constexpr std::array<LibraryKindLayout, numLibraryItemKinds> layouts{ {
    { PatchLayout::recordSize, BankLayout::patchesPerBank, patchTag, "patch", "patches" },
    { PatternLayout::recordSize, BankLayout::patternsPerBank, PatternLayout::tag, "pattern", "patterns" },
    { SequenceLayout::recordSize, BankLayout::sequencesPerBank, SequenceLayout::tag, "sequence", "sequences" },
} };

constexpr int largestBankSize = BankLayout::sequenceBankSize;

constexpr const LibraryKindLayout& layoutOf (LibraryItemKind kind) noexcept
{
    return layouts[(size_t) kind];
}

/** Whether the record starts with its kind's tag. */
inline bool hasTag (LibraryItemKind kind, const uint8_t* record) noexcept
{
    return readUint32 (0, record) == layoutOf (kind).tag;
}

/** Whether bytes 4..7 hold the checksum of the record's bytes from 8 to its end. */
bool hasValidChecksum (LibraryItemKind kind, const uint8_t* record);

/** Writes the checksum of the record's bytes from 8 to its end into bytes 4..7. */
void restamp (LibraryItemKind kind, uint8_t* record);

/** A row's text: its number from 1 in two digits in brackets, a space and the name: "[07] Bass". */
juce::String rowText (int row, const juce::String& name);

/** Row numbers as the user reads them, runs joined: "[02], [05]-[07]". */
juce::String describeRows (const juce::Array<int>& rows);
} // namespace LibraryKinds
