// Writes the five factory patch banks built into the program: 50 initialised patches each, in the
// synthesizer's format version 1, named after their bank and place ("F3 Init 07"). Every block holds
// the values that resetting its section gives, so a factory patch is a clean starting point.
//
// Usage: MakeFactoryBanks <output folder>; writes FactoryBank1.bpatch .. FactoryBank5.bpatch there.

#include "ParameterChange.h"
#include "PatchRecord.h"
#include "ResponseCurves.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace
{
constexpr int numBanks = 5;
constexpr uint32_t factoryVersion = 1;
constexpr int lastSection = 35;

// Version 1 keeps EG shapes as 0, 1 or 2; the upgrade turns 1 into 0x00, the shape a reset writes.
constexpr uint8_t oldLinearShape = 1;

void writeInt32 (uint8_t* field, int32_t value) noexcept
{
    writeUint32 (0, field, (uint32_t) value);
}

void makeInitialisedPatch (int bank, int patch, uint8_t* record, uint8_t* scratch)
{
    std::fill (record, record + PatchLayout::recordSize, (uint8_t) 0);
    setRecordName (juce::String::formatted ("F%d Init %02d", bank, patch), record);
    writeUint32 (PatchLayout::versionOffset, record, factoryVersion);

    // The global EGs have no reset of their own: give them the times of a block's reset EG.
    for (int k = 0; k < PatchLayout::numGlobalUnits; ++k)
    {
        uint8_t* eg = record + PatchLayout::globalEgOffset + PatchLayout::globalEgStride * k;
        for (int offset : { PatchLayout::egAttackOffset, PatchLayout::egDecayOffset, PatchLayout::egReleaseOffset })
            writeInt32 (eg + offset, ResponseCurves::longestTimeCode);
    }

    for (int section = 1; section <= lastSection; ++section)
        resetPatchSectionInRecord (record, section, scratch);

    for (int k = 0; k < PatchLayout::numGlobalUnits; ++k)
        record[PatchLayout::globalEgOffset + PatchLayout::globalEgStride * k + PatchLayout::egShapeByte] =
            oldLinearShape;
    for (int b = 0; b < PatchLayout::numBlocks; ++b)
        record[PatchLayout::blockStart (b) + PatchLayout::blockEgShapeByte] = oldLinearShape;

    stampPatchRecord (scratch, record);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    std::vector<uint8_t> bankData ((size_t) BankLayout::patchBankSize);
    std::array<uint8_t, PatchLayout::checksummedBytes> scratch{};

    for (int bank = 1; bank <= numBanks; ++bank)
    {
        for (int patch = 1; patch <= BankLayout::patchesPerBank; ++patch)
            makeInitialisedPatch (bank, patch, bankData.data() + PatchLayout::recordSize * (patch - 1), scratch.data());

        const auto file = folder.getChildFile ("FactoryBank" + juce::String (bank) + ".bpatch");
        if (! file.replaceWithData (bankData.data(), bankData.size()))
        {
            std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
    }
    return 0;
}
