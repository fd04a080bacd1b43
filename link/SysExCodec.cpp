#include "SysExCodec.h"

#include "PatchRecord.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint8_t to7Bit (int value) noexcept
{
    return (uint8_t) (value & SysExFrame::sevenBits);
}

constexpr bool carriesArguments (PacketMarker marker) noexcept
{
    return marker == PacketMarker::first || marker == PacketMarker::only;
}

// Every byte between F0 and F7 is masked, so no argument, channel or command value can end the message
// early or look like a status byte on the wire.
inline int writeFrameStart (uint8_t* out, SysExCommand command, uint8_t model, int midiChannel) noexcept
{
    out[0] = SysExFrame::start;
    out[SysExFrame::manufacturerOffset] = SysExFrame::manufacturerId[0];
    out[SysExFrame::manufacturerOffset + 1] = SysExFrame::manufacturerId[1];
    out[SysExFrame::manufacturerOffset + 2] = SysExFrame::manufacturerId[2];
    out[SysExFrame::modelOffset] = to7Bit (model);
    out[SysExFrame::channelOffset] = getSysExChannelByte (midiChannel);
    out[SysExFrame::reservedOffset] = 0;
    out[SysExFrame::commandOffset] = to7Bit ((int) command);
    return SysExFrame::commandOffset + 1;
}

inline int writeHeader (uint8_t* out, SysExCommand command, PacketMarker marker, const SysExArguments& arguments,
                        uint8_t model, int midiChannel) noexcept
{
    int pos = writeFrameStart (out, command, model, midiChannel);
    out[pos++] = to7Bit ((int) marker);
    if (carriesArguments (marker))
        for (auto a : arguments)
            out[pos++] = to7Bit (a);
    return pos;
}

// Groups of up to 7 bytes, counted from the packet's first byte: a high-bit byte (bit 6 for the first
// byte's bit 7, down to bit 0 for the seventh) followed by the bytes with bit 7 cleared.
inline int packGroup (const uint8_t* source, int count, uint8_t* out) noexcept
{
    uint8_t bits = 0;
    for (int i = 0; i < count; ++i)
    {
        const uint8_t b = source[i];
        bits = (uint8_t) (bits | ((b & 0x80) >> (i + 1)));
        out[i + 1] = to7Bit (b);
    }
    out[0] = bits;
    return count + 1;
}

// Whole groups followed by more bytes of their packet take a word-wide path: a whole-memory backup packs
// about 450000 of them. The word holds the group's seven bytes and the next one, byte i at bits 8i..8i+7
// whatever the machine's byte order. Multiplying their high bits, moved down to bit 0 of each byte, by
// the sum of 2^(62 - 9i) puts byte i's at bit 62 - i, where no other product term lands, so the top byte
// of the product is the high-bit byte. The eighth byte written is overwritten by the next group's
// high-bit byte.
inline int packFullGroup (const uint8_t* s, uint8_t* out) noexcept
{
    uint64_t word;
    std::memcpy (&word, s, sizeof (word));
    word = juce::ByteOrder::swapIfBigEndian (word);

    constexpr uint64_t highBitsDown = 0x0001010101010101ull; // bit 0 of bytes 0..6
    constexpr uint64_t gather =
        (1ull << 62) | (1ull << 53) | (1ull << 44) | (1ull << 35) | (1ull << 26) | (1ull << 17) | (1ull << 8);
    out[0] = (uint8_t) ((((word >> 7) & highBitsDown) * gather) >> 56);

    const uint64_t low = juce::ByteOrder::swapIfBigEndian (word & 0x7F7F7F7F7F7F7F7Full);
    std::memcpy (out + 1, &low, sizeof (low));
    return SysExFrame::bytesPerGroup + 1;
}

inline int packPacket (const uint8_t* source, int count, uint8_t* out) noexcept
{
    int pos = 0;
    int groupStart = 0;
    // The word-wide path reads one byte past its group, so the packet must hold it.
    for (; groupStart + SysExFrame::bytesPerGroup < count; groupStart += SysExFrame::bytesPerGroup)
        pos += packFullGroup (source + groupStart, out + pos);
    if (groupStart < count)
        pos += packGroup (source + groupStart, count - groupStart, out + pos);
    return pos;
}

constexpr size_t packedSize (size_t count) noexcept
{
    return count + (count + SysExFrame::bytesPerGroup - 1) / SysExFrame::bytesPerGroup;
}

constexpr size_t packetSize (size_t sourceCount, bool withArguments) noexcept
{
    return (size_t) SysExFrame::headerSize + (withArguments ? (size_t) SysExFrame::numArguments : 0u) +
           packedSize (sourceCount) + 1u;
}

struct ShortCommandText
{
    SysExCommand command;
    const char* text;
};

