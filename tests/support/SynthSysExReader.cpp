/*
 * Reads each whole SysEx message the way the simulated synthesizer would: it checks the framing,
 * manufacturer and model, then answers requests at once and routes packed data transfers and
 * firmware blocks into two separate pending states. beginPacket starts or continues a pending
 * state. readTransfer unpacks each packet's 7-bit groups, enforces the packet size and checks the
 * checksum on the last packet, while readFirmware appends block bytes as they come. finish moves
 * the collected stream into a ReceivedMessage and clears the pending state, and cutShort reuses it
 * to report a partial transfer as rejected. Because the two states are separate, firmware blocks
 * never interrupt a data transfer and the other way round.
 */
#include "SynthSysExReader.h"

#include "PatchRecord.h"

#include <algorithm>

namespace
{
// A command's membership decides its path: requests must be exactly shortCommandSize bytes, data
// commands travel in marked packets, and the firmware command is in neither list and is checked on
// its own.
constexpr uint8_t requestCommands[] = { 12, 14, 15, 16, 17, 20, 21, 25, 26, 30, 31 };
constexpr uint8_t dataCommands[] = { 13, 45, 50, 51, 55, 56, 60, 61 };

constexpr uint8_t firstMarker = (uint8_t) PacketMarker::first;
constexpr uint8_t middleMarker = (uint8_t) PacketMarker::middle;
constexpr uint8_t lastMarker = (uint8_t) PacketMarker::last;
constexpr uint8_t onlyMarker = (uint8_t) PacketMarker::only;

constexpr size_t continuationHeaderSize = SysExFrame::headerSize;       // 9: no arguments
constexpr size_t startHeaderSize = SysExFrame::headerWithArgumentsSize; // 12: with arguments

// An 'only' packet both starts and ends a transfer, so both predicates accept it.
bool startsTransfer (uint8_t marker) noexcept
{
    return marker == firstMarker || marker == onlyMarker;
}

bool endsTransfer (uint8_t marker) noexcept
{
    return marker == lastMarker || marker == onlyMarker;
}

/** Unpacks one packet's payload (high-bit byte, then up to 7 bytes, restarting in each packet) onto
    out. Returns an empty text, or what is wrong with it. */
juce::String unpackPacket (const uint8_t* payload, size_t size, std::vector<uint8_t>& out)
{
    size_t pos = 0;
    while (pos < size)
    {
        const uint8_t highBits = payload[pos++];
        int count = 0;
        for (; count < SysExFrame::bytesPerGroup && pos < size; ++count)
            out.push_back (unpack7BitByte (payload[pos++], highBits, count));

        // A high-bit byte at the very end of the payload, with nothing after it, leaves count at
        // 0.
        if (count == 0)
            return "a high-bit byte without data";
        // The framer gives a group's first byte bit 6 and goes downward, so any bits below the
        // group's last byte must be clear; for a 3-byte group the mask is (1 << 4) - 1 = 0x0F.
        if ((highBits & ((1 << (SysExFrame::bytesPerGroup - count)) - 1)) != 0)
            return "high bits set for bytes the group does not have";
    }
    // An empty text means the packet unpacked without fault.
    return {};
}
} // namespace

bool SynthSysExReader::isRequestCommand (uint8_t command) noexcept
{
    return std::find (std::begin (requestCommands), std::end (requestCommands), command) != std::end (requestCommands);
}

bool SynthSysExReader::isDataCommand (uint8_t command) noexcept
{
    return std::find (std::begin (dataCommands), std::end (dataCommands), command) != std::end (dataCommands);
}

void SynthSysExReader::reset()
{
    // Both states are cleared, so the next continuation packet of either kind is rejected.
    transfer = {};
    firmware = {};
}

ReceivedMessage SynthSysExReader::rejected (const uint8_t* bytes, size_t size, const juce::String& problem)
{
    ReceivedMessage r;
    r.kind = ReceivedMessage::Kind::rejected;
    r.data.assign (bytes, bytes + size);
    // The command byte is copied only when the message reaches that far.
    if (size > (size_t) SysExFrame::commandOffset)
        r.command = bytes[SysExFrame::commandOffset];
    r.problem = problem;
    return r;
}

