#include "ParameterChange.h"
#include "PatchRecord.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// A change may touch the header (tag, checksum) and its own area, nothing else.
void checkOnlyAreaChanged (const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, int section)
{
    const int block = ParameterSections::blockForSection (section);
    const int start =
        block == ParameterSections::noBlock ? PatchLayout::globalSectionOffset : PatchLayout::blockStart (block);
    const int end =
        block == ParameterSections::noBlock ? PatchLayout::firstBlockOffset : start + PatchLayout::blockSize;
    for (int i = PatchLayout::nameOffset; i < PatchLayout::recordSize; ++i)
        if (before[(size_t) i] != after[(size_t) i] && (i < start || i >= end))
            __builtin_trap();
}
} // namespace

// The first four bytes are a change, the rest a record as it may stand in the store; the record is
// exactly 4096 bytes on the heap, so any write past it is caught.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    uint8_t changeBytes[4] = {};
    std::memcpy (changeBytes, data, std::min (size, sizeof (changeBytes)));
    const auto change = ParameterChange::fromBytes (changeBytes);

    std::vector<uint8_t> record ((size_t) PatchLayout::recordSize, 0);
    if (size > 4)
        std::memcpy (record.data(), data + 4, std::min (size - 4, record.size()));
    std::vector<uint8_t> scratch ((size_t) PatchLayout::checksummedBytes);

    const auto original = record;
    applyParameterChangeToRecord (record.data(), change, scratch.data());
    if (! isValidPatchRecord (record.data()))
        __builtin_trap();
    checkOnlyAreaChanged (original, record, change.section);

    // Applying the same change again changes nothing more.
    const auto once = record;
    applyParameterChangeToRecord (record.data(), change, scratch.data());
    if (record != once)
        __builtin_trap();

    auto reset = original;
    resetPatchSectionInRecord (reset.data(), change.section, scratch.data());
    if (! isValidPatchRecord (reset.data()))
        __builtin_trap();
    checkOnlyAreaChanged (original, reset, change.section);
    if (change.section == ParameterSections::global)
        for (int i = PatchLayout::nameOffset; i < PatchLayout::recordSize; ++i)
            if (reset[(size_t) i] != original[(size_t) i])
                __builtin_trap();
    return 0;
}
