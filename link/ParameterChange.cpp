/*
 * Writes NRPN parameter changes into a patch record. Two compile-time tables of 128 FieldRules,
 * one for the global section and one for a block, map each sub-parameter code to a field's offset,
 * storage kind, limits and reset value. The change's section picks the table and, for a block,
 * which block's start the offset counts from. storeField decodes and limits the value, then writes
 * it in the rule's form; resetField writes the rule's default. Both public entry points restamp
 * tag and checksum afterwards, and static_asserts keep every field inside its area.
 */
#include "ParameterChange.h"

#include "PatchRecord.h"
#include "ResponseCurves.h"

#include <algorithm>
#include <array>

namespace
{
using namespace PatchLayout;

// How a code's field is stored. Every store limits the decoded value first.
enum class Store : uint8_t
{
    none,
    uint8,
    int8,
    int16,
    time,      // int32 time code through expCurve
    threeWay,  // int8 shape from the older 0..2 choice
    bits,      // some bits of a byte; the others are kept
    mainValue, // int32, minus the block's offset; the pitch sections use their own scale
};

// A default FieldRule has store none, so any code the table builders leave unset names no field
// and only causes a restamp.
struct FieldRule
{
    Store store = Store::none;
    int offset = 0; // from the record start (section 0) or the block start
    int low = 0;
    int high = 0;
    uint8_t mask = 0;   // for bits
    int resetValue = 0; // what a section reset writes
    // Only codes 70 and 80 of the block table set this; no global code does.
    bool refreshesPanel = false;
};

// subParameter is a full byte, so codes 128 to 255 fail the range check in
// applyParameterChangeToRecord and only restamp.
constexpr int numCodes = 128;
using RuleTable = std::array<FieldRule, numCodes>;

// Bounds the signed fields: decodeSigned14 yields -8192..8191 before limiting, e.g. MSB 96, LSB 0
// gives 4096, which is clamped to 4095.
constexpr int signedMax = 4095;
constexpr int egChoiceOwn = 255;

// No mask, reset value 0 and no panel refresh.
constexpr FieldRule limited (Store store, int offset, int low, int high)
{
    return { store, offset, low, high, 0, 0, false };
}

// The decoded code is limited to 0..controlMax before expCurve turns it into the stored 32-bit
// time; a reset writes longestTimeCode as it stands, not through expCurve.
constexpr FieldRule timeAt (int offset)
{
    return { Store::time, offset, 0, ResponseCurves::controlMax, 0, ResponseCurves::longestTimeCode, false };
}

constexpr FieldRule bitsAt (int offset, int high, uint8_t mask)
{
    return { Store::bits, offset, 0, high, mask, 0, false };
}

// The choice 0..2 becomes a shape byte through shapeFromThreeWay (1 gives 0x00, 2 gives 0xE0, 0
// gives 0x20).
constexpr FieldRule threeWayAt (int offset)
{
    return { Store::threeWay, offset, 0, 2, 0, 0, false };
}

// Each unit k takes code base + k in every group, at its own stride, e.g. k = 2 puts code 22 at
// the attack time of global EG 2. Codes 104 + k and 114 + k both write the EG shape byte, and 76 +
// k and 84 + k write different bits of one flags byte.
constexpr RuleTable makeGlobalRules()
{
    RuleTable t{};
    for (int k = 0; k < numGlobalUnits; ++k)
    {
        const int lfo = globalLfoOffset + globalLfoStride * k;
        const int eg = globalEgOffset + globalEgStride * k;
        t[(size_t) (4 + k)] = limited (Store::int16, lfo + lfoRateOffset, -33, signedMax);
        t[(size_t) (12 + k)] = limited (Store::int16, eg + egDelayOffset, 0, signedMax);
        t[(size_t) (20 + k)] = timeAt (eg + egAttackOffset);
        t[(size_t) (28 + k)] = timeAt (eg + egDecayOffset);
        t[(size_t) (36 + k)] = limited (Store::int16, eg + egSustainOffset, 0, signedMax);
        t[(size_t) (44 + k)] = timeAt (eg + egReleaseOffset);
        t[(size_t) (72 + k)] = limited (Store::uint8, lfo + lfoTriggerByte, 0, 2);
        t[(size_t) (76 + k)] = bitsAt (lfo + lfoFlagsByte, 1, lfoSingleShotMask);
        t[(size_t) (80 + k)] = limited (Store::uint8, lfo + lfoWaveformByte, 0, 49);
        t[(size_t) (84 + k)] = bitsAt (lfo + lfoFlagsByte, 2, lfoPitchTrackMask);
        t[(size_t) (88 + k)] = limited (Store::uint8, eg + egTriggerModeByte, 0, 7);
        t[(size_t) (96 + k)] = limited (Store::uint8, eg + egRepeatRestartByte, 0, 3);
        t[(size_t) (104 + k)] = threeWayAt (eg + egShapeByte);
        t[(size_t) (110 + k)] = limited (Store::uint8, eg + egUnipolarByte, 0, 1);
        t[(size_t) (114 + k)] = limited (Store::int8, eg + egShapeByte, -64, 64);
    }
    t[52] = limited (Store::uint8, settingCode52Byte, 0, 2);
    t[53] = limited (Store::int16, settingCode53Offset, 0, 2);
    t[54] = limited (Store::uint8, settingCode54Byte, 0, 1);
    for (int i = 0; i < numSettingCodes64To67; ++i)
        t[(size_t) (64 + i)] = limited (Store::uint8, settingCodes64To67Offset + i, 0, 89);
    return t;
}

// Offsets count from the block start, so one table serves every block that a section selects.
constexpr RuleTable makeBlockRules()
{
    RuleTable t{};
    const int eg = blockEgOffset;
    t[1] = limited (Store::mainValue, blockMainValueOffset, -signedMax, signedMax);
    t[5] = limited (Store::int16, blockEgDepthOffset, -signedMax, signedMax);
    t[10] = limited (Store::int16, eg + egDelayOffset, 0, signedMax);
    t[11] = timeAt (eg + egAttackOffset);
    t[12] = timeAt (eg + egDecayOffset);
    t[13] = limited (Store::int16, eg + egSustainOffset, 0, signedMax);
    t[14] = timeAt (eg + egReleaseOffset);
    t[20] = limited (Store::int16, blockLfoxAmountOffset, -signedMax, signedMax);
    t[25] = limited (Store::int16, blockLfoFrequencyOffset, 0, signedMax);
    t[26] = limited (Store::int16, blockLfoAmountOffset, -signedMax, signedMax);

    // Codes 30 + 5i (and 90 + 5i for the destination) name the routes M1..M4, velocity, note, whose
    // places in the block run note, velocity, M1..M4.
    constexpr int routeOfCodeGroup[numRoutes] = { 2, 3, 4, 5, 1, 0 };
    // Example: i = 4 gives codes 50, 51, 52 and 94, all landing in route place 1, velocity; codes
    // 33, 34 and the like stay none.
    for (int i = 0; i < numRoutes; ++i)
    {
        const int route = blockRoutesOffset + routeStride * routeOfCodeGroup[i];
        const int code = 30 + 5 * i;
        t[(size_t) code] = limited (Store::int16, route + routeDepthOffset, -signedMax, signedMax);
        t[(size_t) (code + 1)] = limited (Store::int16, route + routeAlternateDepthOffset, -signedMax, signedMax);
        t[(size_t) (code + 2)] = limited (Store::uint8, route + routeUnipolarByte, 0, 1);
        t[(size_t) (90 + 5 * i)] = limited (Store::uint8, route + routeDestinationByte, 0, 8);
    }

    t[64] = limited (Store::uint8, blockOptionByte, 0, 7);
    t[65] = limited (Store::uint8, blockNoteTrackingByte, 0, 6);
    // Takes the full byte and resets to egChoiceOwn rather than 0.
    t[70] = { Store::uint8, blockEgChoiceByte, 0, 255, 0, egChoiceOwn, true };
    t[71] = limited (Store::uint8, eg + egTriggerModeByte, 0, 7);
    t[72] = limited (Store::uint8, eg + egRepeatRestartByte, 0, 3);
    t[75] = threeWayAt (eg + egShapeByte);
    t[76] = limited (Store::int8, eg + egShapeByte, -64, 64);
    t[78] = limited (Store::uint8, eg + egUnipolarByte, 0, 1);
    t[80] = { Store::uint8, blockLfoxChoiceByte, 0, 3, 0, 0, true };
    t[85] = limited (Store::uint8, blockLfoWaveformByte, 0, 49);
    t[86] = limited (Store::uint8, blockLfoTriggerByte, 0, 2);
    t[87] = bitsAt (blockLfoFlagsByte, 1, lfoSingleShotMask);
    t[88] = limited (Store::uint8, blockLfoCrossModByte, 0, 2);
    t[89] = bitsAt (blockLfoFlagsByte, 2, lfoPitchTrackMask);
    t[92] = limited (Store::int16, blockFmFromLfoxOffset, -signedMax, signedMax);
    t[93] = limited (Store::int16, blockFmFromEgOffset, -signedMax, signedMax);
    return t;
}

constexpr RuleTable globalRules = makeGlobalRules();
constexpr RuleTable blockRules = makeBlockRules();

// The width each store writes, used both for writing and for the bounds check below; the return
// after the switch covers a value outside the enum.
constexpr int fieldBytes (Store store) noexcept
{
    switch (store)
    {
        case Store::int16:
            return 2;
        case Store::time:
        case Store::mainValue:
            return 4;
        case Store::none:
        case Store::uint8:
        case Store::int8:
        case Store::threeWay:
        case Store::bits:
            return 1;
    }
    return 1;
}

// Every field must lie inside the area it is addressed from, so no change can reach past a block.
constexpr bool rulesStayInside (const RuleTable& rules, int start, int end)
{
    for (const auto& rule : rules)
        if (rule.store != Store::none && (rule.offset < start || rule.offset + fieldBytes (rule.store) > end))
            return false;
    return true;
}
// A layout constant that pushes a field past its area stops the build instead of letting a change
// overwrite the next block.
static_assert (rulesStayInside (globalRules, globalSectionOffset, firstBlockOffset));
static_assert (rulesStayInside (blockRules, 0, blockSize));

// Shift of the mask's lowest set bit, e.g. 0x0C gives 2; a zero mask gives 7.
constexpr int lowestBit (uint8_t mask) noexcept
{
    int shift = 0;
    while (shift < 7 && ((mask >> shift) & 1) == 0)
        ++shift;
    return shift;
}

// The cast to uint64_t keeps two's complement, so -1 in two bytes becomes FF FF; only the low
// bytes are kept, which the rules' limits make fit.
void writeLittleEndian (uint8_t* field, int64_t value, int bytes) noexcept
{
    const auto bits = (uint64_t) value;
    for (int i = 0; i < bytes; ++i)
        field[i] = (uint8_t) ((bits >> (8 * i)) & 0xFF);
}

// The signed 16-bit little-endian value stored in the block at blockOffsetValueByte, subtracted
// from main values on write.
int16_t blockOffsetValue (const uint8_t* block) noexcept
{
    return (int16_t) (uint16_t) (block[blockOffsetValueByte] | (block[blockOffsetValueByte + 1] << 8));
}

int32_t mainValueOf (const FieldRule& rule, const ParameterChange& change) noexcept
{
    if (ParameterSections::isPitchSection (change.section))
        return decodeTimeValue (change);
    return decodeSigned14 (rule.low, rule.high, change);
}

// The value is decoded once with the rule's limits; mainValue decodes again through mainValueOf so
// that pitch sections get their own scale.
void storeField (uint8_t* base, const FieldRule& rule, const ParameterChange& change) noexcept
{
    uint8_t* field = base + rule.offset;
    const int32_t v = decodeSigned14 (rule.low, rule.high, change);

    switch (rule.store)
    {
        case Store::none:
            break;
        case Store::uint8:
        case Store::int8:
        case Store::int16:
            writeLittleEndian (field, v, fieldBytes (rule.store));
            break;
        case Store::time:
            writeLittleEndian (field, expCurve (v), 4);
            break;
        case Store::threeWay:
            field[0] = shapeFromThreeWay (v);
            break;
        case Store::bits:
            // Example with mask 0x0C and v = 2: 2 shifted by 2 is 8, masked to 0x08, and the
            // byte's other six bits are kept.
            field[0] = (uint8_t) ((field[0] & ~rule.mask) | ((v << lowestBit (rule.mask)) & rule.mask));
            break;
        case Store::mainValue:
            // Example: a decoded 500 in a block whose offset value is 100 stores 400.
            writeLittleEndian (field, (int64_t) mainValueOf (rule, change) - blockOffsetValue (base), 4);
            break;
    }
}

// The section matters only for mainValue, whose default depends on whether the block is a pitch
// section.
void resetField (uint8_t* base, const FieldRule& rule, int section) noexcept
{
    uint8_t* field = base + rule.offset;

    switch (rule.store)
    {
        case Store::none:
            break;
        case Store::uint8:
        case Store::int8:
        case Store::int16:
        case Store::time:
        case Store::threeWay:
            writeLittleEndian (field, rule.resetValue, fieldBytes (rule.store));
            break;
        case Store::bits:
            field[0] = (uint8_t) (field[0] & ~rule.mask);
            break;
        case Store::mainValue:
        {
            // Pitch sections reset to the middle of their scale; the block's offset is subtracted
            // as on write, so offset plus the stored value gives the default back.
            const int value = ParameterSections::isPitchSection (section) ? ParameterSections::pitchResetValue : 0;
            writeLittleEndian (field, (int64_t) value - blockOffsetValue (base), 4);
            break;
        }
    }
}
} // namespace