ReceivedMessage SynthSysExReader::cutShort (Pending& pending, const juce::String& problem)
{
    // The partial stream, its arguments and its message count go into the rejection, with
    // checksumOk false, and the pending state is cleared.
    auto r = finish (pending, ReceivedMessage::Kind::rejected, false);
    r.problem = problem;
    return r;
}

std::vector<ReceivedMessage> SynthSysExReader::read (const uint8_t* bytes, size_t size)
{
    // These early rejections never touch the pending states, so a stray or foreign message does
    // not interrupt a transfer in progress.
    if (size < 2 || bytes[0] != SysExFrame::start || bytes[size - 1] != SysExFrame::end)
        return { rejected (bytes, size, "not a whole SysEx message") };

    // Only the bytes between F0 and F7 are checked, because those two are the only ones allowed
    // bit 7.
    for (size_t i = 1; i + 1 < size; ++i)
        if ((bytes[i] & 0x80) != 0)
            return { rejected (bytes, size, "a byte with bit 7 set inside the message") };

    if (size < 5 || bytes[1] != SysExFrame::manufacturerId[0] || bytes[2] != SysExFrame::manufacturerId[1] ||
        bytes[3] != SysExFrame::manufacturerId[2])
        return { rejected (bytes, size, "foreign SysEx") };

    if (size < (size_t) SysExFrame::shortCommandSize)
        return { rejected (bytes, size, "a message shorter than a request") };

    if (bytes[SysExFrame::modelOffset] != SysExFrame::duvraModelId || bytes[SysExFrame::reservedOffset] != 0)
        return { rejected (bytes, size, "another model") };

    const uint8_t command = bytes[SysExFrame::commandOffset];

    if (isRequestCommand (command))
    {
        if (size != (size_t) SysExFrame::shortCommandSize)
            return { rejected (bytes, size, "a request of " + juce::String ((int) size) + " bytes") };

        ReceivedMessage r;
        r.kind = ReceivedMessage::Kind::command;
        r.command = command;
        r.channelByte = bytes[SysExFrame::channelOffset];
        r.parameter = bytes[SysExFrame::parameterOffset];
        r.data.assign (bytes, bytes + size);
        return { r };
    }

    // The firmware command is not in dataCommands, so it must be let through here separately.
    const bool isFirmware = command == (uint8_t) SysExCommand::firmwareBlock;
    if (! isDataCommand (command) && ! isFirmware)
        return { rejected (bytes, size, "an unknown command") };

    const uint8_t marker = bytes[SysExFrame::markerOffset];
    if (marker != firstMarker && marker != middleMarker && marker != lastMarker && marker != onlyMarker)
        return { rejected (bytes, size, "an unknown packet marker") };

    return isFirmware ? readFirmware (bytes, size, marker) : readTransfer (bytes, size, marker);
}

size_t SynthSysExReader::beginPacket (Pending& pending, const uint8_t* bytes, size_t size, uint8_t marker,
                                      std::vector<ReceivedMessage>& results)
{
    // The header size follows the marker: only first and only packets carry the three argument
    // bytes.
    const size_t headerSize = startsTransfer (marker) ? startHeaderSize : continuationHeaderSize;
    const uint8_t command = bytes[SysExFrame::commandOffset];

    // At least one byte must follow the header, the closing F7.
    if (size < headerSize + 1)
    {
        results.push_back (rejected (bytes, size, "a packet shorter than its header"));
        return 0;
    }

    if (startsTransfer (marker))
    {
        // The old transfer is reported first, and finish has reset it, so the new one starts with
        // an empty stream and count.
        if (pending.active)
            results.push_back (cutShort (pending, "a transfer cut short by a new one"));
        pending.active = true;
        pending.command = command;
        pending.channelByte = bytes[SysExFrame::channelOffset];
        std::copy (bytes + SysExFrame::argumentsOffset, bytes + startHeaderSize, pending.arguments.begin());
    }
    else if (! pending.active)
    {
        results.push_back (rejected (bytes, size, "a continuation packet without a first packet"));
        return 0;
    }
    else if (pending.command != command)
    {
        // Returning 0 drops this packet too; the foreign packet does not start anything new.
        results.push_back (cutShort (pending, "a transfer cut short by a packet of another command"));
        return 0;
    }

    // The count includes the first packet, so a one-packet transfer reports 1.
    ++pending.messages;
    return headerSize;
}

