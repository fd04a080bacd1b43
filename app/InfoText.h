#pragma once

#include "SynthDataLayout.h"

#include <cstddef>
#include <cstdint>
#include <juce_core/juce_core.h>

/** The lines the Firmware/Backup/Info tab shows for the synthesizer's 256-byte info block. Every byte of
    the block comes from the synthesizer: its texts are read only within their fields, and whatever is no
    printable UTF-8 shows as "?". */
namespace InfoText
{
constexpr size_t blockSize = SynthDataLayout::infoBlockSize;

/** Where the advice to update sends the user for new firmware. */
constexpr const char* firmwareDownloadAddress = "https://duvra.example/firmware";

/** A synthesizer whose firmware version has lower 16 bits below this is advised to update. */
constexpr uint32_t currentFirmwareVersion = 0x113;

/** What follows the about text for an info block of blockSize bytes: identifier, firmware version, build
    date, board version and active patch name when the block has them, power cycles, and the advice to
    update when its firmware is older than currentFirmwareVersion or unknown. */
juce::String describe (const uint8_t* block);

/** A text field of the info block: its bytes up to the first 0 byte or maxBytes, read as UTF-8. A byte
    that is no part of a valid UTF-8 sequence, and a control character, show as "?". */
juce::String readFieldText (const uint8_t* bytes, size_t maxBytes);
} // namespace InfoText