// Example: MSB 64, LSB 0 gives 0; MSB 0, LSB 0 gives -8192, which low then raises.
int32_t decodeSigned14 (int32_t low, int32_t high, const ParameterChange& change) noexcept
{
    const int64_t v = (int64_t) change.valueMsb * 128 + (int64_t) change.valueLsb - 8192;
    return (int32_t) std::clamp (v, (int64_t) low, (int64_t) high);
}

// Example: MSB 64, LSB 0 gives 24576; the largest raw value, 16383, gives 49149, which is held at
// 36000.
int32_t decodeTimeValue (const ParameterChange& change) noexcept
{
    const int64_t v = ((int64_t) change.valueMsb * 128 + (int64_t) change.valueLsb) * 3;
    return (int32_t) std::min (v, (int64_t) ParameterSections::pitchValueMax);
}

// Section 0 and below use the global table addressed from the record start; others use the block
// table from blockStart.
bool applyParameterChangeToRecord (uint8_t* record, const ParameterChange& change, uint8_t* scratch) noexcept
{
    bool refresh = false;
    if (change.subParameter < numCodes)
    {
        const int block = ParameterSections::blockForSection (change.section);
        const auto& rule =
            block == ParameterSections::noBlock ? globalRules[change.subParameter] : blockRules[change.subParameter];
        if (rule.store != Store::none)
        {
            uint8_t* base = block == ParameterSections::noBlock ? record : record + blockStart (block);
            storeField (base, rule, change);
            refresh = rule.refreshesPanel;
        }
    }
    // Restamped even when nothing was written, so the caller always gets a record whose tag and
    // checksum match its bytes.
    stampPatchRecord (scratch, record);
    return refresh;
}

// Every block rule is reset, skipping none; the global section has no reset here.
void resetPatchSectionInRecord (uint8_t* record, int section, uint8_t* scratch) noexcept
{
    const int block = ParameterSections::blockForSection (section);
    if (block != ParameterSections::noBlock)
        for (const auto& rule : blockRules)
            resetField (record + blockStart (block), rule, section);

    stampPatchRecord (scratch, record);
}
