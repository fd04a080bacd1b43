/*
 * Tests the built-in factory banks in three ways. Each stored record is a valid version-1 patch
 * named after its bank and place, with the old shape value in every envelope shape byte. Copying a
 * bank upgrades each record to the current version, sets those bytes to 0x00 and leaves every
 * section at its reset value. Bank numbers out of range give null data, an empty name and no copy.
 * shapeByteOffsets gives both upgrade checks the same byte positions.
 */
#include "FactoryBanks.h"
#include "ParameterChange.h"
#include "PatchRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

namespace
{
constexpr int recordSize = PatchLayout::recordSize;

// Gathers the shape byte of each global envelope unit (globalEgOffset + globalEgStride * k +
// egShapeByte) and then the shape byte of each block, in that order.
std::vector<int> shapeByteOffsets()
{
    std::vector<int> offsets;
    for (int k = 0; k < PatchLayout::numGlobalUnits; ++k)
        offsets.push_back (PatchLayout::globalEgOffset + PatchLayout::globalEgStride * k + PatchLayout::egShapeByte);
    for (int b = 0; b < PatchLayout::numBlocks; ++b)
        offsets.push_back (PatchLayout::blockStart (b) + PatchLayout::blockEgShapeByte);
    return offsets;
}
} // namespace

TEST (FactoryBanks, EveryRecordIsAValidVersionOnePatchNamedAfterItsBankAndPlace)
{
    std::set<juce::String> names;
    for (int bank = 0; bank < FactoryBanks::numBanks; ++bank)
    {
        EXPECT_EQ (FactoryBanks::getBankName (bank), "Factory bank " + juce::String (bank + 1));
        const uint8_t* data = FactoryBanks::getBankData (bank);
        ASSERT_NE (data, nullptr);

        for (int patch = 0; patch < BankLayout::patchesPerBank; ++patch)
        {
            SCOPED_TRACE ("bank " + std::to_string (bank) + " patch " + std::to_string (patch));
            // Records sit back to back in a bank, so patch p starts p * recordSize bytes in.
            const uint8_t* record = data + recordSize * patch;
            EXPECT_TRUE (isValidPatchRecord (record));
            EXPECT_EQ (readUint32 (PatchLayout::versionOffset, record), 1u);
            const auto expectedName = juce::String::formatted ("F%d Init %02d", bank + 1, patch + 1);
            // The name field is compared padded with spaces to 16 characters: bank 0, patch 0 must
            // read "F1 Init 01" followed by six spaces.
            EXPECT_EQ (getRecordName (record), expectedName.paddedRight (' ', 16));
            names.insert (getRecordName (record));

            // Version 1 keeps the old three-way shapes; 1 is the one that upgrades to the reset's 0x00.
            for (int offset : shapeByteOffsets())
                EXPECT_EQ (record[offset], 1) << "shape byte " << offset;
        }
    }
    // The set holds each name once, so a size equal to banks times patches proves no two records
    // share a name.
    EXPECT_EQ (names.size(), (size_t) (FactoryBanks::numBanks * BankLayout::patchesPerBank));
}

TEST (FactoryBanks, UpgradedRecordsAreValidVersionThreeAndAlreadyAtTheirResetValues)
{
    std::vector<uint8_t> bankData ((size_t) BankLayout::patchBankSize);
    std::array<uint8_t, PatchLayout::checksummedBytes> scratch{};

    for (int bank = 0; bank < FactoryBanks::numBanks; ++bank)
    {
        ASSERT_TRUE (FactoryBanks::copyUpgradedBank (bank, bankData.data()));
        for (int patch = 0; patch < BankLayout::patchesPerBank; ++patch)
        {
            SCOPED_TRACE ("bank " + std::to_string (bank) + " patch " + std::to_string (patch));
            const uint8_t* record = bankData.data() + recordSize * patch;
            EXPECT_TRUE (isValidPatchRecord (record));
            EXPECT_EQ (readUint32 (PatchLayout::versionOffset, record), PatchLayout::currentVersion);
            for (int offset : shapeByteOffsets())
                EXPECT_EQ (record[offset], 0x00) << "shape byte " << offset;

            // Resetting any section of a factory patch must change nothing: it already holds the defaults.
            std::array<uint8_t, recordSize> reset;
            std::memcpy (reset.data(), record, recordSize);
            // Sections 0 through 40 are reset one after another on the same copy, with the one
            // scratch buffer passed to every call.
            for (int section = 0; section <= 40; ++section)
                resetPatchSectionInRecord (reset.data(), section, scratch.data());
            EXPECT_EQ (std::memcmp (reset.data(), record, recordSize), 0);
        }
    }
}

TEST (FactoryBanks, NumbersOutsideTheFiveBanksGiveNothing)
{
    // The destination is filled with 0xAB first, so the count at the end proves that no failed
    // copy wrote a byte.
    std::vector<uint8_t> destination ((size_t) BankLayout::patchBankSize, 0xAB);
    // One below the first bank, one past the last, and a far larger number.
    for (int bank : { -1, FactoryBanks::numBanks, 1000 })
    {
        EXPECT_EQ (FactoryBanks::getBankData (bank), nullptr);
        EXPECT_TRUE (FactoryBanks::getBankName (bank).isEmpty());
        EXPECT_FALSE (FactoryBanks::copyUpgradedBank (bank, destination.data()));
    }
    EXPECT_EQ (std::count (destination.begin(), destination.end(), 0xAB), BankLayout::patchBankSize);
}
