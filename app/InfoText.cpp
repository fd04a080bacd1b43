/*
 * Turns the synthesizer's info block into the text lines the info tab shows. Fixed offsets say
 * where each field sits, and the marker word decides whether the fields from the firmware version
 * on are read at all. Every text field goes through readFieldText, which decodes UTF-8 one
 * sequence at a time within the field's bytes and puts "?" in place of bad bytes and control
 * characters, so nothing the synthesizer sends can run past a field or print raw.
 */
#include "InfoText.h"

#include "PatchRecord.h"

#include <algorithm>

namespace
{
namespace InfoLayout
{
constexpr int systemIdOffset = 0; // three words
constexpr int powerCyclesOffset = 12;
constexpr int markerOffset = 120;
constexpr uint32_t marker = 0x39FA790B; // bytes 124 to 161 are valid
constexpr int formatOffset = 124;
// A format value of at least this means the patch name field is filled; lower formats have no name
// to show.
constexpr int formatWithPatchName = 2;
constexpr int firmwareVersionOffset = 128;
constexpr int buildDateOffset = 132;
constexpr size_t buildDateLength = 11;
constexpr int boardVersionOffset = 144;
constexpr int patchNameOffset = 146;
constexpr size_t patchNameLength = 16;
} // namespace InfoLayout

constexpr const char* replacement = "?";

uint16_t readUint16 (int position, const uint8_t* data) noexcept
{
    // Low byte first: the bytes 0x34, 0x12 give 0x1234. It reads position and position + 1, so
    // both must lie inside the block.
    return (uint16_t) (data[position] | (data[position + 1] << 8));
}

juce::String upperHex (uint32_t value, int minimumDigits)
{
    // toHexString adds no leading zeros, so the result is padded up to minimumDigits; a longer
    // value is never cut, and 0x113 with 8 digits becomes "00000113".
    return juce::String::toHexString (value).toUpperCase().paddedLeft ('0', minimumDigits);
}

bool isContinuationByte (uint8_t byte) noexcept
{
    // Every continuation byte of UTF-8 has 10 as its top two bits.
    return (byte & 0xC0) == 0x80;
}

/** The code point of the UTF-8 sequence at the start of bytes and the number of bytes it takes; 0 bytes
    for anything that is not one whole, shortest, valid sequence. */
size_t decodeSequence (const uint8_t* bytes, size_t available, juce::juce_wchar& codePoint) noexcept
{
    const auto lead = bytes[0];
    size_t length = 0;
    uint32_t value = 0;
    uint32_t smallest = 0;

    if (lead < 0x80)
    {
        codePoint = (juce::juce_wchar) lead;
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they can only start an overlong two-byte form of an ASCII
    // character.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        value = lead & 0x1Fu;
        smallest = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        value = lead & 0x0Fu;
        smallest = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        value = lead & 0x07u;
        smallest = 0x10000;
    }
    else
    {
        return 0; // a continuation byte without its lead, an overlong lead or past the last code point
    }

    // A sequence cut off by the field's end counts as invalid, so only its lead byte turns into
    // "?".
    if (length > available)
        return 0;

    for (size_t i = 1; i < length; ++i)
    {
        if (! isContinuationByte (bytes[i]))
            return 0;
        value = (value << 6) | (bytes[i] & 0x3Fu);
    }

    const bool isSurrogate = value >= 0xD800 && value <= 0xDFFF;
    // The smallest value per length rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
    // UTF-16 surrogates and values past the last code point are rejected as well.
    if (value < smallest || isSurrogate || value > 0x10FFFF)
        return 0;

    codePoint = (juce::juce_wchar) value;
    return length;
}

bool isControlCharacter (juce::juce_wchar c) noexcept
{
    // The C0 controls, DEL and the C1 controls.
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}
} // namespace

juce::String InfoText::readFieldText (const uint8_t* bytes, size_t maxBytes)
{
    // The field ends at its first 0 byte, or at maxBytes when it has none, so a full field without
    // a terminator is still read only within its own bytes.
    const auto length = (size_t) (std::find (bytes, bytes + maxBytes, (uint8_t) 0) - bytes);

    juce::String text;
    for (size_t i = 0; i < length;)
    {
        juce::juce_wchar c = 0;
        const auto used = decodeSequence (bytes + i, length - i, c);
        if (used == 0 || isControlCharacter (c))
            text << replacement;
        else
            text << juce::String::charToString (c);
        i += std::max (used, (size_t) 1); // an invalid sequence costs only its first byte
    }
    return text;
}

juce::String InfoText::describe (const uint8_t* block)
{
    using namespace InfoLayout;
    const auto word = [block] (int offset) { return readUint32 (offset, block); };

    juce::String text;
    // The identifier's first word is padded to 8 digits, and the other two show with no leading
    // zeros.
    text << "\nSystem identifier (3 words):\n"
         << upperHex (word (systemIdOffset), 8) << "-" << upperHex (word (systemIdOffset + 4), 1) << "-"
         << upperHex (word (systemIdOffset + 8), 1);

    // Without the marker, nothing from the firmware version on is trusted, so only the identifier
    // and the power cycles are shown.
    const bool isExtended = word (markerOffset) == marker;
    const auto firmwareVersion = word (firmwareVersionOffset);
    if (isExtended)
    {
        text << "\nFirmware version : " << upperHex (firmwareVersion, 8)
             << "\nFirmware build date : " << readFieldText (block + buildDateOffset, buildDateLength)
             << "\nUI PCB version : " << upperHex (readUint16 (boardVersionOffset, block), 4);
        if (readUint16 (formatOffset, block) >= formatWithPatchName)
            text << "\nActive patch name: " << readFieldText (block + patchNameOffset, patchNameLength);
    }
    else
    {
        text << "\nFirmware version : unknown";
    }

    text << "\nPower cycles : " << juce::String (word (powerCyclesOffset));

    // Only the lower 16 bits are compared: 0x00010112 gives 0x112, below 0x113, and brings the
    // advice, while 0x00020113 does not. An unknown version always brings it.
    if (! isExtended || (firmwareVersion & 0xFFFFu) < currentFirmwareVersion)
        text << "\n\nThe connected Duvra synthesizer has an older firmware version.\n"
                "For the best experience please update your Duvra now by downloading new firmware from "
             << firmwareDownloadAddress << "\nand applying with the 'Update firmware' button above. \n";

    return text;
}