std::vector<ReceivedMessage> SynthSysExReader::readTransfer (const uint8_t* bytes, size_t size, uint8_t marker)
{
    std::vector<ReceivedMessage> results;
    const size_t headerSize = beginPacket (transfer, bytes, size, marker, results);
    if (headerSize == 0)
        return results;

    const size_t before = transfer.stream.size();
    // The length leaves out the closing F7.
    const auto problem = unpackPacket (bytes + headerSize, size - headerSize - 1, transfer.stream);
    const size_t count = transfer.stream.size() - before;

    // Every packet but the last carries exactly 64 source bytes; the synthesizer's packet buffer and the
    // group positions depend on it.
    const bool sizeOk = endsTransfer (marker) ? count <= (size_t) SysExFrame::sourceBytesPerPacket
                                              : count == (size_t) SysExFrame::sourceBytesPerPacket;
    if (problem.isNotEmpty() || ! sizeOk)
    {
        results.push_back (cutShort (
            transfer, problem.isNotEmpty() ? problem : "a packet of " + juce::String ((int) count) + " bytes"));
        return results;
    }

    if (! endsTransfer (marker))
        return results;

    // Without this check, subtracting checksumSize below would underflow.
    if (transfer.stream.size() < (size_t) SysExFrame::checksumSize)
    {
        results.push_back (cutShort (transfer, "a transfer shorter than its checksum"));
        return results;
    }

    const size_t length = transfer.stream.size() - SysExFrame::checksumSize;
    // The checksum sits directly after the data in the unpacked stream.
    const uint32_t sent = readUint32 ((int) length, transfer.stream.data());
    // As in the framer, a length that is not a multiple of 4 gives 0. Six data bytes therefore
    // match only when the sent checksum is 0.
    const uint32_t computed = length % 4 == 0 ? checksumSwappedWords (transfer.stream.data(), length) : 0u;
    // The checksum is dropped, so data holds the payload alone.
    transfer.stream.resize (length);
    results.push_back (finish (transfer, ReceivedMessage::Kind::transfer, sent == computed));
    return results;
}

std::vector<ReceivedMessage> SynthSysExReader::readFirmware (const uint8_t* bytes, size_t size, uint8_t marker)
{
    std::vector<ReceivedMessage> results;
    const size_t headerSize = beginPacket (firmware, bytes, size, marker, results);
    if (headerSize == 0)
        return results;

    // Only the first block is checked; later blocks have no argument bytes.
    if (startsTransfer (marker) && firmware.arguments != SysExArguments{})
    {
        results.push_back (cutShort (firmware, "a first firmware block without 00 00 00"));
        return results;
    }

    // Firmware bytes go unpacked, so the payload size is simply the bytes between the header and
    // F7.
    const size_t count = size - headerSize - 1;
    if (count > (size_t) SysExFrame::firmwareBytesPerBlock)
    {
        results.push_back (cutShort (firmware, "a firmware block of " + juce::String ((int) count) + " bytes"));
        return results;
    }

    // A bad block cuts the image short before anything from it is appended.
    firmware.stream.insert (firmware.stream.end(), bytes + headerSize, bytes + size - 1);
    if (endsTransfer (marker))
        results.push_back (finish (firmware, ReceivedMessage::Kind::firmware, true)); // blocks carry no checksum
    return results;
}

ReceivedMessage SynthSysExReader::finish (Pending& pending, ReceivedMessage::Kind kind, bool checksumOk)
{
    ReceivedMessage r;
    r.kind = kind;
    r.command = pending.command;
    r.channelByte = pending.channelByte;
    r.arguments = pending.arguments;
    r.messageCount = pending.messages;
    r.checksumOk = checksumOk;
    r.data = std::move (pending.stream);
    // Clearing active here makes a later continuation packet fail as one without a first packet.
    pending = {};
    return r;
}