constexpr ShortCommandText shortCommandTexts[] = {
    { SysExCommand::bulkData, "bulk FLASH data cmd" },
    { SysExCommand::infoRequest, "Info request" },
    { SysExCommand::setupRequest, "global setup data cmd" },
    { SysExCommand::screenshotRequest, "bitmap cmd" },
    { SysExCommand::statusRequest, "Status request" },
    { SysExCommand::patchRequest, "get patch cmd" },
    { SysExCommand::patchBankRequest, "get bank patches cmd" },
    { SysExCommand::patternRequest, "get pattern cmd" },
    { SysExCommand::patternBankRequest, "get patterns bank cmd" },
    { SysExCommand::sequenceRequest, "get sequence cmd" },
    { SysExCommand::sequenceBankRequest, "get sequence bank cmd" },
};

// Screenshot run-length codes 0..6 (bits 0..2 of a code nibble); 7 is a literal byte.
constexpr uint8_t screenCodeValues[7] = { 0x00, 0xFF, 0x0F, 0xF0, 0x10, 0x01, 0x11 };
constexpr uint8_t screenLiteralCode = 7;
constexpr uint8_t screenRepeatBit = 0x08;
} // namespace

const char* getShortCommandStatusText (SysExCommand command) noexcept
{
    for (const auto& entry : shortCommandTexts)
        if (entry.command == command)
            return entry.text;
    return nullptr;
}

uint8_t getSysExChannelByte (int midiChannel) noexcept
{
    return midiChannel >= 1 ? to7Bit (midiChannel - 1) : (uint8_t) 0;
}

std::array<uint8_t, SysExFrame::shortCommandSize> buildShortSysExCommand (SysExCommand command, uint8_t parameter,
                                                                          uint8_t model, int midiChannel) noexcept
{
    std::array<uint8_t, SysExFrame::shortCommandSize> message{};
    writeFrameStart (message.data(), command, model, midiChannel);
    message[SysExFrame::parameterOffset] = to7Bit (parameter);
    message[SysExFrame::parameterOffset + 1] = SysExFrame::end;
    return message;
}

size_t getEncodedSysExSize (size_t dataLength) noexcept
{
    const size_t stream = dataLength + SysExFrame::checksumSize;
    const size_t perPacket = SysExFrame::sourceBytesPerPacket;
    const size_t fullPackets = stream / perPacket;
    const size_t rest = stream % perPacket;
    // The first (or only) packet carries the three arguments.
    return fullPackets * packetSize (perPacket, false) + (rest > 0 ? packetSize (rest, false) : 0u) +
           (size_t) SysExFrame::numArguments;
}

uint32_t encodeSysExData (uint8_t* out, size_t outCapacity, const uint8_t* data, uint32_t length, SysExCommand command,
                          SysExArguments arguments, uint8_t model, int midiChannel) noexcept
{
    const size_t needed = getEncodedSysExSize (length);
    if (out == nullptr || needed > outCapacity || needed > 0xFFFFFFFFu || (data == nullptr && length > 0))
        return 0;

    // The checksum is taken packet by packet as the data is packed, so that the two overlap in the
    // processor; it is complete by the first packet that carries its bytes.
    const bool checksummed = length % 4 == 0;
    uint32_t checksum = checksumStartValue;
    uint8_t checksumBytes[SysExFrame::checksumSize];

    const size_t streamLength = (size_t) length + SysExFrame::checksumSize;
    const size_t perPacket = SysExFrame::sourceBytesPerPacket;
    size_t pos = 0;

    for (size_t packetStart = 0; packetStart < streamLength; packetStart += perPacket)
    {
        const size_t count = std::min (perPacket, streamLength - packetStart);
        const bool isFirst = packetStart == 0;
        const bool isLast = packetStart + count == streamLength;
        const auto marker = isFirst ? (isLast ? PacketMarker::only : PacketMarker::first)
                                    : (isLast ? PacketMarker::last : PacketMarker::middle);

        pos += (size_t) writeHeader (out + pos, command, marker, arguments, model, midiChannel);

        // Only the final packet (or the one before it) meets the checksum bytes; the rest packs straight
        // from the caller's data.
        if (packetStart + count <= length)
        {
            if (checksummed)
                checksum = continueChecksumSwappedWords (checksum, data + packetStart, count);
            pos += (size_t) packPacket (data + packetStart, (int) count, out + pos);
        }
        else
        {
            if (packetStart <= length)
            {
                if (checksummed)
                    checksum = continueChecksumSwappedWords (checksum, data + packetStart, length - packetStart);
                writeUint32 (0, checksumBytes, checksummed ? checksum : 0u);
            }

            uint8_t packet[SysExFrame::sourceBytesPerPacket];
            for (size_t i = 0; i < count; ++i)
            {
                const size_t s = packetStart + i;
                packet[i] = s < length ? data[s] : checksumBytes[s - length];
            }
            pos += (size_t) packPacket (packet, (int) count, out + pos);
        }

        out[pos++] = SysExFrame::end;
    }

    jassert (pos == needed);
    return (uint32_t) pos;
}

