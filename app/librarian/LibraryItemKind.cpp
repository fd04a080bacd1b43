/*
 * Checks and rewrites a record's checksum, and turns zero-based row indices into the one-based,
 * two-digit text that list rows and messages show. Consecutive rows are joined into ranges.
 */
#include "LibraryItemKind.h"

namespace LibraryKinds
{
bool hasValidChecksum (LibraryItemKind kind, const uint8_t* record)
{
    // The checksum covers the name and everything after it, so its length is the kind's record
    // size less the name's offset.
    const auto checksummed = (size_t) (layoutOf (kind).recordSize - PatchLayout::nameOffset);
    return readUint32 (PatchLayout::checksumOffset, record) ==
           checksumSwappedWords (record + PatchLayout::nameOffset, checksummed);
}

void restamp (LibraryItemKind kind, uint8_t* record)
{
    const auto checksummed = (size_t) (layoutOf (kind).recordSize - PatchLayout::nameOffset);
    putChecksum (checksumSwappedWords (record + PatchLayout::nameOffset, checksummed), record);
}

juce::String rowText (int row, const juce::String& name)
{
    return "[" + juce::String (row + 1).paddedLeft ('0', 2) + "] " + name;
}

juce::String describeRows (const juce::Array<int>& rows)
{
    const auto number = [] (int row) { return "[" + juce::String (row + 1).paddedLeft ('0', 2) + "]"; };

    juce::StringArray parts;
    // Each pass takes one run of rows that each follow the previous by one. For rows {1, 4, 5, 6}
    // the parts are "[02]" and "[05]-[07]". A repeated row breaks a run, so {2, 2} gives "[03],
    // [03]".
    for (int i = 0; i < rows.size();)
    {
        int last = i;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        parts.add (last == i ? number (rows[i]) : number (rows[i]) + "-" + number (rows[last]));
        i = last + 1;
    }
    return parts.joinIntoString (", ");
}
} // namespace LibraryKinds
