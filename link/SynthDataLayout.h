#pragma once

#include <cstdint>

/** Sizes and offsets of the synthesizer's data other than its patch, pattern and sequence records (those are
    in PatchRecord.h): the global setup, the info block, the status reply and the whole memory. The MIDI
    processor, the reply decoder and the pages that take their data all use these. */
namespace SynthDataLayout
{
/** The global setup, received in a setup reply and sent back whole. */
constexpr uint32_t setupSize = 256;

/** The block of an info reply. */
constexpr uint32_t infoBlockSize = 256;

/** The synthesizer's whole memory: the largest reply it sends, and the image of a whole-memory send. */
constexpr uint32_t wholeMemorySize = 0x300000;

/** A status reply before its checksum; the program reads only these two of its fields. */
constexpr uint32_t statusSize = 16;
constexpr int statusPatchChecksumOffset = 4;   // uint32: the checksum of the synthesizer's current patch
constexpr int statusFirmwareVersionOffset = 8; // uint32: the firmware version
} // namespace SynthDataLayout
