/*
 * Holds a table of the five built-in banks with their sizes, and lookups over it. A bank number
 * outside 0..4, or a bank whose built-in size is not a full bank, yields nullptr. copyUpgradedBank
 * relies on that check before it copies and upgrades.
 */
#include "FactoryBanks.h"

#include "PatchRecord.h"

#include <BinaryData.h>
#include <array>
#include <cstring>

namespace
{
struct BuiltInBank
{
    const char* data;
    int size;
};

const std::array<BuiltInBank, FactoryBanks::numBanks> builtInBanks{ {
    { BinaryData::FactoryBank1_bpatch, BinaryData::FactoryBank1_bpatchSize },
    { BinaryData::FactoryBank2_bpatch, BinaryData::FactoryBank2_bpatchSize },
    { BinaryData::FactoryBank3_bpatch, BinaryData::FactoryBank3_bpatchSize },
    { BinaryData::FactoryBank4_bpatch, BinaryData::FactoryBank4_bpatchSize },
    { BinaryData::FactoryBank5_bpatch, BinaryData::FactoryBank5_bpatchSize },
} };
} // namespace

namespace FactoryBanks
{
juce::String getBankName (int bank)
{
    if (bank < 0 || bank >= numBanks)
        return {};
    // Shown numbers count from 1, so bank 0 is named with 1.
    return "Factory bank " + juce::String (bank + 1);
}

const uint8_t* getBankData (int bank) noexcept
{
    if (bank < 0 || bank >= numBanks)
        return nullptr;
    const auto& b = builtInBanks[(size_t) bank];
    // The build writes every bank at full size; a short one would make callers read past its end.
    if (b.size != BankLayout::patchBankSize)
        return nullptr;
    return reinterpret_cast<const uint8_t*> (b.data);
}

bool copyUpgradedBank (int bank, uint8_t* destination) noexcept
{
    const auto* data = getBankData (bank);
    // Only a full-size bank gets past here, so the copy below never reads past its end.
    if (data == nullptr)
        return false;
    std::memcpy (destination, data, (size_t) BankLayout::patchBankSize);
    // Record i starts i records into the copy; each is upgraded in place.
    for (int i = 0; i < BankLayout::patchesPerBank; ++i)
        upgradePatchRecord (destination + PatchLayout::recordSize * i);
    return true;
}
} // namespace FactoryBanks
