#pragma once

#include <cstdint>

// A parameter change as the program passes it around and sends it as an NRPN, and how one lands in a
// patch record. The record operations are pure functions over a caller's 4096-byte record, so that the
// processor only adds its lock and flags around them.

/** Section (CC 99), sub-parameter code (CC 98) and the 14-bit value as two 7-bit bytes (CC 6, CC 38). */
struct ParameterChange
{
    uint8_t section = 0;
    uint8_t subParameter = 0;
    uint8_t valueMsb = 0;
    uint8_t valueLsb = 0;

    /** Reads the four bytes in wire order, as a queue of changes holds them. */
    static ParameterChange fromBytes (const uint8_t* fourBytes) noexcept
    {
        return { fourBytes[0], fourBytes[1], fourBytes[2], fourBytes[3] };
    }
};
static_assert (sizeof (ParameterChange) == 4, "a change travels as exactly four bytes");

namespace ParameterSections
{
constexpr int global = 0;
constexpr int noBlock = -1;
constexpr int lastBlockForSection = 32;
constexpr int pitchValueMax = 36000;   // three times the 14-bit value
constexpr int pitchResetValue = 18000; // the middle of the pitch scale

/** The block a section writes: 1..29 block s-1, 30..34 block s-2 (30 and 34 are never sent but land in
    28 and 32), 35 and above block 32. Section 0 and below address the global section: noBlock. */
constexpr int blockForSection (int section) noexcept
{
    if (section <= global)
        return noBlock;
    if (section <= 29)
        return section - 1;
    if (section <= 34)
        return section - 2;
    return lastBlockForSection;
}

/** The three oscillator pitch sections keep their main value on the 0..36000 scale. */
constexpr bool isPitchSection (int section) noexcept
{
    return section == 3 || section == 10 || section == 17;
}
} // namespace ParameterSections

/** The change's value minus 8192, limited to low..high. Computed in 64 bits, so no byte values overflow. */
int32_t decodeSigned14 (int32_t low, int32_t high, const ParameterChange& change) noexcept;

/** The pitch scale: the raw 14-bit value times 3, at most 36000. */
int32_t decodeTimeValue (const ParameterChange& change) noexcept;

/** Writes the field that the change names into the record and restamps tag and checksum, even when the
    code names no field. scratch must hold 4088 bytes. Returns true when the change itself asks for a
    panel refresh (the EG choice or LFOx choice of a block). */
bool applyParameterChangeToRecord (uint8_t* record, const ParameterChange& change, uint8_t* scratch) noexcept;

/** Puts every field of the section's block back to its default and restamps the record; section 0 and
    below change no field but are restamped too. Bytes that no change writes are left as they are.
    scratch must hold 4088 bytes. */
void resetPatchSectionInRecord (uint8_t* record, int section, uint8_t* scratch) noexcept;