int32_t buildSysExPacket (const uint8_t* payload, int32_t payloadLength, SysExCommand command, PacketMarker marker,
                          SysExArguments arguments, uint8_t* out, uint8_t model, int midiChannel) noexcept
{
    int32_t pos = writeHeader (out, command, marker, arguments, model, midiChannel);
    for (int32_t i = 0; i < payloadLength; ++i)
        out[pos++] = to7Bit (payload[i]);
    out[pos++] = SysExFrame::end;
    return pos;
}

std::vector<uint8_t> buildFirmwareSysExPacket (int blockNumber, const uint8_t* image, size_t imageLength,
                                               int blockCount, uint8_t model, int midiChannel)
{
    if (blockNumber < 0 || blockNumber >= blockCount || (image == nullptr && imageLength > 0))
        return {};

    // Block 0 is always the first, so a one-block image still carries its 00 00 00.
    const auto marker = blockNumber == 0                ? PacketMarker::first
                        : blockNumber == blockCount - 1 ? PacketMarker::last
                                                        : PacketMarker::middle;

    const size_t offset = (size_t) blockNumber * SysExFrame::firmwareBytesPerBlock;
    const size_t count =
        offset < imageLength ? std::min ((size_t) SysExFrame::firmwareBytesPerBlock, imageLength - offset) : 0u;

    std::vector<uint8_t> message (packetSize (0, carriesArguments (marker)) + count);
    // Firmware bytes go unpacked; images with bytes of 0x80 or more are refused before sending, and the
    // mask keeps any that slip through from breaking the frame.
    buildSysExPacket (image + (count > 0 ? offset : 0u), (int32_t) count, SysExCommand::firmwareBlock, marker,
                      SysExArguments{}, message.data(), model, midiChannel);
    return message;
}

uint32_t unpackSysExData (uint8_t* buffer, uint32_t length) noexcept
{
    if (buffer == nullptr || length < (uint32_t) SysExFrame::minTransferSize)
        return 0;

    size_t out = 0;
    size_t pos = SysExFrame::headerWithArgumentsSize;
    const size_t end = length;

    // The output always trails the read position (it starts 12 bytes behind and never gains), so decoding
    // in place never overwrites a byte still to be read.
    while (pos < end)
    {
        const uint8_t highBits = buffer[pos];
        if (highBits == SysExFrame::end)
        {
            pos += 1 + SysExFrame::headerWithArgumentsSize;
            continue;
        }
        ++pos;

        for (int i = 0; i < SysExFrame::bytesPerGroup && pos < end; ++i)
        {
            const uint8_t b = buffer[pos];
            if (b == SysExFrame::end)
                break;
            buffer[out++] = unpack7BitByte (b, highBits, i);
            ++pos;
        }
    }

    return (uint32_t) out;
}

uint8_t getScreenNibble (const uint8_t* source, size_t length, size_t index) noexcept
{
    const size_t byteIndex = index / 2;
    if (source == nullptr || byteIndex >= length)
        return 0;
    const uint8_t b = source[byteIndex];
    return (index & 1) == 0 ? (uint8_t) (b & 0x0F) : (uint8_t) (b >> 4);
}

uint16_t decodeScreenImage (const uint8_t* source, size_t length, uint8_t* destination) noexcept
{
    if (source == nullptr || destination == nullptr)
        return 0;

    constexpr size_t imageSize = ScreenImage::imageSize;
    const size_t nibbleCount = length * 2;
    size_t written = 0;
    size_t j = 0;

    while (written < imageSize && j < nibbleCount)
    {
        const uint8_t code = getScreenNibble (source, length, j);
        const uint8_t kind = code & 0x07;
        const bool isLiteral = kind == screenLiteralCode;

        const uint8_t value =
            isLiteral
                ? (uint8_t) ((getScreenNibble (source, length, j + 2) << 4) | getScreenNibble (source, length, j + 3))
                : screenCodeValues[kind];

        size_t repeat = 1;
        if ((code & screenRepeatBit) != 0)
            repeat = (size_t) getScreenNibble (source, length, j + 1) + 1;

        // A literal always spans four nibbles (code, count or unused, high half, low half), with or without
        // the repeat bit, so its halves are never read again as codes.
        if (isLiteral)
            j += 4;
        else
            j += (code & screenRepeatBit) != 0 ? 2 : 1;

        const size_t n = std::min (repeat, imageSize - written);
        std::memset (destination + written, value, n);
        written += n;
    }

    return (uint16_t) written;
}
