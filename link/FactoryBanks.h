#pragma once

#include <cstdint>
#include <juce_core/juce_core.h>

/** The five patch banks built into the program: 50 initialised patches each, format version 1, as the
    build made them. Bank 0 ("Factory bank 1") is also the default preset bank. */
namespace FactoryBanks
{
constexpr int numBanks = 5;

/** "Factory bank 1" .. "Factory bank 5" for bank 0..4; empty for another number. */
juce::String getBankName (int bank);

/** The 204800 bytes of bank 0..4 exactly as built in (not upgraded); nullptr for another number. */
const uint8_t* getBankData (int bank) noexcept;

/** Copies bank 0..4 into 204800 caller-owned bytes and brings every record to the current format.
    Returns false, and writes nothing, for another number. */
bool copyUpgradedBank (int bank, uint8_t* destination) noexcept;
} // namespace FactoryBanks
